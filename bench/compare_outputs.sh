#!/usr/bin/env bash
# Runs the batch commands of two kalvex-cli builds on the bundled examples and on generated
# 1M-vertex meshes and says which outputs differ byte for byte (a rework must change none).
# Usage: bench/compare_outputs.sh REF_CLI NEW_CLI [DATA_DIR]
#   DATA_DIR  where the large meshes are made once (default build/large-meshes)
set -euo pipefail
cd "$(dirname "$0")/.."
ref=$(realpath "$1")
new=$(realpath "$2")
data=${3:-build/large-meshes}
if [ ! -f "$data/shuffled.obj" ]; then
  /usr/bin/python3 bench/make_large_meshes.py "$data"
fi
data=$(realpath "$data")
ex=$(realpath examples)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# A cube without normals (hard edges: several smoothing clusters per corner), one corner moved.
cube() {
  printf 'v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv %s\nv -1 1 1\n' "$1"
  printf 'f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n'
}
cube "1 1 1" >"$out/cube.obj"
cube "1.5 1.2 1.7" >"$out/cube_moved.obj"
# The cube moved off the x = 0 plane (no vertex has a mirror partner), a mesh without vertices
# and a morph-target file without data: inputs the commands refuse.
sed 's/^v -1 /v 9 /; s/^v 1 /v 11 /' "$out/cube.obj" >"$out/cube_aside.obj"
printf 'f 1 2 3\n' >"$out/no_vertices.obj"
: >"$out/no_data.omt"

# Each case: a name and the command with @CLI for the program and @OUT for its output folder.
cases=(
  "create_blink|create $ex/head.obj $ex/head_blink_L.obj -o @OUT/blink.omt"
  "create_smile|create $ex/head.obj $ex/head_smile.obj -o @OUT/smile.omt"
  "create_jaw|create $ex/head.obj $ex/head_jaw_open.obj -o @OUT/jaw.omt"
  "create_cube|create $out/cube.obj $out/cube_moved.obj -o @OUT/cube.omt"
  "gltf_cube|export-gltf $out/cube.obj @OUT/cube.omt -o @OUT/cube.gltf"
  "gltf_cube_pos|export-gltf $out/cube.obj @OUT/cube.omt @OUT/cube.omt --by-position -o @OUT/cube_pos.glb"
  "apply_cube|apply $out/cube.obj @OUT/cube.omt --weight 0.5 -o @OUT/cube_applied.obj"
  "create_grid|create $data/grid.obj $data/grid_bump.obj -o @OUT/bump.omt"
  "apply_head|apply $ex/head.obj @OUT/blink.omt @OUT/smile.omt @OUT/jaw.omt --weight 0.5 -o @OUT/applied.obj"
  "apply_head_pos|apply $ex/head_shuffled.obj @OUT/blink.omt @OUT/smile.omt --by-position -o @OUT/applied_pos.obj"
  "apply_grid|apply $data/grid.obj @OUT/bump.omt -o @OUT/grid_applied.obj"
  "apply_grid_pos|apply $data/shuffled.obj @OUT/bump.omt --by-position -o @OUT/shuffled_applied.obj"
  "apply_grid_weight|apply $data/grid.obj @OUT/bump.omt --weight -0.7 -o @OUT/grid_weight.obj"
  "gltf_head|export-gltf $ex/head.obj @OUT/blink.omt @OUT/smile.omt @OUT/jaw.omt -o @OUT/head.glb"
  "gltf_head_text|export-gltf $ex/head.obj @OUT/blink.omt @OUT/smile.omt --weight 0.2 --weight 0.4 -o @OUT/head.gltf"
  "gltf_head_pos|export-gltf $ex/head_shuffled.obj @OUT/blink.omt --by-position -o @OUT/shuffled.glb"
  "gltf_grid|export-gltf $data/grid.obj @OUT/bump.omt -o @OUT/grid.glb"
  "gltf_grid_pos|export-gltf $data/shuffled.obj @OUT/bump.omt --by-position -o @OUT/shuffled_grid.glb"
  "combine_head|combine $ex/head.obj @OUT/blink.omt @OUT/smile.omt --weight 0.5 --weight 2 -o @OUT/mix.omt"
  "combine_head_pos|combine $ex/head_shuffled.obj @OUT/blink.omt @OUT/jaw.omt --by-position -o @OUT/mix_pos.lmt"
  "combine_grid|combine $data/grid.obj @OUT/bump.omt --weight 0.3 -o @OUT/grid_mix.omt"
  "mirror_head|mirror $ex/head.obj @OUT/blink.omt @OUT/smile.omt -o @OUT/mirror.lmt"
  "mirror_grid|mirror $data/grid.obj @OUT/bump.omt --axis y -o @OUT/grid_mirror.omt"
  "split_head|split $ex/head.obj @OUT/smile.omt @OUT/jaw.omt -o @OUT/split.lmt"
  "split_grid|split $data/grid.obj @OUT/bump.omt --axis y --falloff 0.2 -o @OUT/grid_split.lmt"
  "transfer_head|transfer $ex/head.obj @OUT/blink.omt @OUT/smile.omt @OUT/jaw.omt --to $ex/head_lod.obj -o @OUT/lod.lmt"
  "transfer_head_pos|transfer $ex/head_shuffled.obj @OUT/smile.omt --by-position --to $ex/head_lod.obj -o @OUT/lod_pos.omt"
  "transfer_grid|transfer $data/grid.obj @OUT/bump.omt --to $data/shuffled.obj -o @OUT/grid_transfer.omt"
  "import_head|import @OUT/head.glb -o @OUT/imported.obj --targets @OUT/imported.lmt"
  "import_grid|import @OUT/grid.glb -o @OUT/grid_imported.obj --targets @OUT/grid_imported.lmt"
  "list_head|list @OUT/mirror.lmt"
  "list_json|list @OUT/cube.omt --json"
  "pack_head|pack @OUT/blink.omt @OUT/smile.omt -o @OUT/packed.lmt"
  # The refusals: the same sentences on stderr, the same exit statuses, no file written.
  "refuse_create_count|create $out/cube.obj $ex/head.obj -o @OUT/r.omt"
  "refuse_create_still|create $out/cube.obj $out/cube.obj -o @OUT/r.omt"
  "refuse_create_ext|create $out/cube.obj $out/cube_moved.obj -o @OUT/r.txt"
  "refuse_create_empty|create $out/no_vertices.obj $out/cube.obj -o @OUT/r.omt"
  "refuse_apply_fit|apply $out/cube.obj @OUT/blink.omt -o @OUT/r.obj"
  "refuse_apply_weights|apply $ex/head.obj @OUT/blink.omt @OUT/smile.omt @OUT/jaw.omt --weight 1 --weight 2 -o @OUT/r.obj"
  "refuse_apply_position|apply $out/cube.obj @OUT/blink.omt --by-position -o @OUT/r.obj"
  "refuse_apply_still|apply $ex/head.obj @OUT/blink.omt --weight 0 -o @OUT/r.obj"
  "refuse_apply_no_data|apply $ex/head.obj $out/no_data.omt -o @OUT/r.obj"
  "refuse_apply_ext|apply $ex/head.obj $ex/head.obj -o @OUT/r.obj"
  "refuse_combine_fit|combine $out/cube.obj @OUT/smile.omt -o @OUT/r.omt"
  "refuse_combine_still|combine $ex/head.obj @OUT/blink.omt --weight 0 -o @OUT/r.omt"
  "refuse_combine_position|combine $out/cube.obj @OUT/blink.omt --by-position -o @OUT/r.omt"
  "refuse_mirror_fit|mirror $out/cube.obj @OUT/blink.omt -o @OUT/r.lmt"
  "refuse_mirror_partners|mirror $out/cube_aside.obj @OUT/cube.omt -o @OUT/r.omt"
  "refuse_mirror_omt|mirror $ex/head.obj @OUT/blink.omt @OUT/smile.omt -o @OUT/r.omt"
  "refuse_split_ext|split $ex/head.obj @OUT/smile.omt -o @OUT/r.omt"
  "refuse_split_fit|split $out/cube.obj @OUT/smile.omt -o @OUT/r.lmt"
  "refuse_transfer_fit|transfer $out/cube.obj @OUT/blink.omt --to $ex/head_lod.obj -o @OUT/r.lmt"
  "refuse_transfer_to|transfer $ex/head.obj @OUT/blink.omt --to $ex/head.txt -o @OUT/r.lmt"
  "refuse_transfer_empty|transfer $ex/head.obj @OUT/blink.omt --to $out/no_vertices.obj -o @OUT/r.lmt"
  "refuse_gltf_weights|export-gltf $ex/head.obj @OUT/blink.omt @OUT/smile.omt --weight 1 --weight 2 --weight 3 -o @OUT/r.glb"
  "refuse_gltf_ext|export-gltf $ex/head.obj @OUT/blink.omt -o @OUT/r.obj"
  "refuse_gltf_fit|export-gltf $out/cube.obj @OUT/blink.omt -o @OUT/r.glb"
  "refuse_import_ext|import $ex/head.obj -o @OUT/r.obj --targets @OUT/r.lmt"
  "refuse_import_folder|import @OUT/head.glb -o @OUT/none/r.obj --targets @OUT/r.lmt"
  "refuse_list_ext|list $ex/head.obj"
  "refuse_pack_ext|pack $ex/head.obj -o @OUT/r.lmt"
  "refuse_pack_no_data|pack $out/no_data.omt -o @OUT/r.lmt"
)

status=0
for side in ref new; do mkdir -p "$out/$side"; done
for c in "${cases[@]}"; do
  name=${c%%|*}
  for side in ref new; do
    cli=$ref
    [ "$side" = new ] && cli=$new
    args=${c#*|}
    args=${args//@OUT/$out/$side}
    # The messages name the output folder; it is the same text after the folder is taken out.
    set +e
    $cli $args >"$out/$side/$name.stdout" 2>"$out/$side/$name.stderr"
    echo $? >"$out/$side/$name.rc"
    set -e
    sed -i "s|$out/$side|OUT|g" "$out/$side/$name.stdout" "$out/$side/$name.stderr"
  done
done
for f in "$out/ref"/*; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$out/new/$name"; then
    echo "DIFFERS: $name"
    status=1
  fi
done
for f in "$out/new"/*; do
  [ -e "$out/ref/$(basename "$f")" ] || { echo "ONLY NEW: $(basename "$f")"; status=1; }
done
echo "$(ls "$out/ref" | wc -l) files compared"
for f in "$out/ref"/*.rc; do
  [ "$(cat "$f")" = 0 ] || echo "note: $(basename "$f" .rc) exited $(cat "$f") on both sides"
done
exit $status
