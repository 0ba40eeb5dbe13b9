#!/usr/bin/env bash
# Damaged files around the real program: a cut or mislaid data.dat, a settings file with bytes such a file
# never holds, and a quit that cannot write (full disk, read-only folder). Each ends with a message, the
# right exit status, and no file lost or cut.
TOOLS=$(cd "$(dirname "$0")/../../tools" && pwd)
BUILD_FOLDER=$(cd "${2:?build folder}" && pwd)
source "$(dirname "$0")/lib.sh" "$@"
trap 'stop_game; umount "$WORK/full" "$WORK/readonly" 2>/dev/null; rm -rf "$WORK"' EXIT
PASSWORD=$(cat "$BUILD_FOLDER/data_password.stamp")
DATAFILE_MESSAGE="Error loading datafile!"
DAMAGED_MESSAGE="vorlake.ini was damaged and is kept as vorlake.ini.damaged; the game starts with its default settings."
SAVE_MESSAGE="The settings could not be saved: vorlake.ini keeps the ones from before."

cp data.dat data.whole

# Runs the game on the data.dat in place: it must end with status 1 and the datafile message, before any menu.
expect_refused() {   # expect_refused DESCRIPTION
  rm -f xmessage.log
  start_game
  wait_exit 15
  wait_message
  check "$1: status 1" [ "$EXIT_STATUS" = 1 ]
  check "$1: the datafile message" [ "$(messages)" = "$DATAFILE_MESSAGE" ]
}

size=$(stat -c %s data.whole)
for length in 1 100 1000 $((size / 10)) $((size / 2)) $((size * 9 / 10)) $((size - 1)); do
  head -c "$length" data.whole > data.dat
  expect_refused "data.dat cut to $length of $size bytes"
done

# pack_layout OUTPUT "TYPE FILE"...: a data file with exactly these entries, in this order.
pack_layout() {
  local output=$1 entry type file; shift
  rm -f "$output"
  mkdir -p layout
  for entry in "$@"; do
    read -r type file <<< "$entry"
    cp "$BUILD_FOLDER/data_src/$file" layout/
    (cd layout && dat -007 "$PASSWORD" -n0 -s1 -c2 -bpp 8 -t "$type" -a "$WORK/$output" "$file" > /dev/null)
  done
}
layout=(
  "BMP title.pcx" "BMP marker.pcx" "BMP debris0.pcx" "BMP debris1.pcx" "BMP debris2.pcx" "BMP debris3.pcx"
  "BMP debris4.pcx" "BMP debris5.pcx" "BMP intro.pcx" "BMP ship_mask.pcx" "BMP ship_lower.pcx"
  "BMP ship_upper.pcx" "BMP tileset0.pcx" "FONT title_font.pcx" "FONT item_font.pcx" "BMP spare0.pcx"
  "BMP spare1.pcx" "PAL intro_palette.pcx" "PAL game_palette.pcx" "SAMP explosion.wav" "SAMP thrust.wav")

pack_layout data.dat "${layout[@]:0:3}"
expect_refused "data.dat of only 3 entries"
wrong_kind=("${layout[@]}")
wrong_kind[13]="BMP title_font.pcx"
pack_layout data.dat "${wrong_kind[@]}"
expect_refused "data.dat with a picture where the title font belongs"
wrong_kind=("${layout[@]}")
wrong_kind[19]="BMP title.pcx"
pack_layout data.dat "${wrong_kind[@]}"
expect_refused "data.dat with a picture where the explosion sound belongs"

# Entries after the game's 21 are for later additions: such a file starts as usual.
pack_layout data.dat "${layout[@]}" "SAMP thrust.wav" "BMP marker.pcx"
rm -f xmessage.log
start_game
reach_main_menu
check "data.dat with extra entries starts the game" game_running
check "data.dat with extra entries: no message" [ -z "$(messages)" ]
stop_game
cp data.whole data.dat

# Settings files with bytes a settings file never holds: moved aside whole, one message, the defaults.
damaged_files=(
  '\xff\x8d\x8d\x8d\x8d\x8d\x8d\x8d'
  '[sound]\nsound_vol = 40\n[\f\f\fsound]\nmusic_vol = 30\n[etc]\nl = 3\n')
for bytes in "${damaged_files[@]}"; do
  rm -f xmessage.log vorlake.ini vorlake.ini.damaged
  printf "$bytes" > vorlake.ini
  cp vorlake.ini original.ini
  start_game
  reach_main_menu
  check "settings $bytes: the game reaches its menu" game_running
  check "settings $bytes: told once" [ "$(messages)" = "$DAMAGED_MESSAGE" ]
  check "settings $bytes: kept whole as vorlake.ini.damaged" cmp -s original.ini vorlake.ini.damaged
  press Escape Return   # "Really Quit?" "Yes"
  wait_exit 15
  check "settings $bytes: quit with status 0" [ "$EXIT_STATUS" = 0 ]
  check "settings $bytes: defaults saved" [ "$(setting sound sound_vol)/$(setting etc l)" = "100/1" ]
  check "settings $bytes: one [sound] section" [ "$(grep -c '^\[sound\]' vorlake.ini)" = 1 ]
  check "settings $bytes: the saved file is clean" [ -z "$(LC_ALL=C grep -P '[^\t\n\x20-\x7e]' vorlake.ini)" ]
  check "settings $bytes: no further message" [ "$(messages)" = "$DAMAGED_MESSAGE" ]
done
rm -f vorlake.ini.damaged original.ini

# A quit that cannot write the settings: the old file stays as it was, and the player is told.
KNOWN_SETTINGS='[sound]\nsound_on = -1\nmusic_on = -1\nsound_vol = 77\nmusic_vol = 66\n\n[etc]\nl = 2\nx = 5\nd = 1\nc = -1\n'
quit_unwritable() {   # quit_unwritable FOLDER DESCRIPTION: the game runs in FOLDER, which holds known settings
  local folder=$1 what=$2
  rm -f xmessage.log
  cmp -s "$folder/vorlake.ini" known.ini || fail "$what: the settings were not laid out"
  cd "$folder"
  start_game
  cd "$WORK"
  reach_main_menu
  press F4 F4 F4   # no effect on the file: the settings go out only at the quit
  press Escape Return
  wait_exit 15
  wait_message
  check "$what: quit with status 0" [ "$EXIT_STATUS" = 0 ]
  check "$what: the player is told" [ "$(messages)" = "$SAVE_MESSAGE" ]
  check "$what: vorlake.ini is unchanged" cmp -s "$folder/vorlake.ini" known.ini
  check "$what: no temporary file is left" [ -z "$(ls "$folder" | grep '^vorlake\.ini\.')" ]
}
printf "$KNOWN_SETTINGS" > known.ini

# Room for the game's files (a sanitizer build is large) and a little more, then filled up.
room=$(( $(du -cb vorlake data.dat level*.vk | tail -1 | cut -f1) / 1024 + 512 ))
if mkdir -p full && mount -t tmpfs -o size=${room}k tmpfs full 2>/dev/null; then
  cp vorlake data.dat level*.vk full/
  cp known.ini full/vorlake.ini
  dd if=/dev/zero of=full/filler bs=4k 2>/dev/null
  quit_unwritable full "full disk"
  umount full
else
  echo "SKIP: full disk (no tmpfs can be mounted here)"
fi

if mkdir -p folder readonly && cp vorlake data.dat level*.vk folder/ && cp known.ini folder/vorlake.ini &&
   mount --bind folder readonly 2>/dev/null; then
  if mount -o remount,ro,bind readonly 2>/dev/null; then
    quit_unwritable readonly "read-only folder"
  else
    echo "SKIP: read-only folder (cannot remount read-only)"
  fi
  umount readonly
else
  echo "SKIP: read-only folder (no bind mount here)"
fi
finish
