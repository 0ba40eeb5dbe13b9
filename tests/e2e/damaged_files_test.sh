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

# pack_layout OUTPUT "TYPE FILE [NAME]"...: a data file with exactly these entries, in this order. `dat`
# replaces an entry whose name it already holds, so a file taken twice goes in the second time as NAME.
pack_layout() {
  local output=$1 entry type file name entries; shift
  rm -rf "$output" layout
  mkdir -p layout
  for entry in "$@"; do
    read -r type file name <<< "$entry"
    cp "$BUILD_FOLDER/data_src/$file" "layout/${name:=$file}"
    (cd layout && dat -007 "$PASSWORD" -n0 -s1 -c2 -bpp 8 -t "$type" -a "$WORK/$output" "$name" > /dev/null)
  done
  entries=$(dat -007 "$PASSWORD" -l "$output" | grep -c '^- ')
  check "$output packed with the $# entries laid out ($entries)" [ "$entries" = "$#" ]
}
layout=(
  "BMP title.pcx" "BMP marker.pcx" "BMP debris0.pcx" "BMP debris1.pcx" "BMP debris2.pcx" "BMP debris3.pcx"
  "BMP debris4.pcx" "BMP debris5.pcx" "BMP intro.pcx" "BMP ship_mask.pcx" "BMP ship_lower.pcx"
  "BMP ship_upper.pcx" "BMP tileset0.pcx" "FONT title_font.pcx" "FONT item_font.pcx" "BMP spare0.pcx"
  "BMP spare1.pcx" "PAL intro_palette.pcx" "PAL game_palette.pcx" "SAMP explosion.wav" "SAMP thrust.wav")

pack_layout data.dat "${layout[@]:0:3}"
expect_refused "data.dat of only 3 entries"
# Whole entries of sizes the game cannot draw by: the intro is read over the whole screen, a tileset is cut
# at fixed places.
wrong_size=("${layout[@]}")
wrong_size[8]="BMP marker.pcx intro_marker.pcx"
pack_layout data.dat "${wrong_size[@]}"
expect_refused "data.dat with a 32 x 35 intro picture"
wrong_size=("${layout[@]}")
wrong_size[12]="BMP title.pcx tileset_title.pcx"
pack_layout data.dat "${wrong_size[@]}"
expect_refused "data.dat with a tileset of the title picture's size"
wrong_kind=("${layout[@]}")
wrong_kind[13]="BMP title_font.pcx"
pack_layout data.dat "${wrong_kind[@]}"
expect_refused "data.dat with a picture where the title font belongs"
wrong_kind=("${layout[@]}")
wrong_kind[19]="BMP title.pcx explosion_title.pcx"
pack_layout data.dat "${wrong_kind[@]}"
expect_refused "data.dat with a picture where the explosion sound belongs"

# Entries after the game's 21 are for later additions: such a file starts as usual.
pack_layout data.dat "${layout[@]}" "SAMP thrust.wav extra_thrust.wav" "BMP marker.pcx extra_marker.pcx"
rm -f xmessage.log
start_game
reach_main_menu
check "data.dat with extra entries starts the game" game_running
check "data.dat with extra entries: no message" [ -z "$(messages)" ]
stop_game
cp data.whole data.dat

# Settings files with bytes a settings file never holds: moved aside whole, one message, the defaults. The
# second is kept beside the first, which stays. A new file a killed save left behind is removed at start.
damaged_files=(
  '\xff\x8d\x8d\x8d\x8d\x8d\x8d\x8d'
  '[sound]\nsound_vol = 40\n[\f\f\fsound]\nmusic_vol = 30\n[etc]\nl = 3\n')
kept_names=(vorlake.ini.damaged vorlake.ini.damaged.2)
rm -f vorlake.ini.damaged*
for k in 0 1; do
  bytes=${damaged_files[k]} kept=${kept_names[k]}
  DAMAGED_MESSAGE="vorlake.ini was damaged and is kept as $kept; the game starts with its default settings."
  rm -f xmessage.log vorlake.ini
  printf "$bytes" > vorlake.ini
  cp vorlake.ini "original$k.ini"
  echo "cut" > vorlake.ini.saving-Ab12Cd
  start_game
  reach_main_menu
  check "settings $bytes: the game reaches its menu" game_running
  check "settings $bytes: told once" [ "$(messages)" = "$DAMAGED_MESSAGE" ]
  check "settings $bytes: kept whole as $kept" cmp -s "original$k.ini" "$kept"
  check "settings $bytes: the killed save's file is gone" [ ! -e vorlake.ini.saving-Ab12Cd ]
  press Escape Return   # "Really Quit?" "Yes"
  wait_exit 15
  check "settings $bytes: quit with status 0" [ "$EXIT_STATUS" = 0 ]
  check "settings $bytes: defaults saved" [ "$(setting sound sound_vol)/$(setting etc l)" = "100/1" ]
  check "settings $bytes: one [sound] section" [ "$(grep -c '^\[sound\]' vorlake.ini)" = 1 ]
  check "settings $bytes: the saved file is clean" [ -z "$(LC_ALL=C grep -P '[^\t\n\x20-\x7e]' vorlake.ini)" ]
  check "settings $bytes: no further message" [ "$(messages)" = "$DAMAGED_MESSAGE" ]
done
check "the first damaged copy is still whole" cmp -s original0.ini vorlake.ini.damaged
rm -f vorlake.ini.damaged* original*.ini

# A settings file some editors begin with a byte-order mark: its first section is read as a section.
rm -f xmessage.log
printf '\xef\xbb\xbf[records]\ntime_01 = 4200\n[sound]\nsound_vol = 77\n' > vorlake.ini
start_game
reach_main_menu
press Escape Return
wait_exit 15
check "settings with a byte-order mark: quit with status 0" [ "$EXIT_STATUS" = 0 ]
check "settings with a byte-order mark: no message" [ -z "$(messages)" ]
check "settings with a byte-order mark: the records stay" [ "$(setting records time_01)" = 4200 ]
check "settings with a byte-order mark: no junk key" [ -z "$(grep -F '[records] =' vorlake.ini)" ]

# Files that are no regular files, where the game reads its own: a named pipe (an ordinary open would wait
# for a writer for ever) and a link to /dev/zero (read to its end, it never ends). The settings are set aside
# like a damaged file; a par file, a level file and a best run are refused like damaged ones; the game starts,
# the hub reads the cave's run and level file, and the quit comes. Settings reached through a link are read,
# and the save replaces the link with a file of its own: the file it pointed to keeps its text and mode.
# Leftovers of killed saves (a best run, a screenshot) are gone after the start.
SET_ASIDE="vorlake.ini was damaged and is kept as vorlake.ini.damaged; the game starts with its default settings."
no_file_cases=(
  "settings pipe|mkfifo vorlake.ini|$SET_ASIDE"
  "settings link to /dev/zero|ln -s /dev/zero vorlake.ini|$SET_ASIDE"
  "par, level and run pipes, settings link|rm level01.par level01.vk; mkfifo level01.par level01.vk replays/level01.run; ln -s elsewhere/kept.ini vorlake.ini|"
)
cp level01.vk level01.whole
cp level01.par level01.par.whole
for entry in "${no_file_cases[@]}"; do
  IFS='|' read -r what make_it expected <<< "$entry"
  rm -rf xmessage.log vorlake.ini vorlake.ini.damaged* elsewhere replays level01.vk level01.par
  cp level01.whole level01.vk
  cp level01.par.whole level01.par
  mkdir -p replays elsewhere
  printf '[records]\ntime_01 = 4200\ncrashes_01 = 1\n' > elsewhere/kept.ini
  chmod 600 elsewhere/kept.ini
  cp elsewhere/kept.ini kept.before
  echo "cut" > replays/level01.run.saving-Ab12Cd
  echo "cut" > VORL0000.pcx.part
  eval "$make_it"
  start_game
  reach_main_menu
  check "$what: the game reaches its menu" game_running
  press Down Down Down Down Return   # "High Score": the hub reads the marked cave's run and level file
  press Escape
  press Escape Return                # "Really Quit?" "Yes"
  wait_exit 15
  check "$what: quit with status 0" [ "$EXIT_STATUS" = 0 ]
  check "$what: the messages" [ "$(messages)" = "$expected" ]
  check "$what: the settings are a file of their own" [ ! -L vorlake.ini -a -f vorlake.ini ]
  check "$what: the killed saves' leftovers are gone" [ ! -e replays/level01.run.saving-Ab12Cd -a ! -e VORL0000.pcx.part ]
done
check "settings through a link: the records were read and saved" [ "$(setting records time_01)" = 4200 ]
check "settings through a link: saved with the game's mode" [ "$(stat -c %a vorlake.ini)" = 644 ]
check "settings through a link: the file it pointed to is untouched" cmp -s kept.before elsewhere/kept.ini
check "settings through a link: and keeps its mode" [ "$(stat -c %a elsewhere/kept.ini)" = 600 ]
rm -rf vorlake.ini vorlake.ini.damaged* elsewhere replays kept.before level01.vk level01.par VORL*
mv level01.whole level01.vk
mv level01.par.whole level01.par

# A settings file this account cannot read (the game run as a nobody-like account; CI runs as root, who
# reads anything): told once, the defaults, and the file never replaced, not even at the quit.
UNREADABLE_MESSAGE="vorlake.ini cannot be read; the game starts with its default settings and leaves the file as it is."
printf '[etc]\nl = 4\n\n[records]\ntime_01 = 4200\n' > vorlake.ini
cp vorlake.ini before.ini
chmod 000 vorlake.ini
if [ "$(id -u)" != 0 ]; then
  GAME_AS=()   # this account already cannot read a file of mode 000
elif setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
  cp "${XAUTHORITY:-/dev/null}" xauthority 2>/dev/null && chmod 644 xauthority
  chmod 1777 "$WORK"
  GAME_AS=(env XAUTHORITY="$WORK/xauthority" setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
  GAME_AS=(skip)
fi
if [ "${GAME_AS[*]}" = skip ]; then
  echo "SKIP: unreadable settings (no account without root's reading rights can be used here)"
  GAME_AS=()
else
  rm -f xmessage.log
  start_game
  reach_main_menu
  check "unreadable settings: the game reaches its menu" game_running
  check "unreadable settings: told once" [ "$(messages)" = "$UNREADABLE_MESSAGE" ]
  press Escape Return
  wait_exit 15
  check "unreadable settings: quit with status 0" [ "$EXIT_STATUS" = 0 ]
  check "unreadable settings: no further message" [ "$(messages)" = "$UNREADABLE_MESSAGE" ]
  check "unreadable settings: the file is untouched" cmp -s before.ini vorlake.ini
  check "unreadable settings: nothing written beside it" [ -z "$(ls | grep '^vorlake\.ini\.')" ]
  GAME_AS=()
  chmod 700 "$WORK"
fi
rm -f vorlake.ini before.ini xauthority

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
  press F12        # a screenshot that cannot be written leaves no file, cut or empty
  press Escape Return
  wait_exit 15
  wait_message
  check "$what: quit with status 0" [ "$EXIT_STATUS" = 0 ]
  check "$what: the player is told" [ "$(messages)" = "$SAVE_MESSAGE" ]
  check "$what: vorlake.ini is unchanged" cmp -s "$folder/vorlake.ini" known.ini
  check "$what: no temporary file is left" [ -z "$(ls "$folder" | grep '^vorlake\.ini\.')" ]
  check "$what: no screenshot file, whole or cut" [ -z "$(ls "$folder" | grep '^VORL')" ]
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
