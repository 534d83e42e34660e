#!/usr/bin/env bash
# dxfview's PNG painted by bands of rows on several threads is the picture painted on one:
# drawings of many small entities of layers in any order, texts among them (bench/dxfview's
# generators), drawn on all the cores this test may use, on two, and on one (the walking thread
# paints), compared pixel by pixel.
#   png_bands.sh DXFVIEW WORK-DIR
set -uo pipefail
dxfview=$1 work=$2
here=$(dirname "$0")
bench=$here/../../bench/dxfview
mkdir -p "$work"
pass=0 fail=0
for gen in citygen mixedgen textgen; do
  dxf=$work/$gen.dxf
  [ -s "$dxf" ] || /usr/bin/python3 "$bench/$gen.py" 10000 "$dxf" >/dev/null 2>&1 || exit 1
  "$dxfview" --size 800 "$dxf" "$work/$gen-all.png" >/dev/null || { echo "FAIL $gen: all cores"; fail=$((fail + 1)); continue; }
  for cores in 0,1 0; do
    taskset -c "$cores" "$dxfview" --size 800 "$dxf" "$work/$gen-$cores.png" >/dev/null || {
      echo "FAIL $gen: cores $cores"; fail=$((fail + 1)); continue; }
    # At most one pixel in 10000 differs, where a glyph meets a band's edge.
    if /usr/bin/python3 "$here/pngdiff.py" "$work/$gen-all.png" "$work/$gen-$cores.png" 0.0001; then
      pass=$((pass + 1))
    else
      echo "FAIL $gen: cores $cores against all"; fail=$((fail + 1))
    fi
  done
done
echo "png bands: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
