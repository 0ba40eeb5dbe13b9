#!/usr/bin/env bash
# cpu_under_xvfb.sh -- what share of one core the real game takes on a 1920 x 1080 virtual display, with
# the main thread and the library's own threads apart: the records hub (drawn once per key: the idle
# figure the still screens are held to), the main menu, a ship resting on level 1's start pad, the pause
# menu over it, and the ship flying (bobbing over the pad on the medium thrust), at the scale the display
# gets (2x); then flying again with [display] scale = 1. Not a test: a measurement for the README.
#   bash bench/cpu_under_xvfb.sh build/game [SECONDS]
# With VORLAKE_E2E_SCREEN=2560x1920x24 only flying is measured, at the scale that display gets: 4x.
export VORLAKE_E2E_SCREEN=${VORLAKE_E2E_SCREEN:-1920x1080x24}
source "$(dirname "$0")/../tests/e2e/lib.sh" "$1" ""
SECONDS_EACH=${2:-10}
TICKS=$(getconf CLK_TCK)

# utime + stime of every thread of the game, main thread first: "main others"
thread_ticks() {
  local main=0 others=0 t ticks
  for t in /proc/"$GAME_PID"/task/*; do
    ticks=$(awk '{ print $14 + $15 }' "$t/stat" 2>/dev/null) || continue
    if [ "${t##*/}" = "$GAME_PID" ]; then main=$ticks; else others=$((others + ticks)); fi
  done
  echo "$main $others"
}

report() {   # report LABEL BEFORE AFTER: the share of one core between two thread_ticks
  awk -v l="$1" -v b="$2" -v a="$3" -v s="$SECONDS_EACH" -v hz="$TICKS" 'BEGIN {
    split(b, x, " "); split(a, y, " ");
    m = (y[1] - x[1]) / hz / s * 100; o = (y[2] - x[2]) / hz / s * 100;
    printf "%-16s %5.1f %% of a core (main thread %4.1f %%, %.2f ms a frame at 100 frames a second; library threads %4.1f %%)\n", l, m + o, m, m / 10, o }'
}

measure() {   # measure LABEL: the share of one core over SECONDS_EACH seconds
  local before
  before=$(thread_ticks)
  sleep "$SECONDS_EACH"
  report "$1" "$before" "$(thread_ticks)"
}

measure_flying() {   # measure_flying LABEL: the same with the medium thrust pulsed, so the ship bobs
  local before end
  before=$(thread_ticks)
  end=$((SECONDS + SECONDS_EACH))
  while [ "$SECONDS" -lt "$end" ]; do
    xdotool keydown a; sleep 0.22; xdotool keyup a; sleep 0.3
  done
  report "$1" "$before" "$(thread_ticks)"
}

start_new_game() {
  press Down Return   # "New Game"
  press Down Return   # "Average"
  sleep 1
}

if [ "${VORLAKE_E2E_SCREEN%%x*}" = 2560 ]; then
  rm -f vorlake.ini
  start_game
  reach_main_menu
  start_new_game
  measure_flying "flying at 4x"
  check "the game ran throughout at 4x" game_running
  finish
fi

PICTURE_SIZE=1280x960   # the picture at 2x
rm -f vorlake.ini
start_game
reach_main_menu
press Down Down Down Down Return   # "High Score"
sleep 1
measure "records hub"
press Escape
sleep 1
measure "main menu"
start_new_game
measure "resting on pad"
press Escape
sleep 1
measure "pause menu"
press Return   # "Resume Game"
sleep 1
measure_flying "flying"
game_picture flying.png && cp flying.png "${CPU_PICTURES:-/tmp}/vorlake-cpu-flying.png" 2>/dev/null
check "the game ran throughout" game_running
stop_game

printf '[display]\nscale = 1\n' > vorlake.ini
PICTURE_SIZE=640x480

start_game
reach_main_menu
start_new_game
measure_flying "flying at 1x"
check "the game ran throughout at 1x" game_running
finish
