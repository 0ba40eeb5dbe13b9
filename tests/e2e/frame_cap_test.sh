#!/usr/bin/env bash
# The game loop draws at most about 100 frames a second: F12 held in flight saves one screenshot per
# drawn frame, so two seconds of it leave no more files than the cap allows (and some, so F12 worked).
source "$(dirname "$0")/lib.sh" "$@"

rm -f vorlake.ini VORL*.pcx
start_game
reach_main_menu
press Down Return   # "New Game"
press Return        # "Wimp"
sleep 0.5

start=$(date +%s.%N)
hold F12 2
held=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
shots=$(ls VORL*.pcx 2>/dev/null | wc -l)
# At 100 frames a second, with a frame's worth of slack per tenth of a second.
allowed=$(awk -v s="$held" 'BEGIN { print int(s * 110) }')
echo "$shots screenshots in $held s of F12 (at most $allowed)"
check "F12 held in flight saved screenshots" [ "$shots" -ge 20 ]
check "no more screenshots than 100 frames a second allow" [ "$shots" -le "$allowed" ]
check "the game runs on" game_running
finish
