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
png="$dir/bad.png"
refuse "$png" --window 10,0,0,10 - "$png"   # X1 <= X0
refuse "$png" --window 0,10,10,10 - "$png"  # Y1 <= Y0
refuse "$png" --window 0,0,10 - "$png"
refuse "$png" --window 0,0,inf,10 - "$png"
refuse "$png" --size 0 - "$png"
refuse "$png" --size 100x0 - "$png"
refuse "$png" --size 99999 - "$png"
refuse "$png" --size 12q - "$png"
refuse "$dir/bad.gif" - "$dir/bad.gif"     # unknown extension
refuse "$dir/no/such/dir/x.png" - "$dir/no/such/dir/x.png"
# A picture that cannot be written to its end (a full disk) is a failure, said as one.
if [ -w /dev/full ]; then
  ln -sf /dev/full "$dir/full.png"
  if err=$("$dxfview" - "$dir/full.png" 2>&1 >/dev/null) || [ -z "$err" ]; then
    echo "FAIL (exit 0 or no message): dxfview - $dir/full.png (/dev/full)"
    fail=1
  else
    echo "ok: dxfview - $dir/full.png (/dev/full) -> $err"
  fi
  rm -f "$dir/full.png"
fi
# And the good ones work.
"$dxfview" --window 0,0,5,5 --size 300x200 - "$png" >/dev/null || { echo "FAIL: good window"; fail=1; }
[ -s "$png" ] || { echo "FAIL: no picture"; fail=1; }
exit $fail
