// kalvex.create, apply, export_gltf: the batch tool's create, apply and export-gltf.
#include "python/bindings.h"
#include "python/python_support.h"

namespace kalvex::python {
namespace {

MorphTarget create(const CModel& source, const CModel& target, float distance) {
    py::gil_scoped_release unlocked;
    return createRecord(source, target, distance);
}

py::array apply(const CModel& base, py::handle records, py::handle weights, bool byPosition,
                float distance) {
    MorphTargetList list = recordListArgument(records);
    std::vector<float> given = weightsArgument(weights);
    std::vector<Vector3> positions;
    Warnings warnings;
    {
        py::gil_scoped_release unlocked;
        positions = applyRecords(base, std::move(list), given, byPosition, distance, warnings);
    }
    issueWarnings(warnings);
    py::array_t<float> out({static_cast<py::ssize_t>(positions.size()), py::ssize_t{3}});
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

py::dict exportGltf(const CModel& base, py::handle records, py::handle path, py::handle weights,
                    bool byPosition, float distance, bool dense) {
    MorphTargetList list = recordListArgument(records);
    std::vector<float> given = weightsArgument(weights);
    const std::string file = pathArgument(path);
    Warnings warnings;
    GltfExportSummary summary;
    {
        py::gil_scoped_release unlocked;
        summary = exportGltfFile(base, list, file, given, byPosition, distance, dense, warnings);
    }
    issueWarnings(warnings);
    py::dict out;
    out["vertices"] = summary.vertices;
    out["triangles"] = summary.triangles;
    out["primitives"] = summary.primitives;
    out["targets"] = summary.targets;
    return out;
}

} // namespace

void bindMorph(py::module_& module) {
    module.def("create", &create, py::arg("source"), py::arg("target"),
               py::arg("distance") = 0.0001f,
               "create(source, target, distance=0.0001) -> MorphTarget\n\n"
               "The morph target from source to target (same vertex count), as kalvex-cli create\n"
               "and the panel's MT作成 make it: the vertices that moved more than distance times\n"
               "the mean box edge of source on some axis. Named after target's name up to its\n"
               "first '.'.\n\n"
               "    smile = kalvex.create(head, kalvex.read_obj('head_smile.obj'))");
    module.def("apply", &apply, py::arg("base"), py::arg("records"),
               py::arg("weights") = py::none(), py::arg("by_position") = false,
               py::arg("distance") = 0.0001f,
               "apply(base, records, weights=None, by_position=False, distance=0.0001)\n"
               "    -> (N, 3) float32 positions\n\n"
               "base + the sum of weight x delta over the records, as kalvex-cli apply computes\n"
               "it: weights one number for all, one per record, or None for 1. By index the\n"
               "records need base's vertex count; by_position matches their stored source\n"
               "positions within distance times base's mean box edge.\n\n"
               "    half = head.copy()\n"
               "    half.positions = kalvex.apply(head, [smile], weights=0.5)");
    module.def("export_gltf", &exportGltf, py::arg("base"), py::arg("records"), py::arg("path"),
               py::arg("weights") = py::none(), py::arg("by_position") = false,
               py::arg("distance") = 0.0001f, py::arg("dense") = false,
               "export_gltf(base, records, path, weights=None, by_position=False,\n"
               "            distance=0.0001, dense=False) -> dict\n\n"
               "Writes base with one glTF morph target per record (.gltf or .glb), as\n"
               "kalvex-cli export-gltf does; weights are the default weights (None: the records'\n"
               "as read_mt read them from an imported list, else 0); targets are sparse where\n"
               "that is smaller unless dense. Returns the counts written (vertices, triangles,\n"
               "primitives, targets).\n\n"
               "    kalvex.export_gltf(head, [smile], 'head.glb', weights=[1.0])");
}

} // namespace kalvex::python
