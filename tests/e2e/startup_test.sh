#!/usr/bin/env bash
# Start-up, the main menu, the quit confirmation and menu screenshots, on the real program.
# Found before lib.sh changes into its work folder, where relative paths no longer lead anywhere.
TOOLS=$(cd "$(dirname "$0")/../../tools" && pwd)
BUILD_FOLDER=$(cd "${2:?build folder}" && pwd)
source "$(dirname "$0")/lib.sh" "$@"

# No display: the library comes up without a system driver; the mode message goes to standard error with
# the game's name, status 1. (setsid: no controlling terminal, so the console driver cannot take this one
# over either.)
env -u DISPLAY timeout 20 setsid --wait ./vorlake < /dev/null > nodisplay.out 2> nodisplay.err
status=$?
check "no display ends with status 1" [ "$status" = 1 ]
check "no display prints the mode message on standard error" \
  grep -qxF 'vorlake: Sorry, no suitable GFX driver could be found :-\' nodisplay.err
check "and nothing on standard output" [ ! -s nodisplay.out ]

# No data file: the message and status 1, before any menu.
mv data.dat data.saved
start_game
wait_exit 15
check "no data.dat ends with status 1" [ "$EXIT_STATUS" = 1 ]
wait_message
check "no data.dat shows the datafile message" [ "$(messages)" = "Error loading datafile!" ]

# A data file packed with another password is refused the same way.
rm -f xmessage.log
bash "$TOOLS/pack_data.sh" "$BUILD_FOLDER/data_src" data.dat not-the-password > pack.log 2>&1
check "a data file with another password was packed" [ -s data.dat ]
start_game
wait_exit 15
check "wrong password ends with status 1" [ "$EXIT_STATUS" = 1 ]
wait_message
check "wrong password shows the datafile message" [ "$(messages)" = "Error loading datafile!" ]
mv data.saved data.dat
rm -f xmessage.log vorlake.ini

# A key skips the intro: the menu answers F12 long before the intro (4.7 s) could have ended.
start_game
for i in 1 2 3 4 5; do xdotool key x; sleep 0.2; done
sleep 0.3
press F12
sleep 0.5
check "a key skips the intro (menu screenshot within 2 s)" [ -f VORL0000.pcx ]

# F12 in a menu: consecutive numbered 640 x 480 pictures of the menu.
press F12
sleep 0.5
check "second screenshot is VORL0001.pcx" [ -f VORL0001.pcx ]
for shot in VORL0000.pcx VORL0001.pcx; do
  check "$shot is 640 x 480" [ "$(identify -format '%w x %h' "$shot" 2>/dev/null)" = "640 x 480" ]
  # The menu's white texts (palette white is stored as 252 in an 8-bit picture) in the item area.
  white=$(count_colour "$shot" "252,252,252" 640x300+0+40)
  check "$shot shows the menu's texts" [ "$white" -gt 1500 ]
done

# Escape asks "Really Quit?"; Escape there answers "No" and the game goes on.
press Escape Escape
sleep 0.5
check "Escape then Escape keeps the game running" game_running
# Quit, then "Yes": status 0 and the seven settings of a quit.
press Down Down Down Down Down Down Return Return   # "Quit" (after "Cave Editor"), "Yes"
wait_exit 15
check "Quit then Yes exits with status 0" [ "$EXIT_STATUS" = 0 ]
for k in "sound sound_on" "sound music_on" "sound sound_vol" "sound music_vol" "etc x" "etc l" "etc d"; do
  check "vorlake.ini holds $k" [ -n "$(setting $k)" ]
done
check "defaults stored: volume 100, level 1, difficulty 1" \
  [ "$(setting sound sound_vol)/$(setting etc l)/$(setting etc d)" = "100/1/1" ]
check "no message box on a normal run" [ -z "$(messages)" ]

# No full-screen mode at any depth (the settings name a full-screen driver this display lacks): the game
# opens a 640 x 480 window instead and runs as usual.
rm -f VORL*.pcx
printf '[graphics]\ngfx_card = DGA2\n' > vorlake.ini
start_game
reach_main_menu
press F12
sleep 0.5
in_a_window() { xwininfo -root -tree | grep -q '"Vorlake[^"]*".* 640x480+'; }
check "without full screen the game runs in a 640 x 480 window" in_a_window
check "the windowed menu answers F12" [ -f VORL0000.pcx ]
press Escape Return   # "Really Quit?" "Yes"
wait_exit 15
check "the windowed game quits with status 0" [ "$EXIT_STATUS" = 0 ]
check "no message box for the windowed start" [ -z "$(messages)" ]
finish
