#!/usr/bin/env bash
# `kalvex-cli import` against assimp's raw read (`assimp info FILE -r`, Debian's assimp-utils) on
# generated grids of 62k to 4M vertices with 10 morph targets, as .glb and as .fbx (Blender's
# export of the .glb), whole processes side by side in interleaved rounds, outputs on a tmpfs.
# Usage: bench/import_speed.sh [BUILD_DIR [DATA_DIR [ROUNDS [OTHER_CLI [SIZES]]]]]
#   DATA_DIR   where bench/make_import_scenes.py makes the scenes once (default /tmp/kalvex-import-scenes)
#   OTHER_CLI  another kalvex-cli measured in the same rounds (an earlier build, say)
#   SIZES      default "62k 250k 1m 4m"
# Prints per file the median seconds and peak RSS, the ratio to assimp's raw read (goal <= 2.5,
# peak RSS <= 1) and microseconds per vertex (goal: within 1.3x across sizes); then kalvex-bench's
# split of the import into the read and the writing of the OBJ and the list.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=${2:-/tmp/kalvex-import-scenes}
rounds=${3:-3}
other=${4:-}
sizes=${5:-62k 250k 1m 4m}
cli=$build/kalvex-cli
command -v assimp >/dev/null || { echo "import_speed: assimp (assimp-utils) is missing" >&2; exit 2; }
# shellcheck disable=SC2086
/usr/bin/python3 bench/make_import_scenes.py "$data" --fbx $sizes
out=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$out"' EXIT
declare -A vertices=([62k]=63001 [250k]=251001 [1m]=1002001 [4m]=4004001)
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
printf '%-16s %-8s %8s %9s %8s %8s %10s\n' file program seconds peak_MB x_raw x_rss us/vertex
for size in $sizes; do
  for ext in glb fbx; do
    file=$data/grid_$size.$ext
    names=(assimp kalvex)
    declare -A run=([assimp]="assimp info $file -r" [kalvex]="$cli import $file -o $out/k.obj --targets $out/k.lmt")
    if [ -n "$other" ]; then
      names+=(other)
      run[other]="$other import $file -o $out/o.obj --targets $out/o.lmt"
    fi
    for ((r = 0; r < rounds; ++r)); do
      for n in "${names[@]}"; do
        # shellcheck disable=SC2086
        /usr/bin/time -f "%e %M" -o "$out/$n.$r" ${run[$n]} >/dev/null
      done
    done
    declare -A secs rss
    for n in "${names[@]}"; do
      secs[$n]=$(cat "$out/$n".* | awk '{print $1}' | median)
      rss[$n]=$(cat "$out/$n".* | awk '{print $2}' | median)
      rm -f "$out/$n".*
    done
    for n in "${names[@]}"; do
      printf '%-16s %-8s %8.2f %9.0f %8s %8s %10s\n' "grid_$size.$ext" "$n" "${secs[$n]}" \
        "$(awk "BEGIN {print ${rss[$n]} / 1024}")" "$(ratio "${secs[$n]}" "${secs[assimp]}")" \
        "$(ratio "${rss[$n]}" "${rss[assimp]}")" \
        "$(awk "BEGIN {printf \"%.2f\", ${secs[$n]} * 1e6 / ${vertices[$size]}}")"
    done
    unset run secs rss
  done
done
filter=$(echo "$sizes" | sed 's/ /|/g')
KALVEX_IMPORT_SCENES=$data "$build/kalvex-bench" \
  --benchmark_filter="BM_Import(Read|Write)/(glb|fbx)_($filter)\$|BM_Import(Read|Write)/(glb|fbx)_($filter)/"
