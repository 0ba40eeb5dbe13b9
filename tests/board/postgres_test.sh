#!/usr/bin/env bash
# Two board servers on one PostgreSQL database, a cluster this script starts itself on 127.0.0.1 at a free port
# (as an unprivileged user when it runs as root): the schema is migrated once, a player made on one server plays
# on the other, a run sent to either is verified, and both serve the same board.
source "$(dirname "$0")/board_lib.sh"

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "no PostgreSQL server installed (Debian's postgresql)"; exit 1; }
as_owner=()
if [ "$(id -u)" = 0 ]; then
  as_owner=(runuser -u nobody --)   # PostgreSQL refuses to run as root
  chmod 755 "$work"
fi
mkdir -p "$work/pg" "$work/pg-socket"
[ ${#as_owner[@]} = 0 ] || chown nobody "$work/pg" "$work/pg-socket"
"${as_owner[@]}" "$bin/initdb" -D "$work/pg/data" -U board -A trust --no-sync -E UTF8 > "$work/initdb.log" 2>&1 ||
  { cat "$work/initdb.log"; exit 1; }
# A free port: the cluster is started at random ones until one is free.
started=0
for _ in 1 2 3 4 5; do
  pg_port=$((20000 + RANDOM % 30000))
  if "${as_owner[@]}" "$bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w -t 30 start \
       -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $work/pg-socket -c fsync=off" > /dev/null 2>&1; then
    started=1; break
  fi
done
[ "$started" = 1 ] || { cat "$work/pg/log"; echo "the PostgreSQL cluster did not start"; exit 1; }
stop_cluster() { "${as_owner[@]}" "$bin/pg_ctl" -D "$work/pg/data" -m immediate stop > /dev/null 2>&1 || true; cleanup; }
trap stop_cluster EXIT
database="postgresql://board@127.0.0.1:$pg_port/postgres"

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
