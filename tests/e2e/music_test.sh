#!/usr/bin/env bash
# The music as a player hears it, taken from the game's sound output: ALSA's default device is set,
# in a private HOME, to a file device that records every mixed sample. The title theme sounds in the
# main menu at its level and never at full scale; the engine cuts through the music, and minimum thrust
# on a pad (the ship set down again and again) stays well below full scale; "Music" off silences the
# music while the engine still sounds; the music volume sets the loudness; without the patch set the
# game starts silent and is still played.
MUSIC_GAME_DIR=$(cd "${1:?game folder}" && pwd)   # lib.sh leaves us in the copy of the game folder
source "$(dirname "$0")/lib.sh" "$@"

cp -r "$MUSIC_GAME_DIR"/music "$MUSIC_GAME_DIR"/freepats.cfg "$WORK/"
ln -s "$(readlink "$MUSIC_GAME_DIR"/freepats)" "$WORK/freepats"
CAPTURE=$WORK/capture.raw
export HOME=$WORK/home
mkdir -p "$HOME"
# 16-bit signed stereo whatever format the game asks for, so the loudness reads the same every time.
cat > "$HOME/.asoundrc" <<ASOUND
pcm.!default { type plug; slave { pcm "capture"; format S16_LE; channels 2; rate 44100 } }
pcm.capture { type file; slave.pcm "null"; file "$CAPTURE"; format "raw" }
ASOUND

# With a sound device present, ALSA's own configuration code keeps a few bytes to the end (in libasound
# and in a plugin it unloads); in the sanitizer build that is not this game's leak to report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

captured_bytes() { stat -c %s "$CAPTURE" 2>/dev/null || echo 0; }

levels() {   # levels SECONDS: root mean square and peak of the samples the game plays meanwhile (0..32768)
  local from to
  from=$(captured_bytes)
  sleep "$1"
  to=$(captured_bytes)
  from=$(( from / 4 * 4 )); to=$(( to / 4 * 4 ))
  tail -c +$(( from + 1 )) "$CAPTURE" | head -c $(( to - from )) | od -An -v -td2 -w2 |
    awk '{ sum += $1 * $1; n++; a = $1 < 0 ? -$1 : $1; if (a > peak) peak = a }
         END { printf "%d %d\n", n ? sqrt(sum / n) : -1, peak }'
}
loudness() { levels "$1" | cut -d' ' -f1; }   # loudness SECONDS: the root mean square alone
decibels() { awk -v x="$1" 'BEGIN { printf "%.1f", (x > 0 ? 20 * log(x / 32768) / log(10) : -99) }'; }

run_with_settings() {   # run_with_settings INI-TEXT: a fresh game up to the main menu
  stop_game
  rm -f "$CAPTURE"
  printf '%b' "$1" > vorlake.ini
  start_game
  reach_main_menu
  sleep 1   # past the menu's first notes
}

# From the main menu: the menu is silent, then a new game's engine at full thrust sounds.
silent_menu_but_engine() {   # silent_menu_but_engine "with music off"
  local menu engine
  menu=$(loudness 2)
  press Down Return Down Return
  sleep 0.5
  xdotool keydown q
  engine=$(loudness 2)
  xdotool keyup q
  echo "main menu $1: $menu, engine: $engine"
  check "the main menu is silent $1" [ "$menu" -eq 0 ]
  check "the engine sounds in flight $1" [ "$engine" -gt 200 ]
}

# Music on at the settings' default volume: the title's first seconds at -26 dBFS give or take 3
# (1161..2319; the piece as a whole about -23 LUFS), never at full scale (the top of the range, 1.9 dB up,
# leaves room for the loudest mix).
run_with_settings ''
read -r menu_on menu_peak <<< "$(levels 2)"
echo "main menu, music on: $menu_on ($(decibels "$menu_on") dBFS), peak $menu_peak ($(decibels "$menu_peak") dBFS)"
check "the main menu's music is at -26 dBFS give or take 3" [ "$menu_on" -ge 1161 -a "$menu_on" -le 2319 ]
check "the main menu's music never reaches full scale" [ "$menu_peak" -lt 32767 ]
# In flight, no key held: the first cave's theme is all there is to hear (the ship settles on its pad).
press Down Return Down Return
flight_on=$(loudness 1)
# Minimum thrust cannot lift the ship: the landing sound must not start again at every step.
xdotool keydown z
read -r _ pad_peak <<< "$(levels 2)"
xdotool keyup z
sleep 0.6   # the music back from its dip under the engine
music_alone=$(loudness 1)
xdotool keydown q
sleep 0.3
thrust=$(loudness 1)
xdotool keyup q
echo "minimum thrust on the pad: peak $pad_peak ($(decibels "$pad_peak") dBFS);" \
     "music alone $music_alone, full thrust over it $thrust ($(decibels "$thrust") dBFS)"
check "minimum thrust on the pad peaks well below full scale (-3 dBFS)" [ "$pad_peak" -lt 23198 ]
# The music dips 6 dB under the burn and the roar stands well over it (about 10 LU over the dipped music,
# tests/fx/music_mix_test.cpp): the mix, 3.5 to 4 dB over the music alone, is at least 2.5 dB over it even
# where the second of music measured is a loud one.
check "full thrust lifts the mix 2.5 dB over the music" [ "$thrust" -ge $(( music_alone * 4 / 3 )) ]
press Escape
paused_on=$(loudness 1)
echo "flight without thrust: $flight_on, pause menu: $paused_on"
check "the level's theme sounds in flight" [ "$flight_on" -gt 200 ]
check "the level's theme goes on under the pause menu" [ "$paused_on" -gt 200 ]

# "Music" off, as the options screen stores it: the menu is silent, the engine still sounds.
run_with_settings '[sound]\nmusic_on = 0\n'
silent_menu_but_engine "with music off"

# The music volume sets the loudness.
run_with_settings '[sound]\nmusic_vol = 40\n'
quiet=$(loudness 2)
run_with_settings '[sound]\nmusic_vol = 220\n'
loud=$(loudness 2)
echo "main menu at music volume 40: $quiet, at 220: $loud"
check "music volume 40 sounds" [ "$quiet" -gt 0 ]
check "music volume 220 is more than twice as loud as 40" [ "$loud" -gt $(( quiet * 2 )) ]
# The patch index reaches the synthesizer without ending up in vorlake.ini or taking the settings' place.
press Escape Return   # "Really Quit?" "Yes"
wait_exit 5
check "the game quits with status 0" [ "$EXIT_STATUS" = 0 ]
check "the quit stores the music volume" [ "$(setting sound music_vol)" = 220 ]
check "the quit stores the music switch" [ "$(setting sound music_on)" = -1 ]
check "the patch index is not stored in the settings" [ -z "$(setting sound patches)" ]

# No patch set: the menu is silent, no message, and a game is played with its engine sound.
rm -f freepats.cfg
run_with_settings ''
check "without a patch set the game starts" game_running
silent_menu_but_engine "without a patch set"
check "without a patch set the game runs on" game_running
check "without a patch set no message appears" [ -z "$(messages)" ]

finish
