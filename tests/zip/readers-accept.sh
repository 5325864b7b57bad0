#!/usr/bin/env bash
# Runs the independent readers on every archive in FOLDER: unzip, Python's
# zipfile, 7z and bsdtar (reading the archive as a stream, by its local
# headers) must each accept it. Used for the archives the Windows build
# makes under Wine, which cannot run these Linux programs itself.
set -uo pipefail
folder=$1
shopt -s nullglob
archives=("$folder"/*.zip)
if [ ${#archives[@]} -eq 0 ]; then
  echo "no archives were handed over in $folder"
  exit 1
fi
failed=0
for archive in "${archives[@]}"; do
  output=$(unzip -tqq "$archive" 2>&1)
  status=$?
  # unzip warns (status 1) about an archive without entries.
  if [ $status -ne 0 ] && ! { [ $status -eq 1 ] && grep -q "zipfile is empty" <<<"$output"; }; then
    echo "unzip -t refused $archive: $output"
    failed=1
  fi
  if ! output=$(/usr/bin/python3 -m zipfile -t "$archive" 2>&1); then
    echo "python zipfile -t refused $archive: $output"
    failed=1
  fi
  if ! output=$(7z t "$archive" 2>&1); then
    echo "7z t refused $archive: $output"
    failed=1
  fi
  if ! output=$(cat "$archive" | bsdtar -xOf - 2>&1 >/dev/null); then
    echo "bsdtar -x refused $archive: $output"
    failed=1
  fi
done
echo "${#archives[@]} archives checked"
exit $failed
