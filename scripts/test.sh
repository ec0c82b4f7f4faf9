#!/usr/bin/env bash
# Sets everything up and runs all tests: the release build, then the sanitizer build with a
# bounded fuzzing run of every reader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --asan
jobs=$(nproc)
echo "== tests (release)"
ctest --test-dir build --output-on-failure -j "$jobs"
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^bench'
echo "== fuzzing (bounded)"
scripts/fuzz.sh 60
