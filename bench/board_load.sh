#!/usr/bin/env bash
# board_load.sh [BUILD]: the board server's load targets on loopback, as figures (not a test; a minute or two).
#   1. SQLite: 200 clients reading a board of 200 pilots (each every 100 ms) while 100 runs a second are submitted;
#      then the readers alone, as fast as they are answered.
#   2. kill -9 of the server during that load, a restart: every acknowledged run settled, none twice.
#   3. PostgreSQL, two servers on one database: the same load spread over both; the two boards agree.
# The server runs with rate limits raised (--runs-per-minute, --players-per-hour) so one address can be everyone.
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cmake --build "$build" --target vorlake_board make_board_runs board_load > /dev/null
source "$top/tests/board/board_lib.sh" "$build/board/vorlake-board" "$build/game" "$build/tools/make_board_runs"
load=$build/tools/board_load
seconds=${LOAD_SECONDS:-10}
interval=${READ_INTERVAL_MS:-100}   # each reader's pace with the submissions: 2000 reads a second in all
raised=(--runs-per-minute 1000000 --players-per-hour 1000000)

# pilots COUNT: COUNT new players, their keys in $work/keys, and each one's run of cave 1 on its board.
pilots() {
  : > "$work/keys"
  for i in $(seq "$1"); do new_player "Pilot $i"; echo "$key" >> "$work/keys"; done
  "$load" submit "$hosts" "$cave01" "$runs/level01.run" "$work/keys" 100 "$(($1 / 100))" "$work/seeded" > /dev/null
}
# settled_count ACKED_FILE: how many of the runs listed are settled (accepted or rejected), once none is pending.
settled_count() {
  local settled=0
  while read -r id; do
    wait_settled "$id"
    case "$(field status)" in accepted|rejected) settled=$((settled + 1)) ;; esac
  done < "$1"
  echo "$settled"
}
both_loads() { # both_loads NAME: readers and submissions at once; then the readers alone as fast as answered
  "$load" read "$hosts" "/v1/boards/$cave01" 200 "$seconds" "$interval" > "$work/$1.read" &
  local reader=$!
  "$load" submit "$hosts" "$cave01" "$runs/level01.run" "$work/keys" 100 "$seconds" "$work/$1.acked"
  wait "$reader" || true
  sed "s/^board reads/board reads (200 clients, one read each every $interval ms)/" "$work/$1.read"
  "$load" read "$hosts" "/v1/boards/$cave01" 200 "$seconds" | sed 's/^board reads/board reads (200 clients, no pause)/'
}

echo "== SQLite, one server ($(nproc) cores, $(nproc) workers)"
start_server sqlite --data "$work/data" "${raised[@]}"
hosts=${url#http://}
pilots 200
both_loads sqlite

echo "== kill -9 during the load"
"$load" submit "$hosts" "$cave01" "$runs/level01.run" "$work/keys" 100 5 "$work/killed.acked" > "$work/killed.out" &
submitter=$!
sleep 2.5
kill -9 "$server_pid"
wait "$submitter" || true
sed 's/errors/errors (refused by the kill)/' "$work/killed.out"
start_server restart --data "$work/data" "${raised[@]}"
hosts=${url#http://}
grep -h "left pending" "$work/restart.log" || echo "no run left pending"
echo "acknowledged before the kill: $(wc -l < "$work/killed.acked"), settled after the restart: $(settled_count "$work/killed.acked"), acknowledged twice: $(sort "$work/killed.acked" | uniq -d | wc -l)"
kill -9 "$server_pid"

echo "== PostgreSQL, two servers on one database"
start_cluster on
start_server pg1 --database "$database" "${raised[@]}"
first=$url
start_server pg2 --database "$database" "${raised[@]}"
second=$url
hosts=${first#http://},${second#http://}
url=$first
pilots 200
both_loads postgres
url=$first; request GET "/v1/boards/$cave01"; board_first=$body
url=$second; request GET "/v1/boards/$cave01"; board_second=$body
if [ "$board_first" = "$board_second" ]; then echo "the two servers' boards agree"; else echo "THE BOARDS DIFFER"; fi
