#!/usr/bin/env bash
# run_fuzzers.sh FUZZ_BIN_DIR [SECONDS]: runs every fuzzer for SECONDS (default 60) from its seeds in
# fuzz/corpus/<name>, two at a time (FUZZ_JOBS=1: one at a time). Seeds stay as they are; what a fuzzer finds goes to a scratch folder,
# and a crash leaves its input in FUZZ_BIN_DIR/crashes/ and fails the run.
set -uo pipefail
bin=$(cd "${1:?folder of the fuzz_* programs}" && pwd)   # absolute: the fuzzers change folder
seconds=${2:-60}
corpus=$(cd "$(dirname "$0")/corpus" && pwd)
mkdir -p "$bin/crashes"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_one() {
  local name=$1
  mkdir -p "$scratch/$name"
  if "$bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$bin/crashes/$name-" "$scratch/$name" "$corpus/$name" > "$scratch/$name.log" 2>&1; then
    # libFuzzer's last status line: the code edges reached (cov), the features seen (ft), the corpus kept.
    local reached
    reached=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9a-zA-Z]*' "$scratch/$name.log" | tail -1)
    echo "fuzz $name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$name.log" | grep -o '[0-9]*$') runs, no crash; ${reached:-no coverage reported}"
  else
    echo "fuzz $name: FAILED"; tail -40 "$scratch/$name.log"; return 1
  fi
}

failed=0
# Every fuzz_* program built, each with its seed folder.
names=()
for program in "$bin"/fuzz_*; do names+=("${program##*/fuzz_}"); done
if [ "${FUZZ_JOBS:-2}" = 1 ]; then
  for name in "${names[@]}"; do run_one "$name" || failed=1; done
else
  for ((i = 0; i < ${#names[@]}; i += 2)); do
    run_one "${names[i]}" & first=$!
    status=0
    if [ $((i + 1)) -lt ${#names[@]} ]; then run_one "${names[i + 1]}" || status=1; fi
    wait "$first" || status=1
    [ "$status" = 0 ] || failed=1
  done
fi
exit "$failed"
