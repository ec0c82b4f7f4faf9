"""Morph targets (blend shapes) of OBJ meshes, as kalvex-cli makes and applies them.

    import kalvex
    head = kalvex.read_obj('head.obj')
    smile = kalvex.create(head, kalvex.read_obj('head_smile.obj'))
    lod = kalvex.transfer(head, [smile], kalvex.read_obj('head_lod.obj'))
    kalvex.write_lmt(lod, 'smile_lod.lmt')
"""

from . import _kalvex
from ._kalvex import *  # noqa: F401,F403 (the stub, __init__.pyi, names each)
from ._kalvex import __version__  # noqa: F401

__all__ = sorted(name for name in vars(_kalvex) if not name.startswith("_")) + ["__version__"]

# The types and functions are kalvex's own wherever they show (repr, pickle, help), not the
# extension's.
for _name in __all__:
    if hasattr(globals()[_name], "__module__") and _name != "Warning":
        globals()[_name].__module__ = __name__
del _name
