#!/usr/bin/env bash
# The built Orvella2Upp.exe under Wine, as its users run it: copied alone
# into a folder beside an old Orvella2.exe (with the fake database client
# library, which creating the window binds), driven by ProgramWin32Probe.exe
# through the FTP test and the upgrade against the FTP server of the run;
# then run without its window, as the task scheduler runs it.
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

# Without the window: lines on standard output and in Orvella2Upp.log beside
# the program, and an exit status that says whether every job succeeded.
run() {  # EXPECTED-STATUS ARGUMENTS...
  local expected=$1 status=0 out
  shift
  out=$("$source/scripts/wine-run" "$build/wine" "Z:$folder/Orvella2Upp.exe" "$@") || status=$?
  [ "$status" = "$expected" ] || { echo "Orvella2Upp $*: exit status $status, not $expected: $out"; exit 1; }
  printf '%s\n' "$out"
}
run 0 --help | grep -q -- '--sakerhetskopiera' || { echo "--help names no --sakerhetskopiera"; exit 1; }
run 2 --nu | grep -q "unknown option '--nu'" || { echo "--nu is not refused"; exit 1; }
# The probe has removed the settings again: the test fails, naming why.
run 1 --testa | grep -q -- '--testa: Fel på kommunikationen. Kontrollera inställningarna! (' ||
  { echo "--testa without settings gives no failure line"; exit 1; }
grep -q -- '--testa: Fel på kommunikationen' "$folder/Orvella2Upp.log" || { echo "no line in Orvella2Upp.log"; exit 1; }
grep -q -- '^---- .* Orvella2Upp --testa' "$folder/Orvella2Upp.log" || { echo "no run header in Orvella2Upp.log"; exit 1; }
echo "without the window: exit statuses, lines and the log file as expected"
