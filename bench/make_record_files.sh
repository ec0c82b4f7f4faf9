#!/usr/bin/env bash
# Writes the record files of the whole-process measurements of reading records into DATA_DIR:
# ten 1M-vertex records (r01.omt .. r10.omt, about 200 MB of text: the bump of the large grid at
# weights 0.1 .. 1), the same ten in one list (records.lmt), and an OBJ of about the list's size
# (grid_1131.obj) to compare reading it with.
# Usage: bench/make_record_files.sh CLI LARGE_DIR DATA_DIR
#   LARGE_DIR  holds grid.obj and grid_bump.obj (bench/make_large_meshes.py)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$1
large=$2
data=$3
mkdir -p "$data"
if [ ! -f "$data/bump.omt" ]; then
  "$cli" create "$large/grid.obj" "$large/grid_bump.obj" -o "$data/bump.omt" >/dev/null
fi
records=()
for k in 01 02 03 04 05 06 07 08 09 10; do
  if [ ! -f "$data/r$k.omt" ]; then
    "$cli" combine "$large/grid.obj" "$data/bump.omt" --weight "$(awk "BEGIN {print $k / 10}")" \
      -o "$data/r$k.omt" >/dev/null
  fi
  records+=("$data/r$k.omt")
done
if [ ! -f "$data/records.lmt" ]; then
  "$cli" pack "${records[@]}" -o "$data/records.lmt" >/dev/null
fi
if [ ! -f "$data/grid_1131.obj" ]; then
  /usr/bin/python3 bench/make_large_meshes.py "$data" --grid 1131
fi
