#!/usr/bin/env bash
# scripts/setup as an ordinary user: nothing to do when every package is there;
# with packages missing it installs them through sudo when there is one, and
# otherwise names them and the one command that installs them, and fails.
# The system is played by stand-ins for id, dpkg-query and sudo on PATH.
set -uo pipefail
setup=$1
work=$(mktemp -d /tmp/orv-setup-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

mkdir "$work/bin"
for tool in bash env grep cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
cat >"$work/bin/id" <<'SH'
#!/bin/sh
[ "$1" = -u ] && { echo 1000; exit 0; }
echo "uid=1000(someone)"
SH
# Reports every package installed except those named in $MISSING.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
for p in $MISSING; do [ "$p" = "$last" ] && { echo "unknown ok not-installed"; exit 0; }; done
echo "install ok installed"
SH
chmod +x "$work/bin/id" "$work/bin/dpkg-query"

run() {  # MISSING...: runs setup, output in $work/out, status in $status
  MISSING="$*" PATH="$work/bin" "$setup" >"$work/out" 2>&1
  status=$?
}

# Everything installed: nothing is said, nothing run.
run
[ "$status" -eq 0 ] || fail "with nothing missing setup exits $status"
[ ! -s "$work/out" ] || fail "with nothing missing setup says: $(cat "$work/out")"

# Missing packages, no sudo: named, with the one command to run as root.
run zip curl
[ "$status" -ne 0 ] || fail "without sudo setup succeeds although packages are missing"
grep -q "missing packages: zip curl" "$work/out" || fail "the missing packages are not named: $(cat "$work/out")"
grep -qF "apt-get update && apt-get install -y --no-install-recommends zip curl" "$work/out" ||
  fail "the command to install them is not given: $(cat "$work/out")"

# Missing packages, sudo present: installed through it.
cat >"$work/bin/sudo" <<SH
#!/bin/sh
echo "\$*" >>"$work/sudo.log"
SH
chmod +x "$work/bin/sudo"
run zip curl
[ "$status" -eq 0 ] || fail "with sudo setup exits $status: $(cat "$work/out")"
grep -q "^apt-get install .*--no-install-recommends zip curl$" "$work/sudo.log" 2>/dev/null ||
  fail "the packages were not installed through sudo: $(cat "$work/sudo.log" 2>/dev/null)"

[ "$failures" -eq 0 ] && echo "setup as an ordinary user: all cases passed"
exit "$failures"
