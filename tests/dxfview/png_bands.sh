#!/usr/bin/env bash
# dxfview's PNG painted by bands of rows on several threads is the picture painted on one:
# drawings of many small entities of layers in any order, texts among them (bench/dxfview's
# generators), drawn on all the cores this test may use, on two, and on one (the walking thread
# paints), compared pixel by pixel; at a size where a band paints its rows a few at a time
# (png_bands.cc), and at one where it paints them at once.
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
  for size in 800 1600; do
    "$dxfview" --size $size "$dxf" "$work/$gen-$size-all.png" >/dev/null || {
      echo "FAIL $gen at $size: all cores"; fail=$((fail + 1)); continue; }
    for cores in 0,1 0; do
      taskset -c "$cores" "$dxfview" --size $size "$dxf" "$work/$gen-$size-$cores.png" >/dev/null || {
        echo "FAIL $gen at $size: cores $cores"; fail=$((fail + 1)); continue; }
      # At most one pixel in 10000 differs, where a glyph meets a band's edge.
      if /usr/bin/python3 "$here/pngdiff.py" "$work/$gen-$size-all.png" "$work/$gen-$size-$cores.png" 0.0001; then
        pass=$((pass + 1))
      else
        echo "FAIL $gen at $size: cores $cores against all"; fail=$((fail + 1))
      fi
    done
  done
done
echo "png bands: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
