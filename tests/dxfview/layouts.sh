#!/usr/bin/env bash
# dxfview --layout, case by case: which layout a command line draws, its exit status, what
# stderr says and what the summary shows; a layout it cannot draw writes no picture.
#   layouts.sh DXFVIEW FIXTURES-DIR SCRATCH-DIR
set -uo pipefail
dxfview=$(realpath "$1") fixtures=$(realpath "$2") dir=$3
mkdir -p "$dir" && dir=$(realpath "$dir")
fail=0
sheet="$fixtures/layout-viewports.dxf"
# An R12 drawing: paper space is ENTITIES' entities of group 67 = 1, and no LAYOUT objects.
printf '0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n10\n0\nLINE\n8\n0\n67\n1\n10\n0\n20\n0\n11\n100\n21\n0\n0\nVIEWPORT\n8\n0\n67\n1\n10\n50\n20\n50\n40\n40\n41\n40\n68\n1\n69\n2\n12\n5\n22\n5\n45\n10\n0\nENDSEC\n0\nEOF\n' \
  >"$dir/r12.dxf"
printf '0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n10\n0\nENDSEC\n0\nEOF\n' \
  >"$dir/model.dxf"
# A viewport at a scale of 1e300, which no picture can place: said, and drawn without it.
awk 'p == "45" {$0 = "1e-299"} {p = $0; print}' "$dir/r12.dxf" >"$dir/huge.dxf"
# case STATUS STDERR STDOUT-PATTERN CLIPS -- ARGS...: the picture (out.svg in dir) holds CLIPS
# clip paths (viewports drawn); none is written when STATUS is 2.
case_() {
  local want=$1 err=$2 out=$3 clips=$4 got why=""
  shift 5
  rm -f "$dir/out.svg"
  (cd "$dir" && "$dxfview" "$@" >"$dir/stdout" 2>"$dir/stderr")
  got=$?
  [ "$got" -eq "$want" ] || why="exit status $got, not $want"
  if [ -n "$err" ] && ! grep -qF -- "$err" "$dir/stderr"; then why="$why; stderr lacks \"$err\""; fi
  if [ -z "$err" ] && [ -s "$dir/stderr" ]; then why="$why; stderr: $(head -c 200 "$dir/stderr")"; fi
  if [ -n "$out" ] && ! grep -qE -- "$out" "$dir/stdout"; then why="$why; stdout lacks /$out/"; fi
  if [ "$want" -eq 2 ]; then
    [ ! -e "$dir/out.svg" ] || why="$why; wrote a picture"
  elif [ "$(grep -o '<clipPath' "$dir/out.svg" 2>/dev/null | wc -l)" -ne "$clips" ]; then
    why="$why; not $clips viewports in the picture"
  fi
  if [ -n "$why" ]; then
    echo "FAIL dxfview $*: ${why#; }"
    fail=1
  else
    echo "ok: dxfview $*"
  fi
}
# The first in tab order, alone before the drawing, as --layout= or named in any case.
case_ 0 "" "^drawn layout +Layout1, 3 viewports" 3 -- --layout "$sheet" out.svg
case_ 0 "" "^drawn layout +Layout1, 3 viewports" 3 -- --layout= "$sheet" out.svg
case_ 0 "" "^drawn layout +Layout1, 3 viewports" 3 -- "$sheet" out.svg --layout
case_ 0 "" "^drawn layout +Details, 1 viewports" 1 -- --layout details "$sheet" out.svg
case_ 0 "" "^drawn layout +Details, 1 viewports" 1 -- --layout=Details "$sheet" out.svg
# Model space by default, the layouts named; paper space's entities left out of it.
case_ 0 "" "^layouts +Layout1, Details$" 0 -- "$sheet" out.svg
case_ 0 "" "3 in paper space left out" 0 -- "$sheet" out.svg
# An R12 drawing's only layout.
case_ 0 "" "^drawn layout +Layout1, 1 viewports" 1 -- --layout r12.dxf out.svg
case_ 3 "1 viewports not drawn" "^not drawn +1 viewports" 0 -- --layout huge.dxf out.svg
# A layout the drawing does not have; a drawing without any.
case_ 2 'no layout named "Plan"; the drawing has Layout1, Details' "" 0 -- \
  --layout Plan "$sheet" out.svg
case_ 2 "the drawing has no paper-space layout" "" 0 -- --layout model.dxf out.svg
case_ 2 'no layout named "Layout1"; the drawing has none' "" 0 -- --layout Layout1 model.dxf out.svg
exit $fail
