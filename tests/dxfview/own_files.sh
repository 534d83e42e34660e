#!/usr/bin/env bash
# dxfview touches no file but its input (read), its output and the list's own: the built-in
# sample is read from memory (a link planted where it was once written is not followed); the
# drawing may be standard input, a pipe; an output that is the drawing is refused; an output
# is replaced, through a symbolic link and keeping its permissions, only by a complete picture;
# with TMP full, the summary says what the list holds and the output stays as it was.
#   own_files.sh DXFVIEW FIXTURES-DIR SCRATCH_DIR
set -uo pipefail
dxfview=$(realpath "$1") fixtures=$(realpath "$2") dir=$3
rm -rf "$dir" && mkdir -p "$dir/tmp" "$dir/out" || exit 1
export TMPDIR="$dir/tmp" TMP="$dir/tmp"
drawing=$fixtures/i07-block-case.dxf
fail=0
check() {  # check WHAT CONDITION...: records a failure unless the condition holds
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}
same() { cmp -s "$1" "$2"; }
holds() { [ "$(cat "$1")" = "$2" ]; }
says() { grep -qF -- "$2" "$1"; }
# Nothing beside the output but the output, and nothing in TMP but what the test put there.
clean() { [ "$(ls -A "$dir/out")" = "$1" ] && [ "$(ls -A "$dir/tmp")" = "${2:-}" ]; }

# The sample, with a link planted at the name it was once written to (the process id is the
# shell's, which exec keeps).
echo victim >"$dir/victim"
bash -c 'ln -s "$1" "$TMPDIR/dxfview-sample-$$.dxf"; exec "$2" --sample "$3"' - "$dir/victim" \
  "$dxfview" "$dir/out/sample.svg" >"$dir/stdout" 2>&1
check "--sample: exit 0" [ $? -eq 0 ]
check "--sample: the built-in sample" says "$dir/stdout" "(built-in sample)"
check "--sample: a planted link is not followed" holds "$dir/victim" victim
rm -f "$dir"/tmp/*
bash -c 'ln -s "$1" "$TMPDIR/dxfview-sample-$$.dxf"; cd "$3" && exec "$2"' - "$dir/victim" \
  "$dxfview" "$dir/out" >/dev/null 2>&1
check "no drawing named: the sample, to out.svg" same "$dir/out/out.svg" "$dir/out/sample.svg"
check "no drawing named: a planted link is not followed" holds "$dir/victim" victim
rm -f "$dir"/tmp/*
rm -f "$dir"/out/*

# Standard input: a pipe, or a file; not a device.
"$dxfview" "$drawing" "$dir/file.svg" >/dev/null 2>&1
cat "$drawing" | "$dxfview" - "$dir/out/pipe.svg" >"$dir/stdout" 2>&1
check "- from a pipe: exit 0" [ $? -eq 0 ]
check "- from a pipe: the drawing's picture" same "$dir/out/pipe.svg" "$dir/file.svg"
check "- from a pipe: named so" says "$dir/stdout" "(standard input)"
"$dxfview" - "$dir/out/redirected.svg" <"$drawing" >/dev/null 2>&1
check "- from a file: the drawing's picture" same "$dir/out/redirected.svg" "$dir/file.svg"
"$dxfview" - "$dir/out/null.svg" </dev/null >/dev/null 2>"$dir/stderr"
check "- from a device: exit 1" [ $? -eq 1 ]
check "- from a device: said" says "$dir/stderr" "standard input is not a file or a pipe"
rm -f "$dir"/out/*

# An output that is the drawing: by name, by a hard link, by a symbolic link, as standard input.
cp "$drawing" "$dir/out/same.svg"
ln "$dir/out/same.svg" "$dir/out/hard.svg"
ln -s same.svg "$dir/out/soft.svg"
for args in "same.svg same.svg" "same.svg hard.svg" "same.svg soft.svg" "- same.svg"; do
  # shellcheck disable=SC2086
  (cd "$dir/out" && "$dxfview" $args <same.svg >/dev/null 2>"$dir/stderr")
  check "dxfview $args: exit 2" [ $? -eq 2 ]
  check "dxfview $args: said" says "$dir/stderr" "would be written over the drawing"
  check "dxfview $args: the drawing as it was" same "$dir/out/same.svg" "$drawing"
done
check "an output that is the drawing: nothing left beside it" clean "$(printf 'hard.svg\nsame.svg\nsoft.svg')"
rm -f "$dir"/out/*

# A symbolic link as the output: a failed read leaves its file as it was; a complete picture
# goes to that file, which keeps its permissions, and the link stays.
echo keep >"$dir/out/target.svg"
chmod 640 "$dir/out/target.svg"
ln -s target.svg "$dir/out/link.svg"
"$dxfview" /etc/hostname "$dir/out/link.svg" >/dev/null 2>&1
check "a failed read through a link: exit 1" [ $? -eq 1 ]
check "a failed read through a link: its file as it was" holds "$dir/out/target.svg" keep
"$dxfview" "$drawing" "$dir/out/link.svg" >/dev/null 2>&1
check "a picture through a link: to its file" same "$dir/out/target.svg" "$dir/file.svg"
check "a picture through a link: the link stays" [ -L "$dir/out/link.svg" ]
check "a picture replacing a file: its permissions kept" \
  [ "$(stat -c %a "$dir/out/target.svg")" = 640 ]
check "a picture through a link: nothing left beside it" clean "$(printf 'link.svg\ntarget.svg')"
rm -f "$dir"/out/*

# TMP full (a file size limit on the list's files): the summary says what the list holds, and
# the output, whose picture would be incomplete, stays as it was.
awk 'BEGIN { print "0\nSECTION\n2\nENTITIES"
  for (i = 0; i < 100000; i++) printf "0\nLINE\n8\n0\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", i % 1000, i / 1000, i % 1000 + 1, i / 1000 + 1
  print "0\nENDSEC\n0\nEOF" }' >"$dir/lines.dxf"
echo keep >"$dir/out/full.png"
(trap '' XFSZ; ulimit -f 1024; exec "$dxfview" --size 100 "$dir/lines.dxf" "$dir/out/full.png") \
  >"$dir/stdout" 2>"$dir/stderr"
check "TMP full: exit 1" [ $? -eq 1 ]
check "TMP full: said" says "$dir/stderr" "the display list failed"
stored=$(sed -nE 's/^entities +100000 read, ([0-9]+) stored.*/\1/p' "$dir/stdout")
walked=$(sed -nE 's/^walked +([0-9]+) entities.*/\1/p' "$dir/stdout")
holds_less() { [ -n "$stored" ] && [ "$stored" -lt 100000 ] && [ "$stored" = "$walked" ]; }
check "TMP full: the summary says what the list holds" holds_less
check "TMP full: the output as it was" holds "$dir/out/full.png" keep
check "TMP full: nothing left" clean full.png
[ "$fail" -eq 0 ] || sed 's/^/  stdout: /' "$dir/stdout"
rm -rf "$dir"
exit $fail
