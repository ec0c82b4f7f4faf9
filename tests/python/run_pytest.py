"""Runs pytest for ctest: python3 run_pytest.py [--blender] TEST_FILE...

A missing pytest (or Blender, with --blender) is told and makes the test "skipped" (exit 77) on
a developer's machine; under CI (the environment variable CI set) it fails, so that the tests
never go unrun there."""

import os
import shutil
import sys

SKIPPED = 77


def missing(what):
    print(f"{what} is not installed (scripts/setup.sh installs it)", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") else SKIPPED)


arguments = sys.argv[1:]
if arguments[:1] == ["--blender"]:
    arguments = arguments[1:]
    if not (os.environ.get("KALVEX_BLENDER") or shutil.which("blender")):
        missing("Blender (the Debian package blender)")
try:
    import pytest
except ImportError:
    missing("pytest (the Debian package python3-pytest)")
sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", *arguments]))
