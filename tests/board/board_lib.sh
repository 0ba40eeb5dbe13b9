# board_lib.sh -- shared by the board's scripts: real runs made once, servers started on 127.0.0.1 at a free port
# and stopped by their own process id, requests by curl.
#   source board_lib.sh PROGRAM GAME_DIR MAKE_BOARD_RUNS
set -euo pipefail
board=$1 game=$2 make_runs=$3
work=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok: $1"; else fail "$1: expected '$2', got '$3'"; fi
}
check_has() { # check_has NAME NEEDLE HAYSTACK
  if [[ "$3" == *"$2"* ]]; then echo "ok: $1"; else fail "$1: '$2' not in '$3'"; fi
}
finish() {
  if [ "$failures" -gt 0 ]; then echo "$failures failures"; exit 1; fi
  echo "all passed"
}

mkdir -p "$work/runs"
"$make_runs" "$game" "$work/runs"
runs=$work/runs

# start_server NAME ARGS...: sets url and server_pid; the server's log is $work/NAME.log.
start_server() {
  local name=$1; shift
  "$board" serve --listen 127.0.0.1:0 --game "$game" "$@" 2> "$work/$name.log" &
  server_pid=$!
  servers+=("$server_pid")
  local port=""
  for _ in $(seq 100); do
    port=$(sed -n 's|.*listening at http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/$name.log")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$port" ] || { cat "$work/$name.log"; echo "the server did not start"; exit 1; }
  url=http://127.0.0.1:$port
}

# request METHOD PATH [BODY] [KEY]: prints the status, a blank line and the body.
request() {
  local args=(-s -o "$work/body" -w '%{http_code}' -X "$1" "$url$2")
  [ -n "${3:-}" ] && args+=(--data-binary "@$work/request" -H 'Content-Type: application/json')
  [ -n "${4:-}" ] && args+=(-H "Authorization: Bearer $4")
  [ -n "${3:-}" ] && printf '%s' "$3" > "$work/request"
  status=$(curl "${args[@]}")
  body=$(tr -d '\0' < "$work/body")
}
field() { # field NAME: a string or number field of the last body
  local pattern="\"$1\": \"?([^\",}]*)"
  if [[ $body =~ $pattern ]]; then echo "${BASH_REMATCH[1]}"; fi
}
new_player() { # new_player NAME: sets key
  request POST /v1/players "{\"name\": \"$1\"}"
  key=$(field key)
}
run_body() { # run_body CAVE FILE
  printf '{"cave": "%s", "run": "%s"}' "$1" "$(base64 -w0 "$2")"
}
# wait_settled ID: until the run is no longer pending (five seconds at most).
wait_settled() {
  for _ in $(seq 100); do
    request GET "/v1/runs/$1"
    [ "$(field status)" != pending ] && return
    sleep 0.05
  done
}

# start_cluster [on]: a PostgreSQL cluster of this script's own on 127.0.0.1 at a free port (as an unprivileged user
# when the script runs as root), stopped at exit; sets database to its URL. Its writes reach the disk only with "on".
start_cluster() {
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
         -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $work/pg-socket -c fsync=${1:-off}" > /dev/null 2>&1; then
      started=1; break
    fi
  done
  [ "$started" = 1 ] || { cat "$work/pg/log"; echo "the PostgreSQL cluster did not start"; exit 1; }
  stop_cluster() { "${as_owner[@]}" "$bin/pg_ctl" -D "$work/pg/data" -m immediate stop > /dev/null 2>&1 || true; cleanup; }
  trap stop_cluster EXIT
  database="postgresql://board@127.0.0.1:$pg_port/postgres"
}

cave01=$(sha256sum "$game/level01.vk" | cut -c1-64)
drop_cave=$(sha256sum "$runs/drop.vk" | cut -c1-64)
