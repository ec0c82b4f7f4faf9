// The kalvex Python module: Kalvex's core (OBJ and morph-target files, creation, application,
// transfer, editing, glTF export and glTF/FBX import) for scripts and for the Blender add-on.
#include "python/bindings.h"
#include "python/python_support.h"

PYBIND11_MODULE(kalvex, module) {
    // Each docstring starts with its Python signature; pybind11's own would show C++ types.
    pybind11::options options;
    options.disable_function_signatures();
    module.doc() =
        "Morph targets (blend shapes) of OBJ meshes, as kalvex-cli makes and applies them.\n\n"
        "    import kalvex\n"
        "    head = kalvex.read_obj('head.obj')\n"
        "    smile = kalvex.create(head, kalvex.read_obj('head_smile.obj'))\n"
        "    lod = kalvex.transfer(head, [smile], kalvex.read_obj('head_lod.obj'))\n"
        "    kalvex.write_lmt(lod, 'smile_lod.lmt')\n";
    kalvex::python::registerErrors(module);
    kalvex::python::bindMesh(module);
    kalvex::python::bindMorphTarget(module);
    kalvex::python::bindMorph(module);
    kalvex::python::bindEditing(module);
}
