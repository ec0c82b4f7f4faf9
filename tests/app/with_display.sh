#!/bin/sh
# Runs a GUI test on the X server of the caller, or on a private Xvfb when there is none.
if [ -n "$DISPLAY" ] || ! command -v xvfb-run >/dev/null 2>&1; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1600x1200x24" "$@"
