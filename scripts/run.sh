#!/usr/bin/env bash
# Sets everything up and runs Kalvex with the example meshes: the GUI when there is a display,
# otherwise the batch demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/kalvex ]; then
  exec build/kalvex examples/head.obj examples/head_smile.obj
fi
echo "kalvex: no display found (DISPLAY and WAYLAND_DISPLAY are unset): running the batch demo instead"
exec scripts/demo.sh
