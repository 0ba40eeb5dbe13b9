#!/usr/bin/env bash
# Level files on the real program: a missing level in the middle of the numbering is named on screen,
# not taken for the end of the campaign, and the pause menu over that screen leads back to the menu;
# "Resume Last Game" after the end of the campaign flies the last cave again.
source "$(dirname "$0")/lib.sh" "$@"

TEXT=15   # palette entry of the screens' texts (white, as the menus' texts)

saved_game() {   # saved_game LEVEL: a saved game at LEVEL with 5 crashes, "Average", resumable
  printf '[etc]\nl = %s\nx = 5\nd = 1\nc = -1\n' "$1" > vorlake.ini
}
# The highest level file the game folder holds.
last_level=$(ls level*.vk | sed -n 's/^level\([0-9]*\)\.vk$/\1/p' | sort -n | tail -1)
last_level=$((10#$last_level))

# F12 in play or in a menu: one screenshot per frame while held; the newest is the last one.
screenshot() {   # screenshot: holds F12 for a few frames; prints the name of the newest screenshot
  hold F12 0.15
  ls -t VORL*.pcx 2>/dev/null | head -1
}
# From the pause menu: "End Game", "Yes", then "Quit" and "Yes" in the main menu.
end_game_and_quit() {
  press Down Down Down Return   # "End Game"
  press Return                  # "Yes"
  sleep 0.3
  press Down Down Down Down Down Down Return Return   # "Quit" (after "Cave Editor"), "Yes"
  wait_exit 15
}

# --- A gap: level02.vk is missing, level03.vk is there; the saved game stands at level 2.
mv level02.vk level02.vk.away; rm -f VORL*.pcx
saved_game 2
start_game
reach_main_menu
press Return   # "Resume Last Game"
sleep 1
shot=$(screenshot)
check "F12 saved the screen of the empty cave" [ -f "$shot" ]
headline=$(count_entry "$shot" $TEXT 640x40+0+0)
band=$(count_entry "$shot" $TEXT 640x75+0+320)
menu_band=$(count_entry "$shot" $TEXT 640x259+0+48)
logo_black=$(count_entry "$shot" 0 640x55+0+398)
check "a headline above the pause menu's place ($headline text pixels)" [ "${headline:-0}" -gt 1000 ]
check "the missing file is named below the pause menu's place ($band text pixels)" [ "${band:-0}" -gt 2000 ]
check "nothing but stars where the pause menu stands ($menu_band text pixels)" [ "${menu_band:-999}" -lt 150 ]
# The ending shows the title picture with the game's name in that strip; a gap shows no ending.
check "no title picture: the gap is not the ending ($logo_black of 35200 black)" [ "${logo_black:-0}" -gt 30000 ]

# The pause menu over that screen: its items in the middle, the message still whole below them.
hold Escape 0.2
sleep 0.3
# In a menu F12 is read as a key and saves the whole frame, while the scene behind the menu also saves
# its own picture in every frame that F12 is held: the frame with the menu is the one with most text.
press F12
menu_items=0
for file in VORL*.pcx; do
  [ "$file" -nt "$shot" ] || continue
  n=$(count_entry "$file" $TEXT 640x259+0+48)
  if [ "${n:-0}" -gt "$menu_items" ]; then menu_items=$n; menu_shot=$file; fi
done
menu_message=$(count_entry "$menu_shot" $TEXT 640x75+0+320)
check "the pause menu's texts stand in their band ($menu_items text pixels)" [ "${menu_items:-0}" -gt 2500 ]
# The same text, give or take the stars that drift through the strip.
check "the message below the menu is whole ($menu_message text pixels)" \
  [ "${menu_message:-0}" -gt $((band - 200)) -a "${menu_message:-0}" -lt $((band + 200)) ]
press Escape Down Return   # "Quit", then "No": back in the pause menu
end_game_and_quit
check "End Game, then Quit from the main menu, exits with status 0" [ "$EXIT_STATUS" = 0 ]
check "the saved game still stands at level 2" [ "$(setting etc l)" = 2 ]
check "no message box" [ -z "$(messages)" ]

# --- After the end: the saved game stands past the last level file.
mv level02.vk.away level02.vk
rm -f VORL*.pcx
saved_game $((last_level + 1))
start_game
reach_main_menu
press Return   # "Resume Last Game"
sleep 1
shot=$(screenshot)
strip=$(count_entry "$shot" 24 16x100+624+250)
headline=$(count_entry "$shot" $TEXT 640x40+0+0)
check "resuming after the end flies a cave again: the HUD is up ($strip strip pixels)" [ "${strip:-0}" -gt 1000 ]
check "no campaign-end headline in flight ($headline text pixels)" [ "${headline:-999}" -lt 300 ]
hold Escape 0.2
sleep 0.3
end_game_and_quit
check "the game exits with status 0" [ "$EXIT_STATUS" = 0 ]
check "no message box" [ -z "$(messages)" ]
finish
