#!/usr/bin/env bash
# dxfview's PNG (and, for a long polyline, SVG) of drawings that ask for more than a picture draws (png_bounds_gen.sh writes
# them into WORK-DIR): memory within an address-space limit, however many copies, vertices or
# lines of one colour; what is left out said on stderr and in the summary, with exit status 3;
# never a signal. The timeout only catches a hang.
#   png_bounds.sh DXFVIEW WORK-DIR
set -uo pipefail
dxfview=$1 work=$2
here=$(dirname "$0")
bash "$here/png_bounds_gen.sh" "$work" minsert minsert30 minsert1000 empty100 lwpoly1m poly1m depth17 \
  bigtext || exit 1
printf '0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1000\n1\nHUGE\n0\nENDSEC\n0\nEOF\n' \
  >"$work/text.dxf"
# A turned text seen through a window of another shape than the picture: its glyphs squashed
# 500 to one, on which FreeType fails.
printf '0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n50\n45\n1\nAAAA\n0\nENDSEC\n0\nEOF\n' \
  >"$work/squashed.dxf"
# A drawing of one point far from the origin, where a box of a nanometre is below a double's
# precision.
printf '0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n1e12\n20\n1e12\n0\nENDSEC\n0\nEOF\n' >"$work/farpoint.dxf"
# A polyline of 20,000 half circles, each nearly a million pixels across through the window:
# the points of its thin stroke are painted in pieces, not gathered for a whole piece of the
# polyline (1024 half circles, some 35 MB of points and as much again as they grow).
{
  printf '0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n20000\n70\n0\n'
  for ((i = 0; i < 20000; i++)); do printf '10\n%d\n20\n0\n42\n1\n' $((i * 2000)); done
  printf '0\nENDSEC\n0\nEOF\n'
} >"$work/bulges.dxf"
# Under AddressSanitizer, which reserves terabytes of address space, no limit.
asan=0
ldd "$dxfview" 2>/dev/null | grep -q libasan && asan=1
pass=0 fail=0
# run DRAWING LIMIT-KB STATUS STDOUT-PATTERN [OPTION...]; the picture is a PNG unless ext=svg.
run() {
  local name=$1 limit=$2 want=$3 out=$4 got why="" pic="$work/out.${ext:-png}"
  shift 4
  rm -f "$pic"
  [ "$asan" -eq 0 ] || limit=unlimited
  timeout 120 bash -c 'ulimit -v '"$limit"'; exec "$@"' - "$dxfview" "$@" "$work/$name.dxf" \
    "$pic" >"$work/stdout" 2>"$work/stderr" </dev/null
  got=$?
  [ "$got" -eq "$want" ] || why="exit status $got, not $want"
  if [ -n "$out" ] && ! grep -qE -- "$out" "$work/stdout"; then why="$why; stdout lacks /$out/"; fi
  [ "$want" -eq 1 ] || [ -s "$pic" ] || why="$why; no picture"
  if [ "$want" -eq 3 ] && ! grep -q "out.${ext:-png}: not drawn: " "$work/stderr"; then
    why="$why; stderr does not say what was not drawn"
  fi
  if [ -n "$why" ]; then
    echo "FAIL $name $*: ${why#; }"
    sed 's/^/  stderr: /' "$work/stderr" | head -5
    fail=$((fail + 1))
  else
    pass=$((pass + 1))
  fi
}
run minsert 150000 0 "^walked +2 entities"
run minsert30 150000 3 "^not drawn +27993800 copies of blocks past the records a picture draws again$"
run minsert1000 150000 3 "^not drawn +[0-9]+ copies of blocks past the records" --window 0,0,50,50
run empty100 150000 0 "^walked +101 entities"
# Reading an LWPOLYLINE still holds its vertices: 180 MB of the 1M.
run lwpoly1m 300000 0 "^walked +1 entities"
run poly1m 150000 0 "^walked +1 entities"
# The SVG holds no more of a long polyline than the PNG does.
ext=svg run poly1m 150000 0 "^walked +1 entities"
run depth17 300000 3 "^not drawn +1 copies of blocks nested deeper than 16$"
run bigtext 300000 3 "^not drawn +1 texts too large to draw"
run text 300000 3 "^not drawn +1 texts too large to draw" --window 0,0,1,1
run squashed 300000 0 "^walked +1 entities" --size 64x64 --window 0,0,0.05,26.9
run bulges 100000 0 "^walked +1 entities" --window 0,-1.1,2.2,1.1
run farpoint 300000 0 "^walked +1 entities"
echo "png bounds: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
