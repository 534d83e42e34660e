#!/usr/bin/env bash
# dxfview interrupted by SIGINT, SIGTERM and SIGHUP while it reads a file, while it waits on a
# pipe, and while it writes the picture: it exits with 128 + the signal and leaves nothing
# behind, neither the list's files in its TMP nor a partial picture, and an existing output is
# as it was. The drawing, a million lines, is made here.
#   interrupted.sh DXFVIEW SCRATCH_DIR
set -uo pipefail
dxfview=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir/tmp" "$dir/out" || exit 1
# Background jobs of a shell without job control ignore SIGINT; with it they do not.
set -m
awk 'BEGIN { print "0\nSECTION\n2\nENTITIES"
  for (i = 0; i < 1000000; i++)
    printf "0\nLINE\n8\n0\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", i % 1000, i / 1000, i % 1000 + 1, i / 1000 + 1
  print "0\nENDSEC\n0\nEOF" }' >"$dir/big.dxf"
head -c 8000000 "$dir/big.dxf" >"$dir/head.dxf"
fail=0
# Waits (at most a minute) until a file matching the pattern has grown past its first bytes.
grown() {
  for _ in $(seq 600); do
    for f in $1; do [ -s "$f" ] && return 0; done
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# case SIGNAL STAGE: STAGE is read (a file), pipe (standard input that stops) or render.
case_() {
  local sig=$1 stage=$2 num writer=""
  num=$(kill -l "$sig")
  rm -rf "$dir"/tmp/* "$dir"/out/*
  echo keep >"$dir/out/out.svg"
  if [ "$stage" = pipe ]; then
    mkfifo "$dir/fifo"
    TMPDIR="$dir/tmp" TMP="$dir/tmp" "$dxfview" - "$dir/out/out.svg" <"$dir/fifo" >/dev/null 2>&1 &
    pid=$!
    (cat "$dir/head.dxf"; sleep 60) >"$dir/fifo" &
    writer=$!
  else
    TMPDIR="$dir/tmp" TMP="$dir/tmp" "$dxfview" "$dir/big.dxf" "$dir/out/out.svg" \
      >/dev/null 2>&1 </dev/null &
    pid=$!
  fi
  local why=""
  if [ "$stage" = render ]; then
    grown "$dir/out/out.svg.part-*" || why="no picture under way"
  else
    grown "$dir/tmp/*" || why="no list file under way"
  fi
  # Only now: both ends of the FIFO are open once dxfview has read from it (removed before,
  # the shells' opens could find no FIFO on a loaded machine).
  rm -f "$dir/fifo"
  kill -s "$sig" "$pid" 2>/dev/null
  wait "$pid"
  local rc=$?
  [ -n "$writer" ] && { kill -- -"$writer" 2>/dev/null; wait "$writer" 2>/dev/null; }
  [ "$rc" -eq $((128 + num)) ] || why="$why; exit status $rc, not $((128 + num))"
  [ -z "$(ls -A "$dir/tmp")" ] || why="$why; left in TMP: $(ls "$dir/tmp" | tr '\n' ' ')"
  [ "$(ls -A "$dir/out")" = out.svg ] || why="$why; beside the output: $(ls "$dir/out" | tr '\n' ' ')"
  [ "$(cat "$dir/out/out.svg" 2>/dev/null)" = keep ] || why="$why; the output was touched"
  if [ -n "$why" ]; then
    echo "FAIL $sig while it ${stage}s: ${why#; }"
    fail=1
  else
    echo "ok: $sig while it ${stage}s"
  fi
}
for sig in INT TERM HUP; do
  for stage in read pipe render; do case_ "$sig" "$stage"; done
done
rm -rf "$dir"
exit $fail
