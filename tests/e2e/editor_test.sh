#!/usr/bin/env bash
# The cave editor on the real program: opened from the main menu, a goal pad and the start painted with the
# mouse (a start standing on the goal is no cave: saved as its source only, refused by the maker too); a
# cave opened with --edit, a test flight from its start that clears it, Ctrl+S; the maker turns the saved
# source into the same file; the cave flown again with --cave sets a record that the records hub shows under
# "Your caves".
source "$(dirname "$0")/lib.sh" "$@"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$OLDPWD/$BUILD_DIR" ;; esac   # lib.sh moved into $WORK

# The game picture's top-left corner on the virtual display.
picture_origin() {
  xwininfo -root -tree | awk -v s=" ${PICTURE_SIZE:-640x480}+" 'index($0, s) { print $NF; exit }' |
    awk -F+ '{ print $2, $3 }'
}
click_at() {   # click_at X Y: a left click at that pixel of the picture
  xdotool mousemove $((ORIGIN_X + $1)) $((ORIGIN_Y + $2)); sleep 0.1
  xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.25   # held for a frame or more, as a hand does
}

# A save that fails (here caves is a file, so no folder can hold the cave) keeps the editor open with the
# edit: "Save and leave" stays, and the line at the foot says what was not saved.
rm -rf vorlake.ini caves
touch caves
start_game
reach_main_menu
xdotool key --delay 150 Down Down Down Down Down Return; sleep 0.4   # "Cave Editor"
press Return Escape Return              # "New cave", then Escape: "Leave the cave?", "Save and leave"
game_picture failed_save.png
check "a failed save stays in the editor" [ "$(lit_pixels failed_save.png 640x420+0+0)" -gt 20000 ]
# The reason is long: two lines at the foot, where the editor's own hint takes one.
check "and says so at the foot, on two lines" [ "$(lit_pixels failed_save.png 640x8+0+460)" -gt 100 ]
check "caves is left as it was" [ -f caves ] && [ ! -s caves ]
rm -f caves                             # the same cave goes on being edited, and saved below

read -r ORIGIN_X ORIGIN_Y < <(picture_origin)
check "the picture is found on the display" [ -n "$ORIGIN_X" ]
# Palette icons stand 36 pixels apart from x 4 on y 435..467: the goal pad is the ninth, the start the tenth.
click_at $((4 + 8 * 36 + 16)) 450
click_at $((12 * 32 + 16)) $((11 * 32 + 16))   # a goal pad on the floor of the room, cells 12 and 13
click_at $((4 + 9 * 36 + 16)) 450
click_at $((12 * 32 + 16)) $((10 * 32 + 16))   # the start right over it
click_at $((4 + 0 * 36 + 16)) 450              # rock, dragged over three cells of the roof
xdotool mousemove $((ORIGIN_X + 8 * 32 + 16)) $((ORIGIN_Y + 3 * 32 + 16)) mousedown 1; sleep 0.2
xdotool mousemove $((ORIGIN_X + 10 * 32 + 16)) $((ORIGIN_Y + 3 * 32 + 16)); sleep 0.3
xdotool mouseup 1; sleep 0.3
xdotool mousemove $((ORIGIN_X + 320)) $((ORIGIN_Y + 200)); sleep 0.3
game_picture editor.png
check "the editor shows the cave" [ "$(lit_pixels editor.png 640x420+0+0)" -gt 20000 ]
xdotool key ctrl+s
for i in $(seq 1 30); do [ -s caves/cave01.txt ] && break; sleep 0.1; done
grep -q '^walking' caves/cave01.txt && grep -q 'G' caves/cave01.txt && grep -q '@' caves/cave01.txt
check "the source holds the painted goal and start" [ $? = 0 ]
check "a start standing on the goal makes no level file" [ ! -e caves/cave01.vk ]
"$BUILD_DIR/tools/make_level" caves/cave01.txt remade.vk 2> maker.err
check "the maker refuses it too" grep -q 'the start stands on the goal pad' maker.err
stop_game

# A cave whose ship hangs two pixels over its goal: gravity alone sets it down there.
rm -f caves/cave01.txt
cat > caves/hover.txt <<'LEVEL'
tileset 0
walking 0 0
##########
#........#
#........#
#........#
#..GG....#
##########
end
start 111 99
LEVEL
start_game
reach_main_menu
xdotool key --delay 150 Down Down Down Down Down Return; sleep 0.4   # "Cave Editor"
press Down Return                       # the list: "New cave", then hover
press t                                 # a test flight from the start: gravity sets the ship on the goal
sleep 1.5
press Return                            # the key after the goal: back in the editor, the cave cleared
xdotool key ctrl+s
for i in $(seq 1 30); do [ -s caves/hover.run ] && break; sleep 0.1; done
check "the cave is saved as caves/hover.vk with its source" test -s caves/hover.vk -a -s caves/hover.txt
check "its clearing run is kept beside it" test -s caves/hover.run
check "nothing of the save is left beside it" [ -z "$(ls caves | grep -e saving -e '\.save$')" ]
"$BUILD_DIR/tools/make_level" caves/hover.txt remade.vk
check "the maker turns the source into the same file" cmp -s remade.vk caves/hover.vk
stop_game

GAME_AS=(bash -c 'exec "$0" --cave caves/hover.vk')
start_game
reach_main_menu   # its keys skip the intro; the ship sinks onto the goal
press x           # a key a second after the goal ends the flight (the menus ignore it)
sleep 0.4
record=$(awk '/^\[caves\]/ { s = 1; next } /^\[/ { s = 0 } s && /^time_/' vorlake.ini 2>/dev/null)
check "the flight with --cave sets the cave's record ($record)" [ -n "$record" ]
xdotool key --delay 150 Down Down Down Down Return; sleep 0.4   # "High Score": the cave under "Your caves"
game_picture hub.png
# Under the heading, the cave with its medal, right of where the campaign line would stand without it.
check "the hub lists the cave with its medal under Your caves" [ "$(lit_pixels hub.png 120x14+500+134)" -gt 30 ]
finish
