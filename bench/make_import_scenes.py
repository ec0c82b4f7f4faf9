#!/usr/bin/python3
"""Writes the scenes of the import measurements (bench/import_speed.sh) into DIR: grid_N.glb for
N in 62k, 250k, 1m, 4m, a wavy quad grid of about N vertices cut into triangles, with normals,
texture coordinates and 10 morph targets (each moving its own part of the grid, with normal
changes as an exporter writes them), as one indexed primitive. With --fbx, Blender (headless)
then writes grid_N.fbx of each by its own glTF import and FBX export.
Usage: make_import_scenes.py DIR [--fbx] [SIZE...]"""
import json
import os
import shutil
import struct
import subprocess
import sys

import numpy as np

SIDES = {"62k": 250, "250k": 500, "1m": 1000, "4m": 2000}
TARGETS = 10


def grid(cells):
    side = cells + 1
    j, i = np.meshgrid(np.arange(side), np.arange(side), indexing="ij")
    u = (i / cells).ravel().astype(np.float32)
    v = (j / cells).ravel().astype(np.float32)
    pos = np.stack([u * 10, v * 10, 0.5 * np.sin(u * 12) * np.cos(v * 9)], axis=1)
    nrm = np.tile(np.array([0, 0, 1], np.float32), (side * side, 1))
    tex = np.stack([u, 1 - v], axis=1)
    a = (np.arange(cells)[:, None] * side + np.arange(cells)[None, :]).ravel()
    tris = np.stack([a, a + 1, a + side + 1, a, a + side + 1, a + side], axis=1).reshape(-1, 3)
    return pos.astype(np.float32), nrm, tex.astype(np.float32), tris.astype(np.uint32)


def target(pos, k):
    """Target k raises a band of the grid (a tenth of the columns, shifted by k) by a bump."""
    x, y = pos[:, 0], pos[:, 1]
    lo = k * 0.9
    inside = (x >= lo) & (x < lo + 3.0)
    d = np.zeros_like(pos)
    d[inside, 2] = 0.2 + 0.05 * np.sin(y[inside] * (k + 1))
    d[inside, 0] = 0.01 * k
    dn = np.zeros_like(pos)
    dn[inside, 0] = 0.05 * np.cos(y[inside])
    return d.astype(np.float32), dn.astype(np.float32)


def glb(path, pos, nrm, tex, tris):
    blobs, views, accessors = [], [], []
    offset = 0

    def add(array, kind, component, target=None, bounds=False):
        nonlocal offset
        data = np.ascontiguousarray(array).tobytes()
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(data)}
        if target:
            view["target"] = target
        views.append(view)
        accessor = {"bufferView": len(views) - 1, "componentType": component,
                    "count": int(array.shape[0]), "type": kind}
        if bounds:
            accessor["min"] = array.min(axis=0).tolist()
            accessor["max"] = array.max(axis=0).tolist()
        accessors.append(accessor)
        blobs.append(data)
        offset += len(data)
        return len(accessors) - 1

    attributes = {"POSITION": add(pos, "VEC3", 5126, 34962, True),
                  "NORMAL": add(nrm, "VEC3", 5126, 34962),
                  "TEXCOORD_0": add(tex, "VEC2", 5126, 34962)}
    targets = []
    for k in range(TARGETS):
        d, dn = target(pos, k)
        targets.append({"POSITION": add(d, "VEC3", 5126, 34962, True),
                        "NORMAL": add(dn, "VEC3", 5126, 34962)})
    indices = add(tris.reshape(-1), "SCALAR", 5125, 34963)
    doc = {"asset": {"version": "2.0", "generator": "kalvex bench"},
           "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "grid", "mesh": 0}],
           "materials": [{"name": "grey", "pbrMetallicRoughness": {
               "baseColorFactor": [0.8, 0.8, 0.8, 1.0]}}],
           "meshes": [{"name": "grid", "primitives": [
               {"attributes": attributes, "indices": indices, "material": 0,
                "targets": targets}],
               "weights": [0.0] * TARGETS,
               "extras": {"targetNames": ["key_%d" % k for k in range(TARGETS)]}}],
           "buffers": [{"byteLength": offset}], "bufferViews": views, "accessors": accessors}
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    binary = b"".join(blobs)
    with open(path, "wb") as out:
        out.write(struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(text) + 8 + len(binary)))
        out.write(struct.pack("<II", len(text), 0x4E4F534A) + text)
        out.write(struct.pack("<II", len(binary), 0x004E4942))
        out.write(binary)


BLENDER_FBX = """
import bpy, sys
import numpy
if not hasattr(numpy, "bool"):  # Debian's Blender 3.4 glTF importer still names numpy.bool
    numpy.bool = bool
source, dest = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=source)
bpy.ops.export_scene.fbx(filepath=dest, use_selection=False, object_types={"MESH"},
                         use_mesh_modifiers=False, add_leaf_bones=False, bake_anim=False)
"""


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    out = args[0] if args else "."
    sizes = args[1:] or list(SIDES)
    os.makedirs(out, exist_ok=True)
    for name in sizes:
        path = os.path.join(out, "grid_%s.glb" % name)
        if not os.path.exists(path):
            glb(path, *grid(SIDES[name]))
        fbx = os.path.join(out, "grid_%s.fbx" % name)
        if "--fbx" in sys.argv and not os.path.exists(fbx):
            script = os.path.join(out, "glb_to_fbx.py")
            with open(script, "w") as f:
                f.write(BLENDER_FBX)
            subprocess.run([shutil.which("blender") or "blender", "-b", "--factory-startup",
                            "--python", script, "--", path, fbx], check=True,
                           stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
