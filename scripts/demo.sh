#!/usr/bin/env bash
# The batch demo on the bundled examples: make a morph target from the head and its smiling copy,
# apply it at half weight and pack it into a list; then carry the three expressions to the
# head's LOD (another topology) and export both heads with them to glTF. Output goes to
# build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/kalvex-cli
out=build/demo
mkdir -p "$out"
set -x
"$cli" info examples/head.obj
"$cli" create examples/head.obj examples/head_smile.obj -o "$out/smile.omt"
"$cli" apply examples/head.obj "$out/smile.omt" --weight 0.5 -o "$out/head_half_smile.obj"
"$cli" pack "$out/smile.omt" -o "$out/expressions.lmt"
"$cli" list "$out/expressions.lmt"
"$cli" export-gltf examples/head.obj "$out/smile.omt" --weight 0.5 -o "$out/head.glb"
for shape in blink_L jaw_open; do
  "$cli" create examples/head.obj "examples/head_$shape.obj" -o "$out/$shape.omt"
done
"$cli" pack "$out/smile.omt" "$out/blink_L.omt" "$out/jaw_open.omt" -o "$out/head_expressions.lmt"
"$cli" transfer examples/head.obj "$out/head_expressions.lmt" --to examples/head_lod.obj \
  -o "$out/head_lod_expressions.lmt"
"$cli" export-gltf examples/head.obj "$out/head_expressions.lmt" -o "$out/head_expressions.glb"
"$cli" export-gltf examples/head_lod.obj "$out/head_lod_expressions.lmt" -o "$out/head_lod.glb"
