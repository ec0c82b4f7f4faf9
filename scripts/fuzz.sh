#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz/ for SECONDS each (default 60), seeded from fuzz/corpus/.
# A crash leaves its input in fuzz/crashes/ to be kept as a regression fixture.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
mkdir -p fuzz/crashes
shopt -s nullglob
targets=(build-fuzz/fuzz/fuzz_*)
if ((${#targets[@]} == 0)); then echo "fuzz: no fuzz targets built"; exit 0; fi
pids=()
for t in "${targets[@]}"; do
  name=$(basename "$t")
  work=$(mktemp -d)
  seeds=fuzz/corpus/${name#fuzz_}
  [ -d "$seeds" ] || seeds=""
  ("$t" -max_total_time="$seconds" -max_len=4096 -artifact_prefix=fuzz/crashes/"$name"- \
      -print_final_stats=0 "$work" $seeds >"$work.log" 2>&1 \
    && echo "fuzz: $name: no crash in ${seconds}s" \
    || { echo "fuzz: $name FAILED"; tail -40 "$work.log"; exit 1; }) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
