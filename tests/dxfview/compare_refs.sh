#!/usr/bin/env bash
# Renders the drawings of ref/refs.txt to PNG and compares each with its reference picture
# (made once with this script's --make and checked by eye).
#   compare_refs.sh DXFVIEW DRAWINGS-ROOT OUT-DIR [--make]
set -euo pipefail
dxfview=$1 root=$2 out=$3 make=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
pass=0 fail=0
while read -r name drawing flags; do
  case "$name" in ''|'#'*) continue ;; esac
  if [ "$drawing" = "-" ]; then drawing=--sample; else drawing="$root/$drawing"; fi
  # shellcheck disable=SC2086
  "$dxfview" $flags "$drawing" "$out/$name.svg" >/dev/null
  rsvg-convert -w 800 "$out/$name.svg" -o "$out/$name.png"
  if [ "$make" = "--make" ]; then
    cp "$out/$name.png" "$here/ref/$name.png"
    echo "made ref/$name.png"
  elif python3 "$here/pngdiff.py" "$out/$name.png" "$here/ref/$name.png"; then
    pass=$((pass + 1))
  else
    echo "FAIL $name: see $out/$name.png"
    fail=$((fail + 1))
  fi
done < "$here/ref/refs.txt"
[ "$make" = "--make" ] || echo "pictures: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
