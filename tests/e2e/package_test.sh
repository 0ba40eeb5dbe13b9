#!/usr/bin/env bash
# The Debian package: ./package builds it, it holds what an installed game needs, and its launcher, run from
# an unpacked root with a fresh home, plays from the player's own folder and writes nothing anywhere else.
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
ln -sfn /nowhere/games/vorlake/data.dat "$player/data.dat"
rm "$player/level12.vk" && echo mine > "$player/level12.vk"
env -u DISPLAY HOME="$WORK/home" XDG_DATA_HOME="" timeout 20 root/usr/games/vorlake > second.out 2>&1
check "a link to a file the package dropped is removed" [ ! -L "$player/level99.vk" ]
check "a stale link is made afresh" [ "$(readlink "$player/data.dat")" = "$WORK/$share/data.dat" ]
check "a file of the player's own is left alone" [ "$(cat "$player/level12.vk")" = mine ]
check "the settings survive" grep -q '^sound_vol = 100$' "$player/vorlake.ini"

# A folder that cannot be made: a message and status 1, and the game never starts.
touch not_a_folder
env -u DISPLAY XDG_DATA_HOME="$WORK/not_a_folder" timeout 20 root/usr/games/vorlake > refused.out 2>&1
status=$?
check "an unusable player's folder ends with status 1" [ "$status" = 1 ]
check "and says why" grep -qF "vorlake: cannot make a folder to write in at $WORK/not_a_folder/vorlake" refused.out
check "before the game starts" [ "$(grep -c 'GFX' refused.out)" = 0 ]
finish
