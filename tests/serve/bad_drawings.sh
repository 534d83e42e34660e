#!/usr/bin/env bash
# dxfview --serve on the bad and hostile drawings: one it cannot read ends with status 1 and no
# address; one it reads is served, and its facts, tiles of every level's corners and middle, a
# search and both pictures of a view all answer without the server going down; SIGTERM then
# ends it with status 0.
#   bad_drawings.sh DXFVIEW BAD_DIR SCRATCH_DIR
set -uo pipefail
dxfview=$1 bad=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" || exit 1
fail=0 served=0 refused=0
for f in "$bad"/*.dxf; do
  name=$(basename "$f")
  "$dxfview" --serve --port 0 "$f" >"$dir/out" 2>"$dir/err" &
  pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/out" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  url=$(head -1 "$dir/out")
  if [ -z "$url" ]; then
    wait "$pid"
    rc=$?
    [ "$rc" -eq 1 ] || { echo "FAIL $name: not served, status $rc"; fail=1; }
    refused=$((refused + 1))
    continue
  fi
  base=${url%%\?*} token=${url#*token=}
  get() { curl -s -o /dev/null -w '%{http_code}' -b "dxfview_token=$token" "$base$1"; }
  max=$(curl -s -b "dxfview_token=$token" "${base}drawing.json" | sed 's/.*"max_level":\([0-9]*\).*/\1/')
  codes=""
  for z in 0 1 $((max / 2)) "$max"; do
    n=$((1 << z))
    for xy in "0/0" "$((n / 2))/$((n / 2))" "$((n - 1))/$((n - 1))"; do
      codes+=" $(get "tiles/$z/$xy.png")"
    done
  done
  codes+=" $(get 'search?q=a') $(get 'render.png?window=-1,-1,1,1&size=64')"
  codes+=" $(get 'render.svg?window=-1e6,-1e6,1e6,1e6')"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL $name: the server went down ($codes)"
    fail=1
    continue
  fi
  kill -TERM "$pid"
  wait "$pid"
  rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL $name: status $rc after SIGTERM"; fail=1; }
  case "$codes" in *000*) echo "FAIL $name: no answer ($codes)"; fail=1 ;; esac
  case "$codes" in *[45]0[0-9]*) echo "note $name:$codes" ;; esac
  served=$((served + 1))
done
echo "bad drawings: $served served, $refused refused, $([ $fail -eq 0 ] && echo ok || echo FAILED)"
exit $fail
