#!/usr/bin/env bash
# scripts/db-server's instance: the server never runs as root, opens
# databases only inside its data folder, reads no external files, still
# writes backups to a folder its account may write, and reports a start
# only when it listens on the port itself.
#
#   db_server_test.sh SCRIPTS_DIR
set -uo pipefail
db_server=$1/db-server
work=$(mktemp -d /tmp/orv-db-server-test.XXXXXX)
# Started by root, the server runs as another account: it must reach the folder.
chmod 755 "$work"
dir=$work/db
listener=
cleanup() {
  "$db_server" stop "$dir" >/dev/null 2>&1
  "$db_server" stop "$work/db2" >/dev/null 2>&1
  [ -z "$listener" ] || kill "$listener" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

sql() {  # DATABASE-OR-EMPTY STATEMENTS: runs isql against the instance; output in $out
  out=$(isql-fb -q -user SYSDBA -password bramblefx ${1:+"localhost/$port:$1"} 2>&1 <<<"$2")
}

"$db_server" start "$dir" >/dev/null || { echo "FAILED: the server does not start" >&2; exit 1; }
port=$(cat "$dir/port")
pid=$(cat "$dir/pid")
"$db_server" create-db "$dir" "$dir/data/sample.fdb" >/dev/null || fail "no sample database inside the data folder"

# Not root, and the instance's files are its account's.
[ "$(stat -c %u "/proc/$pid")" -ne 0 ] || fail "the server runs as root"
account=$(stat -c %U "/proc/$pid")
[ "$(stat -c %U "$dir")" = "$account" ] || fail "the instance's folder is not the server account's"

# A folder outside the data folder that the server's account may write: only
# the data folder's limit keeps databases out of it.
outside=$work/outside
mkdir "$outside"
[ "$(id -u)" -ne 0 ] || chown "$account" "$outside"
cp "$dir/data/sample.fdb" "$outside/copy.fdb" && chown "$account" "$outside/copy.fdb" 2>/dev/null

sql "" "create database 'localhost/$port:$outside/new.fdb'; commit;"
[ ! -e "$outside/new.fdb" ] || fail "a database was created outside the data folder"
grep -q 'not allowed by server configuration' <<<"$out" || fail "creating outside the data folder: $out"

sql "$outside/copy.fdb" "select count(*) from customer;"
grep -q 'not allowed by server configuration' <<<"$out" || fail "a database outside the data folder was attached: $out"

sql "$dir/data/sample.fdb" "create table ext external file '$outside/external.txt' (line char(10)); commit;
insert into ext values ('x'); commit;"
[ ! -e "$outside/external.txt" ] || fail "an external file was written"
grep -q -i 'not allowed\|access to external file' <<<"$out" || fail "external files: $out"

# Backups go to any folder the server's account may write.
gbak -b -se "localhost/$port:service_mgr" -user SYSDBA -password bramblefx "$dir/data/sample.fdb" \
  "$outside/sample.gbk" >/dev/null 2>&1 || fail "no backup into a folder outside the data folder"
[ -s "$outside/sample.gbk" ] || fail "the backup is empty or missing"

# A port another program holds: the start fails, and no server is left.
held=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); print("ready", flush=True); time.sleep(120)' "$held" \
  >"$work/listener.out" &
listener=$!
for _ in $(seq 50); do grep -qs ready "$work/listener.out" && break; sleep 0.1; done
if "$db_server" start "$work/db2" "$held" >"$work/db2.out" 2>&1; then
  fail "the start reports success on a port another program holds: $(cat "$work/db2.out")"
fi
grep -q "port $held is taken" "$work/db2.out" || fail "the taken port is not named: $(cat "$work/db2.out")"
[ ! -e "$work/db2/pid" ] || fail "a server is recorded although it does not listen"
for p in $(pgrep -x firebird); do
  [ "$(tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -x "FIREBIRD=$work/db2")" = "" ] ||
    fail "the server on the taken port still runs (pid $p)"
done

# A free port chosen by the start, taken by another program before the server
# binds it: a thief that binds the port as soon as the configuration names it.
# The start goes on to another port. (Should the server bind first, the thief
# finds the port busy and the case shows nothing.)
"$db_server" stop "$dir" >/dev/null 2>&1
/usr/bin/python3 -c '
import re, socket, sys, time
conf = sys.argv[1] + "/firebird.conf"
for _ in range(6000):
    try:
        m = re.search(r"RemoteServicePort = (\d+)", open(conf).read())
    except OSError:
        m = None
    if m and m.group(1) != "0":
        s = socket.socket()
        try:
            s.bind(("127.0.0.1", int(m.group(1)))); s.listen()
            print(m.group(1), flush=True)
        except OSError:
            print("lost", flush=True)
        time.sleep(120)
    time.sleep(0.005)' "$work/db3" >"$work/thief.out" &
thief=$!
if "$db_server" start "$work/db3" 0 >"$work/db3.out" 2>&1; then
  stolen=$(cat "$work/thief.out")
  port3=$(cat "$work/db3/port")
  if [ "$stolen" != lost ]; then
    [ "$port3" != "$stolen" ] || fail "the start reports the port another program took ($stolen)"
    echo "(port $stolen was taken first; the server listens on $port3)"
    timeout 30 isql-fb -q -user SYSDBA -password bramblefx \
      <<<"create database 'localhost/$port3:$work/db3/data/x.fdb'; commit;" >/dev/null 2>&1 ||
      fail "the server of the retried start does not answer on port $port3"
  fi
else
  fail "the start gives up when another program took its free port: $(cat "$work/db3.out")"
fi
kill "$thief" 2>/dev/null
"$db_server" stop "$work/db3" >/dev/null 2>&1

[ "$failures" -eq 0 ] && echo "database server instance: all cases passed"
exit "$failures"
