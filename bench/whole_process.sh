#!/usr/bin/env bash
# Whole-process speed and peak memory of kalvex-cli on a 1M-vertex grid, side by side in one run.
# Usage: bench/whole_process.sh [BUILD_DIR [DATA_DIR [ROUNDS [OTHER_CLI [RECORD_DIR]]]]]
#   BUILD_DIR   holds kalvex-cli and kalvex-tinyobj-load (default build)
#   DATA_DIR    where the meshes are made once (default build/large-meshes)
#   OTHER_CLI   another kalvex-cli to measure in the same rounds (an earlier build, say)
#   RECORD_DIR  where the ten 1M-vertex records are made once (bench/make_record_files.sh), to
#               measure reading them too; none: not measured
# Each round runs every command once, interleaved; the medians and the goals' ratios are printed.
# Outputs go to a tmpfs (/dev/shm) where there is one, so that the disk's fsync is not counted.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=${2:-build/large-meshes}
rounds=${3:-5}
other=${4:-}
records=${5:-}
cli=$build/kalvex-cli
if [ ! -f "$data/shuffled.obj" ]; then
  /usr/bin/python3 bench/make_large_meshes.py "$data"
fi
if [ ! -f "$data/bump.omt" ]; then
  "$cli" create "$data/grid.obj" "$data/grid_bump.obj" -o "$data/bump.omt" >/dev/null
fi
if [ -n "$records" ]; then
  bench/make_record_files.sh "$cli" "$data" "$records"
fi
out=$(mktemp -d -p "$([ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$out"' EXIT

declare -A commands=(
  [tinyobj]="$build/kalvex-tinyobj-load $data/grid.obj"
  [info]="$cli info $data/grid.obj --json"
  [apply]="$cli apply $data/grid.obj $data/bump.omt -o $out/a.obj"
  [apply_by_position]="$cli apply $data/shuffled.obj $data/bump.omt --by-position -o $out/p.obj"
  [apply_shuffled_by_index]="$cli apply $data/shuffled.obj $data/bump.omt -o $out/s.obj"
  [export_gltf]="$cli export-gltf $data/grid.obj $data/bump.omt -o $out/e.glb"
)
names=(tinyobj info apply apply_by_position apply_shuffled_by_index export_gltf)
measured=(info apply apply_by_position apply_shuffled_by_index export_gltf)
if [ -n "$records" ]; then
  ten=$(printf "$records/r%s.omt " 01 02 03 04 05 06 07 08 09 10)
  commands[info_list_size]="$cli info $records/grid_1131.obj --json"
  commands[list_lmt]="$cli list $records/records.lmt"
  commands[apply_ten]="$cli apply $data/grid.obj $ten -o $out/t.obj"
  names+=(info_list_size list_lmt apply_ten)
  measured+=(info_list_size list_lmt apply_ten)
fi
if [ -n "$other" ]; then
  for n in "${measured[@]}"; do
    commands[other_$n]=${commands[$n]/#$cli/$other}
    names+=("other_$n")
  done
fi
for ((r = 0; r < rounds; ++r)); do
  for n in "${names[@]}"; do
    /usr/bin/time -f "%e %M" -o "$out/$n.$r" ${commands[$n]} >/dev/null
  done
done
# median seconds and median peak KiB of each command
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
declare -A secs rss
for n in "${names[@]}"; do
  secs[$n]=$(cat "$out/$n".* | awk '{print $1}' | median)
  rss[$n]=$(cat "$out/$n".* | awk '{print $2}' | median)
  printf '%-26s %6.2f s  %7.0f MB\n' "$n" "${secs[$n]}" "$(awk "BEGIN {print ${rss[$n]} / 1024}")"
done
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
goals() { # prefix: "" for this build, "other_" for OTHER_CLI
  local p=$1
  echo "info / tinyobj time:            $(ratio "${secs[${p}info]}" "${secs[tinyobj]}")  (goal <= 0.2)"
  echo "apply / info time:              $(ratio "${secs[${p}apply]}" "${secs[${p}info]}")  (goal <= 2)"
  echo "apply / info peak RSS:          $(ratio "${rss[${p}apply]}" "${rss[${p}info]}")  (goal <= 1.3)"
  echo "by-position / by-index (shuffled base): $(ratio "${secs[${p}apply_by_position]}" "${secs[${p}apply_shuffled_by_index]}")  (goal <= 1.1)"
  echo "export-gltf / info time:        $(ratio "${secs[${p}export_gltf]}" "${secs[${p}info]}")  (goal <= 2.5)"
  echo "export-gltf / info peak RSS:    $(ratio "${rss[${p}export_gltf]}" "${rss[${p}info]}")  (goal <= 2)"
  if [ -n "$records" ]; then
    echo "list .lmt / info of an OBJ of its size: $(ratio "${secs[${p}list_lmt]}" "${secs[${p}info_list_size]}")  (goal <= 1.2)"
    echo "apply of ten records / info:    $(ratio "${secs[${p}apply_ten]}" "${secs[${p}info]}")  (goal <= 2)"
  fi
}
goals ""
echo "file size: $(($(stat -L -c %s "$data/grid.obj") / 1048576)) MB"
if [ -n "$other" ]; then
  echo "the goals for OTHER_CLI:"
  goals other_
  for n in "${measured[@]}"; do
    echo "$n this / other: time $(ratio "${secs[$n]}" "${secs[other_$n]}"), peak RSS $(ratio "${rss[$n]}" "${rss[other_$n]}")"
  done
fi
