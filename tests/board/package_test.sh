#!/usr/bin/env bash
# The vorlake-board package: the server, its systemd unit run by a user of its own in a hardened sandbox, the
# game it needs as a dependency.
set -euo pipefail
board=$1 source=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$(dirname "$board")/.." && pwd)
failures=0
check() { if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi; }
deb=$(bash "$source/dist/board/build-deb.sh" "$build" "$source" | tail -1)
check "the package is built" 0 "$([ -f "$deb" ]; echo $?)"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/vorlake-board ./lib/systemd/system/vorlake-board.service ./usr/share/doc/vorlake-board/copyright; do
  check "it holds $file" 1 "$(grep -cx "$file" <<< "$files")"
done
check "it depends on the game of its version" 1 \
  "$(dpkg-deb -f "$deb" Depends | grep -c "vorlake (= $(dpkg-deb -f "$deb" Version))")"
unit=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./lib/systemd/system/vorlake-board.service)
for line in DynamicUser=yes StateDirectory=vorlake-board ProtectSystem=strict NoNewPrivileges=yes CapabilityBoundingSet= \
            PrivateTmp=yes 'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX'; do
  check "the unit says $line" 1 "$(grep -cx "$line" <<< "$unit")"
done
check "the unit serves from its state folder" 1 "$(grep -c '^ExecStart=/usr/bin/vorlake-board serve .*--data /var/lib/vorlake-board' <<< "$unit")"
if command -v systemd-analyze > /dev/null; then
  # systemd's own measure of the sandbox, 0 (none exposed) to 10: at most 2 ("OK").
  rm -rf "$build/board-package/installed" && mkdir -p "$build/board-package/installed"
  dpkg-deb -x "$deb" "$build/board-package/installed"
  exposure=$(systemd-analyze security --offline=yes --root="$build/board-package/installed" --threshold=20 \
             /lib/systemd/system/vorlake-board.service 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  echo "systemd's exposure level of the unit: $exposure"
  check "the sandbox's exposure at most 2.0" 1 "$(awk -v e="${exposure:-10}" 'BEGIN { print (e <= 2.0) }')"
fi
[ "$failures" = 0 ] && echo "all passed"
exit "$failures"
