#!/usr/bin/env bash
# dxfview --serve stopped by SIGINT and by SIGTERM, with a request in flight: it exits 0 and its
# list's files are gone from its TMP. And the address it prints first answers with the page.
#   stops.sh DXFVIEW SCRATCH_DIR
set -uo pipefail
dxfview=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir/tmp" || exit 1
set -m
# Two thousand groups of lines, so that the list pages to its files.
awk 'BEGIN { print "0\nSECTION\n2\nENTITIES"
  for (i = 0; i < 200000; i++)
    printf "0\nLINE\n8\n0\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", i % 500, i / 500, i % 500 + 1, i / 500 + 1
  print "0\nENDSEC\n0\nEOF" }' >"$dir/lines.dxf"
fail=0
for sig in INT TERM; do
  rm -f "$dir"/tmp/* "$dir/out"
  TMPDIR="$dir/tmp" TMP="$dir/tmp" "$dxfview" --serve --port 0 "$dir/lines.dxf" >"$dir/out" 2>"$dir/err" &
  pid=$!
  for _ in $(seq 300); do [ -s "$dir/out" ] && break; sleep 0.1; done
  url=$(head -1 "$dir/out")
  case "$url" in
    http://127.0.0.1:*/\?token=*) ;;
    *) echo "FAIL $sig: the first line is not the address: $url"; fail=1 ;;
  esac
  [ -n "$(ls "$dir/tmp")" ] || { echo "FAIL $sig: no list files while serving"; fail=1; }
  page=$(curl -s "$url" | head -c 200)
  case "$page" in *'<!DOCTYPE html>'*) ;; *) echo "FAIL $sig: no page at $url"; fail=1 ;; esac
  # A tile of the whole drawing in flight when the signal comes (with its layer hidden: the
  # one without is kept from the start).
  curl -s -o /dev/null "${url%%\?*}tiles/0/0/0.png?hide=0&${url#*\?}" &
  kill -"$sig" "$pid"
  wait "$pid"
  rc=$?
  wait
  [ "$rc" -eq 0 ] || { echo "FAIL $sig: exit status $rc"; fail=1; }
  [ -z "$(ls "$dir/tmp")" ] || { echo "FAIL $sig: left behind: $(ls "$dir/tmp")"; fail=1; }
  [ "$fail" -eq 0 ] && echo "ok   SIG$sig: exit 0, nothing left behind"
done
exit $fail
