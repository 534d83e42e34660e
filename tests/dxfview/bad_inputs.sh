#!/usr/bin/env bash
# dxfview on bad and hostile drawings (bad/cases.txt): the exit status, what stderr says, what
# the summary shows; never a signal, a hang, a leftover temporary file or a non-finite number in
# the SVG; and where the drawing could not be read, the output that was there before untouched.
# Also a directory, a device, a FIFO and an executable as the drawing. DXFVIEW_UNDER runs each
# under a tool (valgrind, which sees reads of memory never set).
#   bad_inputs.sh DXFVIEW FIXTURES-DIR
set -uo pipefail
dxfview=$1 dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/out"
pass=0 fail=0
# Memory in proportion to the drawing: 1 GB of address space is plenty for these files (not
# under AddressSanitizer, which reserves terabytes of it).
limit=""
under=${DXFVIEW_UNDER:-}
[ -n "$under" ] || ldd "$dxfview" 2>/dev/null | grep -q libasan || limit="ulimit -v 1000000;"
# run NAME FILE STATUS STDERR STDOUT-PATTERN
run() {
  local name=$1 file=$2 want=$3 err=$4 out=$5 got before
  rm -f "$work"/out/*
  echo "an existing picture" >"$work/out/out.svg"
  before=$(stat -c '%i %s %Y' "$work/out/out.svg")
  TMPDIR="$work/tmp" TMP="$work/tmp" timeout 30 bash -c "$limit"' exec "$@"' - \
    $under "$dxfview" "$file" "$work/out/out.svg" >"$work/stdout" 2>"$work/stderr" </dev/null
  got=$?
  local why=""
  [ "$got" -eq "$want" ] || why="exit status $got, not $want"
  if [ -n "$err" ] && ! grep -qF -- "$err" "$work/stderr"; then
    why="$why; stderr lacks \"$err\""
  fi
  if [ -n "$out" ] && ! grep -qE -- "$out" "$work/stdout"; then why="$why; stdout lacks /$out/"; fi
  [ -z "$(ls -A "$work/tmp")" ] || why="$why; left $(ls "$work/tmp" | tr '\n' ' ')"
  rm -f "$work"/tmp/*
  [ "$(ls -A "$work/out")" = out.svg ] || why="$why; beside the output: $(ls -A "$work/out" | tr '\n' ' ')"
  if [ "$want" -eq 1 ] && { [ "$(stat -c '%i %s %Y' "$work/out/out.svg" 2>/dev/null)" != "$before" ] ||
      [ "$(cat "$work/out/out.svg" 2>/dev/null)" != "an existing picture" ]; }; then
    why="$why; the output was touched"
  fi
  # Tags only: a text may say "nan" or "inf" in its own words.
  if [ -f "$work/out/out.svg" ] && tr '\n' ' ' <"$work/out/out.svg" | grep -oE '<[^>]*>' |
      grep -qiE '(^|[^a-z])-?(nan|inf)([^a-z]|$)'; then
    why="$why; a non-finite number in the SVG"
  fi
  if [ -n "$why" ]; then
    echo "FAIL $name: ${why#; }"
    sed 's/^/  stderr: /' "$work/stderr" | head -5
    fail=$((fail + 1))
  else
    pass=$((pass + 1))
  fi
}
while IFS='|' read -r file status err out; do
  file=$(echo "$file" | xargs) status=$(echo "$status" | xargs)
  case "$file" in ''|'#'*) continue ;; esac
  err=$(sed 's/^ *//; s/ *$//' <<<"$err") out=$(sed 's/^ *//; s/ *$//' <<<"$out")
  run "$file" "$dir/$file" "$status" "$err" "$out"
done <"$dir/cases.txt"
mkfifo "$work/fifo"
run "a directory" "$dir" 1 "a directory, not a drawing" ""
run "a device" /dev/zero 1 "not a regular file" ""
run "a FIFO" "$work/fifo" 1 "not a regular file" ""
run "a missing file" "$work/none.dxf" 1 "cannot open it: No such file or directory" ""
run "an executable" "$(command -v sh)" 1 "DXF drawing" ""
# The exit statuses and options, as help2man reads them.
if ! "$dxfview" --help | grep -q '^Exit status:' ||
  ! "$dxfview" --version | grep -qE '^dxfview [0-9]+\.'; then
  echo "FAIL --help or --version"; fail=$((fail + 1))
fi
echo "bad inputs: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
