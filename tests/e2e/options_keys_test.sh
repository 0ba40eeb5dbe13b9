#!/usr/bin/env bash
# The options screen and the key customization on the real program: a switch, a screenshot, six new keys
# refused once with N and confirmed with a capital Y, and what reaches vorlake.ini at the quit.
source "$(dirname "$0")/lib.sh" "$@"

# Pixels of one palette entry's colour inside a rectangle of a PCX screenshot.
count_entry() {   # count_entry FILE INDEX WxH+X+Y
  local rgb
  rgb=$(tail -c 768 "$1" | od -An -tu1 -v -j $(( $2 * 3 )) -N 3 | awk '{ print $1 "," $2 "," $3 }')
  convert "$1" -crop "$3" +repage -fill black +opaque "rgb($rgb)" -fill white -opaque "rgb($rgb)" \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}

start_game
reach_main_menu
press Down Down Return   # "Options"
press Return             # "Sound": on becomes off
press F12
sleep 0.5
shot=VORL0000.pcx
check "F12 on the options screen writes $shot" [ -f "$shot" ]
labels=$(count_entry "$shot" 15 250x300+64+0)
values=$(count_entry "$shot" 15 120x300+320+0)
check "the shot shows the labels ($labels) and values ($values) in entry 15" \
  [ "${labels:-0}" -gt 300 -a "${values:-0}" -gt 60 ]

press Down Down Down Down Return   # "Customize keys"
press i j k l m n                  # a first set of six keys...
press n                            # ...refused: all six are asked again
press u i o p g h
press shift+y                      # a capital Y confirms
press Escape                       # leaves the options screen
check "the game still runs after the key customization" game_running
press Escape Return                # "Quit", then "Yes"
wait_exit 15
check "the quit ends with status 0" [ "$EXIT_STATUS" = 0 ]

# KEY_U 21, KEY_I 9, KEY_O 15, KEY_P 16, KEY_G 7, KEY_H 8: the second set, not the refused first one.
stored="$(setting keys max_accel) $(setting keys med_accel) $(setting keys min_accel)"
stored="$stored $(setting keys left_accel) $(setting keys right_accel) $(setting keys max_lr_accel)"
check "vorlake.ini holds the confirmed keys ($stored)" [ "$stored" = "21 9 15 16 7 8" ]
check "the sound switch was stored off" [ "$(setting sound sound_on)" = 0 ]
check "the music switch stayed on" [ "$(setting sound music_on)" = -1 ]

# The next run reads the new keys back: a run that changes nothing stores nothing different.
start_game
reach_main_menu
press Escape Return
wait_exit 15
stored="$(setting keys max_accel) $(setting keys med_accel) $(setting keys min_accel)"
stored="$stored $(setting keys left_accel) $(setting keys right_accel) $(setting keys max_lr_accel)"
check "a second run keeps the keys ($stored)" [ "$stored" = "21 9 15 16 7 8" ]
check "no message box" [ -z "$(messages)" ]
finish
