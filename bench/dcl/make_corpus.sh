#!/usr/bin/env bash
# Builds the benchmark corpus from files of this machine into DIR (default
# build-dcl/bench-corpus): text.bin (documentation and decompressed manual
# pages), binary.bin (programs and libraries), compressed.bin (.gz, .xz, .png,
# .jpg files), each SIZE bytes (default 6700000), and mix.bin, all three
# together. Files are taken in sorted order, so a machine gives the same corpus.
set -eu  # no pipefail: head ends the producers early on purpose
dir="${1:-build-dcl/bench-corpus}"
size="${2:-6700000}"
mkdir -p "$dir"

take() { head -c "$size" > "$1"; [ "$(stat -c %s "$1")" -eq "$size" ] || echo "warning: $1 is short" >&2; }

{
  find /usr/share/doc -type f \( -name '*.txt' -o -name 'README*' -o -name 'NEWS*' -o -name 'copyright' -o -name 'changelog' \) \
    ! -name '*.gz' -print0 | sort -z | xargs -0 cat 2>/dev/null
  find /usr/share/man -type f -name '*.gz' -print0 | sort -z | xargs -0 zcat 2>/dev/null
} | take "$dir/text.bin"

{
  find /usr/bin /usr/lib -maxdepth 2 -type f -size +8k -print0 2>/dev/null | sort -z |
    while IFS= read -r -d '' f; do
      head -c 4 "$f" 2>/dev/null | grep -q 'ELF' && cat "$f"
    done
} 2>/dev/null | take "$dir/binary.bin"

{
  find /usr/share /usr/lib -type f \( -name '*.gz' -o -name '*.xz' -o -name '*.png' -o -name '*.jpg' \) -size +2k \
    -print0 2>/dev/null | sort -z | xargs -0 cat 2>/dev/null
} | take "$dir/compressed.bin"

cat "$dir/text.bin" "$dir/binary.bin" "$dir/compressed.bin" > "$dir/mix.bin"
ls -l "$dir"
