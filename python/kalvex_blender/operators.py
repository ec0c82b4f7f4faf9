"""The add-on's operators. Each works on the active mesh object, is undoable, and says in a
report why it cannot act. Records go by Blender's vertex order, the index order of Kalvex."""

import warnings

import bpy
import numpy
from bpy.props import BoolProperty, EnumProperty, FloatProperty, StringProperty
from bpy_extras.io_utils import ExportHelper, ImportHelper

from . import mesh_data

AXES = [("x", "X", "Across the plane x = 0"), ("y", "Y", "Across the plane y = 0"),
        ("z", "Z", "Across the plane z = 0")]
DISTANCE_DOC = "Tolerance: this factor times the mean edge of the mesh's bounding box"
READ_DOC = ("Keeps the key's moves above this factor times the mean edge of the mesh's "
            "bounding box (0: every move; a Blender key is dense)")


class CannotAct(Exception):
    """Why an operator stops; reported as an error and nothing is changed."""


def active_mesh(context):
    obj = context.active_object
    if obj is None or obj.type != "MESH":
        raise CannotAct("Make a mesh object active first")
    if obj.mode == "EDIT":
        raise CannotAct("Switch to Object Mode first (Edit Mode keeps its own copy of the keys)")
    return obj


def moving_key(obj, what):
    key = obj.active_shape_key
    if key is None or obj.data.shape_keys is None:
        raise CannotAct(f'"{obj.name}" has no active shape key to {what}')
    if key == obj.data.shape_keys.reference_key:
        raise CannotAct(f'The active shape key of "{obj.name}" is its basis; '
                        f'choose a key to {what}')
    return key


def moving_keys(obj, what):
    """The object's shape keys other than its basis, in their order; refused when there are none."""
    keys = obj.data.shape_keys
    moving = [k for k in keys.key_blocks if k != keys.reference_key] if keys else []
    if not moving:
        raise CannotAct(f'"{obj.name}" has no shape keys to {what}')
    return moving


def key_record(kalvex, obj, key, distance, world=False, shape=None):
    """The record of the key as Blender shows it (its move from its own relative key, scaled by
    its vertex group), or None when it moves no vertex. `shape` gives the (relative, moved)
    local positions instead (unmasked, or of an evaluated mesh). A key that still has the
    shape its imported record gave it is that record."""
    relative, moved = shape if shape is not None else mesh_data.key_shape(obj, key)
    stored = mesh_data.stored_record(kalvex, obj, key.name)
    if stored is not None and stored.basept == len(relative) and (
            not world or mesh_data.placed_as_is(obj)):
        if numpy.array_equal(positions_with(kalvex, kalvex.Mesh(relative), stored), moved):
            return stored if len(stored.indices) else None
    if world:
        relative, moved = mesh_data.to_world(obj, relative), mesh_data.to_world(obj, moved)
    if numpy.array_equal(relative, moved):
        return None
    try:
        record = kalvex.create(kalvex.Mesh(relative, name=obj.name),
                               kalvex.Mesh(moved, name=key.name), distance)
    except kalvex.Error:
        return None  # every move is below the tolerance
    record.name = key.name
    return record


def relative_order(keys, reference):
    """The keys ordered so that each comes after the key it is relative to (a cycle, which
    Blender allows, is cut where it closes: that key counts as relative to the basis)."""
    names = {k.name for k in keys}
    done, order = set(), []

    def visit(key, path):
        if key.name in done:
            return
        path = path | {key.name}
        rel = key.relative_key
        if rel != reference and rel.name in names and rel.name not in path:
            visit(rel, path)
        done.add(key.name)
        order.append(key)

    for key in keys:
        visit(key, frozenset())
    return order


def positions_with(kalvex, mesh, record):
    """The mesh's positions with the record applied by index at weight 1."""
    if len(record.indices) == 0:
        return mesh.positions.copy()
    return kalvex.apply(mesh, [record])


class KalvexOperator:
    bl_options = {"REGISTER", "UNDO"}

    def execute(self, context):
        try:
            kalvex = mesh_data.load_kalvex()
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always", kalvex.Warning)
                result = self.run(context, kalvex)
            # What the kalvex calls warned of (a part that keeps no vertex, a record out of
            # reach) goes to the status bar with the result.
            for warning in caught:
                if issubclass(warning.category, kalvex.Warning):
                    self.report({"WARNING"}, str(warning.message))
            return result
        except CannotAct as reason:
            self.report({"ERROR"}, str(reason))
        except ImportError as missing:
            self.report({"ERROR"}, f"The kalvex module is not found ({missing}); install Kalvex "
                        "with cmake --install, or put build/python on Python's path")
        except Exception as failure:  # kalvex.Error and the rest: the message says what
            self.report({"ERROR"}, str(failure))
        return {"CANCELLED"}


def reach_text(result):
    text = f"out of reach {result.out_of_reach}/{result.target_vertices} vertices"
    return text + (f", {result.filled} filled" if result.filled else "")


def mirror_text(result):
    return (f"mirror partners {result.partners}, by surface {result.by_surface}, none "
            f"{result.without_partner} of {result.vertices} vertices")


def drive_value(key, source_keys, name):
    """Drives the key's value by the source key `name` (a head and its LODs move together)."""
    key.driver_remove("value")
    driver = key.driver_add("value").driver
    driver.type = "AVERAGE"
    variable = driver.variables.new()
    variable.name = "value"
    variable.type = "SINGLE_PROP"
    variable.targets[0].id_type = "KEY"
    variable.targets[0].id = source_keys
    variable.targets[0].data_path = f'key_blocks["{bpy.utils.escape_identifier(name)}"].value'


class CarryKeysOperator(KalvexOperator):
    """Transfer and retarget: every shape key of the active mesh onto each other selected mesh,
    in world space, as keys with the same names, flags and relative keys. A subclass says which
    meshes take the keys and how a key's record is carried onto one."""

    verb = ""
    use_evaluated = False

    distance: FloatProperty(name="Distance", default=0.0, min=0.0, precision=6,
                            description=READ_DOC)
    replace: BoolProperty(name="Replace Existing Keys", default=True,
                          description="Give a target key of the same name the new shape "
                          "instead of adding another (name.001)")
    use_drivers: BoolProperty(name="Drive Values", default=False,
                              description="Drive each target key's value by the source key's, "
                              "so that the meshes move together")

    def receivers(self, source, others):
        """The meshes that take the keys, and the names of those skipped (with why)."""
        raise NotImplementedError

    def carry(self, kalvex, source_mesh, records, target_world):
        """The records on the target (one per given record) and the report's note."""
        raise NotImplementedError

    def source_shapes(self, context, source, moving):
        """The source's basis (local positions with faces) and each key's (relative, moved)
        local positions as Blender shows them, masked and unmasked."""
        keys = source.data.shape_keys
        if self.use_evaluated:
            basis, faces, shapes = mesh_data.evaluated_shapes(context, source, moving)
            if any(len(shape) != len(basis) for shape in shapes):
                raise CannotAct(f'The evaluated "{source.name}" changes its vertex count with '
                                "its shape keys; apply its modifiers, or turn Evaluated "
                                "Source off")
            masked = [(basis, shape) for shape in shapes]
            return basis, faces, masked, masked
        basis = mesh_data.key_positions(source, keys.reference_key)
        masked = [mesh_data.key_shape(source, k) for k in moving]
        raw = [mesh_data.key_shape(source, k, masked=False) for k in moving]
        return basis, mesh_data.face_arrays(source), masked, raw

    def run(self, context, kalvex):
        source = active_mesh(context)
        moving = moving_keys(source, self.what)
        others = [o for o in context.selected_objects if o != source and o.type == "MESH"]
        targets, skipped = self.receivers(source, others)
        basis, faces, masked, raw = self.source_shapes(context, source, moving)
        source_mesh = kalvex.Mesh(mesh_data.to_world(source, basis), name=source.name,
                                  face_indices=faces[0], face_offsets=faces[1])
        records = {}

        def record(k, unmasked):
            if (k.name, unmasked) not in records:
                shape = (raw if unmasked else masked)[moving.index(k)]
                records[k.name, unmasked] = key_record(kalvex, source, k, self.distance,
                                                       world=True, shape=shape)
            return records[k.name, unmasked]

        planned, done = [], []
        for target in targets:
            # A key keeps its own vertex group where the target has one of that name (and the
            # group then masks the carried move there); elsewhere the mask is carried in it.
            grouped = {k.name for k in moving if not self.use_evaluated and k.vertex_group and
                       k.vertex_group in source.vertex_groups and
                       k.vertex_group in target.vertex_groups}
            chosen = [record(k, k.name in grouped) for k in moving]
            given = [r for r in chosen if r is not None]
            target_basis = mesh_data.key_positions(target, mesh_data.basis_key(target))
            target_world = mesh_data.kalvex_mesh(kalvex, target,
                                                 mesh_data.to_world(target, target_basis))
            carried, note = self.carry(kalvex, source_mesh, given, target_world) if given \
                else ([], None)
            carried = iter(carried)
            moves = {}
            for key, r in zip(moving, chosen):
                moves[key.name] = numpy.zeros_like(target_basis)
                if r is not None:
                    delta = positions_with(kalvex, target_world, next(carried)) - \
                        target_world.positions
                    moves[key.name] = mesh_data.world_delta_to_local(target, delta)
            planned.append((target, moves, target_basis, grouped, note))
        # Every mesh's keys are worked out before any mesh is changed.
        for target, moves, target_basis, grouped, note in planned:
            added, replaced = self.write_keys(target, source, moving, moves, target_basis,
                                              grouped)
            done.append((target, added, replaced, note))
        unmoved = [k.name for k in moving if record(k, False) is None]
        self.report({"INFO"}, "; ".join(
            f"{self.verb} {len(moving)} shape keys to {target.name}: " + "; ".join(
                ([", ".join(added)] if added else []) +
                ([f"replaced {', '.join(replaced)}"] if replaced else []) +
                ([note] if note else []))
            for target, added, replaced, note in done) +
            (f" ({', '.join(unmoved)} moved no vertex and came as the basis)" if unmoved else "") +
            (f"; {', '.join(skipped)}" if skipped else ""))
        return {"FINISHED"}

    def write_keys(self, target, source, moving, moves, target_basis, grouped):
        """The target's keys: each key's relative key first, so that a key relative to another
        stays relative to that key's carried copy; then the flags."""
        source_keys = source.data.shape_keys
        basis_key = mesh_data.ensure_basis(target)
        made, positions = {}, {}
        for key in relative_order(moving, source_keys.reference_key):
            rel = key.relative_key
            under = positions.get(rel.name, target_basis) if rel != source_keys.reference_key \
                else target_basis
            positions[key.name] = under + moves[key.name]
            existed = target.data.shape_keys.key_blocks.get(key.name)
            made[key.name] = (mesh_data.add_key(target, key.name, positions[key.name], basis_key,
                                                replace=self.replace),
                              existed is not None and existed != basis_key and self.replace)
        for key in moving:
            new, _ = made[key.name]
            rel = key.relative_key
            new.relative_key = made[rel.name][0] if rel.name in made and \
                rel != source_keys.reference_key else basis_key
            new.slider_min, new.slider_max = key.slider_min, key.slider_max
            new.value = key.value
            new.mute, new.interpolation = key.mute, key.interpolation
            new.vertex_group = key.vertex_group if key.name in grouped else ""
            if self.use_drivers:
                drive_value(new, source_keys, key.name)
        target.data.update()
        added = [made[k.name][0].name for k in moving if not made[k.name][1]]
        replaced = [made[k.name][0].name for k in moving if made[k.name][1]]
        return list(dict.fromkeys(added)), list(dict.fromkeys(replaced))


class KALVEX_OT_transfer_shape_keys(CarryKeysOperator, bpy.types.Operator):
    """Carry every shape key of the active mesh onto each other selected mesh, by surface, in
    world space, as shape keys with the same names, flags and relative keys"""

    bl_idname = "object.kalvex_transfer_shape_keys"
    bl_label = "Transfer Shape Keys"
    bl_options = {"REGISTER", "UNDO"}
    verb, what = "Transferred", "transfer"

    use_max_distance: BoolProperty(name="Limit Distance", default=False,
                                   description="Reach only source faces within Max Distance")
    max_distance: FloatProperty(name="Max Distance", default=0.1, min=0.0, precision=4,
                                description="Factor of the source's mean bounding-box edge")
    max_angle: FloatProperty(name="Max Angle", default=90.0, min=0.0, max=180.0,
                             description="Largest angle in degrees between a target normal and "
                             "the source faces it may take from")
    fill: BoolProperty(name="Fill Out of Reach", default=True,
                       description="Fill vertices out of reach smoothly from their neighbours")
    use_evaluated: BoolProperty(name="Evaluated Source", default=False,
                                description="Read the source with its modifiers applied (e.g. "
                                "an unapplied Subdivision Surface)")

    def receivers(self, source, others):
        if not others:
            raise CannotAct("Select the meshes to transfer to, and make the mesh with the "
                            "shape keys active")
        return others, []

    def carry(self, kalvex, source_mesh, records, target_world):
        result = kalvex.transfer(
            source_mesh, records, target_world, distance=self.distance,
            max_distance=self.max_distance if self.use_max_distance else None,
            max_angle=self.max_angle, fill=self.fill, counts=True)
        return result.records, reach_text(result)


SPACES = [("local", "Local", "Each move turned by the rotation of its neighbourhood from this "
           "character to the other"),
          ("gradient", "Gradient", "Deformation transfer: each face's deformation taken into "
           "the other character's frame"),
          ("global", "Global", "Each move as it is, by vertex number")]


class KALVEX_OT_retarget_shape_keys(CarryKeysOperator, bpy.types.Operator):
    """Retarget every shape key of the active mesh onto each other selected mesh of the same
    topology (another character), in world space, as shape keys with the same names, flags and
    relative keys; with a landmarks file, onto meshes of another vertex count too (through a
    wrap)"""

    bl_idname = "object.kalvex_retarget_shape_keys"
    bl_label = "Retarget Shape Keys"
    bl_options = {"REGISTER", "UNDO"}
    verb, what = "Retargeted", "retarget"

    space: EnumProperty(name="Space", items=SPACES, default="local")
    radius: FloatProperty(name="Radius", default=0.05, min=0.0, precision=4,
                          description="Neighbourhood of the local space: a factor of the mean "
                          "edge of the active mesh's bounding box")
    scale: BoolProperty(name="Scale", default=False,
                        description="Local space: also follow the size and stretch of each "
                        "neighbourhood (its linear map)")
    landmarks: StringProperty(name="Landmarks", subtype="FILE_PATH", default="",
                              description="PAIRS file (\"SOURCE_VERTEX TARGET_VERTEX\" a line, "
                              "vertex numbers as Blender's) for a character of another vertex "
                              "count: the active mesh is wrapped onto it first")

    def receivers(self, source, others):
        landmarks = self.landmarks_path()
        count = len(source.data.vertices)
        targets = [o for o in others if len(o.data.vertices) == count or landmarks]
        if not targets:
            raise CannotAct(f"Select the other characters to retarget to (meshes of {count} "
                            "vertices, as the active one), and make the mesh with the shape keys "
                            "active")
        return targets, [f"{o.name} skipped (another vertex count)" for o in others
                         if o not in targets]

    def landmarks_path(self):
        return bpy.path.abspath(self.landmarks) if self.landmarks else None

    def carry(self, kalvex, source_mesh, records, target_world):
        across = self.landmarks_path() if len(target_world) != len(source_mesh) else None
        return kalvex.retarget(source_mesh, records, target_world, space=self.space,
                               radius=self.radius, scale=self.scale, distance=self.distance,
                               landmarks=across), None


class EditKeyOperator(KalvexOperator):
    """Mirror and split: the active key as Blender shows it (masked by its vertex group) as a
    record of its relative key, the results as new keys relative to that key."""

    distance: FloatProperty(name="Distance", default=0.0, min=0.0, precision=6,
                            description=READ_DOC)

    def edit(self, kalvex, basis, record):
        """The new records and the report's note on them."""
        raise NotImplementedError

    def run(self, context, kalvex):
        obj = active_mesh(context)
        key = moving_key(obj, self.what)
        record = key_record(kalvex, obj, key, self.distance)
        if record is None:
            raise CannotAct(f'Shape key "{key.name}" moves no vertex; there is nothing to '
                            f'{self.what}')
        relative = mesh_data.key_positions(obj, key.relative_key)
        basis = mesh_data.kalvex_mesh(kalvex, obj, relative)
        results, note = self.edit(kalvex, basis, record)
        added = []
        for result in results:
            new = mesh_data.add_key(obj, mesh_data.display_name(result.name),
                                    positions_with(kalvex, basis, result), key.relative_key,
                                    key.value)
            new.slider_min, new.slider_max = key.slider_min, key.slider_max
            new.interpolation = key.interpolation
            added.append(new.name)
            obj.active_shape_key_index = len(obj.data.shape_keys.key_blocks) - 1
        self.report({"INFO"}, f'{self.bl_label}: added {", ".join(added)}' +
                    (f" ({note})" if note else ""))
        return {"FINISHED"}


class KALVEX_OT_mirror_shape_key(EditKeyOperator, bpy.types.Operator):
    """Add the active shape key mirrored across the plane axis = 0 as a new key (blink_L
    gives blink_R)"""

    bl_idname = "object.kalvex_mirror_shape_key"
    bl_label = "Mirror Shape Key"
    bl_options = {"REGISTER", "UNDO"}
    what = "mirror"

    axis: EnumProperty(name="Axis", items=AXES, default="x")
    match_distance: FloatProperty(name="Match Tolerance", default=0.0001, min=0.0,
                                  precision=6,
                                  description="A vertex's mirror partner lies within this "
                                  "factor times the mean edge of the mesh's bounding box of "
                                  "its reflection")
    max_distance: FloatProperty(name="Max Distance", default=0.01, min=0.0, precision=4,
                                description="A vertex without a partner takes the surface "
                                "within this factor times the mean edge of the mesh's bounding "
                                "box of its reflection")

    def edit(self, kalvex, basis, record):
        result = kalvex.mirror(basis, [record], axis=self.axis, distance=self.match_distance,
                               max_distance=self.max_distance, counts=True)
        return result.records, mirror_text(result)


class KALVEX_OT_split_shape_key(EditKeyOperator, bpy.types.Operator):
    """Split the active shape key into NAME_L (the + side) and NAME_R with a smooth band
    between them"""

    bl_idname = "object.kalvex_split_shape_key"
    bl_label = "Split Shape Key"
    bl_options = {"REGISTER", "UNDO"}
    what = "split"

    axis: EnumProperty(name="Axis", items=AXES, default="x")
    falloff: FloatProperty(name="Band Width", default=0.1, min=0.0, max=1.0,
                           description="Width of the band as a factor of the mesh's size along "
                           "the axis")

    def edit(self, kalvex, basis, record):
        # A part that keeps no vertex is told here, with what it means for a key, and not added.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", kalvex.Warning)
            parts = kalvex.split(basis, [record], axis=self.axis, falloff=self.falloff)
        kept = [p for p in parts if len(p.indices)]
        for part in parts:
            if not len(part.indices):
                self.report({"WARNING"}, f'"{mesh_data.display_name(record.name)}" moves '
                            f"nothing on the side of {mesh_data.display_name(part.name)}, "
                            "which was not added (a key that already lies on one side needs "
                            "no split)")
        return kept, ""


class KALVEX_OT_import_lmt(KalvexOperator, bpy.types.Operator, ImportHelper):
    """Add the records of a Kalvex .lmt (or .omt) file to the active mesh as shape keys"""

    bl_idname = "object.kalvex_import_lmt"
    bl_label = "Import .lmt"
    bl_options = {"REGISTER", "UNDO"}

    filename_ext = ".lmt"
    filter_glob: StringProperty(default="*.lmt;*.omt", options={"HIDDEN"})
    by_position: BoolProperty(name="By Position", default=False,
                              description="Match the records' stored positions instead of the "
                              "vertex indices (a mesh numbered differently)")
    distance: FloatProperty(name="Distance", default=0.0001, min=0.0, precision=6,
                            description=DISTANCE_DOC)

    def run(self, context, kalvex):
        obj = active_mesh(context)
        records = kalvex.read_mt(self.filepath)
        count = len(obj.data.vertices)
        if not self.by_position:
            for record in records:
                if record.basept != count:
                    raise CannotAct(
                        f'Record "{mesh_data.display_name(record.name)}" was made on a mesh of '
                        f'{record.basept} vertices but "{obj.name}" has {count}; import it '
                        "with By Position, or onto the mesh it was made on")
        basis_positions = mesh_data.key_positions(obj, mesh_data.basis_key(obj))
        base = kalvex.Mesh(basis_positions, name=obj.name)
        shapes = []
        for record in records:  # everything is worked out before the mesh is changed
            if len(record.indices) == 0:
                shapes.append(basis_positions)
            else:
                shapes.append(kalvex.apply(base, [record], by_position=self.by_position,
                                           distance=self.distance))
        basis = mesh_data.ensure_basis(obj)
        for record, positions in zip(records, shapes):
            key = mesh_data.add_key(obj, mesh_data.display_name(record.name), positions, basis)
            mesh_data.remember_record(obj, key.name, record, arrays=not self.by_position)
        self.report({"INFO"}, f"Imported {len(records)} shape keys from {self.filepath}")
        return {"FINISHED"}


class KALVEX_OT_export_lmt(KalvexOperator, bpy.types.Operator, ExportHelper):
    """Write every shape key of the active mesh as a Kalvex .lmt: each key's move from its own
    relative key, as Blender shows it (masked by its vertex group)"""

    bl_idname = "object.kalvex_export_lmt"
    bl_label = "Export .lmt"
    bl_options = {"REGISTER", "UNDO"}

    filename_ext = ".lmt"
    filter_glob: StringProperty(default="*.lmt", options={"HIDDEN"})
    distance: FloatProperty(name="Distance", default=0.0, min=0.0, precision=6,
                            description=READ_DOC)

    def run(self, context, kalvex):
        obj = active_mesh(context)
        moving = moving_keys(obj, "export")
        records = []
        for key in moving:
            source, target = mesh_data.file_names(obj, key.name)
            record = key_record(kalvex, obj, key, self.distance)
            if record is None:  # a key that moves nothing is a record without displacements
                record = kalvex.MorphTarget(key.name, len(obj.data.vertices))
            record.source, record.target = source, target
            records.append(record)
        kalvex.write_lmt(records, self.filepath)
        self.report({"INFO"}, f"Exported {len(records)} shape keys to {self.filepath}")
        return {"FINISHED"}
