#!/usr/bin/env bash
# dxfview's PNG of the drawings that ask a picture for more than it draws (written by
# tests/dxfview/png_bounds_gen.sh into build/png_bounds): time, peak memory and exit status of
# each, one line a drawing. Measures, asserts nothing.
#   bash bench/dxfview/png_bounds.sh [DXFVIEW [NAME...]]
set -uo pipefail
cd "$(dirname "$0")/../.."
dxfview=${1:-build/default/dxfview/dxfview}
shift || true
dir=build/png_bounds
bash tests/dxfview/png_bounds_gen.sh "$dir" "$@" || exit 1
names=${*:-minsert minsert30 minsert1000 empty100 lwpoly1m poly1m cross30k lines20k lines3m depth17 bigtext}
printf '%-10s %10s %9s %12s %s\n' drawing bytes seconds "peak KB" status
for n in $names; do
  /usr/bin/time -f '%e %M' -o "$dir/$n.time" "$dxfview" "$dir/$n.dxf" "$dir/$n.png" \
    >/dev/null 2>&1
  rc=$?
  read -r s kb < <(tail -1 "$dir/$n.time")
  printf '%-10s %10s %9s %12s %s\n' "$n" "$(stat -c %s "$dir/$n.dxf")" "$s" "$kb" "$rc"
done
