// kalvex.MorphTarget, read_mt, write_omt, write_lmt.
#include "python/bindings.h"
#include "python/python_support.h"

namespace kalvex::python {
namespace {

void checkSound(const MorphTarget& record) {
    std::string problem = invariantViolation(record);
    if (!problem.empty())
        throw py::value_error("not a sound morph target: " + problem);
}

MorphTarget makeRecord(py::handle name, int32_t basept, py::handle indices, py::handle vertices,
                       py::handle deltas, py::handle source, py::handle target) {
    MorphTarget record;
    reset(record);
    record.name = nameFromPython(name, "name");
    record.source = nameFromPython(source, "source");
    record.target = nameFromPython(target, "target");
    record.basept = basept;
    if (!indices.is_none())
        record.indices = indicesArgument(indices, "indices");
    if (!vertices.is_none())
        record.vertices = vectorsArgument(vertices, "vertices");
    if (!deltas.is_none())
        record.deltas = vectorsArgument(deltas, "deltas");
    checkSound(record);
    updateMaxDelta(record);
    return record;
}

// The records of a Python list, copied for the core.
MorphTargetList recordList(py::handle records) {
    if (py::isinstance<MorphTarget>(records))
        throw py::type_error("records must be a list of kalvex.MorphTarget; put one in a list");
    MorphTargetList list;
    for (py::handle item : records) {
        if (!py::isinstance<MorphTarget>(item))
            throw py::type_error("records must hold kalvex.MorphTarget objects, not " +
                                 py::str(py::type::of(item).attr("__name__")).cast<std::string>());
        list.push_back(item.cast<const MorphTarget&>());
    }
    return list;
}

py::list readRecords(py::handle path) {
    const std::string file = pathArgument(path);
    Warnings warnings;
    MorphTargetList list;
    {
        py::gil_scoped_release unlocked;
        list = readMorphTargetFileOrFail(file, warnings);
    }
    issueWarnings(warnings);
    return recordsToPython(std::move(list));
}

void stringProperty(py::class_<MorphTarget>& type, const char* name,
                    std::string MorphTarget::*field, const char* doc) {
    type.def_property(
        name, [field](const MorphTarget& record) { return nameToPython(record.*field); },
        [field, name](MorphTarget& record, py::handle value) {
            record.*field = nameFromPython(value, name);
        },
        doc);
}

} // namespace

MorphTargetList recordListArgument(py::handle records) {
    return recordList(records);
}

py::list recordsToPython(MorphTargetList records) {
    py::list out;
    for (MorphTarget& record : records)
        out.append(py::cast(std::move(record)));
    return out;
}

void bindMorphTarget(py::module_& module) {
    py::class_<MorphTarget> type(
        module, "MorphTarget",
        "One morph target: the kept vertices of a source mesh (their indices and source\n"
        "positions) with their displacements, for a mesh of basept vertices.\n\n"
        "    smile = kalvex.read_mt('smile.omt')[0]\n"
        "    smile.indices, smile.vertices, smile.deltas   # int32 (n,), float32 (n, 3) views\n");
    type.def(py::init(&makeRecord), py::arg("name") = "", py::arg("basept") = 0,
             py::arg("indices") = py::none(), py::arg("vertices") = py::none(),
             py::arg("deltas") = py::none(), py::arg("source") = "", py::arg("target") = "",
             "MorphTarget(name='', basept=0, indices=None, vertices=None, deltas=None, source='',\n"
             "            target='')\n\n"
             "indices: n vertex indices below basept; vertices, deltas: (n, 3) float32. A record\n"
             "whose lists differ in length or whose indices are not below basept is refused.\n\n"
             "    kalvex.MorphTarget('raise', 4, [2], numpy.zeros((1, 3), numpy.float32),\n"
             "                       numpy.array([[0, 0, 1]], numpy.float32))");
    stringProperty(type, "name", &MorphTarget::name, "The record's name (an .lmt stores it).");
    stringProperty(type, "source", &MorphTarget::source, "The source mesh's file name.");
    stringProperty(type, "target", &MorphTarget::target, "The target mesh's file name.");
    type.def_property(
        "basept", [](const MorphTarget& record) { return record.basept; },
        [](MorphTarget& record, int32_t basept) {
            MorphTarget changed = record;
            changed.basept = basept;
            checkSound(changed);
            record.basept = basept;
        },
        "The vertex count of the mesh the record was made on.");
    type.def_property_readonly(
        "indices",
        [](py::object self) { return indexView(self.cast<MorphTarget&>().indices, self); },
        "int32 (n,) read-only view of the kept vertices' indices.");
    type.def_property(
        "vertices",
        [](py::object self) { return vectorView(self.cast<MorphTarget&>().vertices, self, true); },
        [](MorphTarget& record, py::handle rows) {
            assignSameSize(record.vertices, vectorsArgument(rows, "vertices"), "vertices");
        },
        "float32 (n, 3) writable view of the kept vertices' source positions.");
    type.def_property(
        "deltas",
        [](py::object self) { return vectorView(self.cast<MorphTarget&>().deltas, self, true); },
        [](MorphTarget& record, py::handle rows) {
            assignSameSize(record.deltas, vectorsArgument(rows, "deltas"), "deltas");
            updateMaxDelta(record);
        },
        "float32 (n, 3) writable view of the displacements (target - source).");
    type.def("__repr__", [](const MorphTarget& record) {
        return "<kalvex.MorphTarget " + py::repr(nameToPython(record.name)).cast<std::string>() +
               ": " + std::to_string(record.indices.size()) + " of " +
               std::to_string(record.basept) + " vertices>";
    });

    module.def("read_mt", &readRecords, py::arg("path"),
               "read_mt(path) -> list[MorphTarget]\n\n"
               "Every record of an .omt or .lmt file, as kalvex-cli reads them (a single file's\n"
               "record is named after the file).\n\n"
               "    records = kalvex.read_mt('expressions.lmt')");
    module.def(
        "write_omt",
        [](const MorphTarget& record, py::handle path) {
            const std::string file = pathArgument(path);
            py::gil_scoped_release unlocked;
            writeOmtFile(record, file);
        },
        py::arg("record"), py::arg("path"),
        "write_omt(record, path)\n\n"
        "Writes one record as .omt, byte for byte as kalvex-cli create does.\n\n"
        "    kalvex.write_omt(smile, 'smile.omt')");
    module.def(
        "write_lmt",
        [](py::handle records, py::handle path, py::handle weights) {
            MorphTargetList list = recordList(records);
            const std::string file = pathArgument(path);
            std::vector<float> given = weightsArgument(weights);
            py::gil_scoped_release unlocked;
            writeLmtFile(std::move(list), file, given);
        },
        py::arg("records"), py::arg("path"), py::arg("weights") = py::none(),
        "write_lmt(records, path, weights=None)\n\n"
        "Writes the records as one .lmt list, byte for byte as kalvex-cli pack does. With\n"
        "weights (one for all or one per record), the ones that are not 0 are written as the\n"
        "list's default weights (comment lines that kalvex-cli export-gltf reads back), as\n"
        "kalvex-cli import writes the weights of the file it read.\n\n"
        "    mesh, records, weights = kalvex.import_scene('face.glb')\n"
        "    kalvex.write_lmt(records, 'face.lmt', weights=weights)");
}

} // namespace kalvex::python
