#!/usr/bin/env bash
# A 1920 x 1080 display: full screen and window alike show the picture at 1280 x 960 with square pixels,
# full screen centred; screenshots stay 640 x 480; a window fits the work area with its frame; the setting
# [display] scale = 1 keeps the picture at 1x.
export VORLAKE_E2E_SCREEN=1920x1080x24
source "$(dirname "$0")/lib.sh" "$@"

window_at() {   # window_at WxH: the absolute position of the display's first window of that size
  xwininfo -root -tree | awk -v s=" $1+" 'index($0, s) { print $NF; exit }'
}
# Each pixel of the 640 x 480 picture shown as a 2 x 2 square: sampling down and up again changes nothing.
square_pixels() {   # square_pixels AT
  import -window root -crop "1280x960$1" +repage big.png
  convert big.png -sample 640x480 -sample 1280x960 blocks.png
  [ "$(compare -metric AE big.png blocks.png null: 2>&1)" = 0 ] && [ "$(count_colour big.png 0,0,0)" -lt 1200000 ]
}
alt_enter() { xdotool keydown alt keydown Return; sleep 0.2; xdotool keyup Return keyup alt; sleep 1; }

PICTURE_SIZE=1280x960
rm -f vorlake.ini
start_game
reach_main_menu
at=$(window_at 1280x960)
check "full screen shows the picture at 1280 x 960, centred" [ "$at" = "+320+60" ]
check "full screen shows square 2 x 2 pixels" square_pixels "$at"
game_picture menu.png
check "the main menu is on show" [ "$(white_pixels menu.png)" -gt 1000 ]
press F12
check "a screenshot stays 640 x 480" [ "$(identify -format %wx%h VORL0000.pcx 2>/dev/null)" = 640x480 ]

press Down Return   # "New Game"
press Down Return   # "Average"
sleep 1
alt_enter
check "Alt+Enter gives a window of 1280 x 960" \
  bash -c 'xwininfo -root -tree | grep -q "\"Vorlake[^\"]*\".* 1280x960+"'
check "the window shows square 2 x 2 pixels" square_pixels "$(window_at 1280x960)"
# A window manager's work area 1000 pixels high leaves no room for a 960-pixel window with its title bar:
# back to full screen (still 2x) and again to a window, now at 1x.
xprop -root -f _NET_CURRENT_DESKTOP 32c -set _NET_CURRENT_DESKTOP 1
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '0, 0, 1920, 1080, 0, 40, 1920, 1000'
alt_enter
check "full screen keeps 1280 x 960 under a work area" [ -n "$(window_at 1280x960)" ]
alt_enter
check "a window fits the work area with its frame: 640 x 480" \
  bash -c 'xwininfo -root -tree | grep -q "\"Vorlake[^\"]*\".* 640x480+"'
xprop -root -remove _NET_WORKAREA
stop_game

printf '[display]\nscale = 1\n' > vorlake.ini
PICTURE_SIZE=640x480
start_game
reach_main_menu
check "scale = 1 shows the picture at 640 x 480, centred" [ "$(window_at 640x480)" = "+640+300" ]
finish
