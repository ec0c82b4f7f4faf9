"""Between Blender meshes and kalvex meshes: positions and faces as NumPy arrays in Blender's own
vertex order (which is the index order of the records), in local or world coordinates."""

import glob
import os
import sys

import numpy


def load_kalvex():
    """The kalvex package: the one beside the add-on's folder (an install, pip or build/python
    puts them together), else the first on sys.path."""
    parent = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    if glob.glob(os.path.join(parent, "kalvex", "_kalvex*.so")) and parent not in sys.path:
        sys.path.insert(0, parent)
    import kalvex
    return kalvex


def display_name(name):
    """A record name as Blender shows it: names that are not UTF-8 are Shift-JIS (CP932)."""
    raw = name.encode("utf-8", "surrogateescape")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("cp932", "replace")


def basis_key(obj):
    keys = obj.data.shape_keys
    return keys.reference_key if keys else None


def key_positions(obj, key=None):
    """(N, 3) float32 local positions of a shape key, or of the mesh (its basis) without one."""
    data = key.data if key is not None else obj.data.vertices
    out = numpy.empty(len(obj.data.vertices) * 3, numpy.float32)
    data.foreach_get("co", out)
    return out.reshape(-1, 3)


def placed_as_is(obj):
    """Whether the object's world coordinates are its local ones (no work to convert)."""
    return numpy.array_equal(numpy.array(obj.matrix_world), numpy.identity(4))


def to_world(obj, positions):
    if placed_as_is(obj):
        return numpy.ascontiguousarray(positions, numpy.float32)
    m = numpy.array(obj.matrix_world, numpy.float64)
    return (positions.astype(numpy.float64) @ m[:3, :3].T + m[:3, 3]).astype(numpy.float32)


def world_delta_to_local(obj, deltas):
    if placed_as_is(obj):
        return numpy.ascontiguousarray(deltas, numpy.float32)
    m = numpy.array(obj.matrix_world, numpy.float64)
    return (deltas.astype(numpy.float64) @ numpy.linalg.inv(m[:3, :3]).T).astype(numpy.float32)


def group_weights(obj, name):
    """(N,) float32 weights of the object's vertex group `name` (0 outside it), or None when the
    object has no such group (Blender then leaves the key unmasked)."""
    group = obj.vertex_groups.get(name) if name else None
    if group is None:
        return None
    weights = numpy.zeros(len(obj.data.vertices), numpy.float32)
    index = group.index
    for vertex in obj.data.vertices:
        for membership in vertex.groups:
            if membership.group == index:
                weights[vertex.index] = membership.weight
    return weights


def key_shape(obj, key, masked=True):
    """The key as Blender shows it at value 1: (its relative key's positions, those positions
    moved by the key), local, the move scaled by the key's vertex group when `masked`."""
    relative = key_positions(obj, key.relative_key)
    moved = key_positions(obj, key)
    weights = group_weights(obj, key.vertex_group) if masked else None
    if weights is not None:
        moved = relative + (moved - relative) * weights[:, None]
    return relative, moved


def face_arrays(obj):
    """Faces as (face_indices, face_offsets) in polygon order (of an object's mesh, or of a
    mesh datablock)."""
    mesh = getattr(obj, "data", obj)
    count = len(mesh.polygons)
    starts = numpy.empty(count, numpy.int64)
    totals = numpy.empty(count, numpy.int64)
    mesh.polygons.foreach_get("loop_start", starts)
    mesh.polygons.foreach_get("loop_total", totals)
    loop_vertices = numpy.empty(len(mesh.loops), numpy.int64)
    mesh.loops.foreach_get("vertex_index", loop_vertices)
    offsets = numpy.zeros(count + 1, numpy.int64)
    numpy.cumsum(totals, out=offsets[1:])
    loops = numpy.repeat(starts - offsets[:-1], totals) + numpy.arange(offsets[-1])
    return loop_vertices[loops], offsets


def kalvex_mesh(kalvex, obj, positions, with_faces=True, name=None):
    if with_faces:
        indices, offsets = face_arrays(obj)
        return kalvex.Mesh(positions, face_indices=indices, face_offsets=offsets,
                           name=name or obj.name)
    return kalvex.Mesh(positions, name=name or obj.name)


def evaluated_shapes(context, obj, keys):
    """The object as evaluated (its modifiers applied): (the basis's positions, its faces, and
    for each key the positions with only that key at value 1), local. Every key's value, range
    and mute are restored afterwards."""
    blocks = obj.data.shape_keys.key_blocks
    saved = [(k.slider_min, k.slider_max, k.value, k.mute) for k in blocks]
    only = obj.show_only_shape_key
    mesh = None

    def evaluate():
        nonlocal mesh
        context.view_layer.update()
        evaluated = obj.evaluated_get(context.evaluated_depsgraph_get())
        data = evaluated.to_mesh()
        positions = numpy.empty(len(data.vertices) * 3, numpy.float32)
        data.vertices.foreach_get("co", positions)
        if mesh is None:
            mesh = face_arrays(data)
        evaluated.to_mesh_clear()
        return positions.reshape(-1, 3)

    try:
        obj.show_only_shape_key = False
        for k in blocks:
            k.slider_min, k.slider_max = -10.0, 10.0
            k.value, k.mute = 0.0, False
        basis = evaluate()
        shapes = []
        for key in keys:
            key.value = 1.0
            shapes.append(evaluate())
            key.value = 0.0
    finally:
        for k, (low, high, value, mute) in zip(blocks, saved):
            k.slider_min, k.slider_max = low, high
            k.value, k.mute = value, mute
        obj.show_only_shape_key = only
        context.view_layer.update()
    return basis, mesh, shapes


def ensure_basis(obj):
    if obj.data.shape_keys is None:
        obj.shape_key_add(name="Basis", from_mix=False)
    return obj.data.shape_keys.reference_key


def add_key(obj, name, positions, relative_key=None, value=0.0, replace=False):
    """A new key, or with `replace` the key of that name (not the basis) given the positions."""
    keys = obj.data.shape_keys
    key = keys.key_blocks.get(name) if replace and keys else None
    if key is None or key == keys.reference_key:
        key = obj.shape_key_add(name=name, from_mix=False)
    key.data.foreach_set("co", numpy.ascontiguousarray(positions, numpy.float32).ravel())
    if relative_key is not None:
        key.relative_key = relative_key
    key.value = value
    obj.data.update()
    return key


def _stored(obj):
    keys = obj.data.shape_keys
    return keys.get("kalvex_records") if keys else None


def remember_record(obj, key_name, record, arrays=True):
    """Keeps an imported record with its key: its file names always, its arrays when it went on
    by index, so that an unchanged key gives back exactly the record it came from (the key's
    single-precision positions alone would round the displacements of a large mesh)."""
    entry = {"source": display_name(record.source), "target": display_name(record.target)}
    if arrays:
        entry.update(basept=record.basept, indices=record.indices.tolist(),
                     vertices=record.vertices.ravel().tolist(),
                     deltas=record.deltas.ravel().tolist())
    keys = obj.data.shape_keys
    stored = dict(keys.get("kalvex_records", {}))
    stored[key_name] = entry
    keys["kalvex_records"] = stored


def file_names(obj, key_name):
    """The source and target names that the key's record had, or the object's and the key's."""
    stored = _stored(obj)
    entry = stored.get(key_name) if stored else None
    return (entry["source"], entry["target"]) if entry else (obj.name, key_name)


def stored_record(kalvex, obj, key_name):
    """The record the key was imported from, or None (not imported by index)."""
    stored = _stored(obj)
    entry = stored.get(key_name) if stored else None
    if entry is None or "indices" not in entry:
        return None

    def rows(name):
        return numpy.array(entry[name], numpy.float32).reshape(-1, 3)

    return kalvex.MorphTarget(key_name, entry["basept"],
                              numpy.array(entry["indices"], numpy.int64), rows("vertices"),
                              rows("deltas"), entry["source"], entry["target"])
