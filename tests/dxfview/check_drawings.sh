#!/usr/bin/env bash
# Runs dxfview on every DXF drawing under the given folders and checks each: the list gave back
# every entity the parser delivered and the parser's extent (dxfview --check), the SVG is
# well-formed XML, and its data-extent is the parser's. Prints "N passed, M failed".
#   check_drawings.sh DXFVIEW OUT-DIR DIR...
set -uo pipefail
dxfview=$1 out=$2
shift 2
mkdir -p "$out"
pass=0 fail=0
while IFS= read -r -d '' f; do
  svg="$out/check.svg"
  if ! log=$("$dxfview" --check "$f" "$svg" 2>&1); then
    echo "FAIL (check) $f: $(grep -E 'check|failure|cannot' <<<"$log" | tr '\n' ' ')"
    fail=$((fail + 1)); continue
  fi
  if ! xmllint --noout "$svg" 2>"$out/xml.err"; then
    echo "FAIL (xml) $f: $(head -c 300 "$out/xml.err")"
    fail=$((fail + 1)); continue
  fi
  want=$(sed -n 's/^parser extent *//p' <<<"$log")
  have=$(grep -o 'data-extent="[^"]*"' "$svg" | head -1 | sed 's/data-extent="\(.*\)"/\1/')
  if ! awk -v a="$want" -v b="$have" 'BEGIN { if (a == b) exit 0
        n = split(a, x, " "); m = split(b, y, " "); if (n != 4 || m != 4) exit 1
        for (i = 1; i <= 4; i++) { d = x[i] - y[i]; if (d < 0) d = -d
          s = x[i] < 0 ? -x[i] : x[i]; if (x[i] != y[i] && d > 1e-6 * (1 + s)) exit 1 } }'; then
    echo "FAIL (extent) $f: parser $want, svg $have"
    fail=$((fail + 1)); continue
  fi
  pass=$((pass + 1))
done < <(find "$@" -iname '*.dxf' -print0 | sort -z)
echo "drawings: $pass passed, $fail failed"
[ "$fail" -eq 0 ] && [ "$pass" -gt 0 ]
