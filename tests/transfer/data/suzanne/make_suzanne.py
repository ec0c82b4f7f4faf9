"""Writes the Suzanne fixtures of the transfer and mirror tests, and Blender's own figures on them.

Run with Blender 3.4 headless, from anywhere:

    blender -b --factory-startup --python tests/transfer/data/suzanne/make_suzanne.py

It writes, beside this script: suzanne.obj (Blender's monkey, subdivided once, flat), its copies
jittered by +-0.0005 per coordinate (fixed seed), shrunk and inflated by 0.02 along its vertex
normals, and with its near-planar regions dissolved into n-gons (many concave), and
blender_figures.json: the largest error against the field (the analytic move below) of Blender's
Data Transfer (vertex data, "Nearest Face Interpolated") carrying the field from the clean mesh to
each copy, and of Blender's Mirror Shape Key (topology off) on the jittered copy. The tests
compute the same field; keep the two in step.
"""

import bmesh
import bpy
import json
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def field(p):
    """A one-sided move of the left cheek and brow (x > 0), at most about 0.2, plus a gentle
    everywhere-smooth part."""
    cx, cy, cz = 0.55, -0.55, 0.15
    r2 = (p[0] - cx) ** 2 + (p[1] - cy) ** 2 + (p[2] - cz) ** 2
    g = math.exp(-r2 / (2 * 0.35 ** 2))
    return (0.06 * g + 0.02 * p[2], -0.1 * g, 0.16 * g + 0.01 * p[0] * p[1])


def write_obj(path, positions, faces):
    with open(path, "w", newline="\n") as out:
        out.write("# Made by make_suzanne.py\n")
        for p in positions:
            out.write("v %.6f %.6f %.6f\n" % tuple(p))
        for f in faces:
            out.write("f " + " ".join(str(i + 1) for i in f) + "\n")


def read_obj_positions(path):
    return [tuple(float(c) for c in line.split()[1:4])
            for line in open(path) if line.startswith("v ")]


def mesh_object(name, positions, faces):
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata([tuple(p) for p in positions], [], [tuple(f) for f in faces])
    mesh.update()
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def with_field_groups(obj, positions):
    """The field as three vertex groups (0.5 + the move: weights stay inside 0 ... 1)."""
    groups = [obj.vertex_groups.new(name=axis) for axis in "xyz"]
    for i, p in enumerate(positions):
        d = field(p)
        for k in range(3):
            groups[k].add([i], 0.5 + d[k], "REPLACE")


def data_transfer(source, target_positions, faces, name):
    """The field carried from `source` to a mesh of these positions by Data Transfer."""
    target = mesh_object(name, target_positions, faces)
    for axis in "xyz":
        target.vertex_groups.new(name=axis)
    modifier = target.modifiers.new("transfer", "DATA_TRANSFER")
    modifier.object = source
    modifier.use_vert_data = True
    modifier.data_types_verts = {"VGROUP_WEIGHTS"}
    modifier.vert_mapping = "POLYINTERP_NEAREST"
    modifier.layers_vgroup_select_src = "ALL"
    modifier.layers_vgroup_select_dst = "NAME"
    depsgraph = bpy.context.evaluated_depsgraph_get()
    evaluated = target.evaluated_get(depsgraph)
    mesh = evaluated.to_mesh()
    index = {g.name: g.index for g in target.vertex_groups}
    moves = []
    for v in mesh.vertices:
        weights = {g.group: g.weight for g in v.groups}
        moves.append(tuple(weights.get(index[a], 0.5) - 0.5 for a in "xyz"))
    evaluated.to_mesh_clear()
    return moves


def largest_error(moves, positions, expected=field):
    return max(math.dist(m, expected(p)) for m, p in zip(moves, positions))


def main():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.mesh.primitive_monkey_add(size=2)
    monkey = bpy.context.active_object
    bm = bmesh.new()
    bm.from_mesh(monkey.data)
    bmesh.ops.subdivide_edges(bm, edges=bm.edges[:], cuts=1, use_grid_fill=True)
    bm.to_mesh(monkey.data)
    bm.free()
    mesh = monkey.data
    mesh.update()
    positions = [tuple(v.co) for v in mesh.vertices]
    normals = [tuple(v.normal) for v in mesh.vertices]
    faces = [list(p.vertices) for p in mesh.polygons]
    write_obj(os.path.join(HERE, "suzanne.obj"), positions, faces)

    rng = random.Random(19)
    jittered = [tuple(c + rng.uniform(-0.0005, 0.0005) for c in p) for p in positions]
    write_obj(os.path.join(HERE, "suzanne_jitter.obj"), jittered, faces)
    offsets = {}
    for name, step in (("shrunk", -0.02), ("inflated", 0.02)):
        moved = [tuple(c + step * n for c, n in zip(p, q)) for p, q in zip(positions, normals)]
        write_obj(os.path.join(HERE, "suzanne_%s.obj" % name), moved, faces)
        offsets[name] = moved

    # N-gons: near-planar regions dissolved (Blender keeps their boundary vertices).
    bm = bmesh.new()
    bm.from_mesh(mesh)
    bmesh.ops.dissolve_limit(bm, angle_limit=math.radians(6), verts=bm.verts[:],
                             edges=bm.edges[:])
    ngon_positions = [tuple(v.co) for v in bm.verts]
    ngon_faces = [[v.index for v in f.verts] for f in bm.faces]
    bm.free()
    write_obj(os.path.join(HERE, "suzanne_ngons.obj"), ngon_positions, ngon_faces)

    # Read back what was written, so that Blender's figures are on the files' own numbers.
    read = {name: read_obj_positions(os.path.join(HERE, "suzanne_%s.obj" % name))
            for name in ("jitter", "shrunk", "inflated", "ngons")}
    clean = read_obj_positions(os.path.join(HERE, "suzanne.obj"))
    source = mesh_object("source", clean, faces)
    with_field_groups(source, clean)
    figures = {}
    for name in ("shrunk", "inflated"):
        figures["data_transfer_" + name] = largest_error(
            data_transfer(source, read[name], faces, name), read[name])
    ngon_source = mesh_object("ngon_source", read["ngons"], ngon_faces)
    with_field_groups(ngon_source, read["ngons"])
    figures["data_transfer_ngons_to_clean"] = largest_error(
        data_transfer(ngon_source, clean, faces, "from_ngons"), clean)

    # Mirror Shape Key on the jittered copy: the field as a key, mirrored across x.
    jitter = mesh_object("jitter", read["jitter"], faces)
    jitter.shape_key_add(name="Basis")
    key = jitter.shape_key_add(name="field")
    for i, p in enumerate(read["jitter"]):
        key.data[i].co = tuple(c + d for c, d in zip(p, field(p)))
    bpy.context.view_layer.objects.active = jitter
    jitter.active_shape_key_index = 1
    bpy.ops.object.shape_key_mirror(use_topology=False)

    def reflected_field(p):
        d = field((-p[0], p[1], p[2]))
        return (-d[0], d[1], d[2])

    mirrored = [tuple(k.co[c] - p[c] for c in range(3)) for k, p in zip(key.data, read["jitter"])]
    errors = [math.dist(m, reflected_field(p)) for m, p in zip(mirrored, read["jitter"])]
    figures["mirror_shape_key_jitter"] = max(errors)
    figures["mirror_shape_key_jitter_failed"] = sum(1 for e in errors if e > 0.005)
    figures["vertices"] = len(clean)
    with open(os.path.join(HERE, "blender_figures.json"), "w", newline="\n") as out:
        json.dump(figures, out, indent=2, sort_keys=True)
        out.write("\n")
    print(json.dumps(figures, indent=2, sort_keys=True))


main()
