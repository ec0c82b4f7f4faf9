// kalvex.create, apply, export_gltf: the batch tool's create, apply and export-gltf.
#include "python/bindings.h"
#include "python/python_support.h"

namespace kalvex::python {
namespace {

// Checks the arguments in the order given, so the first wrong one names the error, and only then
// lets other Python threads run. The record is built without the lock; it is taken back as the
// function returns, before pybind11 turns the result into a Python object.
MorphTarget create(MeshArg source, MeshArg target, NumberArg distance) {
    const CModel& from = meshArgument(source.value, "source");
    const CModel& to = meshArgument(target.value, "target");
    const float factor = numberArgument(distance.value, "distance");
    py::gil_scoped_release unlocked;
    return createRecord(from, to, factor);
}

py::array apply(MeshArg base, RecordsArg records, WeightsArg weights, FlagArg byPosition,
                NumberArg distance) {
    const CModel& onto = meshArgument(base.value, "base");
    // Unlike the base, which is used by reference, the records are copied into a list of their
    // own. That list can be moved into applyRecords below without changing the caller's objects.
    MorphTargetList list = recordListArgument(records.value);
    std::vector<float> given = weightsArgument(weights.value);
    const bool matched = flagArgument(byPosition.value, "by_position");
    const float factor = numberArgument(distance.value, "distance");
    std::vector<Vector3> positions;
    Warnings warnings;
    {
        // Conversions that need the interpreter are finished by now, and the sum is computed on
        // C++ data alone. positions and warnings are declared outside the block because they are
        // needed after it.
        py::gil_scoped_release unlocked;
        positions = applyRecords(onto, std::move(list), given, matched, factor, warnings);
    }
    issueWarnings(warnings);
    // Creating a numpy array needs the lock, which is why the result is computed into a vector
    // first and copied afterwards. Two vertices give shape (2, 3), six floats in row order.
    py::array_t<float> out({static_cast<py::ssize_t>(positions.size()), py::ssize_t{3}});
    // The pointer is fetched while the lock is held, since mutable_data looks at the array object;
    // the loop below then writes through the bare pointer only.
    float* next = out.mutable_data();
    {
        py::gil_scoped_release unlocked;
        for (const Vector3& v : positions) {
            *next++ = v.x;
            *next++ = v.y;
            *next++ = v.z;
        }
    }
    return out;
}

// Follows the same course as apply: convert the arguments, work unlocked, issue the warnings,
// build the Python result. The mesh goes to the file and only the counts come back.
py::dict exportGltf(MeshArg base, RecordsArg records, PathArg path, WeightsArg weights,
                    FlagArg byPosition, NumberArg distance, FlagArg dense) {
    const CModel& from = meshArgument(base.value, "base");
    MorphTargetList list = recordListArgument(records.value);
    const std::string file = pathArgument(path.value);
    std::vector<float> given = weightsArgument(weights.value);
    const bool matched = flagArgument(byPosition.value, "by_position");
    const float factor = numberArgument(distance.value, "distance");
    const bool allDense = flagArgument(dense.value, "dense");
    Warnings warnings;
    GltfExportSummary summary;
    {
        py::gil_scoped_release unlocked;
        // The list is not moved here, in contrast to apply; it stays a local copy and is freed
        // when the function ends.
        summary = exportGltfFile(from, list, file, given, matched, factor, allDense, warnings);
    }
    issueWarnings(warnings);
    // The dict is filled after the lock is back, as each entry creates Python objects. Its keys
    // are what callers look up and are also named in the docstring below.
    py::dict out;
    out["vertices"] = summary.vertices;
    out["triangles"] = summary.triangles;
    out["primitives"] = summary.primitives;
    out["targets"] = summary.targets;
    return out;
}

} // namespace

void bindMorph(py::module_& module) {
    // The py::arg entries pair with the C++ parameters by position, so their order must follow the
    // function's. The third value of py::arg_v is only the text shown for the default. The first
    // docstring line repeats names and defaults by hand and has to be changed along with them.
    module.def("create", &create, py::arg("source"), py::arg("target"),
               py::arg_v("distance", 0.0001, "0.0001"),
               "create(source, target, distance=0.0001)\n--\n\n"
               "The MorphTarget from source to target (same vertex count), as kalvex-cli create\n"
               "and the panel's MT作成 make it: the vertices that moved more than distance times\n"
               "the mean box edge of source on some axis. Named after target's name up to its\n"
               "first '.'.\n\n"
               "    smile = kalvex.create(head, kalvex.read_obj('head_smile.obj'))");
    // The converters inside apply accept or refuse each argument, so None for weights reaches
    // weightsArgument as it is and is not replaced here.
    module.def("apply", &apply, py::arg("base"), py::arg("records"),
               py::arg_v("weights", py::none(), "None"), py::arg_v("by_position", false, "False"),
               py::arg_v("distance", 0.0001, "0.0001"),
               "apply(base, records, weights=None, by_position=False, distance=0.0001)\n--\n\n"
               "base + the sum of weight x delta over the records as (N, 3) float32 positions,\n"
               "as kalvex-cli apply computes it: weights one number for all, one per record, or\n"
               "None for 1. By index the records need base's vertex count; by_position matches\n"
               "their stored source positions within distance times base's mean box edge.\n\n"
               "    half = head.copy()\n"
               "    half.positions = kalvex.apply(head, [smile], weights=0.5)");
    // The C++ function has path as its third parameter, ahead of the optional ones, because Python
    // does not allow a required argument after one with a default.
    module.def("export_gltf", &exportGltf, py::arg("base"), py::arg("records"), py::arg("path"),
               py::arg_v("weights", py::none(), "None"), py::arg_v("by_position", false, "False"),
               py::arg_v("distance", 0.0001, "0.0001"), py::arg_v("dense", false, "False"),
               "export_gltf(base, records, path, weights=None, by_position=False, "
               "distance=0.0001, dense=False)\n--\n\n"
               "Writes base with one glTF morph target per record (.gltf or .glb), as\n"
               "kalvex-cli export-gltf does; weights are the default weights (None: the records'\n"
               "as read_mt read them from an imported list, else 0); targets are sparse where\n"
               "that is smaller unless dense. Returns the counts written as a dict (vertices,\n"
               "triangles, primitives, targets).\n\n"
               "    kalvex.export_gltf(head, [smile], 'head.glb', weights=[1.0])");
}

} // namespace kalvex::python
