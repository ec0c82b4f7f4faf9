#!/usr/bin/env python3
"""Writes the hand-made glTF fixtures of the import tests beside this script, and seeds of the
scene fuzzer made from them and from make_compressed_gltf's fixtures (built with the tests: run
build/tests/make_compressed_gltf tests/exchange/data first).

rest_targets.gltf: as animated files come from engines' pipelines: the mesh with the morph
targets has no name (its node "Head_4", under a translated "Armature", holds it), one of its
three targets is zero at rest ("rest"), the mesh's default weights are 0.5, 0 and 1, and a second
mesh "Stand" has no targets.
"""
import base64
import json
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def pack(values, fmt):
    return b"".join(struct.pack("<" + fmt, *v) for v in values)


def rest_targets():
    quad = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    targets = {
        "open": [(0, 0, 0), (0, 0, 0), (0, 0, 1), (0, 0, 0)],
        "rest": [(0, 0, 0)] * 4,
        "wide": [(0, 0, 0), (0.5, 0, 0), (0, 0, 0), (0, 0, 0)],
    }
    indices = struct.pack("<6H", 0, 1, 2, 0, 2, 3)
    chunks = [pack(quad, "3f"), indices + b"\0\0"] + [pack(t, "3f") for t in targets.values()]
    views, offset = [], 0
    for chunk in chunks:
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(chunk)})
        offset += len(chunk)
    views[1]["byteLength"] = 12

    def bounds(values):
        return ([min(v[a] for v in values) for a in range(3)],
                [max(v[a] for v in values) for a in range(3)])

    accessors = []
    low, high = bounds(quad)
    accessors.append({"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
                      "min": low, "max": high})
    accessors.append({"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"})
    for k, values in enumerate(targets.values()):
        low, high = bounds(values)
        accessors.append({"bufferView": 2 + k, "componentType": 5126, "count": 4,
                          "type": "VEC3", "min": low, "max": high})
    data = b"".join(chunks)
    gltf = {
        "asset": {"version": "2.0", "generator": "make_gltf_fixtures.py"},
        "buffers": [{"byteLength": len(data), "uri": "data:application/octet-stream;base64," +
                     base64.b64encode(data).decode()}],
        "bufferViews": views,
        "accessors": accessors,
        "meshes": [
            {"name": "Stand", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]},
            {"primitives": [{"attributes": {"POSITION": 0}, "indices": 1,
                             "targets": [{"POSITION": 2}, {"POSITION": 3}, {"POSITION": 4}]}],
             "weights": [0.5, 0, 1], "extras": {"targetNames": list(targets)}},
        ],
        "nodes": [{"name": "Armature", "translation": [0, 1, 0], "children": [1]},
                  {"name": "Head_4", "mesh": 1}, {"name": "Stand", "mesh": 0}],
        "scenes": [{"nodes": [0, 2]}],
        "scene": 0,
    }
    (HERE / "rest_targets.gltf").write_text(json.dumps(gltf, indent=1) + "\n")


def glb_of(path):
    """The .gltf at `path` (one buffer, a data: URI) as GLB bytes."""
    gltf = json.loads(path.read_text())
    data = base64.b64decode(gltf["buffers"][0].pop("uri").split(",", 1)[1])
    text = json.dumps(gltf, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    data += b"\0" * (-len(data) % 4)
    chunks = (struct.pack("<II", len(text), 0x4E4F534A) + text +
              struct.pack("<II", len(data), 0x004E4942) + data)
    return b"glTF" + struct.pack("<II", 2, 12 + len(chunks)) + chunks


def fuzz_corpus():
    """The scene fuzzer's seeds of the compressed fixtures: a format byte (1: .glb), the file."""
    corpus = HERE.parents[2] / "fuzz" / "corpus" / "scene"
    for name in ("draco_sequential", "meshopt", "rest_targets"):
        (corpus / f"{name}.glb").write_bytes(b"\1" + glb_of(HERE / f"{name}.gltf"))


if __name__ == "__main__":
    rest_targets()
    fuzz_corpus()
