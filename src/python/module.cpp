// kalvex._kalvex, the extension that the kalvex package (python/kalvex) re-exports: Kalvex's
// core (OBJ and morph-target files, creation, application, transfer, editing, glTF export and
// glTF/FBX import) for scripts and for the Blender add-on.
#include "python/bindings.h"
#include "python/python_support.h"

PYBIND11_MODULE(_kalvex, module) {
    // Each docstring starts with its Python signature followed by "--", which Python reads as
    // the function's __text_signature__ (inspect.signature, help); pybind11's own signature
    // lines would hide it.
    pybind11::options options;
    options.disable_function_signatures();
    module.attr("__version__") = KALVEX_VERSION;
    module.doc() = "The extension behind the kalvex package (import kalvex).";
    kalvex::python::registerErrors(module);
    kalvex::python::bindMesh(module);
    kalvex::python::bindMorphTarget(module);
    kalvex::python::bindMorph(module);
    kalvex::python::bindEditing(module);
}
