#!/usr/bin/env bash
# The board server on SQLite through its HTTP API: players and their keys, runs verified by the workers, forged
# runs rejected with their reason, shared caves, boards, limits, a dead or overrunning worker, and kill -9 with
# acknowledged runs pending: after the restart every one is settled, none twice.
source "$(dirname "$0")/board_lib.sh"

start_server main --data "$work/data" --workers 2
request GET /healthz
check "health" 200 "$status"

# Players: names of every bad shape, a taken name, a body too large or no JSON.
new_player Ada
check "a new player" 201 "$status"
ada=$key
check "the key is 32 bytes in hex" 64 "${#ada}"
request POST /v1/players '{"name": "ada"}'
check "a name taken, in other letters' case" 409 "$status"
for bad in '""' '"seventeen letters"' '"a\u202eb"' '"a\nb"' '"a\u0000b"' '"<b>"' '" lead"' '"two  spaces"' '"tail "' \
           '"x\ud800"' '5' 'null'; do
  request POST /v1/players "{\"name\": $bad}"
  check "the name $bad refused" 400 "$status"
done
for bad in 'not json' '{"name": "Bo"' '{"name": "Bo", "name": "Cy"}' '[]' ' '; do
  request POST /v1/players "$bad"
  check "the body '$bad' refused" 400 "$status"
done
request POST /v1/players "{\"name\": \"$(head -c 2000 /dev/zero | tr '\0' a)\"}"
check "a body larger than a name's" 413 "$status"
status=$(curl -s -o /dev/null -w '%{http_code}' -H 'Transfer-Encoding: chunked' --data-binary '{"name": "Cy"}' "$url/v1/players")
check "a chunked body" 501 "$status"

# Runs: a real one accepted with its time; forged ones rejected with their reason.
request POST /v1/runs "$(run_body "$cave01" "$runs/level01.run")" "$ada"
check "a run acknowledged" 202 "$status"
check "pending at first" pending "$(field status)"
first=$(field run)
wait_settled "$first"
check "the route's run accepted" accepted "$(field status)"
check "its time in steps" 1481 "$(field time)"
check "its rank" 1 "$(field rank)"
request GET "/v1/runs/$first/file"
check "the run file as sent" "$(sha256sum < "$runs/level01.run")" "$(sha256sum < "$work/body")"
cp "$runs/level01.run" "$work/damaged.run"
printf '\x55' | dd of="$work/damaged.run" bs=1 seek=30 conv=notrunc 2>/dev/null
request POST /v1/runs "$(run_body "$cave01" "$work/damaged.run")" "$ada"
damaged=$(field run)
request POST /v1/runs "$(run_body "$cave01" "$runs/drop.run")" "$ada"
other=$(field run)
wait_settled "$damaged"
check "a damaged run rejected" rejected "$(field status)"
check_has "with its reason" "damaged" "$(field reason)"
wait_settled "$other"
check_has "a run of another cave rejected with its reason" "another cave" "$(field reason)"
request POST /v1/runs "$(run_body "$cave01" "$runs/level01.run")"
check "no key" 401 "$status"
request POST /v1/runs "$(run_body "$cave01" "$runs/level01.run")" "$(printf '%064d' 0)"
check "a key of nobody's" 401 "$status"
request POST /v1/runs "$(run_body "$(printf '%064d' 0)" "$runs/level01.run")" "$ada"
check "an unknown cave" 404 "$status"
request POST /v1/runs "{\"cave\": \"$cave01\", \"run\": \"not base64!\"}" "$ada"
check "a run not in base64" 400 "$status"

# A shared cave: the maker remakes it from its source and its run clears it; the sharer's run is on its board.
source_json=$(sed 's/\\/\\\\/g; s/"/\\"/g' "$runs/drop.txt" | awk '{printf "%s\\n", $0}')
cave_body() { # cave_body SOURCE_JSON_TEXT
  printf '{"name": "The Drop", "level": "%s", "source": "%s", "par": "", "run": "%s"}' \
    "$(base64 -w0 "$runs/drop.vk")" "$1" "$(base64 -w0 "$runs/drop.run")"
}
request POST /v1/caves "$(cave_body "${source_json/GG/GGG}")" "$ada"
check "a cave its source does not make" 422 "$status"
check_has "with the maker's reason" "another level file" "$(field error)"
request POST /v1/caves "$(cave_body "$source_json")" "$ada"
check "a cave shared" 201 "$status"
check "its id is the SHA-256 of its level file" "$drop_cave" "$(field cave)"
request POST /v1/caves "$(cave_body "$source_json")" "$ada"
check "the same cave again" 409 "$status"
request GET "/v1/caves/$drop_cave/files"
check "the cave's files" "$(base64 -w0 "$runs/drop.vk")" "$(field level)"

# Boards: one entry a player (their best), the assisted runs on their own board, "you" with a key.
new_player Bea
bea=$key
request POST /v1/runs "$(run_body "$drop_cave" "$runs/drop.run")" "$bea"
bea_drop=$(field run)
request POST /v1/runs "$(run_body "$drop_cave" "$runs/hover.run")" "$bea"
bea_hover=$(field run)
request POST /v1/runs "$(run_body "$drop_cave" "$runs/drop.run")" "$ada"
wait_settled "$bea_drop"; wait_settled "$bea_hover"
check "an assisted run accepted" "1" "$(field assisted)"
wait_settled "$(($bea_hover + 1))"
request GET "/v1/boards/$drop_cave?period=all&assisted=0" "" "$bea"
check "one entry a player" 2 "$(grep -o '"rank"' <<< "${body%%\"you\"*}" | wc -l)"
check_has "the sharer first (the earlier of equal times)" '"entries": [{"rank": 1, "name": "Ada"' "$body"
check_has "you: Bea second" '"you": {"rank": 2' "$body"
request GET "/v1/boards/$drop_cave?assisted=1&period=week"
check_has "the assisted board" '"name": "Bea", "time": 6106' "$body"
request GET "/v1/boards/$drop_cave?period=month"
check "a period of no board" 400 "$status"
request GET /v1/caves?sort=flown
check_has "the shared caves listed with their sharer" '"name": "The Drop", "sharer": "Ada"' "$body"
request GET /
check_has "the page names the shared cave" "The Drop" "$body"

# New players: five tries an hour an address (Ada, "ada" and Bea were three).
for name in Cy Dee; do new_player "$name"; done
check "the fifth player" 201 "$status"
request POST /v1/players '{"name": "Fay"}'
check "the sixth from one address" 429 "$status"
retry=$(curl -s -D - -o /dev/null -X POST --data-binary '{"name": "Gus"}' "$url/v1/players" | tr -d '\r' | sed -n 's/^Retry-After: //p')
check "with Retry-After" 3600 "$retry"

# A worker killed while it waits is replaced, and the next run is verified.
worker=$(cat /proc/"$server_pid"/task/*/children | tr ' ' '\n' | grep . | head -1)
kill -9 "$worker"
request POST /v1/runs "$(run_body "$cave01" "$runs/level01.run")" "$bea"
id=$(field run)
wait_settled "$id"
check "a run after a worker's death" accepted "$(field status)"
kill -9 "$server_pid"

# A verification that overruns its budget: the worker is replaced and the run rejected with the reason.
start_server budget --data "$work/data" --workers 1 --budget-ms 1
request POST /v1/runs "$(run_body "$drop_cave" "$runs/hover.run")" "$bea"
id=$(field run)
wait_settled "$id"
check_has "an overrun rejected with its reason" "overran its time budget" "$(field reason)"
kill -9 "$server_pid"

# A full queue: a submission beyond it is answered 503 with Retry-After. The worker flies a long run meanwhile.
start_server queue --data "$work/data" --workers 1 --queue 1 --runs-per-minute 1000
request POST /v1/runs "$(run_body "$drop_cave" "$runs/long.run")" "$bea"
long=$(field run)
request POST /v1/runs "$(run_body "$drop_cave" "$runs/long.run")" "$bea"
check "a run waits in the queue" 202 "$status"
status=$(curl -s -D "$work/queue_head" -o /dev/null -w '%{http_code}' -X POST -H "Authorization: Bearer $bea" \
  --data-binary "@$work/request" "$url/v1/runs")
check "the next finds the queue full" 503 "$status"
check_has "with Retry-After" "Retry-After: 10" "$(tr -d '\r' < "$work/queue_head")"
wait_settled "$long"
check "the long run accepted" accepted "$(field status)"
kill -9 "$server_pid"

# kill -9 with acknowledged runs still pending; after the restart every one is settled, none twice.
start_server kill --data "$work/data" --workers 1 --runs-per-minute 1000
run_body "$drop_cave" "$runs/hover.run" > "$work/hover.json"
senders=()
for i in $(seq 40); do
  curl -s -o "$work/ack.$i" -w '%{http_code}' -X POST -H "Authorization: Bearer $bea" --data-binary "@$work/hover.json" \
    "$url/v1/runs" > "$work/status.$i" &
  senders+=($!)
done
sleep 0.15
kill -9 "$server_pid"
wait "${senders[@]}" || true   # a sender cut off by the kill fails
acknowledged=()
for i in $(seq 40); do
  if [ "$(cat "$work/status.$i")" = 202 ]; then acknowledged+=("$(sed -n 's/.*"run": \([0-9]*\).*/\1/p' "$work/ack.$i")"); fi
done
echo "acknowledged before the kill: ${#acknowledged[@]} of 40"
[ "${#acknowledged[@]}" -gt 0 ] || fail "no submission acknowledged before the kill"
start_server restart --data "$work/data" --workers 2
left=$(sed -n 's/.*: \([0-9]*\) runs left pending.*/\1/p' "$work/restart.log")
echo "runs left pending by the kill: ${left:-0}"
settled=0
for id in "${acknowledged[@]}"; do
  wait_settled "$id"
  [ "$(field status)" = accepted ] && settled=$((settled + 1))
done
check "every acknowledged run accepted after the restart" "${#acknowledged[@]}" "$settled"
request GET "/v1/boards/$drop_cave?assisted=1"
check "still one entry for Bea" 1 "$(grep -o '"name": "Bea"' <<< "$body" | wc -l)"
finish
