#!/usr/bin/env bash
# The records hub on the real program: a tiny cave flown to its goal earns a medal; after a restart the
# hub lists it, R plays its best run, and Enter flies it alone, back to the hub after its goal, with the
# saved game as it was.
source "$(dirname "$0")/lib.sh" "$@"

# A level 1 whose ship starts 15 pixels above the goal pad: sinking on the minimum thrust (Z held), it
# settles gently in about four and a half seconds. Gold at 5 seconds.
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$OLDPWD/$BUILD_DIR" ;; esac   # lib.sh moved into $WORK
cat > short_sink.txt <<'LEVEL'
tileset 0
par 5 10 20
walking 0 0
##########
#........#
#........#
#........#
#..GG....#
##########
end
start 111 86
LEVEL
"$BUILD_DIR/tools/make_level" short_sink.txt level01.vk || fail "the short level compiles"
check "its par times lie beside it" grep -qx 'par 5000 10000 20000' level01.par

sink_to_the_goal() {   # holds Z until the ship has settled on the goal pad
  xdotool keydown z; sleep 4; xdotool keyup z; sleep 0.3
}

quit_from_menu() {   # Escape answers "Quit", Return its "Yes": the settings are written
  press Escape Return
  wait_exit 10
  check "the game quits" [ "$EXIT_STATUS" = 0 ]
}
is_below() { [ -n "$1" ] && [ "$1" -lt "$2" ]; }
is_between() { [ -n "$1" ] && [ "$1" -gt "$2" ] && [ "$1" -lt "$3" ]; }

rm -rf vorlake.ini replays
start_game
reach_main_menu
press Down Return   # "New Game"
xdotool keydown z   # held as the cave starts
press Down Return   # "Average"
sleep 4; xdotool keyup z; sleep 0.5
game_picture complete.png
time_01=$(setting records time_01)
check "the cave's time is a record (time_01 = $time_01)" is_below "$time_01" 5000
# Under "Time:" and "Crashes:" (from y 320, 14 rows apart in the game's fonts) the medal line.
check "the level-complete screen shows a medal line" [ "$(lit_pixels complete.png 400x24+120+355)" -gt 50 ]
check "the best run is kept" test -s replays/level01.run
sleep 1             # a key counts only a second after the goal (the landing ends near the picture)
press x             # on to cave 2: the saved game is at level 2
sleep 1
hold Escape 0.2     # the pause menu
quit_from_menu
saved_l=$(setting etc l); saved_x=$(setting etc x); saved_run=$(setting records run)
check "the saved game is at cave 2 with no crash (l = $saved_l, x = $saved_x)" [ "$saved_l/$saved_x" = "2/0" ]

# Hostile caves: a named pipe and a pack naming one; the hub lists them without waiting on either.
mkdir -p caves/piped
mkfifo caves/f.vk caves/piped/f.vk
printf 'Piped\nf\n' > caves/piped/pack.txt
start_game
reach_main_menu
press Down Down Down Down Return   # "High Score": the hub
sleep 0.5
game_picture hub.png
# The first row (under the title and the column header): the medal column.
check "the hub lists the cave flown with its medal" [ "$(lit_pixels hub.png 120x20+500+75)" -gt 10 ]

xdotool key r; sleep 0.6
game_picture watching.png
# The best run shows the cave, its rock far brighter than the hub's black rows.
check "R plays the best run in its cave" [ "$(lit_pixels watching.png 300x100+0+140)" -gt 3000 ]
banner=$(lit_pixels watching.png 184x8+4+3)   # the words on a dark strip: far fewer than rock would light
check "the run watched says so in the top-left corner ($banner)" is_between "$banner" 100 700
press x; sleep 1
game_picture hub_again.png
check "a key (or the run's end) brings the hub back" is_below "$(lit_pixels hub_again.png 300x100+0+140)" 3000

press Return        # a practice flight of the marked cave
hold Escape 0.2     # the pause menu, and "Get Blowed Up": a crash in practice
press Down Return
sleep 1.5
press x             # the ship is back at the start
xdotool keydown z; sleep 4; xdotool keyup z; sleep 0.5
game_picture practice.png
check "the practice flight reaches its goal" [ "$(lit_pixels practice.png 400x24+120+355)" -gt 50 ]
check "the cave's fewest crashes stay 0 after a practice crash" [ "$(setting records crashes_01)" = 0 ]
sleep 1             # as above: the goal's key wait
press x; sleep 1
game_picture hub_after.png
check "the key after the goal returns to the hub" [ "$(lit_pixels hub_after.png 120x20+500+75)" -gt 10 ]
press Escape        # the main menu
sleep 1             # its first frames before the quit keys
quit_from_menu
check "the saved game is as it was (l, x, run)" \
  [ "$(setting etc l)/$(setting etc x)/$(setting records run)" = "$saved_l/$saved_x/$saved_run" ]
check "no message box" [ -z "$(messages)" ]

# SIGTERM in flight (a desktop's log-out) ends the game as "Quit" does: the sound volume raised with F4 in
# flight is in the settings, and the status is 0.
start_game
reach_main_menu
press Return Return   # "Resume Last Game": in flight
hold F4 1
kill -TERM "$GAME_PID"
wait_exit 10
check "SIGTERM ends the game with status 0 ($EXIT_STATUS)" [ "$EXIT_STATUS" = 0 ]
vol=$(setting sound sound_vol)
check "the volume raised in flight is saved ($vol)" is_between "$vol" 100 256
no_abort() { ! grep -q 'Shutting down Allegro due to signal' game.out; }
check "no abort on the way out" no_abort
finish
