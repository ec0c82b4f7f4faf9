"""Reads a glTF file with Blender's own importer (headless) for test_blender.py and saves the
shape keys of its one mesh object:

    blender -b --factory-startup --python-exit-code 1 --python gltf_keys.py -- IN.glb OUT.npz

OUT.npz holds, per shape key name, the key's positions in the mesh's vertex order (Blender's
axes), and "Basis" for the mesh itself."""

import sys

import bpy
import numpy

# Debian's Blender 3.4 glTF importer still names numpy.bool, which NumPy 1.24 removed.
if "bool" not in numpy.__dict__:
    numpy.bool = bool

source, out = sys.argv[sys.argv.index("--") + 1:][:2]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=source)
meshes = [o for o in bpy.context.scene.objects if o.type == "MESH"]
assert len(meshes) == 1, [o.name for o in meshes]
keys = meshes[0].data.shape_keys
assert keys is not None, "the mesh has no shape keys"
arrays = {}
for block in keys.key_blocks:
    positions = numpy.empty(len(block.data) * 3, numpy.float32)
    block.data.foreach_get("co", positions)
    arrays[block.name] = positions.reshape(-1, 3)
numpy.savez(out, **arrays)
print("keys:", ", ".join(b.name for b in keys.key_blocks))
