#!/usr/bin/env bash
# dxfview refuses bad values of its picture options with a message and a non-zero exit, and
# writes no picture for them.
#   bad_values.sh DXFVIEW SCRATCH_DIR
set -uo pipefail
dxfview=$1
dir=$2
mkdir -p "$dir"
fail=0
refuse() {  # refuse OUT ARGS...: dxfview ARGS must fail with a message and leave no OUT
  local out=$1
  shift
  rm -f "$out"
  if err=$("$dxfview" "$@" 2>&1 >/dev/null); then
    echo "FAIL (exit 0): dxfview $*"
    fail=1
  elif [ -z "$err" ]; then
    echo "FAIL (no message): dxfview $*"
    fail=1
  elif [ -e "$out" ]; then
    echo "FAIL (wrote $out): dxfview $*"
    fail=1
  else
    echo "ok: dxfview $* -> $err"
  fi
}
# A picture whose raster would pass the memory bound (256 MB, 4 bytes a pixel) is refused with
# exit 2 before any memory is taken for it: asked whole, or with one side that the drawing's
# shape makes too large (known once it is read). Under a limit an attempt would not fit in
# (not under AddressSanitizer, which reserves terabytes of address space).
limit=""
ldd "$dxfview" 2>/dev/null | grep -q libasan || limit="ulimit -v 1000000;"
too_large() {  # too_large OUT ARGS...
  local out=$1 rc
  shift
  echo "an existing picture" >"$out"
  bash -c "$limit"' exec "$@"' - "$dxfview" "$@" >/dev/null 2>"$dir/stderr"
  rc=$?
  if [ "$rc" -ne 2 ] || ! grep -q "more than the 256 MB" "$dir/stderr" ||
      [ "$(cat "$out")" != "an existing picture" ] || [ -n "$(ls "$out".part-* 2>/dev/null)" ]; then
    echo "FAIL (exit $rc, $(head -c 200 "$dir/stderr")): dxfview $*"
    fail=1
  else
    echo "ok: dxfview $* -> $(cat "$dir/stderr")"
  fi
  rm -f "$out"
}
printf '0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n100\n0\nENDSEC\n0\nEOF\n' \
  >"$dir/tall.dxf"
too_large "$dir/big.png" --size 16384x16384 --sample "$dir/big.png"
too_large "$dir/big.png" --size 8193x8192 --sample "$dir/big.png"
too_large "$dir/big.png" --size 8192 "$dir/tall.dxf" "$dir/big.png"  # 8192 x 16384
"$dxfview" --size 16384x100 --sample "$dir/wide.png" >/dev/null || { echo "FAIL: 16384x100"; fail=1; }
png="$dir/bad.png"
refuse "$png" --window 10,0,0,10 --sample "$png"   # X1 <= X0
refuse "$png" --window 0,10,10,10 --sample "$png"  # Y1 <= Y0
refuse "$png" --window 0,0,10 --sample "$png"
refuse "$png" --window 0,0,inf,10 --sample "$png"
refuse "$png" --size 0 --sample "$png"
refuse "$png" --size 100x0 --sample "$png"
refuse "$png" --size 99999 --sample "$png"
refuse "$png" --size 12q --sample "$png"
refuse "$dir/bad.gif" --sample "$dir/bad.gif"     # unknown extension
refuse "$dir/no/such/dir/x.png" --sample "$dir/no/such/dir/x.png"
# A picture that cannot be written to its end (a full disk) is a failure, said as one.
if [ -w /dev/full ]; then
  ln -sf /dev/full "$dir/full.png"
  if err=$("$dxfview" --sample "$dir/full.png" 2>&1 >/dev/null) || [ -z "$err" ]; then
    echo "FAIL (exit 0 or no message): dxfview --sample $dir/full.png (/dev/full)"
    fail=1
  else
    echo "ok: dxfview --sample $dir/full.png (/dev/full) -> $err"
  fi
  rm -f "$dir/full.png"
fi
# And the good ones work.
"$dxfview" --window 0,0,5,5 --size 300x200 --sample "$png" >/dev/null || { echo "FAIL: good window"; fail=1; }
[ -s "$png" ] || { echo "FAIL: no picture"; fail=1; }
exit $fail
