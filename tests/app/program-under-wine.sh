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
# The smallest files the upgrade takes for Windows programs, as
# window-ftp-fixture.sh serves the new one.
windows_program() {  # TEXT
  printf '%-60s\x40\0\0\0PE\0\0' "$1"
}
windows_program 'MZ old program' >"$folder/Orvella2.exe"
windows_program 'MZ old program' >"$folder/expected-old"
windows_program 'MZ new program' >"$folder/expected-new"
"$source/scripts/wine-run" "$build/wine" "$build/tests/app/ProgramWin32Probe.exe" \
  "Z:$folder/Orvella2Upp.exe" "Z:$folder" "$(cat "$ftp/port")"
cmp -s "$folder/Orvella2.exe" "$folder/expected-new" || { echo "Orvella2.exe was not upgraded"; exit 1; }
dated=$(ls "$folder" | grep -E '^Orvella2_[0-9]{6}\.exe$')
cmp -s "$folder/$dated" "$folder/expected-old" || { echo "no dated copy of the old program"; exit 1; }
echo "upgraded; the old program kept as $dated"
