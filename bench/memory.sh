#!/usr/bin/env bash
# Peak resident memory of the two entries through typeset-tool: the benchmark novel, and a manuscript
# of a million one-word paragraphs (the most blocks for its size), next to the size of each input.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f bench/out/novel.json ] || node bench/make-manuscript.mjs
[ -f bench/out/many-blocks.json ] || node bench/make-many-blocks.mjs >/dev/null
build="${TS_BUILD:-$PWD/build}"
tool="$build/typeset/typeset-tool"
resources="${TS_RESOURCES:-$build/resources/print}"
[ -x "$tool" ] || { echo "memory: no typeset-tool in $build, skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

peak() {  # label, then the command; prints wall time and peak memory
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
  read -r secs kib <"$work/time"
  printf '%-34s %6.1f s  peak %5d MB\n' "$label" "$secs" $((kib / 1024))
}

for doc in novel many-blocks; do
  input="bench/out/$doc.json"
  echo "$doc.json: $(($(stat -c %s "$input") / 1024)) KB"
  peak "  render-pdf" "$tool" render-pdf --document "$input" --style bench/out/style.json \
    --resources "$resources" --out "$work/book.pdf"
  rm -rf "$work/pages" && mkdir "$work/pages"
  peak "  render-preview, page 1" "$tool" render-preview --document "$input" --style bench/out/style.json \
    --resources "$resources" --ppi 96 --pages 1 --dir "$work/pages"
done
