#!/usr/bin/env bash
# dxfview's memory does not grow with what it does not read: a drawing of a few lines, entities
# of kinds it does not know and a large OBJECTS section (dictionaries and XRECORDs, as real
# drawings carry) is drawn in a 256 MB address space. The drawing is written in SCRATCH_DIR.
#   unread_pairs.sh DXFVIEW SCRATCH_DIR
set -euo pipefail
dxfview=$1 dir=$2
# AddressSanitizer reserves terabytes of address space: no limit can be set under it.
# grep reads all of ldd's output: with -q it could stop first, and pipefail take ldd's SIGPIPE.
if ldd "$dxfview" 2>/dev/null | grep libasan >/dev/null; then
  echo "skipped: dxfview is built with AddressSanitizer"
  exit 77
fi
mkdir -p "$dir"
dxf="$dir/unread-pairs.dxf"

# 100 entities of a kind dxfview does not know, each with the groups it watches in entities.
unknown() {
  local i
  for ((i = 0; i < 100; i++)); do
    printf '0\nACME_WIDGET\n8\n0\n10\n%d.5\n20\n2.5\n11\n3.5\n21\n4.5\n40\n1.25\n41\n2\n' "$i"
    printf '43\n0.5\n50\n30\n70\n1\n71\n2\n72\n3\n1001\nACME\n1070\n41\n1040\n2.5\n'
  done
}
# 100 dictionaries with an XRECORD each: points, reals, integers and names.
objects() {
  local i
  for ((i = 0; i < 100; i++)); do
    printf '0\nDICTIONARY\n5\n%X\n330\n0\n100\nAcDbDictionary\n281\n1\n3\nACME_%d\n350\n%X\n' \
      "$((i + 4096))" "$i" "$((i + 8192))"
    printf '0\nXRECORD\n5\n%X\n330\n%X\n100\nAcDbXrecord\n280\n1\n' "$((i + 8192))" "$((i + 4096))"
    printf '10\n1.5\n20\n2.5\n30\n0\n11\n3.5\n21\n4.5\n40\n%d.25\n41\n6\n70\n7\n71\n8\n2\nNAME\n' "$i"
    printf '1\nsome text\n1070\n41\n1040\n12.5\n10\n7\n20\n8\n30\n0\n10\n9\n20\n10\n30\n0\n'
  done
}
unknown >"$dir/unknown.part"
objects >"$dir/objects.part"
{
  printf '0\nSECTION\n2\nENTITIES\n'
  printf '0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n'
  for ((i = 0; i < 400; i++)); do cat "$dir/unknown.part"; done
  printf '0\nLINE\n8\n0\n10\n0\n20\n50\n11\n100\n21\n0\n'
  printf '0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n'
  for ((i = 0; i < 4400; i++)); do cat "$dir/objects.part"; done
  printf '0\nENDSEC\n0\nEOF\n'
} >"$dxf"
rm -f "$dir/unknown.part" "$dir/objects.part"
echo "drawing: $(($(stat -c %s "$dxf") >> 20)) MB"

status=0
(ulimit -v 262144 && exec "$dxfview" "$dxf" "$dir/unread-pairs.svg") >"$dir/stdout" \
  2>"$dir/stderr" || status=$?
cat "$dir/stdout" "$dir/stderr"
rm -f "$dxf"
if [ "$status" -ne 0 ]; then
  echo "FAIL: dxfview exited $status in 256 MB of address space"
  exit 1
fi
grep -q "^entities        2 read and stored" "$dir/stdout" || { echo "FAIL: not the two lines"; exit 1; }
echo "ok"
