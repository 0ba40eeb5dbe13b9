#!/usr/bin/env bash
# Two board servers on one PostgreSQL database, a cluster this script starts itself on 127.0.0.1 at a free port
# (as an unprivileged user when it runs as root): the schema is migrated once, a player made on one server plays
# on the other, a run sent to either is verified, and both serve the same board.
source "$(dirname "$0")/board_lib.sh"

start_cluster

start_server first --database "$database" --workers 1
first=$url
start_server second --database "$database" --workers 1
second=$url

url=$first
new_player Ada
check "a player made on the first server" 201 "$status"
ada=$key
url=$second
request POST /v1/players '{"name": "ADA"}'
check "its name taken on the second" 409 "$status"
new_player Bea
bea=$key
source_json=$(sed 's/\\/\\\\/g; s/"/\\"/g' "$runs/drop.txt" | awk '{printf "%s\\n", $0}')
request POST /v1/caves "$(printf '{"name": "The Drop", "level": "%s", "source": "%s", "par": "", "run": "%s"}' \
  "$(base64 -w0 "$runs/drop.vk")" "$source_json" "$(base64 -w0 "$runs/drop.run")")" "$bea"
check "a cave shared on the second server" 201 "$status"

url=$second
request POST /v1/runs "$(run_body "$cave01" "$runs/level01.run")" "$ada"
check "Ada's key works on the second server" 202 "$status"
ada_run=$(field run)
url=$first
request POST /v1/runs "$(run_body "$cave01" "$runs/level01.run")" "$bea"
bea_run=$(field run)
request POST /v1/runs "$(run_body "$drop_cave" "$runs/drop.run")" "$ada"
drop_run=$(field run)
wait_settled "$ada_run"
check "a run sent to the second, read on the first" accepted "$(field status)"
wait_settled "$bea_run"
check "and one sent to the first" accepted "$(field status)"
wait_settled "$drop_run"
check "a run of the cave shared on the other server" accepted "$(field status)"
for cave in "$cave01" "$drop_cave"; do
  url=$first; request GET "/v1/boards/$cave"; board_first=$body
  url=$second; request GET "/v1/boards/$cave"; board_second=$body
  check "both servers show the same board of $cave" "$board_first" "$board_second"
  check "with two entries" 2 "$(grep -o '"rank"' <<< "$board_first" | wc -l)"
  [ "$cave" = "$cave01" ] && check_has "Ada first on cave 1 (the earlier of equal times)" \
    '"entries": [{"rank": 1, "name": "Ada"' "$board_first"
done
url=$first
request GET /
check_has "the page of the first server names the cave shared on the second" "The Drop" "$body"
finish
