"""The add-on's transfer against Blender's own tools, inside Blender (headless), on meshes made
here: a UV sphere with a key masked by a vertex group and a key relative to it, onto

  - a copy of itself, moved: Blender's own shape-key evaluation of the source is the answer,
  - an icosphere (another topology): a Surface Deform bound to the source, and Data Transfer
    (nearest face interpolated) of the displacements as a colour attribute, are the references,
  - a copy of its subdivided surface, with Evaluated Source (the Subdivision left unapplied);

and a key of a jittered sphere mirrored, against the reflected field and Blender's own Mirror
Shape Key.

    blender -b --factory-startup --python-exit-code 1 --python fidelity_checks.py -- MODULE_DIR

A failed assertion ends Blender with exit status 1; the figures are printed."""

import math
import sys

import bmesh
import bpy
import numpy
from mathutils import Matrix, Vector

sys.path.insert(0, sys.argv[sys.argv.index("--") + 1])
import kalvex_blender  # noqa: E402

kalvex_blender.register()
scene = bpy.context.scene
MIX = {"bulge": 0.6, "inner": 0.8}  # the values both meshes are evaluated at


def new_object(name, build, matrix=Matrix.Identity(4)):
    mesh = bpy.data.meshes.new(name)
    shape = bmesh.new()
    build(shape)
    shape.to_mesh(mesh)
    shape.free()
    obj = bpy.data.objects.new(name, mesh)
    scene.collection.objects.link(obj)
    obj.matrix_world = matrix
    return obj


def uv_sphere(shape):
    bmesh.ops.create_uvsphere(shape, u_segments=48, v_segments=24, radius=1.0)


def ico_sphere(shape):
    bmesh.ops.create_icosphere(shape, subdivisions=4, radius=1.0)


def bump(p, centre, width):
    return math.exp(-((p - centre).length_squared) / width)


def make_source():
    source = new_object("source", uv_sphere, Matrix.Translation((0.25, -0.5, 0.1)))
    source.shape_key_add(name="Basis", from_mix=False)
    bulge = source.shape_key_add(name="bulge", from_mix=False)
    inner = source.shape_key_add(name="inner", from_mix=False)
    inner.relative_key = bulge
    group = source.vertex_groups.new(name="mask")
    for v in source.data.vertices:
        p = v.co
        bulge.data[v.index].co = p + p.normalized() * 0.25 * bump(p, Vector((0.5, 0, 0.6)), 0.5)
        inner.data[v.index].co = bulge.data[v.index].co + Vector((0, 0, -0.15)) * bump(
            p, Vector((0.2, 0.6, 0.5)), 0.3)
        # A ramp across the bulge: the key moves fully on one side, not at all on the other.
        group.add([v.index], min(1.0, max(0.0, 0.5 + 1.5 * p.x)), "REPLACE")
    bulge.vertex_group = "mask"
    bulge.slider_min, bulge.slider_max = -0.5, 1.5
    bulge.interpolation = "KEY_CARDINAL"
    inner.mute = True
    inner.value = 0.25
    return source


def positions(obj, mix=None):
    """World positions of the object as Blender evaluates it, with the keys at `mix`."""
    keys = obj.data.shape_keys
    saved = {}
    if keys and mix is not None:
        for key in keys.key_blocks[1:]:
            saved[key.name] = (key.value, key.mute)
            key.value, key.mute = mix.get(key.name, 0.0), False
    bpy.context.view_layer.update()
    evaluated = obj.evaluated_get(bpy.context.evaluated_depsgraph_get())
    data = evaluated.to_mesh()
    out = numpy.empty(len(data.vertices) * 3)
    data.vertices.foreach_get("co", out)
    evaluated.to_mesh_clear()
    for name, (value, mute) in saved.items():
        keys.key_blocks[name].value, keys.key_blocks[name].mute = value, mute
    m = numpy.array(obj.matrix_world)
    return out.reshape(-1, 3) @ m[:3, :3].T + m[:3, 3]


def transfer(source, target, **options):
    for o in scene.objects:
        o.select_set(o in (source, target))
    bpy.context.view_layer.objects.active = source
    result = bpy.ops.object.kalvex_transfer_shape_keys(**options)
    assert result == {"FINISHED"}, result


def mix_error(source_mix, target, mix=MIX):
    return numpy.abs(positions(target, mix) - source_mix).max()


source = make_source()
rest = positions(source, {})
moved = positions(source, MIX)
move = numpy.abs(moved - rest).max()
print(f"largest move of the mix {move:.4f}")

# 1. Onto a moved copy of itself: Blender's evaluation of the source is the answer exactly.
copy = new_object("copy", uv_sphere, Matrix.Translation((0.25, -0.5, 0.1)))
copy.vertex_groups.new(name="unrelated")
transfer(source, copy)
keys = copy.data.shape_keys.key_blocks
assert [k.name for k in keys] == ["Basis", "bulge", "inner"], [k.name for k in keys]
assert keys["inner"].relative_key.name == "bulge"
assert keys["bulge"].relative_key.name == "Basis"
assert (keys["bulge"].slider_min, keys["bulge"].slider_max) == (-0.5, 1.5)
assert keys["bulge"].interpolation == "KEY_CARDINAL" and keys["inner"].mute
assert keys["inner"].value == 0.25 and keys["bulge"].vertex_group == ""
error = mix_error(moved, copy)
print(f"same topology: {error:.2e} from Blender's own evaluation")
assert error < 1e-5, error
for mix in ({"bulge": 1.0}, {"inner": 1.0}, {"bulge": -0.5, "inner": 1.5}):
    assert mix_error(positions(source, mix), copy, mix) < 1e-5, mix

# Again: the keys are replaced, not added as bulge.001.
transfer(source, copy)
assert [k.name for k in copy.data.shape_keys.key_blocks] == ["Basis", "bulge", "inner"]
# Without replacing they are added beside, the chain kept among the new ones.
transfer(source, copy, replace=False)
names = [k.name for k in copy.data.shape_keys.key_blocks]
assert names == ["Basis", "bulge", "inner", "bulge.001", "inner.001"], names
assert copy.data.shape_keys.key_blocks["inner.001"].relative_key.name == "bulge.001"

# A target with a group of the key's name keeps the group, and the group masks the move there.
grouped = new_object("grouped", uv_sphere, Matrix.Translation((0.25, -0.5, 0.1)))
mask = grouped.vertex_groups.new(name="mask")
for v in source.data.vertices:
    mask.add([v.index], source.vertex_groups["mask"].weight(v.index), "REPLACE")
transfer(source, grouped)
assert grouped.data.shape_keys.key_blocks["bulge"].vertex_group == "mask"
error = mix_error(moved, grouped)
print(f"group carried: {error:.2e}")
assert error < 1e-5, error

# Drivers: the target's values follow the source's.
driven = new_object("driven", ico_sphere)
transfer(source, driven, use_drivers=True)
source.data.shape_keys.key_blocks["bulge"].value = 0.375
bpy.context.view_layer.update()
scene.frame_set(scene.frame_current)
value = driven.data.shape_keys.key_blocks["bulge"].value
assert abs(value - 0.375) < 1e-6, value
source.data.shape_keys.key_blocks["bulge"].value = 0.0

# Export writes each key's move from its own relative key, as Blender shows it (masked).
import tempfile  # noqa: E402
import kalvex  # noqa: E402

with tempfile.TemporaryDirectory() as folder:
    for o in scene.objects:
        o.select_set(o == source)
    bpy.context.view_layer.objects.active = source
    assert bpy.ops.object.kalvex_export_lmt(filepath=folder + "/keys.lmt") == {"FINISHED"}
    exported = {r.name: r for r in kalvex.read_mt(folder + "/keys.lmt")}
count = len(source.data.vertices)
blocks = source.data.shape_keys.key_blocks
weights = numpy.array([source.vertex_groups["mask"].weight(i) for i in range(count)])
for name, relative, masked in (("bulge", "Basis", True), ("inner", "bulge", False)):
    key, rel = numpy.empty(count * 3), numpy.empty(count * 3)
    blocks[name].data.foreach_get("co", key)
    blocks[relative].data.foreach_get("co", rel)
    expected = (key - rel).reshape(-1, 3) * (weights[:, None] if masked else 1.0)
    got = numpy.zeros((count, 3))
    got[exported[name].indices] = exported[name].deltas
    assert numpy.abs(got - expected).max() < 1e-6, name

# 2. Onto another topology: against a Surface Deform bound to the source and Data Transfer.
placed = Matrix.Translation((0.25, -0.5, 0.1))
ico = new_object("ico", ico_sphere, placed)
reference = new_object("reference", ico_sphere, placed)
modifier = reference.modifiers.new("deform", "SURFACE_DEFORM")
modifier.target = source
with bpy.context.temp_override(object=reference, active_object=reference):
    bpy.ops.object.surfacedeform_bind(modifier="deform")
positions(reference)  # binds to the source at rest
transfer(source, ico)
source_keys = source.data.shape_keys.key_blocks
saved = [(k.value, k.mute) for k in source_keys]
for k in source_keys[1:]:
    k.value, k.mute = MIX[k.name], False
deformed = positions(reference)
for k, (value, mute) in zip(source_keys, saved):
    k.value, k.mute = value, mute
error = mix_error(deformed, ico)
# The raw key (its vertex group left out), as the add-on read it before, for the scale.
unmasked = new_object("unmasked", ico_sphere, placed)
source_keys["bulge"].vertex_group = ""
transfer(source, unmasked)
source_keys["bulge"].vertex_group = "mask"
raw_error = mix_error(deformed, unmasked)
print(f"other topology: {error:.4f} from Surface Deform (the raw key {raw_error:.4f}; moves up "
      f"to {move:.3f})")
assert error < 0.1 * raw_error, (error, raw_error)


def data_transfer(delta, onto):
    """The source's world displacements carried onto a copy of `onto` by Data Transfer (nearest
    face interpolated), through a float colour attribute."""
    colours = numpy.ones((len(delta), 4), numpy.float32)
    colours[:, :3] = delta
    attribute = source.data.color_attributes.get("delta") or \
        source.data.color_attributes.new("delta", "FLOAT_COLOR", "POINT")
    attribute.data.foreach_set("color", colours.ravel())
    probe = bpy.data.objects.new("probe", onto.data.copy())
    probe.matrix_world = onto.matrix_world
    scene.collection.objects.link(probe)
    if probe.data.shape_keys:
        probe.shape_key_clear()
    probe.data.color_attributes.new("delta", "FLOAT_COLOR", "POINT")
    carry = probe.modifiers.new("carry", "DATA_TRANSFER")
    carry.object, carry.use_object_transform = source, True
    carry.use_vert_data, carry.data_types_verts = True, {"VCOL"}
    carry.vert_mapping = "POLYINTERP_NEAREST"
    bpy.context.view_layer.update()
    evaluated = probe.evaluated_get(bpy.context.evaluated_depsgraph_get())
    data = evaluated.to_mesh()
    out = numpy.empty(len(data.vertices) * 4, numpy.float32)
    data.color_attributes["delta"].data.foreach_get("color", out)
    evaluated.to_mesh_clear()
    return out.reshape(-1, 4)[:, :3]


carried = data_transfer(moved - rest, ico)
ours = positions(ico, MIX) - positions(ico, {})
raw = positions(unmasked, MIX) - positions(unmasked, {})
error, raw_error = numpy.abs(ours - carried).max(), numpy.abs(raw - carried).max()
print(f"other topology: {error:.4f} from Data Transfer (the raw key {raw_error:.4f})")
assert error < 0.1 * raw_error, (error, raw_error)

# 3. The source as evaluated: an unapplied Subdivision Surface, onto a copy of its surface.
smooth = make_source()
smooth.name = "smooth"
level = smooth.modifiers.new("subdivision", "SUBSURF")
level.levels = 1
surface_moved = positions(smooth, MIX)
evaluated = smooth.evaluated_get(bpy.context.evaluated_depsgraph_get())
surface = bpy.data.objects.new("surface", bpy.data.meshes.new_from_object(evaluated))
surface.matrix_world = smooth.matrix_world
scene.collection.objects.link(surface)
transfer(smooth, surface, use_evaluated=True)
error = mix_error(surface_moved, surface)
print(f"evaluated source: {error:.2e} from Blender's evaluation of the subdivided source")
assert error < 1e-4, error
for k in smooth.data.shape_keys.key_blocks[1:]:
    assert k.value in (0.0, 0.25) and k.slider_min in (0.0, -0.5)  # restored
cage = bpy.data.objects.new("cage", bpy.data.meshes.new_from_object(evaluated))
cage.matrix_world = smooth.matrix_world
scene.collection.objects.link(cage)
transfer(smooth, cage)
cage_error = mix_error(surface_moved, cage)
print(f"the cage as source: {cage_error:.2e}")
assert cage_error > 10 * error
# 4. Mirror on a sphere that is not exactly symmetric (jittered as sculpts are): against the
# reflection of the field the key was made from, and Blender's own Mirror Shape Key.
def field(p):
    return Vector((0.1, 0.05, 0.2)) * bump(p, Vector((0.6, 0.3, 0.5)), 0.4)


rng = numpy.random.default_rng(5)
sculpt = new_object("sculpt", uv_sphere)
for v in sculpt.data.vertices:
    v.co += Vector(rng.uniform(-0.0005, 0.0005, 3))
sculpt.shape_key_add(name="Basis", from_mix=False)
side = sculpt.shape_key_add(name="cheek_L", from_mix=False)
for v in sculpt.data.vertices:
    side.data[v.index].co = v.co + field(v.co)
count = len(sculpt.data.vertices)
reflected = numpy.array([[-d.x, d.y, d.z] for d in
                         (field(Vector((-v.co.x, v.co.y, v.co.z))) for v in sculpt.data.vertices)])
sculpt.active_shape_key_index = 1
for o in scene.objects:
    o.select_set(o == sculpt)
bpy.context.view_layer.objects.active = sculpt
assert bpy.ops.object.kalvex_mirror_shape_key() == {"FINISHED"}
mirrored = sculpt.data.shape_keys.key_blocks["cheek_R"]
got, rest_co = numpy.empty(count * 3), numpy.empty(count * 3)
mirrored.data.foreach_get("co", got)
sculpt.data.vertices.foreach_get("co", rest_co)
error = numpy.abs((got - rest_co).reshape(-1, 3) - reflected).max()
sculpt.active_shape_key_index = 1
bpy.ops.object.shape_key_add(from_mix=False)  # Blender's own: a copy of the key, mirrored
copy_key = sculpt.data.shape_keys.key_blocks[-1]
for v in sculpt.data.vertices:
    copy_key.data[v.index].co = side.data[v.index].co
sculpt.active_shape_key_index = len(sculpt.data.shape_keys.key_blocks) - 1
bpy.ops.object.shape_key_mirror(use_topology=False)
blender_co = numpy.empty(count * 3)
copy_key.data.foreach_get("co", blender_co)
blender_error = numpy.abs((blender_co - rest_co).reshape(-1, 3) - reflected).max(axis=1)
print(f"mirror of a jittered sphere: {error:.4f} from the reflected field; Blender's Mirror Shape "
      f"Key is off by more than that on {(blender_error > 0.005).sum()} of {count} vertices")
assert error < 0.005, error

# 5. An evaluated source whose vertex count changes with its keys (a Weld that merges two
# vertices at rest only) is refused, and nothing changes.
def two_triangles(shape):
    for x in (0.0, 1.0):
        corners = [shape.verts.new(p) for p in ((x, 0, 0), (x + 1, 0, 0), (x, 1, 0))]
        shape.faces.new(corners)


welded = new_object("welded", two_triangles)
welded.shape_key_add(name="Basis", from_mix=False)
apart = welded.shape_key_add(name="apart", from_mix=False)
apart.data[1].co.x += 0.5
welded.modifiers.new("weld", "WELD").merge_threshold = 0.01
receiver = new_object("receiver", two_triangles)
for o in scene.objects:
    o.select_set(o in (welded, receiver))
bpy.context.view_layer.objects.active = welded
try:
    bpy.ops.object.kalvex_transfer_shape_keys(use_evaluated=True)
    raise AssertionError("the transfer acted")
except RuntimeError as report:
    assert "changes its vertex count with its shape keys" in str(report), str(report)
assert receiver.data.shape_keys is None and apart.value == 0.0

print("fidelity checks passed")
