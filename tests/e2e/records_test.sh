#!/usr/bin/env bash
# Records on the real program: a level flown to its goal writes its time and crashes to the settings at
# once, so they survive the program being killed right after; the next run's High Score screen lists it.
source "$(dirname "$0")/lib.sh" "$@"

# A level 1 whose ship starts three pixels above a goal pad: gravity alone sets it down gently.
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$OLDPWD/$BUILD_DIR" ;; esac   # lib.sh moved into $WORK
MAKE_LEVEL="$BUILD_DIR/tools/make_level"
cat > short_hop.txt <<'LEVEL'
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
"$MAKE_LEVEL" short_hop.txt level01.vk || fail "the short level compiles"

rm -f vorlake.ini
start_game
reach_main_menu
# The High Score screen with nothing flown yet; Escape returns to the main menu.
press Down Down Down Down Return
sleep 0.5
game_picture before.png
press Escape

press Down Return   # "New Game"
press Down Return   # "Average"
sleep 3             # the ship settles on the goal pad within a second
check "the game runs on the level-complete screen" game_running
time_01=$(setting records time_01)
plausible_time() { [ -n "$1" ] && [ "$1" -gt 0 ] && [ "$1" -lt 10000 ]; }
check "the level's time is in the settings while the game still runs (time_01 = $time_01)" plausible_time "$time_01"
check "no crash on the way (crashes_01 = 0)" [ "$(setting records crashes_01)" = "0" ]

# Killed, not quit: nothing more is written. The next run still knows the record.
stop_game
start_game
reach_main_menu
press Down Down Down Down Return
sleep 0.5
game_picture after.png
check "the High Score screen was taken before and after" test -s after.png -a -s before.png
# The first table row (under the title and the column header) holds a name, a time and a crash count.
row="560x30+64+80"
name_column="170x30+64+80"   # left of the "No cave flown yet" line
crashes_column="20x30+360+80"
check "no level row before any flight" [ "$(lit_pixels before.png $name_column)" -eq 0 ]
check "the flown level's row after the restart" [ "$(lit_pixels after.png $row)" -gt 100 ]
check "its fewest crashes are shown" [ "$(lit_pixels after.png $crashes_column)" -gt 10 ]
press Escape
check "the game still runs after the High Score screen" game_running
check "no message box" [ -z "$(messages)" ]
finish
