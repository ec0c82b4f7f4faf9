"""The Kalvex panel in the mesh data properties, below Blender's shape keys."""

import bpy

from .operators import (KALVEX_OT_export_lmt, KALVEX_OT_import_lmt, KALVEX_OT_mirror_shape_key,
                        KALVEX_OT_retarget_shape_keys, KALVEX_OT_split_shape_key,
                        KALVEX_OT_transfer_shape_keys)


class KALVEX_PT_shape_keys(bpy.types.Panel):
    bl_label = "Kalvex Shape Keys"
    bl_space_type = "PROPERTIES"
    bl_region_type = "WINDOW"
    bl_context = "data"

    @classmethod
    def poll(cls, context):
        return context.object is not None and context.object.type == "MESH"

    def draw(self, context):
        layout = self.layout
        column = layout.column(align=True)
        column.operator(KALVEX_OT_transfer_shape_keys.bl_idname, icon="MOD_DATA_TRANSFER")
        column.operator(KALVEX_OT_retarget_shape_keys.bl_idname, icon="ARMATURE_DATA")
        row = column.row(align=True)
        row.operator(KALVEX_OT_mirror_shape_key.bl_idname, icon="MOD_MIRROR")
        row.operator(KALVEX_OT_split_shape_key.bl_idname, icon="MOD_EDGESPLIT")
        row = layout.row(align=True)
        row.operator(KALVEX_OT_import_lmt.bl_idname, icon="IMPORT")
        row.operator(KALVEX_OT_export_lmt.bl_idname, icon="EXPORT")
