# Writes the retarget fixtures: Blender's Suzanne (a head of 441 vertices and two eyeballs) as
# suzanne.obj with four expressions as shape keys (blink_L, jaw_open, smile, brow_raise) saved as
# records by index in suzanne_expressions.lmt; then, for each smooth map f of the head (turned,
# scaled, twisted, bent, inflated, warped), the target suzanne_NAME.obj = f(neutral) and the truth
# suzanne_NAME_truth.lmt, f(neutral + d) - f(neutral) for every record. lids.txt names the upper
# and lower lid vertices of blink_L (0-based) that the gap is measured between.
# Every number is written with six decimals and the truths are made from the numbers as written.
# Run: blender -b --factory-startup --python make_retarget_fixtures.py
import math
import os

import bpy
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.mesh.primitive_monkey_add(size=2.0)
suzanne = bpy.context.active_object
mesh = suzanne.data
faces = [list(p.vertices) for p in mesh.polygons]
neutral = np.array([v.co[:] for v in mesh.vertices], dtype=np.float64)
neutral = np.round(neutral, 6)
count = len(neutral)

# Connected parts: the eyeballs keep still in every expression.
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
roots = np.array([root(v) for v in range(count)])
head_root = np.bincount(roots).argmax()
head = roots == head_root
x, y, z = neutral[:, 0], neutral[:, 1], neutral[:, 2]

def smoothstep(e0, e1, t):
    s = np.clip((t - e0) / (e1 - e0), 0.0, 1.0)
    return s * s * (3 - 2 * s)

def falloff(centre, radius):
    # Smooth, 1 at the head vertex nearest `centre`, 0 from `radius` on.
    nearest = np.where(head)[0][np.argmin(np.sum((neutral[head] - centre) ** 2, axis=1))]
    r2 = np.sum((neutral - neutral[nearest]) ** 2, axis=1) / (radius * radius)
    return np.where(r2 < 1, (1 - r2) ** 2, 0.0) * head

# blink_L: the upper lid of the eye at +x comes down onto the lower lid, to 2.1 % of the gap.
eye_parts = [r for r in set(roots) if r != head_root]
eye_root = max(eye_parts, key=lambda r: neutral[roots == r][:, 0].mean())
eye_centre = neutral[roots == eye_root].mean(axis=0)
front = head & (y < eye_centre[1] + 0.25)
column = front & (np.abs(x - eye_centre[0]) < 0.05)
above = np.where(column & (z > eye_centre[2]))[0]
below = np.where(column & (z < eye_centre[2]))[0]
upper = above[np.argmin(z[above])]
lower = below[np.argmax(z[below])]
gap = neutral[upper] - neutral[lower]
rho = np.hypot(x - eye_centre[0], z - eye_centre[2])
rim = rho[upper]
lid = front & (z > eye_centre[2]) & (rho < 2.2 * rim)
blink = np.zeros((count, 3))
# Full at the top of the lid, none at the eye's corners; the whole lid moves along the gap, so
# that the upper lid vertex ends above the lower one (the two are not in one column).
height = np.clip((z - eye_centre[2]) / (z[upper] - eye_centre[2]), 0.0, 1.0)
blink[lid] = -0.979 * np.outer(height[lid] * (1 - smoothstep(rim, 2.2 * rim, rho[lid])), gap)

# jaw_open: the lower face turns 16 degrees down about a hinge behind the mouth.
hinge = np.array([0.0, 0.2, -0.2])
angle = -math.radians(16) * smoothstep(-0.25, -0.55, z) * (head & (y < 0.4))
rel = neutral - hinge
jaw = np.zeros((count, 3))
jaw[:, 1] = rel[:, 1] * np.cos(angle) - rel[:, 2] * np.sin(angle) - rel[:, 1]
jaw[:, 2] = rel[:, 1] * np.sin(angle) + rel[:, 2] * np.cos(angle) - rel[:, 2]

# smile: the mouth corners out, back and up.
smile = np.zeros((count, 3))
for side in (1, -1):
    g = falloff((side * 0.45, -0.75, -0.3), 0.35)
    smile += np.outer(g, (side * 0.05, 0.04, 0.08))

# brow_raise: both brows up.
brow = np.zeros((count, 3))
for side in (1, -1):
    g = falloff((side * 0.4, -0.75, 0.65), 0.45)
    brow += np.outer(g, (0.0, -0.01, 0.09))

expressions = {"blink_L": blink, "jaw_open": jaw, "smile": smile, "brow_raise": brow}
# As kalvex-cli create keeps them: the vertices that move more than the tolerance on some axis.
extent = neutral.max(axis=0) - neutral.min(axis=0)
tolerance = np.float32(extent.sum() * 0.0001 / 3)
expressions = {name: np.where(np.any(np.abs(d) > tolerance, axis=1)[:, None], np.round(d, 6), 0.0)
               for name, d in expressions.items()}
# The shape keys, as an artist would keep them in Blender.
suzanne.shape_key_add(name="Basis")
for name, d in expressions.items():
    key = suzanne.shape_key_add(name=name)
    for v, co in enumerate(neutral + d):
        key.data[v].co = co

def write_obj(path, positions):
    with open(path, "w", newline="\n") as out:
        out.write("# Suzanne, made by make_retarget_fixtures.py\n")
        for p in positions:
            out.write("v %.6f %.6f %.6f\n" % tuple(p))
        for f in faces:
            out.write("f " + " ".join(str(c + 1) for c in f) + "\n")

def write_lmt(path, source_name, records, positions):
    lines = ["#Created by Kalvex"]
    for name, d in records.items():
        kept = np.where(np.any(d != 0.0, axis=1))[0]
        lines += ["", "morphtarget " + name, "basept %d" % count, "source " + source_name,
                  "target " + name + ".obj", ""]
        lines += ["v %.6f %.6f %.6f" % tuple(positions[v]) for v in kept]
        lines += ["# %d vertices" % len(kept), ""]
        lines += ["d %.6f %.6f %.6f" % tuple(d[v]) for v in kept]
        lines += ["# %d deltas" % len(kept), ""]
        lines += ["i %d" % v for v in kept]
        lines += ["# %d indices" % len(kept)]
    with open(path, "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")

# The keys read back from Blender, as they would be exported.
keys = suzanne.data.shape_keys.key_blocks
records = {}
for name in expressions:
    moved = np.array([keys[name].data[v].co[:] for v in range(count)], dtype=np.float64)
    records[name] = np.round(moved - neutral, 6)
write_obj(os.path.join(here, "suzanne.obj"), neutral)
write_lmt(os.path.join(here, "suzanne_expressions.lmt"), "suzanne.obj", records, neutral)
with open(os.path.join(here, "lids.txt"), "w", newline="\n") as out:
    out.write("%d %d\n" % (upper, lower))

def rotation(axis, degrees):
    a = np.array(axis, dtype=np.float64) / np.linalg.norm(axis)
    t = math.radians(degrees)
    k = np.array([[0, -a[2], a[1]], [a[2], 0, -a[0]], [-a[1], a[0], 0]])
    return np.eye(3) + math.sin(t) * k + (1 - math.cos(t)) * k @ k

turn = rotation((0.2, 0.3, 1.0), 30)

def turned(p):
    return p @ turn.T + np.array([0.3, -0.2, 0.5])

def scaled(p):
    return 1.5 * p + np.array([0.1, 0.2, -0.3])

def twisted(p):
    t = 0.35 * p[:, 2]
    c, s = np.cos(t), np.sin(t)
    return np.stack([c * p[:, 0] - s * p[:, 1], s * p[:, 0] + c * p[:, 1], p[:, 2]], axis=1)

def bent(p):
    # Bowed forward: the vertical axis bent onto a circle of radius 1/k.
    k = 0.35
    t = k * p[:, 2]
    rho = 1 / k - p[:, 1]
    return np.stack([p[:, 0], 1 / k - rho * np.cos(t), rho * np.sin(t)], axis=1)

def inflated(p):
    # The muzzle and nose.
    c = np.array([0.0, -0.7, -0.45])
    r = p - c
    g = np.exp(-np.sum(r * r, axis=1) / 0.3)
    return c + r * (1 + 0.35 * g)[:, None]

def warped(p):
    return p + 0.1 * np.stack([np.sin(2.5 * p[:, 1] + 0.3), np.sin(2.1 * p[:, 2] + 1.0),
                               np.sin(2.3 * p[:, 0] + 0.5)], axis=1)

for name, f in (("turned", turned), ("scaled", scaled), ("twisted", twisted), ("bent", bent),
                ("inflated", inflated), ("warped", warped)):
    target = np.round(f(neutral), 6)
    truths = {r: np.round(f(neutral + d) - f(neutral), 6) for r, d in records.items()}
    write_obj(os.path.join(here, "suzanne_%s.obj" % name), target)
    write_lmt(os.path.join(here, "suzanne_%s_truth.lmt" % name), "suzanne_%s.obj" % name, truths,
              target)
print("lids", upper, lower, "gap", gap)
