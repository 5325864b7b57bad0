#!/usr/bin/env bash
# The built Orvella2Upp.exe under Wine, as its users run it: copied alone
# into a folder beside an old Orvella2.exe (with the fake database client
# library, which creating the window binds), driven by ProgramWin32Probe.exe
# through the FTP test and the upgrade against the FTP server of the run.
#   program-under-wine.sh BUILD_DIR SOURCE_DIR FTP_DIR
set -euo pipefail
build=$1 source=$2 ftp=$3
folder=$(mktemp -d /tmp/orv-program-wine-XXXXXX)
trap 'rm -rf "$folder"' EXIT
cp "$build/app/Orvella2Upp.exe" "$build/tests/app/gds32.dll" "$folder/"
printf 'MZ old program' >"$folder/Orvella2.exe"
"$source/scripts/wine-run" "$build/wine" "$build/tests/app/ProgramWin32Probe.exe" \
  "Z:$folder/Orvella2Upp.exe" "Z:$folder" "$(cat "$ftp/port")"
[ "$(cat "$folder/Orvella2.exe")" = "MZ new program" ] || { echo "Orvella2.exe was not upgraded"; exit 1; }
dated=$(ls "$folder" | grep -E '^Orvella2_[0-9]{6}\.exe$')
[ "$(cat "$folder/$dated")" = "MZ old program" ] || { echo "no dated copy of the old program"; exit 1; }
echo "upgraded; the old program kept as $dated"
