#!/usr/bin/env bash
# cpu_under_xvfb.sh -- what share of one core the real game takes under a virtual display: ten seconds in
# the main menu, ten seconds in flight (the ship resting on level 1's start pad, the loop drawing on),
# with the main thread and the library's own threads apart. Not a test: a measurement for the README.
#   bash bench/cpu_under_xvfb.sh build/game [SECONDS]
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

measure() {   # measure LABEL: prints the share of one core over SECONDS_EACH seconds
  local before after
  before=$(thread_ticks)
  sleep "$SECONDS_EACH"
  after=$(thread_ticks)
  awk -v l="$1" -v b="$before" -v a="$after" -v s="$SECONDS_EACH" -v hz="$TICKS" 'BEGIN {
    split(b, x, " "); split(a, y, " ");
    m = (y[1] - x[1]) / hz / s * 100; o = (y[2] - x[2]) / hz / s * 100;
    printf "%-10s %5.1f %% of a core (main thread %4.1f %%, library threads %4.1f %%)\n", l, m + o, m, o }'
}

rm -f vorlake.ini
start_game
reach_main_menu
measure "main menu"
press Down Return   # "New Game"
press Down Return   # "Average"
sleep 1
measure "in flight"
check "the game ran throughout" game_running
finish
