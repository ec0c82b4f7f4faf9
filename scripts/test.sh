#!/usr/bin/env bash
# Sets everything up and runs all tests: the release build, the sanitizer build, the build without
# the GUI under ThreadSanitizer, then a bounded fuzzing run of every reader.
set -euo pipefail
cd "$(dirname "$0")/.."
# Tests that would skip for want of a tool (the glTF validator) fail instead.
export CI=${CI:-1}
scripts/setup.sh --asan --tsan
jobs=${KALVEX_JOBS:-$(nproc)}
# One X server for every GUI test of the run (the view tests render headless through EGL).
x=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  x=(xvfb-run -a -s "-screen 0 1600x1200x24")
fi
echo "== style (clang-format)"
if git rev-parse --git-dir >/dev/null 2>&1; then
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
fi
# A failed case runs once more before the run fails: LeakSanitizer's tracer has crashed at the
# exit of a passed GUI case while Qt's threads were ending, and GUI cases on a loaded machine can
# miss a dialog's timing. A fault that is real fails both times.
again=(--repeat until-pass:2)
echo "== tests (release)"
"${x[@]}" ctest --test-dir build --output-on-failure -j "$jobs" "${again[@]}"
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "${x[@]}" ctest --test-dir build-asan --output-on-failure -j "$jobs" "${again[@]}" -E '^bench'
echo "== tests (without the GUI, ThreadSanitizer)"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" "${again[@]}"
echo "== fuzzing (bounded)"
scripts/fuzz.sh "${KALVEX_FUZZ_SECONDS:-60}"
