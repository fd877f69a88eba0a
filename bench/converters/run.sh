#!/bin/sh
# Both converters on a 32 MiB text, side by side with cat and unix2dos in the
# same run, in the dialogue and with arguments: best wall time of a few rounds
# and peak resident memory. A second text with umlauts, once in UTF-8 and once
# in CP437 (both with LF line ends), shows what reading UTF-8 costs.
# Usage: run.sh ASCTOZEB ZEBTOASC [MiB] [ROUNDS]
set -eu
asctozeb=$(realpath "$1")
zebtoasc=$(realpath "$2")
mib=${3:-32}
rounds=${4:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/zebbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

# Lines of varying length and indentation, like program sources and letters.
awk -v bytes=$((mib * 1024 * 1024)) 'BEGIN {
  srand(1); total = 0
  while (total < bytes) {
    indent = int(rand() * 12); len = int(rand() * 70)
    line = sprintf("%*s", indent, "")
    while (length(line) < indent + len) line = line "Zeile mit Text "
    line = substr(line, 1, indent + len)
    printf "%s\n", line; total += length(line) + 1
  }
}' > text.lf
unix2dos -q -n text.lf text.txt
# The same lines with an umlaut word in every other one.
awk '{ if (NR % 2) sub(/Text/, "Größe"); print }' text.lf > umlaut.utf8
iconv -f UTF-8 -t CP437 umlaut.utf8 > umlaut.cp437
printf 'text.txt\ntext.zeb\n' | "$asctozeb" > /dev/null
size=$(wc -c < text.txt)

now() { date +%s%N; }

# measure NAME COMMAND...: prints best seconds and peak RSS (KiB).
measure() {
  name=$1; shift
  best=""
  for _ in $(seq "$rounds"); do
    start=$(now)
    /usr/bin/time -f '%M' -o rss.txt "$@"
    end=$(now)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  printf '%-10s %8.3f s %8.1f MiB/s %8s KiB\n' "$name" \
    "$(echo "$best / 1000000000" | bc -l)" \
    "$(echo "$size / 1048576 / ($best / 1000000000)" | bc -l)" "$(cat rss.txt)"
  eval "best_$name=$best"
}


echo "input: $size bytes of plain text, packed $(wc -c < text.zeb) bytes; best of $rounds"
printf '%-10s %10s %14s %12s\n' program time throughput "peak RSS"
measure cat sh -c 'cat text.txt > out.cat'
measure unix2dos unix2dos -q -n text.lf out.dos
measure asctozeb sh -c "printf 'text.txt\nout.zeb\n' | '$asctozeb' > /dev/null"
measure zebtoasc sh -c "printf 'text.zeb\nout.txt\n' | '$zebtoasc' > /dev/null"
measure asc_args "$asctozeb" text.txt args.zeb
measure asc_lf "$asctozeb" text.lf lf.zeb
measure asc_cp437 "$asctozeb" umlaut.cp437 cp437.zeb
measure asc_utf8 "$asctozeb" umlaut.utf8 utf8.zeb
measure asc_pipe sh -c "'$asctozeb' - - < text.lf > pipe.zeb"
measure zeb_args "$zebtoasc" text.zeb args.txt
measure zeb_utf8 "$zebtoasc" --utf8 utf8.zeb back.utf8

cmp -s out.txt text.txt && echo "round trip: identical" || echo "round trip: DIFFERENT"
cmp -s back.utf8 umlaut.utf8 && echo "UTF-8 round trip: identical" || echo "UTF-8 round trip: DIFFERENT"
cmp -s cp437.zeb utf8.zeb && echo "CP437 and UTF-8 input: same packed text" || echo "CP437 and UTF-8 input: DIFFERENT"
printf 'asctozeb / cat: %.2f   zebtoasc / cat: %.2f\n' \
  "$(echo "$best_asctozeb / $best_cat" | bc -l)" "$(echo "$best_zebtoasc / $best_cat" | bc -l)"
printf 'asctozeb UTF-8 / CP437 input: %.2f\n' "$(echo "$best_asc_utf8 / $best_asc_cp437" | bc -l)"
