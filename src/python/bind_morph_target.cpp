// kalvex.MorphTarget, read_mt, write_omt, write_lmt.
#include "python/bindings.h"
#include "python/python_support.h"

#include <cstring>
#include <limits>

namespace kalvex::python {
namespace {

// Turns the core's description of a broken rule into a Python ValueError; an empty string means
// that no rule is broken. makeRecord, recordFromState and the basept setter call it before they
// accept a record.
void checkSound(const MorphTarget& record) {
    std::string problem = invariantViolation(record);
    if (!problem.empty())
        throw py::value_error("not a sound morph target: " + problem);
}

// Accepts a Python int and whatever offers __index__, such as a numpy integer, while a float is
// refused rather than cut off.
int32_t countArgument(py::handle value, const char* what) {
    if (!PyLong_Check(value.ptr()) && !py::hasattr(value, "__index__"))
        throw py::type_error(std::string(what) + " must be an int, not " + typeName(value));
    // PyNumber_Index returns a new reference, and the temporary object releases it after the
    // number has been read.
    const long long given =
        PyLong_AsLongLong(py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr())).ptr());
    // PyLong_AsLongLong returns -1 on failure, which is also a possible value, so only the error
    // indicator tells the two apart. It must be read before the range test, or a failure would be
    // reported as the value -1. An int too large for long long leaves here as Python's own
    // OverflowError.
    if (PyErr_Occurred())
        throw py::error_already_set();
    // The wider type lets values beyond int32_t be seen and named: 3000000000 is refused with its
    // number in the message instead of wrapping in the cast below.
    if (given < 0 || given > std::numeric_limits<int32_t>::max())
        throw py::value_error(std::string(what) + " must be from 0 to 2147483647, not " +
                              std::to_string(given));
    return static_cast<int32_t>(given);
}

// Fills a reset record from the arguments and checks it as a whole at the end, because the rules
// concern several fields together: the lists must agree in length and the indices must fit basept.
MorphTarget makeRecord(NameArg name, Arg<"int"> basept, OptionalArrayArg indices,
                       OptionalArrayArg vertices, OptionalArrayArg deltas, NameArg source,
                       NameArg target) {
    MorphTarget record;
    reset(record);
    record.name = nameFromPython(name.value, "name");
    record.source = nameFromPython(source.value, "source");
    record.target = nameFromPython(target.value, "target");
    record.basept = countArgument(basept.value, "basept");
    // A list left at None keeps the state that reset gave it. Giving indices without matching
    // vertices and deltas is therefore found by checkSound and not here.
    if (!indices.value.is_none())
        record.indices = indicesArgument(indices.value, "indices");
    if (!vertices.value.is_none())
        record.vertices = vectorsArgument(vertices.value, "vertices");
    if (!deltas.value.is_none())
        record.deltas = vectorsArgument(deltas.value, "deltas");
    checkSound(record);
    // The largest delta is derived from the list, so it is computed once the deltas are in place
    // and the record has passed the check.
    updateMaxDelta(record);
    return record;
}

// Copies the elements' memory as it lies, so T must be a plain type, and the bytes follow this
// machine's byte order and the layout of Vector3.
template <class T> py::bytes tableBytes(const std::vector<T>& table) {
    return py::bytes(reinterpret_cast<const char*>(table.data()), table.size() * sizeof(T));
}

// Refuses a length that is not a whole number of elements, such as 6 bytes for int32, and copies
// the rest into a vector. The template is local to this file, so its message can name MorphTarget.
template <class T> std::vector<T> tableFromBytes(py::handle bytes) {
    const std::string raw = bytes.cast<std::string>();
    if (raw.size() % sizeof(T) != 0)
        throw py::value_error("not a pickled kalvex.MorphTarget");
    std::vector<T> table(raw.size() / sizeof(T));
    std::memcpy(static_cast<void*>(table.data()), raw.data(), raw.size());
    return table;
}

// The record's own fields (the derived position map is rebuilt where used).
py::tuple recordState(const MorphTarget& record) {
    // Ten entries that recordFromState reads by position, with the format number 1 in front. The
    // strings go out as bytes so that a name which is not valid UTF-8 survives. The largest delta
    // is not stored, as it can be computed from the deltas.
    return py::make_tuple(1, py::bytes(record.name), py::bytes(record.source),
                          py::bytes(record.target), record.basept, record.weight, record.byPosition,
                          tableBytes(record.indices), tableBytes(record.vertices),
                          tableBytes(record.deltas));
}

// Applies the same check as the constructor, so a pickle whose lists do not fit together is
// refused like such arguments are. weight and byPosition, which the constructor does not take, are
// restored here.
MorphTarget recordFromState(const py::tuple& state) {
    if (state.size() != 10 || state[0].cast<int>() != 1)
        throw py::value_error("not a pickled kalvex.MorphTarget of this version");
    MorphTarget record;
    reset(record);
    record.name = state[1].cast<std::string>();
    record.source = state[2].cast<std::string>();
    record.target = state[3].cast<std::string>();
    record.basept = state[4].cast<int32_t>();
    record.weight = state[5].cast<float>();
    record.byPosition = state[6].cast<bool>();
    record.indices = tableFromBytes<int32_t>(state[7]);
    record.vertices = tableFromBytes<Vector3>(state[8]);
    record.deltas = tableFromBytes<Vector3>(state[9]);
    checkSound(record);
    updateMaxDelta(record);
    return record;
}

// The records of a Python list, copied for the core.
MorphTargetList recordList(py::handle records) {
    // A single record is a likely slip, so it is caught before the loop and answered with what to
    // do instead of a general complaint about iteration.
    if (py::isinstance<MorphTarget>(records))
        throw py::type_error("records must be a list of kalvex.MorphTarget; put one in a list");
    MorphTargetList list;
    for (py::handle item : records) {
        if (!py::isinstance<MorphTarget>(item))
            throw py::type_error("records must hold kalvex.MorphTarget objects, not " +
                                 py::str(py::type::of(item).attr("__name__")).cast<std::string>());
        // push_back copies the record, so the core works on its own data while the lock is
        // released, and a record listed twice is copied twice.
        list.push_back(item.cast<const MorphTarget&>());
    }
    return list;
}

py::list readRecords(PathArg path) {
    const std::string file = pathArgument(path.value);
    Warnings warnings;
    MorphTargetList list;
    {
        py::gil_scoped_release unlocked;
        // The list is declared outside the block so that it is still there when the lock is back
        // and recordsToPython can make Python objects from it.
        list = readMorphTargetFileOrFail(file, warnings);
    }
    issueWarnings(warnings);
    return recordsToPython(std::move(list));
}

// Binds one text field, chosen by a member pointer, with conversion in both directions. The
// lambdas run long after this function has returned, so they capture by value; name is captured as
// a bare pointer and must be a string literal or live as long as the module.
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

// Gives other binding files access to recordList, which is local to this one; apply and
// export_gltf take their records through it.
MorphTargetList recordListArgument(py::handle records) {
    return recordList(records);
}

// Takes the list by value so that each record can be moved into its Python object without copying
// its arrays.
py::list recordsToPython(MorphTargetList records) {
    py::list out;
    for (MorphTarget& record : records)
        out.append(py::cast(std::move(record)));
    return out;
}

void bindMorphTarget(py::module_& module) {
    py::class_<MorphTarget> type(
        module, "MorphTarget",
        "MorphTarget(name='', basept=0, indices=None, vertices=None, deltas=None, source='', "
        "target='')\n--\n\n"
        "One morph target: the kept vertices of a source mesh (their indices and source\n"
        "positions) with their displacements, for a mesh of basept vertices.\n\n"
        "    smile = kalvex.read_mt('smile.omt')[0]\n"
        "    smile.indices, smile.vertices, smile.deltas   # int32 (n,), float32 (n, 3) views\n");
    type.def(py::init(&makeRecord), py::arg_v("name", "", "''"), py::arg_v("basept", 0, "0"),
             py::arg_v("indices", py::none(), "None"), py::arg_v("vertices", py::none(), "None"),
             py::arg_v("deltas", py::none(), "None"), py::arg_v("source", "", "''"),
             py::arg_v("target", "", "''"),
             "__init__(self, name='', basept=0, indices=None, vertices=None, deltas=None, "
             "source='', target='')\n--\n\n"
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
            // The new count is tried on a copy, so a refused value leaves the record as it was. A
            // record that keeps vertex 2 of 4 can go down to 3, but 2 is refused because index 2
            // is no longer below it.
            MorphTarget changed = record;
            changed.basept = basept;
            checkSound(changed);
            record.basept = basept;
        },
        "The vertex count of the mesh the record was made on.");
    // Read-only because an index written through the view would bypass checkSound and could reach
    // basept or beyond. Vertices and deltas are not bound by that rule, and their views are
    // writable.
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
            // New rows can change the largest delta, so it is computed again after they are in.
            // The vertices setter has no such step, because nothing stored here is derived from
            // them.
            updateMaxDelta(record);
        },
        "float32 (n, 3) writable view of the displacements (target - source).");
    // Returning the record by value makes the copy, which pybind11 then moves into a new Python
    // object.
    type.def(
        "__copy__", [](const MorphTarget& record) { return record; },
        "__copy__(self)\n--\n\nAn independent copy (the arrays are the record's own).");
    type.def(
        "__deepcopy__", [](const MorphTarget& record, py::handle) { return record; },
        py::arg("memo"), "__deepcopy__(self, memo)\n--\n\nAn independent copy.");
    type.def(py::pickle(&recordState, &recordFromState));
    type.def("__repr__", [](const MorphTarget& record) {
        return "<kalvex.MorphTarget " + py::repr(nameToPython(record.name)).cast<std::string>() +
               ": " + std::to_string(record.indices.size()) + " of " +
               std::to_string(record.basept) + " vertices>";
    });

    module.def("read_mt", &readRecords, py::arg("path"),
               "read_mt(path)\n--\n\n"
               "Every record of an .omt or .lmt file, as kalvex-cli reads them (a single file's\n"
               "record is named after the file).\n\n"
               "    records = kalvex.read_mt('expressions.lmt')");
    module.def(
        "write_omt",
        [](Arg<"kalvex.MorphTarget"> given, PathArg path) {
            // The parameter accepts any object, so the type is checked by hand before the cast,
            // and the error can name both the argument and the type that was given.
            if (!py::isinstance<MorphTarget>(given.value))
                throw py::type_error("record must be a kalvex.MorphTarget, not " +
                                     typeName(given.value));
            const MorphTarget& record = given.value.cast<const MorphTarget&>();
            const std::string file = pathArgument(path.value);
            // The lock is released for the rest of the function, so whatever needs Python has to
            // stand above this line.
            py::gil_scoped_release unlocked;
            writeOmtFile(record, file);
        },
        py::arg("record"), py::arg("path"),
        "write_omt(record, path)\n--\n\n"
        "Writes one record as .omt, byte for byte as kalvex-cli create does.\n\n"
        "    kalvex.write_omt(smile, 'smile.omt')");
    module.def(
        "write_lmt",
        [](RecordsArg records, PathArg path, WeightsArg weights) {
            // Records, path and weights are converted in that order before the lock is released.
            // The list holds copies, so it can be moved into the writer and the caller's records
            // stay unchanged.
            MorphTargetList list = recordList(records.value);
            const std::string file = pathArgument(path.value);
            std::vector<float> given = weightsArgument(weights.value);
            py::gil_scoped_release unlocked;
            writeLmtFile(std::move(list), file, given);
        },
        py::arg("records"), py::arg("path"), py::arg_v("weights", py::none(), "None"),
        "write_lmt(records, path, weights=None)\n--\n\n"
        "Writes the records as one .lmt list, byte for byte as kalvex-cli pack does. With\n"
        "weights (one for all or one per record), the ones that are not 0 are written as the\n"
        "list's default weights (comment lines that kalvex-cli export-gltf reads back), as\n"
        "kalvex-cli import writes the weights of the file it read.\n\n"
        "    mesh, records, weights = kalvex.import_scene('face.glb')\n"
        "    kalvex.write_lmt(records, 'face.lmt', weights=weights)");
}

} // namespace kalvex::python
