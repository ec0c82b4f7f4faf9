// kalvex.Mesh, read_obj, write_obj.
#include "python/bindings.h"
#include "python/python_support.h"

#include <memory>

namespace kalvex::python {
namespace {

using MeshHolder = std::shared_ptr<CModel>;

// Faces as a list of index sequences, or a 2-D integer array with one face per row; each face
// keeps its few corners inline, as the model does.
std::vector<IndexList> faceListArgument(py::handle faces) {
    std::vector<IndexList> out;
    if (py::isinstance<py::array>(faces)) {
        py::array array = py::reinterpret_borrow<py::array>(faces);
        if (array.ndim() != 2)
            throw py::value_error("faces as an array must have one face per row (2-D)");
        for (py::ssize_t f = 0; f < array.shape(0); ++f)
            out.push_back(indicesArgument(array[py::int_(f)], "faces row"));
        return out;
    }
    if (!py::isinstance<py::sequence>(faces) || py::isinstance<py::str>(faces))
        throw py::type_error("faces must be a list of vertex-index sequences");
    for (py::handle face : faces)
        out.push_back(indicesArgument(face, "a face"));
    return out;
}

std::vector<IndexList> flatFacesArgument(py::handle indices, py::handle offsets) {
    std::vector<int32_t> flat = indicesArgument(indices, "face_indices");
    std::vector<int32_t> starts = indicesArgument(offsets, "face_offsets");
    if (starts.empty() || starts.front() != 0 || static_cast<size_t>(starts.back()) != flat.size())
        throw py::value_error("face_offsets must start at 0 and end at len(face_indices) (" +
                              std::to_string(flat.size()) + "), one more entry than faces");
    std::vector<IndexList> out;
    for (size_t f = 0; f + 1 < starts.size(); ++f) {
        if (starts[f + 1] < starts[f])
            throw py::value_error("face_offsets must not decrease (entry " + std::to_string(f + 1) +
                                  ")");
        out.emplace_back(flat.begin() + starts[f], flat.begin() + starts[f + 1]);
    }
    return out;
}

// The model the OBJ reader makes of a file with only v and f lines: every face in the group
// "(NoName)" with the material "(NoName)".
MeshHolder makeMesh(std::vector<Vector3> positions, std::vector<IndexList> faces,
                    std::string name) {
    for (size_t f = 0; f < faces.size(); ++f) {
        if (faces[f].empty())
            throw py::value_error("face " + std::to_string(f) + " has no corners");
        for (size_t c = 0; c < faces[f].size(); ++c)
            if (faces[f][c] < 0 || static_cast<size_t>(faces[f][c]) >= positions.size())
                throw py::value_error("face " + std::to_string(f) + " corner " + std::to_string(c) +
                                      ": vertex index " + std::to_string(faces[f][c]) +
                                      " is outside 0.." +
                                      std::to_string(static_cast<int64_t>(positions.size()) - 1));
    }
    auto model = std::make_shared<CModel>();
    model->name = std::move(name);
    model->positions = std::move(positions);
    if (!faces.empty()) {
        Group* group = model->findOrAddGroup(kNoName);
        const int32_t material = model->findOrAddMaterial(kNoName);
        model->faces.resize(faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            Face& face = model->faces[f];
            face.cornerCount = static_cast<int32_t>(faces[f].size());
            face.positionIndices = std::move(faces[f]);
            face.materialIndex = material;
            group->faceIndices.push_back(static_cast<int32_t>(f));
        }
    }
    return model;
}

py::array faceOffsets(const CModel& model) {
    py::array_t<int32_t> out(static_cast<py::ssize_t>(model.faces.size() + 1));
    auto view = out.mutable_unchecked<1>();
    int64_t total = 0;
    view(0) = 0;
    for (size_t f = 0; f < model.faces.size(); ++f) {
        total += static_cast<int64_t>(model.faces[f].positionIndices.size());
        view(static_cast<py::ssize_t>(f + 1)) = static_cast<int32_t>(total);
    }
    return out;
}

py::array faceIndices(const CModel& model) {
    size_t total = 0;
    for (const Face& face : model.faces)
        total += face.positionIndices.size();
    py::array_t<int32_t> out(static_cast<py::ssize_t>(total));
    int32_t* next = out.mutable_data();
    for (const Face& face : model.faces)
        next = std::copy(face.positionIndices.begin(), face.positionIndices.end(), next);
    return out;
}

MeshHolder readObjMesh(py::handle path) {
    const std::string file = pathArgument(path);
    auto model = std::make_shared<CModel>();
    Warnings warnings;
    {
        py::gil_scoped_release unlocked;
        readObjFile(*model, file, warnings);
    }
    issueWarnings(warnings);
    return model;
}

void writeObjMesh(const CModel& model, py::handle path) {
    const std::string file = pathArgument(path);
    Warnings warnings;
    {
        py::gil_scoped_release unlocked;
        writeObjFile(model, file, warnings);
    }
    issueWarnings(warnings);
}

} // namespace

void bindMesh(py::module_& module) {
    py::class_<CModel, MeshHolder> mesh(
        module, "Mesh",
        "A polygon mesh as Kalvex holds an OBJ model: positions, faces of any corner count, and\n"
        "what the file had beside them (texture coordinates, normals, groups, materials), which\n"
        "write_obj writes back.\n\n"
        "    square = kalvex.Mesh(numpy.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],\n"
        "                                     numpy.float32), [[0, 1, 2, 3]])\n"
        "    square.positions[:, 2] += 0.5     # a writable view of the mesh's positions\n");
    mesh.def(py::init([](py::handle positions, py::handle faces, py::handle indices,
                         py::handle offsets, py::handle name) {
                 std::vector<Vector3> rows = vectorsArgument(positions, "positions");
                 const bool flat = !indices.is_none() || !offsets.is_none();
                 if (flat && !faces.is_none())
                     throw py::type_error(
                         "give faces, or face_indices with face_offsets, not both");
                 if (flat && (indices.is_none() || offsets.is_none()))
                     throw py::type_error("face_indices and face_offsets go together");
                 auto list = flat              ? flatFacesArgument(indices, offsets)
                             : faces.is_none() ? std::vector<IndexList>{}
                                               : faceListArgument(faces);
                 return makeMesh(std::move(rows), std::move(list), nameFromPython(name, "name"));
             }),
             py::arg("positions"), py::arg("faces") = py::none(), py::kw_only(),
             py::arg("face_indices") = py::none(), py::arg("face_offsets") = py::none(),
             py::arg("name") = "",
             "Mesh(positions, faces=None, *, face_indices=None, face_offsets=None, name='')\n\n"
             "positions: (N, 3) float32; faces: a list of vertex-index sequences (or a 2-D\n"
             "integer array, one face per row), or face_indices with face_offsets (len(faces)+1\n"
             "entries from 0 to len(face_indices)). The faces form one group \"(NoName)\" as an\n"
             "OBJ file without g lines does.\n\n"
             "    kalvex.Mesh(positions, face_indices=[0, 1, 2, 0, 2, 3], face_offsets=[0, 3, 6])");
    mesh.def_property(
        "positions",
        [](py::object self) {
            return vectorView(self.cast<CModel&>().positions, self, /*writable=*/true);
        },
        [](CModel& model, py::handle rows) {
            assignSameSize(model.positions, vectorsArgument(rows, "positions"), "positions");
        },
        "(N, 3) float32 view of the vertex positions (writable; no copy). Assigning an array of\n"
        "the same shape copies it in:  mesh.positions = kalvex.apply(mesh, records)");
    mesh.def_property_readonly("face_offsets", &faceOffsets,
                               "Start of each face in face_indices, and their end: len(faces)+1 "
                               "int32 (a copy).");
    mesh.def_property_readonly("face_indices", &faceIndices,
                               "The vertex indices of every face, one after the other (int32, "
                               "a copy).");
    mesh.def_property(
        "name", [](const CModel& model) { return nameToPython(model.name); },
        [](CModel& model, py::handle name) { model.name = nameFromPython(name, "name"); },
        "The file name the mesh was read from (records made from it name it), or as given.");
    mesh.def(
        "copy",
        [](const CModel& model) {
            auto copy = std::make_shared<CModel>();
            copy->assign(model);
            copy->smoothAngle = model.smoothAngle;
            return copy;
        },
        "copy() -> Mesh\n\nAn independent copy:  result = base.copy(); result.positions = "
        "kalvex.apply(base, mts)");
    mesh.def("__repr__", [](const CModel& model) {
        return "<kalvex.Mesh " + py::repr(nameToPython(model.name)).cast<std::string>() + ": " +
               std::to_string(model.positions.size()) + " vertices, " +
               std::to_string(model.faces.size()) + " faces>";
    });

    module.def("read_obj", &readObjMesh, py::arg("path"),
               "read_obj(path) -> Mesh\n\n"
               "Reads an OBJ file (and its MTL library) as kalvex-cli does. Problems that do not\n"
               "stop the read come as kalvex.Warning; a failure raises kalvex.Error.\n\n"
               "    head = kalvex.read_obj('examples/head.obj')");
    module.def(
        "write_obj", &writeObjMesh, py::arg("mesh"), py::arg("path"),
        "write_obj(mesh, path)\n\n"
        "Writes the mesh as kalvex-cli's OBJ writer does (an existing file is replaced only\n"
        "by a completely written one).\n\n"
        "    kalvex.write_obj(head, 'out.obj')");
}

} // namespace kalvex::python
