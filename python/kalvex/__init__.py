"""Morph targets (blend shapes) of OBJ meshes, as kalvex-cli makes and applies them.

    import kalvex
    head = kalvex.read_obj('head.obj')
    smile = kalvex.create(head, kalvex.read_obj('head_smile.obj'))
    lod = kalvex.transfer(head, [smile], kalvex.read_obj('head_lod.obj'))
    kalvex.write_lmt(lod, 'smile_lod.lmt')
"""

from ._kalvex import (Error, Material, Mesh, MirrorResult, MorphTarget, TransferResult, Warning,
                      __version__, apply, combine, create, export_gltf, import_scene, mirror,
                      read_mt, read_obj, split, transfer, write_lmt, write_obj, write_omt)

__all__ = ["Error", "Material", "Mesh", "MirrorResult", "MorphTarget", "TransferResult",
           "Warning", "__version__", "apply", "combine", "create", "export_gltf", "import_scene",
           "mirror", "read_mt", "read_obj", "split", "transfer", "write_lmt", "write_obj",
           "write_omt"]

# The types and functions are kalvex's own wherever they show (repr, pickle, help), not the
# extension's.
for _name in __all__:
    if hasattr(globals()[_name], "__module__") and _name != "Warning":
        globals()[_name].__module__ = __name__
del _name
