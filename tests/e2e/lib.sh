# lib.sh -- helpers for driving the real game under a virtual display. Source it first thing:
#   source "$(dirname "$0")/lib.sh" "$@"      (arguments: GAME_DIR BUILD_DIR)
# The script re-runs itself under its own Xvfb, works in a fresh copy of the game folder ($WORK), and
# finds a stand-in `xmessage` first on PATH that records each message box's text in $WORK/xmessage.log.
# VORLAKE_E2E_SCREEN sets the virtual display's size (default 1024x768x24, where the picture shows at 1x);
# PICTURE_SIZE is the size the game's picture takes on it (default 640x480).

GAME_DIR=${1:?game folder}
BUILD_DIR=${2:-}
if [ -z "${VORLAKE_E2E_XVFB:-}" ]; then
  export VORLAKE_E2E_XVFB=1
  exec xvfb-run -a -s "-screen 0 ${VORLAKE_E2E_SCREEN:-1024x768x24}" bash "$0" "$@"
fi

set -u
WORK=$(mktemp -d /tmp/vorlake-e2e.XXXXXX)
trap 'stop_game; rm -rf "$WORK"' EXIT
GAME_PID=""
EXIT_STATUS=""
FAILURES=0

mkdir -p "$WORK/bin"
cat > "$WORK/bin/xmessage" <<'STANDIN'
#!/bin/sh
# Records the message (the last argument; the rest are xmessage's options) and answers at once.
for last; do :; done
printf '%s\n' "$last" >> "$(dirname "$0")/../xmessage.log"
exit 0
STANDIN
chmod +x "$WORK/bin/xmessage"
cp "$GAME_DIR"/vorlake "$WORK/"
cp "$GAME_DIR"/*.dat "$GAME_DIR"/*.vk "$GAME_DIR"/*.par "$WORK/" 2>/dev/null || true
cd "$WORK" || exit 1

fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }
check() {   # check "description" command...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# Now and then (seen only with the sanitizer build on a busy machine) the game cannot reach the virtual
# display at all and ends with the mode message on stdout. That is the test rig, not what a script checks:
# such a start is made again, at most twice, and said so in the output.
display_refused() { grep -qF 'no suitable GFX driver' "$WORK/game.out" 2>/dev/null; }

GAME_AS=()   # a command the game is started through, such as one that changes the account

start_game() {   # starts ./vorlake in $WORK; returns once its window exists
  local attempt i
  for attempt in 1 2 3; do
    wait_window_gone
    PATH="$WORK/bin:$PATH" "${GAME_AS[@]}" ./vorlake > "$WORK/game.out" 2>&1 &
    GAME_PID=$!
    for i in $(seq 1 100); do
      if xdotool search --name "^Vorlake" > /dev/null 2>&1; then return 0; fi
      if ! kill -0 "$GAME_PID" 2>/dev/null; then break; fi
      sleep 0.1
    done
    game_running && break
    if ! display_refused || [ "$attempt" = 3 ]; then return 0; fi
    echo "note: the display refused the game (start $attempt); starting it again"
    wait "$GAME_PID" 2>/dev/null
    sleep 1
  done
  game_running && fail "no game window appeared"
  return 0
}

game_running() { [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; }

# What the game shows, taken from the display: its window of PICTURE_SIZE (full screen, the window is
# centred in a screen-sized one), brought back to 640 x 480 when the picture is scaled.
game_picture() {   # game_picture FILE
  local size=${PICTURE_SIZE:-640x480} at
  at=$(xwininfo -root -tree | awk -v s=" $size+" 'index($0, s) { print $NF; exit }')
  [ -n "$at" ] && import -window root -crop "$size$at" +repage "$1" 2>/dev/null || return 1
  [ "$size" = 640x480 ] || mogrify -sample 640x480 "$1"
}
# Pure white pixels (the menus' texts) in the middle of a picture.
white_pixels() {   # white_pixels FILE
  local n
  n=$(convert "$1" -crop 640x300+0+40 -fill black +opaque white -fill white -opaque white \
      -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
  echo "${n:-0}"
}

# Lit pixels in a part of the game's picture (game_picture above takes it from the display).
lit_pixels() {     # lit_pixels FILE WxH+X+Y: pixels that are not black in that part of the picture
  local n
  n=$(convert "$1" -crop "$2" +repage -fill white +opaque black \
      -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
  echo "${n:-0}"
}

# Skips the intro with a key the menus ignore until the main menu's white texts are on the display (the
# intro shows none; a busy machine may take seconds to load and warm up), then gives it a moment.
reach_main_menu() {
  local i
  for i in $(seq 1 60); do
    xdotool key x; sleep 0.25
    game_running || break
    if [ "$i" -ge 4 ] && game_picture "$WORK/menu_probe.png" &&
       [ "$(white_pixels "$WORK/menu_probe.png")" -gt 1000 ]; then break; fi
  done
  rm -f "$WORK/menu_probe.png"
  sleep 0.5
}

press() {   # press KEY... : one key at a time, with time for the game to draw and react
  local k
  for k in "$@"; do xdotool key "$k"; sleep 0.35; done
}

hold() {    # hold KEY SECONDS
  xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.2
}

wait_exit() {   # wait_exit SECONDS: sets EXIT_STATUS, or leaves it empty if the game still runs
  local i
  EXIT_STATUS=""
  for i in $(seq 1 $(( $1 * 10 ))); do
    if ! game_running; then
      wait "$GAME_PID"; EXIT_STATUS=$?; GAME_PID=""; return 0
    fi
    sleep 0.1
  done
}

# A game window still on the display after its process ended, and shown as the next game's picture, would
# let the next script step run before that game is up.
wait_window_gone() {
  local i
  for i in $(seq 1 50); do
    xdotool search --name "^Vorlake" > /dev/null 2>&1 || return 0
    sleep 0.1
  done
}

stop_game() {
  if game_running; then
    kill "$GAME_PID" 2>/dev/null; sleep 0.3; kill -9 "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
  fi
  GAME_PID=""
  wait_window_gone
}

setting() {   # setting SECTION KEY: the value in $WORK/vorlake.ini, empty when absent
  awk -v s="[$1]" -v k="$2" '
    /^\[/ { in_section = ($0 == s); next }
    in_section { split($0, kv, "="); gsub(/ /, "", kv[1]); if (kv[1] == k) { v = kv[2]; gsub(/ /, "", v); print v; exit } }
  ' "$WORK/vorlake.ini" 2>/dev/null
}

count_colour() {   # count_colour FILE "R,G,B" [WxH+X+Y]: pixels of exactly that colour
  convert "$1" ${3:+-crop "$3"} -format '%c' histogram:info: 2>/dev/null |
    awk -v c="($2)" '{ gsub(/ /, "") } index($0, c) { n += $1 } END { print n + 0 }'
}

# "r,g,b" of a palette entry, from a screenshot's trailing 256-colour palette.
palette_rgb() {   # palette_rgb FILE INDEX
  tail -c 768 "$1" | od -An -tu1 -v -j $(( $2 * 3 )) -N 3 | awk '{ print $1 "," $2 "," $3 }'
}
# Pixels of one palette entry's colour inside a rectangle of a screenshot.
count_entry() {   # count_entry FILE INDEX WxH+X+Y
  local rgb
  rgb=$(palette_rgb "$1" "$2")
  convert "$1" -crop "$3" +repage -fill black +opaque "rgb($rgb)" -fill white -opaque "rgb($rgb)" \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}

messages() { cat "$WORK/xmessage.log" 2>/dev/null; }

# The library shows a message by running xmessage and waiting for it; when that wait is cut short the box
# (and the stand-in's log) can come a moment after the program has ended. For checks that expect one.
wait_message() {   # up to 3 s for the first message box
  local i
  for i in $(seq 1 30); do
    [ -s "$WORK/xmessage.log" ] && return 0
    sleep 0.1
  done
}

finish() {   # ends the script: 0 when every check passed
  stop_game
  if [ "$FAILURES" -eq 0 ]; then echo "all checks passed"; exit 0; fi
  echo "$FAILURES check(s) failed"; echo "--- game output:"; cat "$WORK/game.out" 2>/dev/null
  exit 1
}
