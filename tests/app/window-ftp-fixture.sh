#!/usr/bin/env bash
# The FTP server of the toolkit-independent window tests (under Wine: on the
# Linux side):
#   window-ftp-fixture.sh start DIR FTP-SERVER-SCRIPT   serves DIR/home, port in DIR/port
#   window-ftp-fixture.sh stop DIR                      stops it by its process id
# The home holds the maker's folder with a new program and the probe file.
# program-under-wine.sh knows the new program's bytes.
set -euo pipefail
dir=$2
# The smallest file the upgrade takes for a Windows program: TEXT, blanks up
# to 0x3C, the header's offset 0x40 there, the "PE" signature at 0x40.
windows_program() {  # TEXT
  printf '%-60s\x40\0\0\0PE\0\0' "$1"
}
case $1 in
  start)
    [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
    rm -rf "$dir"
    mkdir -p "$dir/home/foretag/kvalda"
    windows_program 'MZ new program' >"$dir/home/foretag/kvalda/Orvella2.exe"
    printf 'probe' >"$dir/home/foretag/kvalda/Orvella2.dsk"
    setsid "$3" --home "$dir/home" --port 0 --port-file "$dir/port" >"$dir/log" 2>&1 </dev/null &
    echo $! >"$dir/pid"
    for _ in $(seq 100); do
      [ -s "$dir/port" ] && exit 0
      sleep 0.1
    done
    echo "the FTP server did not start; see $dir/log" >&2
    exit 1
    ;;
  stop)
    if [ -f "$dir/pid" ]; then
      kill "$(cat "$dir/pid")" 2>/dev/null || true
      rm -f "$dir/pid"
    fi
    ;;
esac
