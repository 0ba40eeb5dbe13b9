#!/usr/bin/env bash
# The HUD in a real game: F12 held in flight writes a screenshot per frame, and the pictures show the
# gauge strips and bars in their palette colours.
source "$(dirname "$0")/lib.sh" "$@"

# "r,g,b" of one pixel as ImageMagick reads it.
pixel_rgb() {   # pixel_rgb FILE X Y
  local p="p{$2,$3}"
  convert "$1" -format "%[fx:int(255*$p.r+0.5)],%[fx:int(255*$p.g+0.5)],%[fx:int(255*$p.b+0.5)]" info: 2>/dev/null
}
shows_entry() {   # shows_entry FILE X Y INDEX...: the pixel has the colour of one of the entries
  local rgb index
  rgb=$(pixel_rgb "$1" "$2" "$3")
  for index in "${@:4}"; do
    [ "$rgb" = "$(palette_rgb "$1" "$index")" ] && return 0
  done
  return 1
}

start_game
reach_main_menu
press Down Return   # "New Game"
press Down Return   # "Average"
sleep 1
check "the game runs" game_running
hold F12 0.4

shots=$(ls VORL*.pcx 2>/dev/null | wc -l)
check "holding F12 in flight wrote several screenshots ($shots)" [ "$shots" -ge 2 ]
shot=VORL0000.pcx
check "$shot is a 640 x 480 PCX" [ "$(identify -format '%m %w %h' "$shot" 2>/dev/null)" = "PCX 640 480" ]

# Entries 24 to 30 must differ for the checks below to say which one a pixel shows.
distinct=$(for i in 24 25 26 27 28 29 30; do palette_rgb "$shot" $i; done | sort -u | wc -l)
check "the HUD colours 24..30 are seven different colours" [ "$distinct" = 7 ]

check "vertical gauge strip (630, 300) is entry 24" shows_entry "$shot" 630 300 24
check "horizontal gauge strip (100, 440) is entry 24" shows_entry "$shot" 100 440 24
check "horizontal target box (306, 440) is entry 25 or 26" shows_entry "$shot" 306 440 25 26
check "heat bar (400, 456), no heat yet: entry 28" shows_entry "$shot" 400 456 28
check "fuel bar (400, 472), full tank: entry 29" shows_entry "$shot" 400 472 29
check "fuel bar has no empty part" [ "$(count_entry "$shot" 30 640x16+0+464)" = 0 ]
heat_text=$(count_entry "$shot" 1 120x8+0+452)
fuel_text=$(count_entry "$shot" 1 120x8+0+468)
check "heat and fuel texts in entry 1 ($heat_text, $fuel_text pixels)" \
  [ "${heat_text:-0}" -gt 20 -a "${fuel_text:-0}" -gt 20 ]
check "the game still runs after the screenshots" game_running
finish
