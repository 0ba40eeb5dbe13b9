#!/usr/bin/env bash
# online_pacing.sh -- the game's frame pacing with no board server, and with one that answers slowly (never,
# within the game's waits), drops every connection, answers junk, or is gone, while a queue of best runs
# waits to be sent: the time between the pictures the game hands the X server (bench/put_times.c,
# preloaded), a ship resting on level 1's start pad, whose clock changes every frame. Not a test: a
# measurement for the README.
#   bash bench/online_pacing.sh build/game build [SECONDS]
source "$(dirname "$0")/../tests/e2e/lib.sh" "$1" "$2"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$OLDPWD/$BUILD_DIR" ;; esac
SECONDS_EACH=${3:-15}
BENCH_DIR=$(cd "$OLDPWD" && cd "$(dirname "$0")" && pwd)
gcc -shared -fPIC -O2 -o "$WORK/put_times.so" "$BENCH_DIR/put_times.c" -ldl || exit 1
STAND_IN="$BUILD_DIR/tools/online_stand_in"

# Frame gaps in ms: count, mean, median, 99th percentile, largest, and the share over 15 ms.
report() {   # report LABEL FILE
  awk 'NR > 1 { print ($1 - last) / 1000 } { last = $1 }' "$2" | sort -n |
    awk -v l="$1" '{ g[NR] = $1; s += $1; if ($1 > 15) late++ }
      END { printf "%-10s %5d frames  mean %5.2f ms  median %5.2f  p99 %5.2f  max %6.2f  over 15 ms: %d\n",
            l, NR, s / NR, g[int(NR / 2)], g[int(NR * 0.99)], g[NR], late }'
}

# Ten runs waiting in the queue (each the bytes of no real run: the server never gets to judge them).
seed_queue() {
  rm -rf online; mkdir -p online/queue
  local i
  for i in $(seq 10 19); do
    printf 'vorlake-queued-run 1\nrecord level%02d\ncave %064d\ntime 1000\nrun %s\n' "$i" 0 \
      "$(head -c 3000 /dev/urandom | base64 -w0)" > "online/queue/17000000000000$i.queued"
  done
}

measure() {   # measure LABEL SERVER: the stand-in's connections counted in connections.txt
  rm -f vorlake.ini
  [ -n "$2" ] && printf '[online]\nserver = %s\nkey = 0123456789abcdef0123456789abcdef\n' "$2" > vorlake.ini
  seed_queue
  GAME_AS=(env LD_PRELOAD="$WORK/put_times.so" PUT_TIMES_FILE="$WORK/puts.txt")
  start_game
  reach_main_menu
  press Down Return   # "New Game"
  press Down Return   # "Average": the ship rests on the start pad
  sleep 1
  local skip
  skip=$(wc -l < puts.txt)
  sleep "$SECONDS_EACH"
  tail -n +$((skip + 1)) puts.txt > "puts-$1.txt"
  stop_game
  report "$1" "puts-$1.txt"
  [ -s connections.txt ] && echo "           the game's thread came $(wc -l < connections.txt) times meanwhile"
  rm -f connections.txt
}

port() { echo $((20000 + RANDOM % 20000)); }
# Two rounds, so that the machine's own drift shows beside any difference between the cases; CASES picks
# some of them, in its order.
for round in 1 2; do
  for case in ${CASES:-none slow drop junk gone}; do
    case $case in
      none) measure none "" ;;
      gone) measure gone "http://127.0.0.1:$(port)" ;;
      *) P=$(port); "$STAND_IN" "$case" "$P" > connections.txt & S=$!; measure "$case" "http://127.0.0.1:$P"; kill $S ;;
    esac
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
finish
