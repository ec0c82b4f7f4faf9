"""Kalvex for Blender: shape keys carried to meshes of another topology, retargeted to other
characters of the same topology, mirrored, split, and read and written as Kalvex morph-target
lists (.lmt). Built on the kalvex module, which is looked for beside this folder first, then on
sys.path."""

bl_info = {
    "name": "Kalvex Shape Keys",
    "author": "Kalvex",
    "version": (0, 6, 0),
    "blender": (3, 4, 0),
    "location": "Properties > Object Data > Kalvex; File > Import/Export",
    "description": "Transfer shape keys to another topology, retarget them to other "
    "characters, mirror and split them, "
    "read and write Kalvex .lmt files",
    "category": "Mesh",
}

import bpy

from . import operators, panel

classes = (
    operators.KALVEX_OT_transfer_shape_keys,
    operators.KALVEX_OT_retarget_shape_keys,
    operators.KALVEX_OT_mirror_shape_key,
    operators.KALVEX_OT_split_shape_key,
    operators.KALVEX_OT_import_lmt,
    operators.KALVEX_OT_export_lmt,
    panel.KALVEX_PT_shape_keys,
)


def _import_menu(self, context):
    self.layout.operator(operators.KALVEX_OT_import_lmt.bl_idname,
                         text="Kalvex Morph Targets (.lmt) as Shape Keys")


def _export_menu(self, context):
    self.layout.operator(operators.KALVEX_OT_export_lmt.bl_idname,
                         text="Kalvex Morph Targets (.lmt) from Shape Keys")


def register():
    for cls in classes:
        bpy.utils.register_class(cls)
    bpy.types.TOPBAR_MT_file_import.append(_import_menu)
    bpy.types.TOPBAR_MT_file_export.append(_export_menu)


def unregister():
    bpy.types.TOPBAR_MT_file_export.remove(_export_menu)
    bpy.types.TOPBAR_MT_file_import.remove(_import_menu)
    for cls in reversed(classes):
        bpy.utils.unregister_class(cls)
