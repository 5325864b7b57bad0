#!/usr/bin/env bash
# scripts/demo and scripts/run around the program:
# - the demo's settings go through the registry store's own code: a store that
#   is a link stays one, and a writer holding the store's lock loses nothing;
# - the demo's stand-in programs are real Windows programs;
# - the demo's servers end with the program however it ends (here: killed).
#
#   demo_scripts_test.sh SCRIPTS_DIR SETTINGS_TOOL
set -uo pipefail
scripts=$1
export ORV_SETTINGS_TOOL=$2
work=$(mktemp -d /tmp/orv-demo-scripts-test.XXXXXX)
# Started by root, the database server runs as another account: it must reach
# the demo folder below this home.
chmod 755 "$work"
export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME/.config/orvella" "$HOME/dotfiles"
demo=$HOME/.local/share/orvella-demo
upp='HKEY_CURRENT_USER\Software\Orvella\Företag 1\Uppgradering'
holder=
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null
  "$scripts/demo" reset >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# Whether PID has ended: gone, or ended and waiting to be reaped.
ended() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}

# A store that is a link into the user's own dotfiles, with a setting of
# another program in it.
store=$HOME/.config/orvella/registry.reg
target=$HOME/dotfiles/registry.reg
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n"Kept"="yes"\n' >"$target"
ln -s ../../dotfiles/registry.reg "$store"

"$scripts/demo" setup >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; fail "the demo's setup fails"; exit 1; }
[ -L "$store" ] || fail "the store's link was replaced by a file"
grep -qF "\"1\"=\"$demo/backup\"" "$target" || fail "the demo's settings are not in the linked file: $(cat "$target")"
grep -qF '"Kept"="yes"' "$target" || fail "another program's setting was lost"
"$scripts/demo" is-demo || fail "the settings are not the demo's"

# The stand-ins: "MZ", and "PE\0\0" where the header points (offset 0x3C).
is_windows_program() {
  local offset
  [ "$(head -c 2 "$1")" = MZ ] || return 1
  offset=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  [ "$(od -An -c -j "$offset" -N 4 "$1" | tr -s ' ')" = ' P E \0 \0' ]
}
for program in "$demo/program/Orvella2.exe" "$demo/ftp/foretag/kvalda/Orvella2.exe"; do
  is_windows_program "$program" || fail "$program is not a Windows program"
done
cmp -s "$demo/program/Orvella2.exe" "$demo/ftp/foretag/kvalda/Orvella2.exe" &&
  fail "the installed and the served stand-ins are the same program"

# scripts/run and the program it started killed with SIGKILL, as when the
# session ends hard: no close box, no clean end, nothing left to clean up.
ftp_server=$(cat "$demo/ftp.pid") db_server=$(cat "$demo/db/pid")
cat >"$work/program" <<SH
#!/bin/sh
echo \$\$ >"$work/program.pid"
exec sleep 600
SH
chmod +x "$work/program"
ORV_PROGRAM=$work/program QT_QPA_PLATFORM=offscreen setsid "$scripts/run" </dev/null >"$work/run.log" 2>&1 &
run=$!
for _ in $(seq 300); do [ -s "$work/program.pid" ] && break; sleep 0.1; done
program=$(cat "$work/program.pid" 2>/dev/null)
if [ -z "$program" ]; then
  fail "scripts/run did not start the program: $(cat "$work/run.log")"
else
  ended "$ftp_server" && fail "the FTP server ended before the program"
  { kill -9 "$run" "$program"; wait "$run"; } 2>/dev/null
  # Bounded wait, not a measure of speed: the watcher checks every 0.2 s.
  for _ in $(seq 300); do ended "$ftp_server" && ended "$db_server" && break; sleep 0.1; done
  ended "$ftp_server" || fail "the FTP server outlives the killed program"
  ended "$db_server" || fail "the database server outlives the killed program"
fi

# A writer holding the store's lock while the reset empties the settings: the
# reset waits for it, and both changes are kept. The store is a plain file
# for this part.
cp -L "$store" "$work/plain.reg" && rm "$store" && mv "$work/plain.reg" "$store"
/usr/bin/python3 - "$store" "$demo" >"$work/holder.out" 2>&1 <<'PY' &
import fcntl, os, sys, time
target, demo = sys.argv[1:]
lock = open(target + '.lock', 'a')
fcntl.flock(lock, fcntl.LOCK_EX)
text = open(target, encoding='utf-8').read()
print('locked', flush=True)
# Held until the reset has gone past its settings (its folder removed) or
# long enough for it to be waiting on the lock.
for _ in range(50):
    if not os.path.exists(demo): break
    time.sleep(0.1)
text += '\n[HKEY_CURRENT_USER\\Software\\Other]\n"Also"="kept"\n'
with open(target + '.new', 'w', encoding='utf-8') as f: f.write(text)
os.replace(target + '.new', target)
PY
holder=$!
for _ in $(seq 100); do grep -qs locked "$work/holder.out" && break; sleep 0.1; done
"$scripts/demo" reset >"$work/reset.log" 2>&1 || fail "the reset fails: $(cat "$work/reset.log")"
wait "$holder"
holder=
grep -qF '"Also"="kept"' "$store" || fail "the lock holder's setting was lost"
"$scripts/demo" has-settings && fail "the reset's emptied settings were lost: $(cat "$store")"
[ ! -e "$demo" ] || fail "the demo folder is still there"

[ "$failures" -eq 0 ] && echo "demo scripts: all cases passed"
exit "$failures"
