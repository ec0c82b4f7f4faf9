# The chained blink's oracle, made with Blender 3.4 (headless):
#   blender -b --factory-startup --python tests/morph/data/blink/make_blink_oracle.py
# The source is the retarget fixtures' Suzanne (../retarget/suzanne.obj, a head with lids round
# two separate eyeballs) with its blink_L (../retarget/suzanne_expressions.lmt), which brings the
# upper lid of the eye at +x down to 2.1 % of the gap between the lid vertices in
# ../retarget/lids.txt. remeshed.obj is the target: Suzanne under the smooth warp below (muzzle
# and nose inflated, scaled x1.2, turned 10 degrees about the vertical, moved), rebuilt by
# Blender's voxel remesh, so it has another topology and the eyeballs merge into the lids.
# pairs.txt: 14 landmark pairs (eye corners, brows, nose tip, mouth corners, chin, ears).
# blink_truth.lmt: the truth of blink_L on the target, by index. The truth of a target vertex is
# the motion of its closest point on the warped skin (the head without the eyeballs, which keep
# still): warp(neutral + blink) - warp(neutral) at the corners of that face, mixed by the
# point's barycentric weights. Over the merged eye a target vertex so takes the motion of the
# lid rim next to it, as the closed lid covers the eyeball. lids.txt: the target vertices
# nearest the warped lid vertices, upper and lower, that the gap is measured between.
# open_eye.txt: the target vertices closer to the warped eyeballs than to the warped skin, where
# the remesh covers the open eye: which lid such a vertex goes with is a guess, so their truth is
# a weak one.
import math
import os

import bpy
import numpy as np
from mathutils import Vector, kdtree
from mathutils.bvhtree import BVHTree

HERE = os.path.dirname(os.path.abspath(__file__))
RETARGET = os.path.join(HERE, "..", "retarget")


def read_obj(path):
    verts, faces = [], []
    for line in open(path):
        if line.startswith("v "):
            verts.append([float(x) for x in line.split()[1:4]])
        elif line.startswith("f "):
            faces.append([int(c.split("/")[0]) - 1 for c in line.split()[1:]])
    return np.array(verts), faces


def read_record(path, name, count):
    """One record of an LMT file, by index, as a full array of deltas."""
    lines = [line.strip() for line in open(path)]
    start = lines.index("morphtarget " + name)
    deltas, indices = [], []
    for line in lines[start + 1:]:
        if line.startswith("morphtarget"):
            break
        if line.startswith("d "):
            deltas.append([float(x) for x in line.split()[1:4]])
        elif line.startswith("i "):
            indices.append(int(line.split()[1]))
    full = np.zeros((count, 3))
    full[indices] = deltas
    return full


def gauss(p, centre, sigma):
    d = p - np.array(centre)
    return np.exp(-np.sum(d * d, axis=-1) / (2 * sigma * sigma))


def warp(p):
    """The smooth map from Suzanne to the target (z up, the face towards -y)."""
    q = p.copy()
    for centre, amount, sigma in (((0.0, -0.9, -0.45), 0.12, 0.35), ((0.0, -0.95, -0.05), 0.07, 0.15)):
        axis = np.array([0.0, 0.0, centre[2]])
        direction = p - axis
        direction /= np.linalg.norm(direction, axis=-1, keepdims=True)
        q += amount * gauss(p, centre, sigma)[..., None] * direction
    q *= 1.2
    a = math.radians(10.0)
    turn = np.array([[math.cos(a), -math.sin(a), 0], [math.sin(a), math.cos(a), 0], [0, 0, 1]])
    return q @ turn.T + np.array([0.3, -0.2, 0.1])


def parts(count, faces):
    parent = list(range(count))

    def root(v):
        while parent[v] != v:
            parent[v] = parent[parent[v]]
            v = parent[v]
        return v

    for f in faces:
        for c in f[1:]:
            a, b = root(f[0]), root(c)
            if a != b:
                parent[max(a, b)] = min(a, b)
    return np.array([root(v) for v in range(count)])


def remeshed(verts, faces, voxel):
    mesh = bpy.data.meshes.new("warped")
    mesh.from_pydata([tuple(v) for v in verts], [], [list(f) for f in faces])
    obj = bpy.data.objects.new("warped", mesh)
    bpy.context.scene.collection.objects.link(obj)
    modifier = obj.modifiers.new("remesh", "REMESH")
    modifier.mode = "VOXEL"
    modifier.voxel_size = voxel
    modifier.use_smooth_shade = False
    evaluated = obj.evaluated_get(bpy.context.evaluated_depsgraph_get())
    out = evaluated.to_mesh()
    result = (np.array([v.co[:] for v in out.vertices]), [list(p.vertices) for p in out.polygons])
    evaluated.to_mesh_clear()
    return result


def barycentric(p, a, b, c):
    v0, v1, v2 = b - a, c - a, p - a
    d00, d01, d11 = v0 @ v0, v0 @ v1, v1 @ v1
    d20, d21 = v2 @ v0, v2 @ v1
    den = d00 * d11 - d01 * d01
    v = (d11 * d20 - d01 * d21) / den
    w = (d00 * d21 - d01 * d20) / den
    return np.array([1 - v - w, v, w])


neutral, faces = read_obj(os.path.join(RETARGET, "suzanne.obj"))
count = len(neutral)
blink = read_record(os.path.join(RETARGET, "suzanne_expressions.lmt"), "blink_L", count)
upper, lower = map(int, open(os.path.join(RETARGET, "lids.txt")).read().split())
roots = parts(count, faces)
head = roots == np.bincount(roots).argmax()

target, target_faces = remeshed(warp(neutral), faces, 0.07)
target = np.round(target, 5)
with open(os.path.join(HERE, "remeshed.obj"), "w", newline="\n") as out:
    out.write("# Suzanne warped and voxel-remeshed, made by make_blink_oracle.py\n")
    for p in target:
        out.write("v %.5f %.5f %.5f\n" % tuple(p))
    for f in target_faces:
        out.write("f " + " ".join(str(c + 1) for c in f) + "\n")

# The truth, from the warped skin's triangles.
open_skin = warp(neutral)
moved = warp(neutral + blink) - open_skin
triangles = [(f[0], f[k], f[k + 1]) for f in faces if head[f[0]] for k in range(1, len(f) - 1)]
tree = BVHTree.FromPolygons([tuple(p) for p in open_skin], triangles)
truth = np.zeros((len(target), 3))
for t, p in enumerate(target):
    location, _, index, _ = tree.find_nearest(Vector(p))
    corners = triangles[index]
    weights = barycentric(np.array(location[:]), *(open_skin[c] for c in corners))
    truth[t] = sum(w * moved[c] for w, c in zip(weights, corners))
truth = np.round(truth, 6)
extent = target.max(axis=0) - target.min(axis=0)
tolerance = extent.sum() * 0.0001 / 3
kept = np.where(np.any(np.abs(truth) > tolerance, axis=1))[0]
lines = ["#Created by Kalvex", "", "morphtarget blink_L", "basept %d" % len(target),
         "source remeshed.obj", "target blink_L.obj", ""]
lines += ["v %.5f %.5f %.5f" % tuple(target[v]) for v in kept]
lines += ["# %d vertices" % len(kept), ""]
lines += ["d %.6f %.6f %.6f" % tuple(truth[v]) for v in kept]
lines += ["# %d deltas" % len(kept), ""]
lines += ["i %d" % v for v in kept]
lines += ["# %d indices" % len(kept)]
with open(os.path.join(HERE, "blink_truth.lmt"), "w", newline="") as out:
    out.write("\r\n".join(lines) + "\r\n")

eye_triangles = [(f[0], f[k], f[k + 1]) for f in faces if not head[f[0]]
                 for k in range(1, len(f) - 1)]
eye_tree = BVHTree.FromPolygons([tuple(p) for p in open_skin], eye_triangles)
open_eye = [t for t, p in enumerate(target)
            if eye_tree.find_nearest(Vector(p))[3] < tree.find_nearest(Vector(p))[3]]
with open(os.path.join(HERE, "open_eye.txt"), "w", newline="\n") as out:
    out.write(" ".join(str(t) for t in open_eye) + "\n")

target_tree = kdtree.KDTree(len(target))
for i, p in enumerate(target):
    target_tree.insert(Vector(p), i)
target_tree.balance()


def on_target(p):
    return target_tree.find(Vector(p))[1]


target_upper, target_lower = on_target(open_skin[upper]), on_target(open_skin[lower])
with open(os.path.join(HERE, "lids.txt"), "w", newline="\n") as out:
    out.write("%d %d\n" % (target_upper, target_lower))

# Landmark places on Suzanne's skin: eye corners, brows, nose tip, mouth corners, chin, ears.
LANDMARKS = [
    (0.22, -0.75, 0.25), (0.72, -0.6, 0.25), (-0.22, -0.75, 0.25), (-0.72, -0.6, 0.25),
    (0.45, -0.7, 0.62), (-0.45, -0.7, 0.62), (0.0, -0.95, -0.1), (0.0, -0.85, 0.25),
    (0.35, -0.8, -0.45), (-0.35, -0.8, -0.45), (0.0, -0.85, -0.75), (0.0, -0.9, -0.4),
    (1.35, 0.2, 0.05), (-1.35, 0.2, 0.05),
]
skin = np.where(head)[0]
with open(os.path.join(HERE, "pairs.txt"), "w", newline="\n") as out:
    out.write("# suzanne.obj vertex, remeshed.obj vertex (0-based)\n")
    for place in LANDMARKS:
        s = skin[np.argmin(np.sum((neutral[skin] - np.array(place)) ** 2, axis=1))]
        out.write("%d %d\n" % (s, on_target(open_skin[s])))

gap = np.linalg.norm(target[target_upper] - target[target_lower])
closed = np.linalg.norm(target[target_upper] + truth[target_upper] - target[target_lower] -
                        truth[target_lower])
print("target", len(target), "moved", len(kept), "lids", target_upper, target_lower,
      "gap", gap, "closed", closed / gap, "max move", np.linalg.norm(truth, axis=1).max())
