#!/usr/bin/env bash
# One game on the real program: the difficulty menu, flight, Alt+Enter, the pause menu over the live
# scene, "Quit" then "No", "Get Blowed Up", "End Game" back to the main menu, and the saved-game slot
# a new game leaves in the settings; all of it with no gamepad present.
source "$(dirname "$0")/lib.sh" "$@"

pixel_rgb() {   # pixel_rgb FILE X Y
  local p="p{$2,$3}"
  convert "$1" -format "%[fx:int(255*$p.r+0.5)],%[fx:int(255*$p.g+0.5)],%[fx:int(255*$p.b+0.5)]" info: 2>/dev/null
}
# Full screen, the game's picture lies in a window as large as the screen itself.
full_screen() {
  local size
  size=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  xwininfo -root -tree | grep -q " ${size}+0+0 "
}
windowed() { ! full_screen && xwininfo -root -tree | grep -q '"Vorlake[^"]*".* 640x480+'; }

rm -f vorlake.ini
start_game
reach_main_menu

# Escape in the difficulty menu cancels the new game; the main menu comes back.
press Down Return   # "New Game"
press Escape        # "Cancel"
check "cancelling the difficulty keeps the program running" game_running

press Down Return   # "New Game"
press Down Return   # "Average"
sleep 0.5
hold q 3            # a few seconds of full thrust
check "the game runs after a few seconds of thrust" game_running
game_picture flight.png
# The right-hand gauge strip of the HUD; the pause menu must show the same scene behind it.
strip=$(pixel_rgb flight.png 630 300)
check "the flight picture was taken" [ -n "$strip" ]

# Alt+Enter: from full screen to a window and back, and the game goes on. The game reads the held
# keys once a frame, so the combination is held for a moment as a player would.
alt_enter() { xdotool keydown alt keydown Return; sleep 0.2; xdotool keyup Return keyup alt; sleep 1; }
check "the game starts full screen" full_screen
alt_enter
check "Alt+Enter switches to a window" windowed
alt_enter
check "Alt+Enter again switches back to full screen" full_screen
check "the game runs after two switches" game_running

# Escape opens the pause menu over the live scene, HUD included. Held, like Alt+Enter above.
hold Escape 0.2
sleep 0.3
game_picture pause.png
check "the pause menu shows its texts" [ "$(white_pixels pause.png)" -gt 500 ]
check "the pause menu's backdrop is the game scene" [ "$(pixel_rgb pause.png 630 300)" = "$strip" ]

# Escape in the pause menu chooses "Quit"; "No" to "Really Quit?" comes back to the pause menu, not
# to the game (the steps below only work from the pause menu).
press Escape Down Return
game_picture unquit.png
check "Quit then No shows the pause menu again" [ "$(white_pixels unquit.png)" -gt 500 ]
check "the pause menu is still over the game scene" [ "$(pixel_rgb unquit.png 630 300)" = "$strip" ]

# "Get Blowed Up" wrecks the ship and goes back to the game: a crash, counted in the saved slot.
press Down Return
sleep 0.5
check "the game runs on after the ship is blown up" game_running
hold Escape 0.2
sleep 0.3

# "End Game" then "No" stays in the pause menu; "End Game" then "Yes" returns to the main menu.
press Down Down Down Return   # "End Game"
press Down Return             # "No"
press Down Down Down Return   # "End Game"
press Return                  # "Yes"
sleep 0.3
game_picture main.png
check "back in a menu" [ "$(white_pixels main.png)" -gt 500 ]
check "the main menu has no game scene behind it" [ "$(pixel_rgb main.png 630 300)" != "$strip" ]

# Item 6 is "Quit" only in the main menu (in the pause menu it is "High Score").
press Down Down Down Down Down Down Return Return   # "Quit" (after "Cave Editor"), "Yes"
wait_exit 15
check "Quit from the main menu, then Yes, exits with status 0" [ "$EXIT_STATUS" = 0 ]
check "a new game leaves c = -1 in the settings" [ "$(setting etc c)" = "-1" ]
check "the chosen difficulty is saved (d = 1)" [ "$(setting etc d)" = "1" ]
check "the saved level is still 1" [ "$(setting etc l)" = "1" ]
# Crashes: the thrust above carries the ship on into the cave roof, and "Get Blowed Up" adds one.
check "both crashes are saved (x = 2)" [ "$(setting etc x)" = "2" ]
check "no message box" [ -z "$(messages)" ]
# There is no gamepad here: start-up went on without one, and the quit stores the default pad mapping.
check "the quit stores the pad mapping (dead_zone = 32)" [ "$(setting joystick dead_zone)" = "32" ]
check "the quit stores the pad's burn button (burn_button = 0)" [ "$(setting joystick burn_button)" = "0" ]
check "nothing said about a missing joystick" [ -z "$(grep -i joy "$WORK/game.out")" ]
# Nor a sound device: the drivers' own errors stay off the terminal; at most one line says so.
check "no sound library noise on the terminal" [ -z "$(grep -v -e '^No sound device found: Vorlake plays silent\.$' \
                                                       -e '^Shutting down Allegro due to signal' "$WORK/game.out")" ]
finish
