#!/usr/bin/env bash
# `cmake --install` puts the program, its desktop entry and its icon under the prefix.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/Orvella2Upp share/applications/orvella-uppgradering.desktop \
         share/icons/hicolor/scalable/apps/orvella-uppgradering.svg; do
  [ -f "$prefix/$f" ] || { echo "missing: $f"; fail=1; }
done
[ -x "$prefix/bin/Orvella2Upp" ] || { echo "not executable: bin/Orvella2Upp"; fail=1; }
desktop-file-validate "$prefix/share/applications/orvella-uppgradering.desktop" || fail=1
grep -qx 'Name=Orvella Uppgradering' "$prefix/share/applications/orvella-uppgradering.desktop" || { echo "wrong Name"; fail=1; }
/usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' \
  "$prefix/share/icons/hicolor/scalable/apps/orvella-uppgradering.svg" || fail=1
[ $fail -eq 0 ] && echo "install layout: 1 passed, 0 failed"
exit $fail
