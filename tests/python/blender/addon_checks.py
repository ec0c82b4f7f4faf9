"""Runs the kalvex_blender add-on inside Blender (headless) for test_blender.py:

    blender -b --factory-startup --python-exit-code 1 --python addon_checks.py -- \
        MODULE_DIR HEAD.obj CHECK ARGS...

MODULE_DIR holds the kalvex module and the add-on (build/python). CHECK is one of
  roundtrip IN.lmt OUT.lmt       import IN.lmt as shape keys of the head, export them to OUT.lmt
  refusals IN.lmt OTHER.lmt      the reports of operators that cannot act (asserted here)
  mirror IN.lmt KEY AXIS OUT.npz the head's key mirrored; the new keys' positions to OUT.npz
  split IN.lmt KEY FALLOFF OUT.npz
  transfer IN.lmt TARGET.obj OUT.npz PLACING
                                 the head's keys onto TARGET; its new keys' world positions to
                                 OUT.npz. PLACING "moved" turns and scales both objects, each
                                 its own way, with their meshes placed back (exactly: quarter
                                 turns, powers of two) so that their world coordinates stay the
                                 files' while their local ones differ
  retarget IN.lmt TARGET.obj OUT.npz SPACE
                                 the head's keys onto TARGET (the head's topology), with a
                                 mesh of another vertex count selected too; TARGET's new keys'
                                 world positions to OUT.npz
  retarget_landmarks IN.lmt TARGET.obj PAIRS OUT.npz
                                 the same onto TARGET of another topology, with the PAIRS file
A failed assertion ends Blender with exit status 1."""

import sys

import bpy
import numpy
from mathutils import Matrix

argv = sys.argv[sys.argv.index("--") + 1:]
module_dir, head_path, check, args = argv[0], argv[1], argv[2], argv[3:]
sys.path.insert(0, module_dir)

import kalvex  # noqa: E402
import kalvex_blender  # noqa: E402

kalvex_blender.register()


def mesh_object(path, name, matrix=None):
    """The OBJ as a Blender mesh with the file's vertex order, placed by `matrix` so that its
    world coordinates are the file's."""
    mesh = kalvex.read_obj(path)
    offsets = mesh.face_offsets
    faces = [mesh.face_indices[offsets[f]:offsets[f + 1]].tolist()
             for f in range(len(offsets) - 1)]
    positions = mesh.positions.astype(numpy.float64)
    if matrix is not None:
        m = numpy.array(matrix, numpy.float64)
        positions = (positions - m[:3, 3]) @ numpy.linalg.inv(m[:3, :3]).T
    data = bpy.data.meshes.new(name)
    data.from_pydata(positions.tolist(), [], faces)
    obj = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(obj)
    if matrix is not None:
        obj.matrix_world = matrix
    return obj


def placing(turn, scale):
    """A quarter turn given as a signed permutation (exact in floats) times a scale."""
    m = Matrix.Identity(4)
    for row, (column, sign) in enumerate(turn):
        m[row] = [sign * scale if c == column else 0.0 for c in range(3)] + [0.0]
    return m


def make_active(obj, *others):
    for o in bpy.context.scene.objects:
        o.select_set(False)
    for o in (obj, *others):
        o.select_set(True)
    bpy.context.view_layer.objects.active = obj


def new_keys(obj, before):
    """The positions of the keys from `before` on, in world coordinates."""
    keys = obj.data.shape_keys.key_blocks
    m = numpy.array(obj.matrix_world, numpy.float64)
    out = {}
    for key in keys[before:]:
        positions = numpy.empty(len(obj.data.vertices) * 3, numpy.float32)
        key.data.foreach_get("co", positions)
        out[key.name] = positions.reshape(-1, 3) @ m[:3, :3].T + m[:3, 3]
    return out


def refused(operator, text, **properties):
    try:
        operator(**properties)
    except RuntimeError as report:
        assert text in str(report), (text, str(report))
        return
    raise AssertionError(f"{operator} acted; expected a report with {text!r}")


def key_count(obj):
    return len(obj.data.shape_keys.key_blocks) if obj.data.shape_keys else 0


head = mesh_object(head_path, "head")
make_active(head)
ops = bpy.ops.object

if check == "roundtrip":
    ops.kalvex_import_lmt(filepath=args[0])
    ops.kalvex_export_lmt(filepath=args[1])
elif check == "refusals":
    refused(ops.kalvex_mirror_shape_key, "no active shape key")
    refused(ops.kalvex_transfer_shape_keys, "no shape keys to transfer")
    refused(ops.kalvex_retarget_shape_keys, "no shape keys to retarget")
    refused(ops.kalvex_export_lmt, "no shape keys to export", filepath=args[0] + ".out.lmt")
    ops.kalvex_import_lmt(filepath=args[0])
    head.active_shape_key_index = 0
    refused(ops.kalvex_split_shape_key, "is its basis")
    refused(ops.kalvex_transfer_shape_keys, "Select the meshes to transfer to")
    refused(ops.kalvex_retarget_shape_keys, "Select the other characters to retarget to")
    still = head.shape_key_add(name="still", from_mix=False)
    head.active_shape_key_index = key_count(head) - 1
    refused(ops.kalvex_mirror_shape_key, 'Shape key "still" moves no vertex')
    head.shape_key_remove(still)
    ops.mode_set(mode="EDIT")
    refused(ops.kalvex_split_shape_key, "Switch to Object Mode first")
    ops.mode_set(mode="OBJECT")
    before = key_count(head)
    refused(ops.kalvex_import_lmt, "was made on a mesh of", filepath=args[1])
    assert key_count(head) == before  # nothing of the refused file was added
    cube = mesh_object(args[2], "cube")
    make_active(cube)
    refused(ops.kalvex_import_lmt, "was made on a mesh of", filepath=args[0])
    assert cube.data.shape_keys is None
    kalvex_blender.unregister()
    assert not hasattr(bpy.types, "KALVEX_PT_shape_keys")
    assert "kalvex_import_lmt" not in dir(bpy.ops.object)
elif check in ("mirror", "split"):
    ops.kalvex_import_lmt(filepath=args[0])
    keys = head.data.shape_keys.key_blocks
    head.active_shape_key_index = keys.find(args[1])
    before = len(keys)
    if check == "mirror":
        ops.kalvex_mirror_shape_key(axis=args[2])
    else:
        ops.kalvex_split_shape_key(falloff=float(args[2]))
    numpy.savez(args[3], **new_keys(head, before))
elif check == "transfer":
    moved = args[3] == "moved"
    ops.kalvex_import_lmt(filepath=args[0])
    if moved:  # the same world coordinates for the basis and every key
        matrix = placing([(0, 1), (2, -1), (1, 1)], 0.5)  # a quarter turn about x
        head.data.transform(matrix.inverted(), shape_keys=True)
        head.matrix_world = matrix
    target = mesh_object(args[1], "target", placing([(1, 1), (0, -1), (2, 1)], 2)
                         if moved else None)
    make_active(head, target)
    ops.kalvex_transfer_shape_keys()
    assert target.data.shape_keys.reference_key.name == "Basis"
    numpy.savez(args[2], **new_keys(target, 1))
elif check == "retarget":
    ops.kalvex_import_lmt(filepath=args[0])
    target = mesh_object(args[1], "target")
    other = mesh_object(head_path.replace("head.obj", "head_lod.obj"), "lod")
    make_active(head, target, other)
    ops.kalvex_retarget_shape_keys(space=args[3])
    assert other.data.shape_keys is None
    numpy.savez(args[2], **new_keys(target, 1))
elif check == "retarget_landmarks":
    ops.kalvex_import_lmt(filepath=args[0])
    target = mesh_object(args[1], "target")
    make_active(head, target)
    ops.kalvex_retarget_shape_keys(landmarks=args[2])
    numpy.savez(args[3], **new_keys(target, 1))
else:
    raise SystemExit(f"unknown check {check}")
