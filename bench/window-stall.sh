#!/usr/bin/env bash
# The window's jobs as the user feels them: the main thread's largest stall
# while the window compresses and sends a backup (target: under 100 ms),
# and the cost of the progress lines (target: under 1 % of the throughput).
#
#   bench/window-stall.sh [--backup FILE] [--runs 5] [--build build]
#
# The backup is bench/zip-corpus.sh's Orvella_backup.gbk when it exists
# (/tmp/orv-zip-corpus), else a stand-in of a few hundred MB made once in
# /tmp/orv-window-bench. A local FTP server (scripts/ftp-server) receives the
# archives; the window draws offscreen unless a display is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
backup=/tmp/orv-zip-corpus/Orvella_backup.gbk
runs=5
build=$root/build
while [ $# -gt 0 ]; do
  case "$1" in
    --backup) backup=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--backup FILE] [--runs N] [--build DIR]" >&2; exit 2 ;;
  esac
done
if [ ! -f "$backup" ]; then
  backup=/tmp/orv-window-bench/Orvella_backup.gbk
  if [ ! -f "$backup" ]; then
    mkdir -p "$(dirname "$backup")"
    echo "window-stall: making a stand-in backup in $backup"
    /usr/bin/python3 "$root/bench/zip-standin.py" "$backup" "${ORV_BENCH_ROWS:-3000000}"
  fi
fi
bench=$build/bench/orvella-window-bench
[ -x "$bench" ] || { echo "window-stall: build $bench first (ninja -C $build orvella-window-bench)" >&2; exit 2; }

work=$(mktemp -d /tmp/orv-window-stall.XXXXXX)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/config"
/usr/bin/python3 "$root/scripts/ftp-server" --home "$work/home" --port 0 --port-file "$work/port" 2>/dev/null &
server=$!
for _ in $(seq 500); do [ -s "$work/port" ] && break; sleep 0.02; done
port=$(cat "$work/port")

export XDG_CONFIG_HOME=$work/config
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"$bench" stall "$backup" "$port"
rm -f "$work/home"/*.zip
"$bench" progress "$backup" "$port" "$runs"
