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


def key_record(kalvex, obj, key, distance, world=False):
    """The record of key relative to its own basis key, or None when it moves no vertex. A key
    that still has the shape its imported record gave it is that record."""
    basis = mesh_data.key_positions(obj, key.relative_key)
    moved = mesh_data.key_positions(obj, key)
    stored = mesh_data.stored_record(kalvex, obj, key.name)
    if stored is not None and stored.basept == len(basis) and (
            not world or numpy.array_equal(numpy.array(obj.matrix_world), numpy.identity(4))):
        if numpy.array_equal(positions_with(kalvex, kalvex.Mesh(basis), stored), moved):
            return stored if len(stored.indices) else None
    if world:
        basis, moved = mesh_data.to_world(obj, basis), mesh_data.to_world(obj, moved)
    if numpy.array_equal(basis, moved):
        return None
    try:
        record = kalvex.create(kalvex.Mesh(basis, name=obj.name),
                               kalvex.Mesh(moved, name=key.name), distance)
    except kalvex.Error:
        return None  # every move is below the tolerance
    record.name = key.name
    return record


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


class KALVEX_OT_transfer_shape_keys(KalvexOperator, bpy.types.Operator):
    """Carry every shape key of the active mesh onto each other selected mesh, by surface, in
    world space, as new shape keys with the same names and values"""

    bl_idname = "object.kalvex_transfer_shape_keys"
    bl_label = "Transfer Shape Keys"
    bl_options = {"REGISTER", "UNDO"}

    distance: FloatProperty(name="Distance", default=0.0001, min=0.0, precision=6,
                            description=DISTANCE_DOC)
    use_max_distance: BoolProperty(name="Limit Distance", default=False,
                                   description="Reach only source faces within Max Distance")
    max_distance: FloatProperty(name="Max Distance", default=0.1, min=0.0, precision=4,
                                description="Factor of the source's mean bounding-box edge")
    max_angle: FloatProperty(name="Max Angle", default=90.0, min=0.0, max=180.0,
                             description="Largest angle in degrees between a target normal and "
                             "the source faces it may take from")
    fill: BoolProperty(name="Fill Out of Reach", default=True,
                       description="Fill vertices out of reach smoothly from their neighbours")

    def run(self, context, kalvex):
        source = active_mesh(context)
        keys = source.data.shape_keys
        moving = [k for k in keys.key_blocks if k != keys.reference_key] if keys else []
        if not moving:
            raise CannotAct(f'"{source.name}" has no shape keys to transfer')
        targets = [o for o in context.selected_objects if o != source and o.type == "MESH"]
        if not targets:
            raise CannotAct("Select the meshes to transfer to, and make the mesh with the "
                            "shape keys active")
        basis = mesh_data.to_world(source, mesh_data.key_positions(source, keys.reference_key))
        source_mesh = kalvex.Mesh(basis, name=source.name,
                                  **dict(zip(("face_indices", "face_offsets"),
                                             mesh_data.face_arrays(source))))
        records = [key_record(kalvex, source, k, self.distance, world=True) for k in moving]
        given = [r for r in records if r is not None]
        added = []
        for target in targets:
            target_basis = mesh_data.key_positions(target, mesh_data.basis_key(target))
            target_world = mesh_data.kalvex_mesh(kalvex, target,
                                                 mesh_data.to_world(target, target_basis))
            carried = iter(kalvex.transfer(
                source_mesh, given, target_world, distance=self.distance,
                max_distance=self.max_distance if self.use_max_distance else None,
                max_angle=self.max_angle, fill=self.fill) if given else [])
            basis_key = mesh_data.ensure_basis(target)
            for key, record in zip(moving, records):
                positions = target_basis
                if record is not None:
                    delta = positions_with(kalvex, target_world, next(carried)) - \
                        target_world.positions
                    positions = target_basis + mesh_data.world_delta_to_local(target, delta)
                new = mesh_data.add_key(target, key.name, positions, basis_key, key.value)
                new.slider_min, new.slider_max = key.slider_min, key.slider_max
                added.append(new.name)
        unmoved = [k.name for k, r in zip(moving, records) if r is None]
        self.report({"INFO"}, f"Transferred {len(moving)} shape keys to "
                    f"{', '.join(o.name for o in targets)}: {', '.join(dict.fromkeys(added))}" +
                    (f" ({', '.join(unmoved)} moved no vertex and came as the basis)"
                     if unmoved else ""))
        return {"FINISHED"}


SPACES = [("local", "Local", "Each move turned by the rotation of its neighbourhood from this "
           "character to the other"),
          ("gradient", "Gradient", "Deformation transfer: each face's deformation taken into "
           "the other character's frame"),
          ("global", "Global", "Each move as it is, by vertex number")]


class KALVEX_OT_retarget_shape_keys(KalvexOperator, bpy.types.Operator):
    """Retarget every shape key of the active mesh onto each other selected mesh of the same
    topology (another character), in world space, as new shape keys with the same names and
    values; with a landmarks file, onto meshes of another vertex count too (through a wrap)"""

    bl_idname = "object.kalvex_retarget_shape_keys"
    bl_label = "Retarget Shape Keys"
    bl_options = {"REGISTER", "UNDO"}

    space: EnumProperty(name="Space", items=SPACES, default="local")
    radius: FloatProperty(name="Radius", default=0.05, min=0.0, precision=4,
                          description="Neighbourhood of the local space: a factor of the mean "
                          "edge of the active mesh's bounding box")
    scale: BoolProperty(name="Scale", default=False,
                        description="Local space: also follow the size and stretch of each "
                        "neighbourhood (its linear map)")
    distance: FloatProperty(name="Distance", default=0.0001, min=0.0, precision=6,
                            description=DISTANCE_DOC)
    landmarks: StringProperty(name="Landmarks", subtype="FILE_PATH", default="",
                              description="PAIRS file (\"SOURCE_VERTEX TARGET_VERTEX\" a line, "
                              "vertex numbers as Blender's) for a character of another vertex "
                              "count: the active mesh is wrapped onto it first")

    def run(self, context, kalvex):
        source = active_mesh(context)
        keys = source.data.shape_keys
        moving = [k for k in keys.key_blocks if k != keys.reference_key] if keys else []
        if not moving:
            raise CannotAct(f'"{source.name}" has no shape keys to retarget')
        landmarks = bpy.path.abspath(self.landmarks) if self.landmarks else None
        others = [o for o in context.selected_objects if o != source and o.type == "MESH"]
        count = len(source.data.vertices)
        targets = [o for o in others if len(o.data.vertices) == count or landmarks]
        if not targets:
            raise CannotAct(f"Select the other characters to retarget to (meshes of {count} "
                            "vertices, as the active one), and make the mesh with the shape keys "
                            "active")
        skipped = [o.name for o in others if o not in targets]
        basis = mesh_data.to_world(source, mesh_data.key_positions(source, keys.reference_key))
        source_mesh = mesh_data.kalvex_mesh(kalvex, source, basis)
        records = [key_record(kalvex, source, k, self.distance, world=True) for k in moving]
        given = [r for r in records if r is not None]
        # Every target is worked out before any is changed, so that a refusal changes nothing.
        results = []
        for target in targets:
            target_basis = mesh_data.key_positions(target, mesh_data.basis_key(target))
            target_world = mesh_data.kalvex_mesh(kalvex, target,
                                                 mesh_data.to_world(target, target_basis))
            across = landmarks if len(target.data.vertices) != count else None
            moved = kalvex.retarget(source_mesh, given, target_world, space=self.space,
                                    radius=self.radius, scale=self.scale,
                                    distance=self.distance, landmarks=across) if given else []
            results.append((target, target_basis, target_world, iter(moved)))
        added = []
        for target, target_basis, target_world, moved in results:
            basis_key = mesh_data.ensure_basis(target)
            for key, record in zip(moving, records):
                positions = target_basis
                if record is not None:
                    delta = positions_with(kalvex, target_world, next(moved)) - \
                        target_world.positions
                    positions = target_basis + mesh_data.world_delta_to_local(target, delta)
                new = mesh_data.add_key(target, key.name, positions, basis_key, key.value)
                new.slider_min, new.slider_max = key.slider_min, key.slider_max
                added.append(new.name)
        unmoved = [k.name for k, r in zip(moving, records) if r is None]
        self.report({"INFO"}, f"Retargeted {len(moving)} shape keys to "
                    f"{', '.join(o.name for o, *_ in results)}: "
                    f"{', '.join(dict.fromkeys(added))}" +
                    (f" ({', '.join(unmoved)} moved no vertex and came as the basis)"
                     if unmoved else "") +
                    (f"; {', '.join(skipped)} skipped (another vertex count)" if skipped else ""))
        return {"FINISHED"}


class EditKeyOperator(KalvexOperator):
    """Mirror and split: the active key as a record of the basis, the results as new keys."""

    distance: FloatProperty(name="Distance", default=0.0001, min=0.0, precision=6,
                            description=DISTANCE_DOC)

    def edit(self, kalvex, basis, record):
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
        added = []
        for result in self.edit(kalvex, basis, record):
            new = mesh_data.add_key(obj, mesh_data.display_name(result.name),
                                    positions_with(kalvex, basis, result), key.relative_key,
                                    key.value)
            added.append(new.name)
            obj.active_shape_key_index = len(obj.data.shape_keys.key_blocks) - 1
        self.report({"INFO"}, f'{self.bl_label}: added {", ".join(added)}')
        return {"FINISHED"}


class KALVEX_OT_mirror_shape_key(EditKeyOperator, bpy.types.Operator):
    """Add the active shape key mirrored across the plane axis = 0 as a new key (blink_L
    gives blink_R)"""

    bl_idname = "object.kalvex_mirror_shape_key"
    bl_label = "Mirror Shape Key"
    bl_options = {"REGISTER", "UNDO"}
    what = "mirror"

    axis: EnumProperty(name="Axis", items=AXES, default="x")

    def edit(self, kalvex, basis, record):
        return kalvex.mirror(basis, [record], axis=self.axis, distance=self.distance)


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
        return kalvex.split(basis, [record], axis=self.axis, falloff=self.falloff)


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
    """Write every shape key of the active mesh, relative to its basis key, as a Kalvex .lmt"""

    bl_idname = "object.kalvex_export_lmt"
    bl_label = "Export .lmt"
    bl_options = {"REGISTER", "UNDO"}

    filename_ext = ".lmt"
    filter_glob: StringProperty(default="*.lmt", options={"HIDDEN"})
    distance: FloatProperty(name="Distance", default=0.0001, min=0.0, precision=6,
                            description=DISTANCE_DOC)

    def run(self, context, kalvex):
        obj = active_mesh(context)
        keys = obj.data.shape_keys
        moving = [k for k in keys.key_blocks if k != keys.reference_key] if keys else []
        if not moving:
            raise CannotAct(f'"{obj.name}" has no shape keys to export')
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
