#!/usr/bin/env bash
# The Debian package: ./package builds it, it holds what an installed game needs, and its launcher, run from
# an unpacked root with a fresh home, plays from the player's own folder and writes nothing anywhere else.
# VORLAKE_PACKAGE_TWICE=1 also builds the package a second time in a fresh folder and compares the bytes
# (some minutes; CI checks the dates in the package instead).
# Found before lib.sh changes into its work folder, where relative paths no longer lead anywhere.
TOP=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/lib.sh" "$@"

# The game's files stay out of the work folder: the launcher must find them through the player's folder.
rm -f ./*.dat ./*.vk ./*.par

"$TOP/package" > package.log 2>&1
status=$?
deb=$(tail -n 1 package.log)
check "./package succeeds (lintian finds no errors)" [ "$status" = 0 ]
check "./package prints the package's path last" [ -f "$deb" ]
if [ "$status" != 0 ] || [ ! -f "$deb" ]; then cat package.log; finish; fi

# What the package holds.
dpkg-deb -x "$deb" root
share=root/usr/share/games/vorlake
for path in usr/games/vorlake usr/lib/games/vorlake/vorlake; do
  check "$path is a program" [ -x "root/$path" ]
done
for path in usr/share/applications/vorlake.desktop usr/share/man/man6/vorlake.6.gz \
            usr/share/doc/vorlake/copyright usr/share/doc/vorlake/changelog.gz usr/share/games/vorlake/data.dat; do
  check "$path is in the package" [ -s "root/$path" ]
done
# shellcheck disable=SC2086   # the pattern is meant to expand
same_names() {   # same_names FOLDER-A FOLDER-B PATTERN: both hold the same, and some, files of that pattern
  [ "$(cd "$1" && ls $3 2>/dev/null)" = "$(cd "$2" && ls $3 2>/dev/null)" ] && [ -n "$(cd "$1" && ls $3)" ]
}
check "every level of the build is in the package" same_names "$GAME_DIR" "$share" 'level*.vk'
check "every level's par times are in the package" same_names "$GAME_DIR" "$share" 'level*.par'
check "every piece of music of the build is in the package" same_names "$GAME_DIR/music" "$share/music" '*.mid'
if [ -f "$GAME_DIR/freepats.cfg" ]; then
  check "the instrument index is in the package" cmp -s "$GAME_DIR/freepats.cfg" "$share/freepats.cfg"
  check "the patch link leads to freepats' folder" [ "$(readlink "$share/freepats")" = ../../midi/freepats ]
fi
check "the menu entry starts the command" grep -qx 'Exec=/usr/games/vorlake' root/usr/share/applications/vorlake.desktop
check "the menu entry names the icon" grep -qx 'Icon=vorlake' root/usr/share/applications/vorlake.desktop
for size in 16 32 48 256; do
  icon=root/usr/share/icons/hicolor/${size}x$size/apps/vorlake.png
  check "the ${size}x$size icon is a PNG of that size" \
    [ "$(identify -format '%m %w x %h' "$icon" 2>/dev/null)" = "PNG $size x $size" ]
  # A rounded tile: clear in the corner, opaque in the middle, where the lander is.
  check "the ${size}x$size icon is a rounded tile" \
    [ "$(convert "$icon" -format "%[fx:p{0,0}.a < 0.1 && p{$((size / 2)),$((size / 2))}.a == 1]" info: 2>/dev/null)" = 1 ]
done
check "the manual page is section 6" sh -c "zcat root/usr/share/man/man6/vorlake.6.gz | grep -q '^\.TH VORLAKE 6'"
for topic in '^\.B G$' '^\.SS The records hub$' '^\.SS Gamepad$' '^\.B button 0$'; do
  check "the manual page has $topic" sh -c "zcat root/usr/share/man/man6/vorlake.6.gz | grep -q '$topic'"
done
check "the player's manual is in the documentation folder" \
  sh -c "zcat root/usr/share/doc/vorlake/README.md.gz | grep -q '^## Keys' && ! zcat root/usr/share/doc/vorlake/README.md.gz | grep -q '^## Install'"

# Built with the distribution's hardening flags: lintian's pedantic tags about them are gone, and the program
# binds at start and checks its stack and fortified calls.
check "lintian names no missing hardening" [ -z "$(grep 'hardening-' package.log)" ]
program=root/usr/lib/games/vorlake/vorlake
check "the program keeps no compilers' notes (.comment)" sh -c "! readelf -S $program | grep -q '\.comment'"
check "the program binds everything at start" sh -c "readelf -d $program | grep -q 'FLAGS.*BIND_NOW'"
check "the program is position-independent" sh -c "readelf -h $program | grep -q 'DYN'"
check "the program checks its stack and fortified calls" \
  sh -c "nm -D $program | grep -q __stack_chk_fail && nm -D $program | grep -q '_chk@'"

# What software centres show: valid metainfo that names the menu entry, the command and the change log's
# version; the menu entry names the window's class.
metainfo=root/usr/share/metainfo/org.example.vorlake.metainfo.xml
check "the metainfo validates" appstreamcli validate --no-net "$metainfo"
check "the metainfo launches the menu entry" grep -q '<launchable type="desktop-id">vorlake.desktop</launchable>' "$metainfo"
check "the metainfo provides the command" grep -q '<binary>vorlake</binary>' "$metainfo"
version=$(dpkg-deb -f "$deb" Version)
check "the metainfo's newest release is the package's version ($version)" \
  [ "$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1)" = "<release version=\"$version\"" ]
check "the menu entry names the window's class" grep -qx 'StartupWMClass=Vorlake' root/usr/share/applications/vorlake.desktop

# Reproducible: every file dated at the commit (or the change log), not at the build.
epoch=$(git -C "$TOP" log -1 --format=%ct 2>/dev/null ||
        date -d "$(sed -n 's/^ -- .*>  //p' "$TOP/dist/changelog" | head -n 1)" +%s)
dates=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{ print $4 " " $5 }' | sort -u)
check "every file in the package is dated at the commit or the change log ($dates)" \
  [ "$dates" = "$(date -u -d "@${epoch:-0}" '+%Y-%m-%d %H:%M:%S')" ]
if [ "${VORLAKE_PACKAGE_TWICE:-0}" = 1 ]; then
  # A fresh folder beside build/, as the compiler is handed the sources by paths relative to it.
  second=$TOP/build-twice
  rm -rf "$second"
  CMAKE_CXX_COMPILER_LAUNCHER=$(command -v ccache || true) VORLAKE_BUILD="$second" "$TOP/package" > second_package.log 2>&1
  check "a second build in a fresh folder gives the same bytes" cmp "$deb" "$(tail -n 1 second_package.log)"
  rm -rf "$second"
fi
depends=$(dpkg-deb -f "$deb" Depends)
check "Depends holds the libraries dpkg-shlibdeps found ($depends)" \
  grep -q 'liballegro4.*libc6' <<< "$depends"
check "freepats is recommended" [ "$(dpkg-deb -f "$deb" Recommends)" = freepats ]

# The launcher with a fresh home, under the display: the menu, a screenshot, Quit, Yes.
mkdir home
player=$WORK/home/.local/share/vorlake
find root -printf '%p %s %T@ %l\n' | sort > root_before.txt
cat > vorlake <<EOF
#!/bin/sh
exec env HOME="$WORK/home" XDG_DATA_HOME= "$WORK/root/usr/games/vorlake"
EOF
chmod +x vorlake
start_game
reach_main_menu
# The window carries the class the menu entry names, and an icon.
check "the window's class is vorlake / Vorlake" \
  bash -c 'xwininfo -root -tree | grep -q "\"Vorlake[^\"]*\": (\"vorlake\" \"Vorlake\")"'
window=$(xdotool search --name '^Vorlake' | head -n 1)
check "the window has an icon" sh -c "xprop -id '$window' WM_HINTS | grep -q 'bitmap id # to use for icon'"
# Current desktops read the icon from _NET_WM_ICON: 64 x 64 ARGB words after its size.
check "the window has an icon for current desktops" \
  sh -c "xprop -id '$window' _NET_WM_ICON | grep -q 'Icon (64 x 64)'"
press F12
press Escape Return   # "Really Quit?" "Yes"
wait_exit 15
check "the installed game quits with status 0" [ "$EXIT_STATUS" = 0 ]
check "the settings are in the player's folder" grep -q '^sound_vol = 100$' "$player/vorlake.ini"
check "the screenshot is in the player's folder" [ -s "$player/VORL0000.pcx" ]
check "the player's folder is theirs alone" [ "$(stat -c %a "$player")" = 700 ]
check "data.dat is linked from the share folder" [ "$(readlink "$player/data.dat")" = "$WORK/$share/data.dat" ]
find root -printf '%p %s %T@ %l\n' | sort > root_after.txt
check "nothing was written under the install folders" cmp -s root_before.txt root_after.txt
check "nothing was written in the starting folder" [ -z "$(ls vorlake.ini VORL*.pcx 2>/dev/null)" ]

# The next start (say after an upgrade): a link to a file the package no longer has is dropped, a stale link
# is made afresh, and the player's own files stay. Without a display the game stops right after the links.
ln -s "$WORK/$share/level99.vk" "$player/level99.vk"
ln -sfn /nowhere/share/games/vorlake/data.dat "$player/data.dat"
rm "$player/level12.vk" && echo mine > "$player/level12.vk"
# The player's own links: to a cave of their own, and to one they have since moved away.
echo cave > my_cave.vk
ln -sfn "$WORK/my_cave.vk" "$player/level03.vk"
ln -sfn "$WORK/moved_cave.vk" "$player/level04.vk"
env -u DISPLAY HOME="$WORK/home" XDG_DATA_HOME="" timeout 20 root/usr/games/vorlake > second.out 2>&1
check "a link to a file the package dropped is removed" [ ! -L "$player/level99.vk" ]
check "a stale link is made afresh" [ "$(readlink "$player/data.dat")" = "$WORK/$share/data.dat" ]
check "a file of the player's own is left alone" [ "$(cat "$player/level12.vk")" = mine ]
check "a link of the player's own is left alone" [ "$(readlink "$player/level03.vk")" = "$WORK/my_cave.vk" ]
check "a broken link of the player's own is left alone" [ "$(readlink "$player/level04.vk")" = "$WORK/moved_cave.vk" ]
check "the settings survive" grep -q '^sound_vol = 100$' "$player/vorlake.ini"

# A folder that cannot be made: a message and status 1, and the game never starts.
touch not_a_folder
env -u DISPLAY XDG_DATA_HOME="$WORK/not_a_folder" timeout 20 root/usr/games/vorlake > refused.out 2>&1
status=$?
check "an unusable player's folder ends with status 1" [ "$status" = 1 ]
check "and says why" grep -qF "vorlake: cannot make a folder to write in at $WORK/not_a_folder/vorlake" refused.out
check "before the game starts" [ "$(grep -c 'GFX' refused.out)" = 0 ]

# An account that is not root and has no sudo, on a machine without the packages (a stand-in dpkg-query
# finds none): one line naming them and the command, status 1, from each set-up script.
if [ "$(id -u)" = 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups test -r "$TOP/tools/setup.sh" 2>/dev/null; then
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
elif [ "$(id -u)" != 0 ] && ! command -v sudo > /dev/null; then
  as_nobody=()
else
  as_nobody=(skip)
fi
if [ "${as_nobody[*]}" = skip ]; then
  echo "SKIP: set-up without sudo (no account without root and sudo that can read the scripts)"
else
  mkdir -p nosudo
  printf '#!/bin/sh\nexit 1\n' > nosudo/dpkg-query
  # Only the system's own tools: no sudo on PATH.
  for tool in bash sh env id git date sed head dirname cat grep awk; do
    path=$(command -v "$tool") && [ "$(basename "$path")" != sudo ] && ln -sf "$path" nosudo/"$tool"
  done
  chmod -R a+rx nosudo && chmod a+x "$WORK"
  for script in play run-tests package; do
    "${as_nobody[@]}" env -i PATH="$WORK/nosudo" HOME=/nonexistent "$TOP/$script" > "setup_$script.out" 2> "setup_$script.err"
    status=$?
    check "./$script without root or sudo ends with status 1 (got $status)" [ "$status" = 1 ]
    check "./$script says in one line what to install and how" \
      sh -c "[ \$(wc -l < setup_$script.err) = 1 ] && grep -q '^vorlake: packages missing: cmake .*apt-get install cmake ' setup_$script.err"
  done
  # With the packages there, a clone whose build folder this account cannot write: one line, status 1.
  if [ -d "$TOP/build" ] && ! "${as_nobody[@]}" test -w "$TOP/build"; then
    "${as_nobody[@]}" env -i PATH=/usr/bin:/bin HOME=/nonexistent "$TOP/play" > play_unwritable.out 2> play_unwritable.err
    status=$?
    check "./play in a folder it cannot write ends with status 1 (got $status)" [ "$status" = 1 ]
    check "./play says so in one line" \
      sh -c "[ \$(wc -l < play_unwritable.err) = 1 ] && grep -q '^vorlake: cannot write to ' play_unwritable.err"
  fi
fi
finish
