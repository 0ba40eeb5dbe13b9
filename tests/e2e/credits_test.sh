#!/usr/bin/env bash
# The credits on the real program: a key in their first second waits for the second to pass, and left
# alone they stay up until a key comes. F12 is the probe: the main menu saves a screenshot for it, the
# credits do not, and the menu drops any key the credits left in the buffer.
source "$(dirname "$0")/lib.sh" "$@"

shots() { ls VORL*.pcx 2>/dev/null | wc -l; }

start_game
reach_main_menu
xdotool key Down; sleep 0.3; xdotool key Down; sleep 0.3; xdotool key Down; sleep 0.3
xdotool key Return        # "Credits"
sleep 0.1
xdotool key x             # within the first second...
sleep 0.2
xdotool key F12           # ...and another: the credits are still up, so no screenshot
sleep 2
check "keys in the first second wrote no screenshot" [ "$(shots)" = 0 ]
press F12                 # the first key ended the credits once the second was over
sleep 0.5
check "back in the main menu after the first second" [ "$(shots)" = 1 ]

press Down Down Down Return   # "Credits" again, now left alone
sleep 4
press F12                 # still up after four seconds: this key only ends them
sleep 0.5
check "left alone, the credits stay up" [ "$(shots)" = 1 ]
press F12
sleep 0.5
check "a key after the first second leaves the credits" [ "$(shots)" = 2 ]

check "the game still runs" game_running
press Escape Return
wait_exit 15
check "the quit ends with status 0" [ "$EXIT_STATUS" = 0 ]
finish
