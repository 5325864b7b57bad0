#!/usr/bin/env bash
# A backup over 4 GiB through the window's archiver: `orvella-bench zip` on
# a file of SIZE GiB (5.5 by default) in a scratch folder, then every reader
# the tests use (unzip, Python's zipfile, 7z, bsdtar) tests the archive.
# The backup is a sparse file of zeros (no room taken on the disk), or, with
# --from FILE, FILE repeated up to that size (written out: it takes the room).
# Prints the archiver's time and rate, the archive's size and each reader's
# verdict. Usage: bench/zip-large.sh [--from FILE] [SIZE-GIB]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bench=${ORV_BENCH:-$here/build/bench/orvella-bench}
size_gib=5.5
from=
while [ $# -gt 0 ]; do
  case "$1" in
    --from) from=$2; shift 2 ;;
    *) size_gib=$1; shift ;;
  esac
done
bytes=$(awk -v g="$size_gib" 'BEGIN { printf "%.0f", g * 1024 * 1024 * 1024 }')

dir=$(mktemp -d /tmp/orv-zip-large.XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/base/Archive"
backup=$dir/base/Orvella_240517.gbk
if [ -n "$from" ]; then
  while [ "$(stat -c %s "$backup" 2>/dev/null || echo 0)" -lt "$bytes" ]; do cat "$from" >>"$backup"; done
  truncate -s "$bytes" "$backup"
else
  truncate -s "$bytes" "$backup"
fi
archive=$dir/base/Archive/Orvella_240517.zip

start=$(date +%s.%N)
"$bench" zip "$archive" "$dir/base" Orvella_240517.gbk
seconds=$(echo "$(date +%s.%N) - $start" | bc)
awk -v b="$bytes" -v s="$seconds" -v a="$(stat -c %s "$archive")" \
  'BEGIN { printf "zip-large: %.2f GiB in %.1f s (%.0f MiB/s), archive %d bytes\n", b / 2^30, s, b / 2^20 / s, a }'

check() {
  local name=$1; shift
  if "$@" >/dev/null 2>"$dir/reader.err"; then echo "zip-large: $name accepts it"; else
    echo "zip-large: $name REFUSES it: $(head -c 400 "$dir/reader.err")"; failed=1; fi
}
failed=0
check "unzip -t" unzip -tqq "$archive"
check "python zipfile -t" /usr/bin/python3 -m zipfile -t "$archive"
check "7z t" 7z t "$archive"
check "bsdtar (as a stream)" bash -c 'cat "$1" | bsdtar -xOf - >/dev/null' _ "$archive"
exit $failed
