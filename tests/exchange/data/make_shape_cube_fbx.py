# Writes shape_cube.fbx: a cube (corners at +-1) with two materials (the top face "Lips", the rest
# "Skin") and two shape keys, as Blender's own FBX exporter writes it. Blender keeps metres in
# an FBX of centimetres by giving the object a scale of 100, which the import applies.
# Run: blender -b --factory-startup --python make_shape_cube_fbx.py
import os
import bpy

here = os.path.dirname(os.path.abspath(__file__))
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.mesh.primitive_cube_add(size=2.0, location=(0.0, 0.0, 0.0))
cube = bpy.context.active_object
cube.name = "ShapeCube"
cube.data.name = "ShapeCubeMesh"
for name, colour in (("Skin", (0.8, 0.6, 0.5, 1.0)), ("Lips", (0.7, 0.1, 0.1, 1.0))):
    material = bpy.data.materials.new(name)
    material.diffuse_color = colour
    material.use_nodes = True
    material.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = colour
    cube.data.materials.append(material)
for polygon in cube.data.polygons:
    polygon.material_index = 1 if polygon.normal.z > 0.5 else 0
cube.shape_key_add(name="Basis")
raise_top = cube.shape_key_add(name="RaiseTop")
for v in raise_top.data:
    if v.co.z > 0.0:
        v.co.z += 0.5
pinch = cube.shape_key_add(name="PinchCorner")
for v in pinch.data:
    if v.co.x > 0.0 and v.co.y > 0.0 and v.co.z > 0.0:
        v.co.x -= 0.25
        v.co.y -= 0.25
# Native axes and no unit scale, so that the file stores Blender's coordinates as they are.
bpy.ops.export_scene.fbx(
    filepath=os.path.join(here, "shape_cube.fbx"),
    use_selection=False,
    axis_forward="Y",
    axis_up="Z",
    apply_unit_scale=False,
    global_scale=1.0,
    bake_space_transform=False,
    mesh_smooth_type="OFF",
    use_mesh_modifiers=False,
    add_leaf_bones=False,
    bake_anim=False,
)
