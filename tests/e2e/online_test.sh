#!/usr/bin/env bash
# Playing online with the real program and a real board server on 127.0.0.1: a name taken on the Online
# screen, a falling cave's record sent and accepted, ranked in the hub; with the server stopped the game
# flies on and the next record waits in the queue until it is back, then goes once; a second player's run
# raced as the ghost from the World view; a server that answers junk or nothing: the game goes on and says why.
source "$(dirname "$0")/lib.sh" "$@"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$OLDPWD/$BUILD_DIR" ;; esac   # lib.sh moved into $WORK

# The board server: the project's own, built beside the game (the test skips without it); VORLAKE_BOARD
# names another command that takes "PORT DATA_FOLDER".
BOARD_BIN=$(find "$BUILD_DIR" -maxdepth 3 -type f -name vorlake-board -perm -u+x 2>/dev/null | head -n 1)
if [ -n "${VORLAKE_BOARD:-}" ]; then
  board_command() { exec $VORLAKE_BOARD "$1" "$2"; }
elif [ -n "$BOARD_BIN" ]; then
  # Its campaign is this folder's: the two falling caves below, known by their level files.
  board_command() { exec "$BOARD_BIN" serve --listen "127.0.0.1:$1" --data "$2" --game "$WORK"; }
else
  echo "SKIP: no vorlake-board built (cmake --build build --target vorlake_board)"; exit 0
fi
STAND_IN="$BUILD_DIR/tools/online_stand_in"

free_port() {   # a port nobody listens on
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}
PORT=$(free_port)
BOARD_PID=""
start_board() {
  board_command "$PORT" "$WORK/board-data" > "$WORK/board.out" 2>&1 &
  BOARD_PID=$!
  local i
  for i in $(seq 1 100); do
    curl -sf "http://127.0.0.1:$PORT/healthz" > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the board server answers on port $PORT"; cat "$WORK/board.out"
}
stop_board() { [ -n "$BOARD_PID" ] && kill "$BOARD_PID" 2>/dev/null; wait "$BOARD_PID" 2>/dev/null; BOARD_PID=""; }
trap 'stop_board; stop_game; rm -rf "$WORK"' EXIT

# Two caves whose ship starts three pixels above the goal pad: gravity alone lands it within a second.
for n in 1 2; do
  cat > hop$n.txt <<LEVEL
tileset $((n - 1))
walking 0 0
##########
#........#
#........#
#........#
#..GG....#
##########
end
start 111 99
LEVEL
  "$BUILD_DIR/tools/make_level" hop$n.txt level0$n.vk || fail "cave $n compiles"
done
rm -f level03.vk level1*.vk

sent_state() {   # sent_state RECORD: its line in online/sent ("level01 accepted ...")
  awk -v r="$1" '$1 == r { print $2 }' online/sent 2>/dev/null
}
wait_state() {   # wait_state RECORD STATE SECONDS
  local i
  for i in $(seq 1 $(( $3 * 10 ))); do
    [ "$(sent_state "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
queued() { ls online/queue/*.queued 2>/dev/null | wc -l; }

start_board
printf '[online]\nserver = http://127.0.0.1:%s\n' "$PORT" > vorlake.ini
start_game
reach_main_menu

# Options, Online, Name: "Ada" typed; the server's key is kept, never shown.
press Down Down Return                  # "Options"
press Down Down Down Down Down Down Return   # "Online"
press Down Return                       # "Name"
xdotool type --delay 80 Ada; press Return
sleep 1.5
game_picture online_screen.png
check "the name is kept" [ "$(setting online name)" = Ada ]
check "the server's key is kept" [ "$(setting online key | wc -c)" -gt 16 ]
check "sending best runs is on once a name is taken" [ "$(setting online send_runs)" = 1 ]
press Escape Escape

# A new game: cave 1 falls onto its goal; its record goes to the server and comes back ranked.
press Down Return   # "New Game"
press Down Return   # "Average"
sleep 2
check "the cave's record is sent and accepted" wait_state level01 accepted 15
check "nothing waits in the queue" [ "$(queued)" = 0 ]
check "ranked first on the world board" grep -q '^level01 accepted [^ ]* [^ ]* 1 ' online/sent

# The server stopped: the next cave flies as ever, its record waits; back, the queue goes, once.
stop_board
press x             # the key after the goal: cave 2
sleep 2.5
check "the game flies on with the server gone" game_running
check "cave 2's time is a record" [ -n "$(setting records time_02)" ]
check "its run waits in the queue" [ "$(queued)" = 1 ]
start_board
check "once the server is back the run is sent and accepted" wait_state level02 accepted 40
check "the queue is empty" [ "$(queued)" = 0 ]
CAVE2=$(sha256sum level02.vk | cut -d' ' -f1)
check "the server has the run once" [ "$(curl -s "http://127.0.0.1:$PORT/v1/boards/$CAVE2?period=all&assisted=0" | grep -o '"rank"' | wc -l)" = 1 ]

# A second player, faster on cave 1 (the same run, so the same time: ranked after Ada or level).
BOB_KEY=$(curl -s -X POST -H 'Content-Type: application/json' -d '{"name": "Bob"}' "http://127.0.0.1:$PORT/v1/players" |
          sed -n 's/.*"key": *"\([^"]*\)".*/\1/p')
CAVE1=$(sha256sum level01.vk | cut -d' ' -f1)
curl -s -X POST -H "Authorization: Bearer $BOB_KEY" -H 'Content-Type: application/json' \
  -d "{\"cave\": \"$CAVE1\", \"run\": \"$(base64 -w0 replays/level01.run)\"}" "http://127.0.0.1:$PORT/v1/runs" > bob.json
check "the second player's run is taken" grep -q '"run"' bob.json
sleep 1

# Killed, not quit; the next start's hub shows each cave's status, and W its world board.
stop_game
start_game
reach_main_menu
press Down Down Down Down Return   # "High Score"
sleep 0.5
game_picture hub.png
# The status column at the right edge of the first two rows.
check "the hub shows the caves' world status" [ "$(lit_pixels hub.png 70x40+566+80)" -gt 20 ]
press w
sleep 2
game_picture world.png
check "the World view lists the board" [ "$(lit_pixels world.png 600x200+20+80)" -gt 200 ]
# Bob's entry: Down from the first of all time; Enter races it as the ghost.
press Down Return
sleep 2
game_picture race.png
check "the world run is raced: the cave is flown" game_running
no_refusal() { ! grep -q 'not shown\|refused' game.out; }
check "the world run was not refused" no_refusal
sleep 2
press x Escape
sleep 1
press Escape Escape
stop_game

# A server that answers junk, then one that answers nothing: the game goes on and the Online screen says why.
for mode in junk slow; do
  JUNK_PORT=$(free_port)
  "$STAND_IN" "$mode" "$JUNK_PORT" > /dev/null & STAND_IN_PID=$!
  sed -i "s|^server = .*|server = http://127.0.0.1:$JUNK_PORT|; s|^key = .*|key = |" vorlake.ini
  start_game
  reach_main_menu
  press Down Down Return
  press Down Down Down Down Down Down Return   # "Online"
  press Down Return                            # "Name"
  xdotool type --delay 80 "Cy$mode"; press Return
  [ "$mode" = slow ] && sleep 6 || sleep 1.5
  game_picture "online_$mode.png"
  check "with a $mode server the game runs on" game_running
  check "with a $mode server no key is kept" [ -z "$(setting online key)" ]
  # The screen's note under the rows says why (a line of text in its lower part).
  check "the Online screen says why ($mode)" [ "$(lit_pixels "online_$mode.png" 600x40+20+330)" -gt 100 ]
  stop_game
  kill "$STAND_IN_PID" 2>/dev/null; wait "$STAND_IN_PID" 2>/dev/null
done
check "no message box" [ -z "$(messages)" ]
[ -n "${VORLAKE_E2E_SHOTS:-}" ] && mkdir -p "$VORLAKE_E2E_SHOTS" && cp ./*.png "$VORLAKE_E2E_SHOTS/"   # to look at
finish
