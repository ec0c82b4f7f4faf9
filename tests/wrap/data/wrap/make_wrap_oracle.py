# The wrap's oracle, made with Blender 3.4 (headless):
#   blender -b --factory-startup --python tests/wrap/data/wrap/make_wrap_oracle.py
# head.obj: a slightly asymmetric head (one quad-grid skin with nose, brows, eye sockets, a mouth
# line and a chin) and two separate eyeballs. warped.obj is the target: the head under the smooth
# warp below (muzzle and nose inflated, scaled x1.2, turned 10 degrees about the vertical,
# moved), rebuilt by Blender's voxel remesh, so it has another topology and the eyeballs merge
# into the lids. pairs.txt: 14 landmark pairs. blender_shrinkwrap.json: what Blender's Shrinkwrap
# modifier (nearest surface point) makes of the head placed by the landmarks' similarity, as
# fractions of the target's mean box edge from the truth: the plain projection a wrap must beat. The truth of a fitted vertex is warp(its head
# position); wrap_test.cpp holds the same warp. The script works with z up and the face
# towards -y; the files are y up with the face towards +z.
import math
import os

import json

import bpy
import numpy
from mathutils import Vector, kdtree

HERE = os.path.dirname(os.path.abspath(__file__))


def gauss(p, centre, sigma):
    d = Vector(p) - Vector(centre)
    return math.exp(-d.length_squared / (2 * sigma * sigma))


def head_radius_offset(u):
    """The skin's outward offset at unit direction u (x right, -y front, z up)."""
    side = 1.03 if u.x > 0 else 1.0  # a slightly asymmetric face
    off = 0.0
    for sx in (-1, 1):
        k = side if sx > 0 else 1.0
        off -= 0.07 * k * gauss(u, (0.36 * sx, -0.85, 0.2), 0.12)  # eye socket
        off += 0.05 * k * gauss(u, (0.36 * sx, -0.83, 0.42), 0.11)  # brow
    d = u - Vector((0, -1, -0.02))
    off += 0.2 * math.exp(-(d.x * d.x) / (2 * 0.08**2) - (d.z * d.z) / (2 * 0.16**2) - d.y * d.y / 0.02)
    off += 0.08 * gauss(u, (0, -0.9, -0.35), 0.25)  # muzzle
    d = u - Vector((0, -0.93, -0.36))
    off -= 0.035 * math.exp(-(d.z * d.z) / (2 * 0.03**2) - (d.x * d.x) / (2 * 0.2**2))  # mouth
    off += 0.06 * gauss(u, (0, -0.75, -0.66), 0.15)  # chin
    return off


def skin_point(u):
    u = u.normalized()
    r = 1.0 + head_radius_offset(u)
    return Vector((0.78 * u.x * r, 0.95 * u.y * r, 1.12 * u.z * r))


def warp(p):
    """The smooth map from head.obj to the target (wrap_test.cpp has the same)."""
    p = Vector(p)
    q = p.copy()
    for centre, amount, sigma in (((0.0, -1.0, -0.3), 0.09, 0.3), ((0.0, -1.15, 0.0), 0.06, 0.14)):
        c = Vector(centre)
        direction = (p - Vector((0.0, 0.0, c.z))).normalized()
        q += amount * gauss(p, c, sigma) * direction
    q *= 1.2
    a = math.radians(10.0)
    q = Vector((math.cos(a) * q.x - math.sin(a) * q.y, math.sin(a) * q.x + math.cos(a) * q.y, q.z))
    return q + Vector((0.3, -0.2, 0.1))


def write_obj(path, verts, faces):
    # The files are y up with the face towards +z, as OBJ heads are.
    with open(path, "w", newline="\n") as f:
        for v in verts:
            f.write("v %.5f %.5f %.5f\n" % (v.x, v.z, -v.y))
        for face in faces:
            f.write("f " + " ".join(str(i + 1) for i in face) + "\n")


def sphere(segments, rings):
    verts, faces = [], []
    verts.append(Vector((0, 0, 1)))
    for r in range(1, rings):
        t = math.pi * r / rings
        for s in range(segments):
            a = 2 * math.pi * s / segments
            verts.append(Vector((math.sin(t) * math.cos(a), math.sin(t) * math.sin(a), math.cos(t))))
    verts.append(Vector((0, 0, -1)))
    last = len(verts) - 1
    ring = lambda r, s: 1 + (r - 1) * segments + s % segments
    for s in range(segments):
        faces.append((0, ring(1, s), ring(1, s + 1)))
    for r in range(1, rings - 1):
        for s in range(segments):
            faces.append((ring(r, s), ring(r + 1, s), ring(r + 1, s + 1), ring(r, s + 1)))
    for s in range(segments):
        faces.append((ring(rings - 1, s + 1), ring(rings - 1, s), last))
    return verts, faces


def outward(verts, faces):
    """The faces wound counter-clockwise seen from outside (a positive volume)."""
    volume = 0.0
    for f in faces:
        for k in range(1, len(f) - 1):
            volume += verts[f[0]].dot(verts[f[k]].cross(verts[f[k + 1]]))
    return faces if volume > 0 else [tuple(reversed(f)) for f in faces]


def make_head():
    unit, faces = sphere(64, 48)
    faces = outward(unit, faces)
    verts = [skin_point(u) for u in unit]
    eye_unit, eye_faces = sphere(16, 8)
    eye_faces = outward(eye_unit, eye_faces)
    for sx in (-1, 1):
        u = Vector((0.36 * sx, -0.85, 0.2)).normalized()
        surface = skin_point(u)
        radius = 0.11
        centre = surface - u * (0.75 * radius)
        base = len(verts)
        verts += [centre + radius * e for e in eye_unit]
        faces += [tuple(base + i for i in f) for f in eye_faces]
    return verts, faces


def remeshed(verts, faces, voxel):
    mesh = bpy.data.meshes.new("warped")
    mesh.from_pydata([tuple(v) for v in verts], [], [list(f) for f in faces])
    obj = bpy.data.objects.new("warped", mesh)
    bpy.context.scene.collection.objects.link(obj)
    bpy.context.view_layer.objects.active = obj
    modifier = obj.modifiers.new("remesh", "REMESH")
    modifier.mode = "VOXEL"
    modifier.voxel_size = voxel
    modifier.use_smooth_shade = False
    depsgraph = bpy.context.evaluated_depsgraph_get()
    evaluated = obj.evaluated_get(depsgraph)
    out = evaluated.to_mesh()
    result = ([v.co.copy() for v in out.vertices], [tuple(p.vertices) for p in out.polygons])
    evaluated.to_mesh_clear()
    return result


# Landmark places on the skin, as directions: eye corners, brows, nose bridge and tip, mouth
# corners and upper lip, chin.
LANDMARKS = [
    (0.2, -0.9, 0.2), (0.52, -0.78, 0.2), (-0.2, -0.9, 0.2), (-0.52, -0.78, 0.2),
    (0.36, -0.83, 0.45), (-0.36, -0.83, 0.45), (0.6, -0.7, 0.42), (-0.6, -0.7, 0.42),
    (0.0, -1.0, 0.25), (0.0, -1.0, -0.02), (0.2, -0.9, -0.36), (-0.2, -0.9, -0.36),
    (0.0, -0.93, -0.3), (0.0, -0.75, -0.7),
]

verts, faces = make_head()
skin_count = 1 + 47 * 64 + 1
write_obj(os.path.join(HERE, "head.obj"), verts, faces)
target_verts, target_faces = remeshed([warp(v) for v in verts], faces, 0.075)
write_obj(os.path.join(HERE, "warped.obj"), target_verts, target_faces)

skin_tree = kdtree.KDTree(skin_count)
for i in range(skin_count):
    skin_tree.insert(verts[i], i)
skin_tree.balance()
target_tree = kdtree.KDTree(len(target_verts))
for i, v in enumerate(target_verts):
    target_tree.insert(v, i)
target_tree.balance()
with open(os.path.join(HERE, "pairs.txt"), "w", newline="\n") as f:
    f.write("# head.obj vertex, warped.obj vertex (0-based)\n")
    for direction in LANDMARKS:
        _, s, _ = skin_tree.find(skin_point(Vector(direction)))
        _, t, _ = target_tree.find(warp(verts[s]))
        f.write("%d %d\n" % (s, t))


def similarity(source, target):
    """Umeyama's rotation, uniform scale and move from the source points to the target points."""
    a, b = numpy.array(source), numpy.array(target)
    ma, mb = a.mean(axis=0), b.mean(axis=0)
    u, d, vt = numpy.linalg.svd((b - mb).T @ (a - ma) / len(a))
    sign = numpy.eye(3)
    sign[2, 2] = numpy.sign(numpy.linalg.det(u @ vt))
    rotation = u @ sign @ vt
    scale = numpy.trace(numpy.diag(d) @ sign) / ((a - ma) ** 2).sum(axis=1).mean()
    return lambda p: Vector(scale * rotation @ (numpy.array(p) - ma) + mb)


def shrinkwrapped(points, faces, target):
    mesh = bpy.data.meshes.new("placed")
    mesh.from_pydata([tuple(p) for p in points], [], [list(f) for f in faces])
    obj = bpy.data.objects.new("placed", mesh)
    bpy.context.scene.collection.objects.link(obj)
    modifier = obj.modifiers.new("shrinkwrap", "SHRINKWRAP")
    modifier.wrap_method = "NEAREST_SURFACEPOINT"
    modifier.target = target
    evaluated = obj.evaluated_get(bpy.context.evaluated_depsgraph_get())
    return [v.co.copy() for v in evaluated.data.vertices]


pairs = [tuple(map(int, line.split())) for line in open(os.path.join(HERE, "pairs.txt"))
         if not line.startswith("#")]
place = similarity([verts[s] for s, _ in pairs], [target_verts[t] for _, t in pairs])
target_mesh = bpy.data.meshes.new("target")
target_mesh.from_pydata([tuple(v) for v in target_verts], [], [list(f) for f in target_faces])
target_object = bpy.data.objects.new("target", target_mesh)
bpy.context.scene.collection.objects.link(target_object)
projected = shrinkwrapped([place(v) for v in verts], faces, target_object)
extent = numpy.ptp(numpy.array([tuple(v) for v in target_verts]), axis=0)
edge = extent.sum() / 3
errors = numpy.array([(p - warp(v)).length / edge for p, v in zip(projected, verts)])
with open(os.path.join(HERE, "blender_shrinkwrap.json"), "w", newline="\n") as f:
    json.dump({"median": round(float(numpy.median(errors)), 5),
               "percentile95": round(float(numpy.percentile(errors, 95)), 5),
               "max": round(float(errors.max()), 5)}, f, indent=1)
    f.write("\n")
print("head", len(verts), "target", len(target_verts), "shrinkwrap", numpy.median(errors))
