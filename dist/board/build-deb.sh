#!/usr/bin/env bash
# build-deb.sh BUILD_FOLDER SOURCE_FOLDER: the vorlake-board binary package, beside the game's in
# BUILD_FOLDER/packages: the server, its systemd unit, its documents. It flies runs in the game's own caves,
# so it depends on the vorlake package of the same version. Prints the package's path.
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
version=$(sed -n '1s/^vorlake (\([^)]*\)).*/\1/p' "$source/dist/changelog")
arch=$(dpkg --print-architecture)
stage=$build/board-package
rm -rf "$stage"
mkdir -p "$stage/root/DEBIAN" "$stage/root/usr/bin" "$stage/root/lib/systemd/system" \
         "$stage/root/usr/share/doc/vorlake-board"
root=$stage/root
install -m 0755 -s "$build/board/vorlake-board" "$root/usr/bin/vorlake-board"
install -m 0644 "$source/dist/board/vorlake-board.service" "$root/lib/systemd/system/"
install -m 0644 "$source/dist/board/copyright" "$root/usr/share/doc/vorlake-board/copyright"
sed -n '/^## The board server/,/^## [^T]/p' "$source/README.md" | sed '$d' > "$root/usr/share/doc/vorlake-board/README.board.md"
gzip -9n < "$source/dist/changelog" > "$root/usr/share/doc/vorlake-board/changelog.gz"
# The libraries it links, as dpkg-shlibdeps finds them.
mkdir -p "$stage/debian"
printf 'Source: vorlake\n\nPackage: vorlake-board\nArchitecture: any\n' > "$stage/debian/control"
libraries=""
if command -v dpkg-shlibdeps > /dev/null; then
  libraries=$(cd "$stage" && dpkg-shlibdeps -O "$root/usr/bin/vorlake-board" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
fi
libraries=${libraries:-"liballegro4.4, libc6, libgcc-s1, libpq5, libsqlite3-0, libstdc++6"}   # without dpkg-dev
size=$(du -sk "$root" | cut -f1)
cat > "$root/DEBIAN/control" <<CONTROL
Package: vorlake-board
Version: $version
Architecture: $arch
Maintainer: The Vorlake Team <vorlake@example.org>
Section: games
Priority: optional
Installed-Size: $size
Depends: vorlake (= $version), $libraries
Description: board server for Vorlake: world records verified by replay
 vorlake-board keeps online boards of Vorlake's caves: the best time and fewest
 crashes of every player. A time counts only once the server has flown the
 submitted run again through the game's own flight code and seen it reach the
 goal at the stated step. Players may share caves of their own, which count
 once the level maker remakes them from their source and their clearing run
 reaches the goal. SQLite by default, PostgreSQL for several servers.
CONTROL
find "$root" -type d -exec chmod 0755 {} +
deb=$build/packages/vorlake-board_${version}_${arch}.deb
mkdir -p "$build/packages"
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date +%s)} dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null
echo "$deb"
