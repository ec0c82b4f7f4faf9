// kalvex.Mesh, read_obj, write_obj.
#include "python/bindings.h"
#include "python/python_support.h"

#include <cstring>
#include <memory>

namespace kalvex::python {
namespace {

using MeshHolder = std::shared_ptr<CModel>;

// Faces as a list of index sequences, or a 2-D integer array with one face per row; each face
// keeps its few corners inline, as the model does.
std::vector<IndexList> faceListArgument(py::handle faces) {
    std::vector<IndexList> out;
    // numpy arrays also pass the sequence test further down, so an array has to be caught here
    // first to get the two-dimension check and its own message.
    if (py::isinstance<py::array>(faces)) {
        py::array array = py::reinterpret_borrow<py::array>(faces);
        if (array.ndim() != 2)
            throw py::value_error("faces as an array must have one face per row (2-D)");
        // Indexing with one integer takes row f as a 1-D array, so the faces of an array share one
        // corner count: shape (2, 3) makes two triangles, and shape (0, 3) makes no faces.
        for (py::ssize_t f = 0; f < array.shape(0); ++f)
            out.push_back(indicesArgument(array[py::int_(f)], "faces row"));
        return out;
    }
    // A str counts as a sequence in Python, so it is named here to be refused; otherwise it would
    // be walked character by character as if each were a face. A generator is not a sequence and
    // is refused too.
    if (!py::isinstance<py::sequence>(faces) || py::isinstance<py::str>(faces))
        throw py::type_error("faces must be a list of vertex-index sequences");
    for (py::handle face : faces)
        out.push_back(indicesArgument(face, "a face"));
    return out;
}

// Cuts one flat run of corner indices into faces at the given offsets. With indices 0, 1, 2, 0, 2,
// 3 and offsets 0, 3, 6 the faces are 0, 1, 2 and 0, 2, 3. Whether the indices fit the vertex
// count is left to makeMesh, which knows the positions.
std::vector<IndexList> flatFacesArgument(py::handle indices, py::handle offsets) {
    std::vector<int32_t> flat = indicesArgument(indices, "face_indices");
    std::vector<int32_t> starts = indicesArgument(offsets, "face_offsets");
    // The empty test must come first, because front() and back() of an empty vector are undefined.
    // No faces at all is written as the single offset 0 with no indices: that entry is both the
    // start and the end.
    if (starts.empty() || starts.front() != 0 || static_cast<size_t>(starts.back()) != flat.size())
        throw py::value_error("face_offsets must start at 0 and end at len(face_indices) (" +
                              std::to_string(flat.size()) + "), one more entry than faces");
    std::vector<IndexList> out;
    // Each face takes its own offset and the following one, so the last offset starts no face. Two
    // equal neighbours give a face without corners, which makeMesh refuses.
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
    // The faces are checked in full before a model exists, so a refused call builds nothing. Both
    // ways of giving faces to the constructor end here, which makes this the one place where
    // indices are compared with the vertex count.
    for (size_t f = 0; f < faces.size(); ++f) {
        if (faces[f].empty())
            throw py::value_error("face " + std::to_string(f) + " has no corners");
        // With 4 positions, index 3 passes while 4 and -1 are refused. The size is cast to a
        // signed type before 1 is subtracted for the message, since with no positions the unsigned
        // difference would wrap to a huge number instead of giving -1.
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
    // A mesh of positions alone gets neither group nor material; both are made only once there is
    // a face to put in them.
    if (!faces.empty()) {
        Group* group = model->findOrAddGroup(kNoName);
        const int32_t material = model->findOrAddMaterial(kNoName);
        model->faces.resize(faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            Face& face = model->faces[f];
            // The count is read before the next line moves the list away; after the move faces[f]
            // can no longer be relied on for its size.
            face.cornerCount = static_cast<int32_t>(faces[f].size());
            face.positionIndices = std::move(faces[f]);
            face.materialIndex = material;
            // The group refers to faces by their place in model->faces, so the order given by the
            // caller is also the order in the group. Normal and texture indices are not filled,
            // and cornerIndices therefore reports -1 for such corners.
            group->faceIndices.push_back(static_cast<int32_t>(f));
        }
    }
    return model;
}

// Builds the running sum of corner counts: faces of 4 and 3 corners give 0, 4, 7, and no faces
// give the single entry 0. The counts come from positionIndices and not from cornerCount, so the
// last entry equals the length of what faceIndices returns.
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

// Goes over the faces twice because a numpy array needs its length when it is made: first to add
// up the corners, then to copy them. std::copy returns the place after the last value written,
// which is where the next face begins.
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

// Makes a separate model behind a new shared pointer, so assigning positions or a name to the
// result leaves the source mesh as it was. copy, __copy__ and __deepcopy__ all come through here.
MeshHolder copyOf(const CModel& model) {
    auto copy = std::make_shared<CModel>();
    copy->assign(model);
    // Set on its own so that the copy has the source's angle whatever assign carries over.
    copy->smoothAngle = model.smoothAngle;
    return copy;
}

// One entry per corner of every face, in face_indices' order: the corner's index into `table`
// of the face, or -1 where the face has none.
py::array cornerIndices(const CModel& model, IndexList Face::*table) {
    // The length is summed from the position indices, not from the chosen table, so that entry i
    // here and entry i of face_indices belong to the same corner.
    size_t total = 0;
    for (const Face& face : model.faces)
        total += face.positionIndices.size();
    py::array_t<int32_t> out(static_cast<py::ssize_t>(total));
    int32_t* next = out.mutable_data();
    for (const Face& face : model.faces) {
        const IndexList& given = face.*table;
        // The chosen table may be shorter than the face or empty. A face with 4 corners and 2
        // entries yields those two and then -1, -1; one without entries yields -1 for each corner.
        for (size_t c = 0; c < face.positionIndices.size(); ++c)
            *next++ = c < given.size() ? given[c] : -1;
    }
    // The array is a copy, so a write to it could not reach the mesh; with the flag off numpy
    // raises an error instead of accepting it. The flag is cleared last, after the values are in.
    out.attr("flags").attr("writeable") = false;
    return out;
}

// One entry per face rather than per corner. The numbers count into model.materials, whose order
// the materials property keeps when it builds its list.
py::array faceMaterials(const CModel& model) {
    py::array_t<int32_t> out(static_cast<py::ssize_t>(model.faces.size()));
    int32_t* next = out.mutable_data();
    for (const Face& face : model.faces)
        *next++ = face.materialIndex;
    out.attr("flags").attr("writeable") = false;
    return out;
}

// An (M, 2) read-only view of the texture coordinates' u and v.
py::array texCoordView(py::object self) {
    std::vector<Vector3>& table = self.cast<CModel&>().texCoords;
    // The view lies directly over the Vector3 table: a row step of sizeof(Vector3) with only two
    // columns passes over z. Naming self as the base keeps the mesh alive as long as the view. An
    // empty table has no first element to take an address from, so null is passed and numpy makes
    // an empty array of its own.
    py::array view(py::dtype::of<float>(), {static_cast<py::ssize_t>(table.size()), py::ssize_t{2}},
                   {static_cast<py::ssize_t>(sizeof(Vector3)), py::ssize_t{sizeof(float)}},
                   table.empty() ? nullptr : &table.data()->x, self);
    view.attr("flags").attr("writeable") = false;
    return view;
}

// Takes the memory of the elements as it lies, so T must be a plain type without pointers, and the
// bytes carry this machine's byte order and the struct's layout. Changing the fields of Vector3
// changes the pickle format.
template <class T> py::bytes tableBytes(const std::vector<T>& table) {
    return py::bytes(reinterpret_cast<const char*>(table.data()), table.size() * sizeof(T));
}

// The reverse of tableBytes. The length must be a whole number of elements: 8 bytes make two int32
// values, 7 are refused. The bytes are copied into a vector of T rather than read in place, which
// also settles alignment.
template <class T> std::vector<T> tableFromBytes(py::handle bytes) {
    const std::string raw = bytes.cast<std::string>();
    if (raw.size() % sizeof(T) != 0)
        throw py::value_error("not a pickled kalvex.Mesh");
    std::vector<T> table(raw.size() / sizeof(T));
    std::memcpy(static_cast<void*>(table.data()), raw.data(), raw.size());
    return table;
}

// Every table that the model holds for its own (the vertex links, which the morph application
// builds for itself, are left out), laid flat.
py::tuple meshState(const CModel& model) {
    std::vector<int32_t> corners, positionIndices, normalIndices, texCoordIndices, faceFields;
    for (const Face& face : model.faces) {
        // Three counts per face are stored because the three index lists may differ in length and
        // are joined end to end below. A face with 4 positions, no normals and 4 texture indices
        // writes 4, 0, 4, and takeIndices later uses these to cut the runs apart.
        corners.push_back(static_cast<int32_t>(face.positionIndices.size()));
        corners.push_back(static_cast<int32_t>(face.normalIndices.size()));
        corners.push_back(static_cast<int32_t>(face.texCoordIndices.size()));
        positionIndices.insert(positionIndices.end(), face.positionIndices.begin(),
                               face.positionIndices.end());
        normalIndices.insert(normalIndices.end(), face.normalIndices.begin(),
                             face.normalIndices.end());
        texCoordIndices.insert(texCoordIndices.end(), face.texCoordIndices.begin(),
                               face.texCoordIndices.end());
        // cornerCount is stored as a field of its own beside the list lengths, so it comes back as
        // it was and is not derived again. The order of the three must match the reading in
        // meshFromState.
        faceFields.insert(faceFields.end(),
                          {face.faceNormalIndex, face.materialIndex, face.cornerCount});
    }
    py::list materials, groups;
    // Names go out as bytes, not str, since making a str would fail on a name that is not valid
    // UTF-8. Each colour is first put into a vector of its four floats so that tableBytes can take
    // it.
    for (const Material& m : model.materials)
        materials.append(py::make_tuple(
            py::bytes(m.name), tableBytes(std::vector<float>(m.ambient, m.ambient + 4)),
            tableBytes(std::vector<float>(m.diffuse, m.diffuse + 4)),
            tableBytes(std::vector<float>(m.specular, m.specular + 4)), m.shininess));
    for (const auto& group : model.groups)
        groups.append(py::make_tuple(py::bytes(group->name), tableBytes(group->faceIndices)));
    // meshFromState reads these 15 entries by position, and the leading 1 is the format number it
    // compares. Adding, dropping or reordering an entry needs a change there and a new number, or
    // older pickles would be misread.
    return py::make_tuple(
        1, py::bytes(model.name), py::bytes(model.mtlLib), tableBytes(model.positions),
        tableBytes(model.normals), tableBytes(model.texCoords), tableBytes(model.faceNormals),
        tableBytes(corners), tableBytes(positionIndices), tableBytes(normalIndices),
        tableBytes(texCoordIndices), tableBytes(faceFields), materials, groups, model.smoothAngle);
}

// Takes the next count entries of a joined run and moves next past them, so calls must follow the
// order in which meshState wrote the faces.
IndexList takeIndices(const std::vector<int32_t>& flat, size_t& next, int32_t count) {
    // The comparison is made on what is left, flat.size() - next, which cannot wrap because next
    // only grows by counts that passed this test. With 6 entries and next at 4, a count of 2
    // passes and 3 is refused.
    if (count < 0 || flat.size() - next < static_cast<size_t>(count))
        throw py::value_error("not a pickled kalvex.Mesh");
    IndexList out(flat.begin() + static_cast<std::ptrdiff_t>(next),
                  flat.begin() + static_cast<std::ptrdiff_t>(next + static_cast<size_t>(count)));
    next += static_cast<size_t>(count);
    return out;
}

// Rebuilds a model from meshState's tuple, table by table and then face by face. The model is held
// by a local pointer until the end, so an exception on a malformed entry frees what was built so
// far.
MeshHolder meshFromState(const py::tuple& state) {
    // The size is tested before entry 0 is read, as an empty tuple has none.
    if (state.size() != 15 || state[0].cast<int>() != 1)
        throw py::value_error("not a pickled kalvex.Mesh of this version");
    auto model = std::make_shared<CModel>();
    model->name = state[1].cast<std::string>();
    model->mtlLib = state[2].cast<std::string>();
    model->positions = tableFromBytes<Vector3>(state[3]);
    model->normals = tableFromBytes<Vector3>(state[4]);
    model->texCoords = tableFromBytes<Vector3>(state[5]);
    model->faceNormals = tableFromBytes<Vector3>(state[6]);
    const auto corners = tableFromBytes<int32_t>(state[7]);
    const auto positionIndices = tableFromBytes<int32_t>(state[8]);
    const auto normalIndices = tableFromBytes<int32_t>(state[9]);
    const auto texCoordIndices = tableFromBytes<int32_t>(state[10]);
    const auto faceFields = tableFromBytes<int32_t>(state[11]);
    // Both tables hold three numbers per face, so two faces mean 6 entries in each. The loop below
    // indexes both up to 3 * f + 2 and relies on this.
    if (corners.size() % 3 != 0 || faceFields.size() != corners.size())
        throw py::value_error("not a pickled kalvex.Mesh");
    // One read position per joined run, kept across faces: after a face with counts 4, 0, 4 the
    // next one starts at 4 in positions, 0 in normals and 4 in texture indices.
    size_t nextPosition = 0, nextNormal = 0, nextTexCoord = 0;
    model->faces.resize(corners.size() / 3);
    for (size_t f = 0; f < model->faces.size(); ++f) {
        Face& face = model->faces[f];
        face.positionIndices = takeIndices(positionIndices, nextPosition, corners[3 * f]);
        face.normalIndices = takeIndices(normalIndices, nextNormal, corners[3 * f + 1]);
        face.texCoordIndices = takeIndices(texCoordIndices, nextTexCoord, corners[3 * f + 2]);
        face.faceNormalIndex = faceFields[3 * f];
        face.materialIndex = faceFields[3 * f + 1];
        face.cornerCount = faceFields[3 * f + 2];
    }
    for (py::handle entry : state[12].cast<py::list>()) {
        auto fields = entry.cast<py::tuple>();
        Material& m = model->materials.emplace_back();
        m.name = fields[0].cast<std::string>();
        // Fields 1 to 3 of the tuple fill these arrays in turn, so their order here has to be the
        // one in which meshState wrote them.
        float* colours[] = {m.ambient, m.diffuse, m.specular};
        for (int c = 0; c < 3; ++c) {
            const auto values = tableFromBytes<float>(fields[1 + c]);
            // The copy below writes into arrays of four floats, so any other length has to be
            // refused before it.
            if (values.size() != 4)
                throw py::value_error("not a pickled kalvex.Mesh");
            std::copy(values.begin(), values.end(), colours[c]);
        }
        m.shininess = fields[4].cast<float>();
    }
    for (py::handle entry : state[13].cast<py::list>()) {
        auto fields = entry.cast<py::tuple>();
        auto group = std::make_unique<Group>();
        group->name = fields[0].cast<std::string>();
        group->faceIndices = tableFromBytes<int32_t>(fields[1]);
        model->groups.push_back(std::move(group));
    }
    model->smoothAngle = state[14].cast<float>();
    return model;
}

MeshHolder readObjMesh(PathArg path) {
    const std::string file = pathArgument(path.value);
    auto model = std::make_shared<CModel>();
    Warnings warnings;
    {
        // The path was converted before this point because that needs the interpreter. Inside the
        // block only C++ objects are used, so other Python threads can run during the read. The
        // lock is taken back when the block ends, also when readObjFile throws.
        py::gil_scoped_release unlocked;
        readObjFile(*model, file, warnings);
    }
    // Warnings are gathered in a plain list during the read and handed to Python here, where the
    // lock is held again.
    issueWarnings(warnings);
    return model;
}

// Both arguments are checked before any file work starts, the mesh first, so with two wrong
// arguments the error is about the mesh.
void writeObjMesh(MeshArg mesh, PathArg path) {
    const CModel& model = meshArgument(mesh.value, "mesh");
    const std::string file = pathArgument(path.value);
    Warnings warnings;
    {
        py::gil_scoped_release unlocked;
        writeObjFile(model, file, warnings);
    }
    issueWarnings(warnings);
}

} // namespace

void bindMesh(py::module_& module) {
    // No constructor is bound, so Python code cannot create a Material; it gets them from the
    // materials list of a mesh.
    py::class_<Material>(module, "Material",
                         "A material of a mesh's library (read-only), as the MTL file gave it.")
        .def_property_readonly(
            "name", [](const Material& m) { return nameToPython(m.name); }, "The material's name.")
        .def_property_readonly(
            "ambient",
            [](const Material& m) {
                return py::make_tuple(m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]);
            },
            "Ka as (r, g, b, a).")
        .def_property_readonly(
            "diffuse",
            [](const Material& m) {
                return py::make_tuple(m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]);
            },
            "Kd as (r, g, b, a); a is the dissolve d.")
        .def_property_readonly(
            "specular",
            [](const Material& m) {
                return py::make_tuple(m.specular[0], m.specular[1], m.specular[2], m.specular[3]);
            },
            "Ks as (r, g, b, a).")
        .def_readonly("shininess", &Material::shininess, "Ns on OpenGL's scale (0 to 128).")
        .def("__repr__", [](const Material& m) {
            return "<kalvex.Material " + py::repr(nameToPython(m.name)).cast<std::string>() + ">";
        });

    // The holder type is the shared pointer that makeMesh, copyOf, readObjMesh and meshFromState
    // return, so their models pass to Python without being copied.
    py::class_<CModel, MeshHolder> mesh(
        module, "Mesh",
        "Mesh(positions, faces=None, *, face_indices=None, face_offsets=None, name='')\n--\n\n"
        "A polygon mesh as Kalvex holds an OBJ model: positions, faces of any corner count, and\n"
        "what the file had beside them (texture coordinates, normals, groups, materials), which\n"
        "write_obj writes back.\n\n"
        "    square = kalvex.Mesh(numpy.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],\n"
        "                                     numpy.float32), [[0, 1, 2, 3]])\n"
        "    square.positions[:, 2] += 0.5     # a writable view of the mesh's positions\n");
    mesh.def(
        py::init([](ArrayArg positionsArg, FacesArg facesArg, OptionalArrayArg indicesArg,
                    OptionalArrayArg offsetsArg, NameArg name) {
            py::handle positions = positionsArg.value, faces = facesArg.value;
            py::handle indices = indicesArg.value, offsets = offsetsArg.value;
            std::vector<Vector3> rows = vectorsArgument(positions, "positions");
            // Giving either flat argument selects the flat form, so that one without the other is
            // reported below and not silently ignored. With neither form given, the mesh has
            // positions and no faces.
            const bool flat = !indices.is_none() || !offsets.is_none();
            if (flat && !faces.is_none())
                throw py::type_error("give faces, or face_indices with face_offsets, not both");
            if (flat && (indices.is_none() || offsets.is_none()))
                throw py::type_error("face_indices and face_offsets go together");
            auto list = flat              ? flatFacesArgument(indices, offsets)
                        : faces.is_none() ? std::vector<IndexList>{}
                                          : faceListArgument(faces);
            return makeMesh(std::move(rows), std::move(list), nameFromPython(name.value, "name"));
        }),
        py::arg("positions"), py::arg_v("faces", py::none(), "None"), py::kw_only(),
        py::arg_v("face_indices", py::none(), "None"),
        py::arg_v("face_offsets", py::none(), "None"), py::arg_v("name", "", "''"),
        "__init__(self, positions, faces=None, *, face_indices=None, face_offsets=None, "
        "name='')\n--\n\n"
        "positions: (N, 3) float32; faces: a list of vertex-index sequences (or a 2-D\n"
        "integer array, one face per row), or face_indices with face_offsets (len(faces)+1\n"
        "entries from 0 to len(face_indices)). The faces form one group \"(NoName)\" as an\n"
        "OBJ file without g lines does.\n\n"
        "    kalvex.Mesh(positions, face_indices=[0, 1, 2, 0, 2, 3], face_offsets=[0, 3, 6])");
    mesh.def_property(
        "positions",
        [](py::object self) {
            // The getter takes the Python object and not just the model, because vectorView is
            // given the owner along with the table.
            return vectorView(self.cast<CModel&>().positions, self, /*writable=*/true);
        },
        [](CModel& model, py::handle rows) {
            // The rows are converted completely before the model is touched, so bad input leaves
            // the old positions. The size has to stay the same because the faces index into this
            // table.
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
    mesh.def_property_readonly(
        "normals",
        [](py::object self) {
            return vectorView(self.cast<CModel&>().normals, self, /*writable=*/false);
        },
        "(K, 3) float32 read-only view of the file's vertex normals (vn), indexed by\n"
        "normal_indices.");
    mesh.def_property_readonly(
        "normal_indices",
        [](const CModel& model) { return cornerIndices(model, &Face::normalIndices); },
        "Per corner, in face_indices' order, its index into normals, or -1 where the face has\n"
        "none (int32, a read-only copy).");
    mesh.def_property_readonly("tex_coords", &texCoordView,
                               "(T, 2) float32 read-only view of the file's texture coordinates "
                               "(vt u, v), indexed by tex_coord_indices.");
    mesh.def_property_readonly(
        "tex_coord_indices",
        [](const CModel& model) { return cornerIndices(model, &Face::texCoordIndices); },
        "Per corner, in face_indices' order, its index into tex_coords, or -1 where the face has\n"
        "none (int32, a read-only copy).");
    mesh.def_property_readonly("face_materials", &faceMaterials,
                               "Per face, its index into materials (int32, a read-only copy).");
    mesh.def_property_readonly(
        "materials",
        [](py::object self) {
            py::list out;
            // The objects point into the model's own vector, and reference_internal ties each to
            // self so the mesh outlives them. Code that adds materials to a living mesh would move
            // the elements and leave such pointers dangling.
            for (Material& m : self.cast<CModel&>().materials)
                out.append(py::cast(&m, py::return_value_policy::reference_internal, self));
            return out;
        },
        "The materials as list[Material] (\"(NoName)\" for faces without usemtl).");
    // Python also uses the length for truth tests, so a mesh without vertices counts as false.
    mesh.def(
        "__len__", [](const CModel& model) { return model.positions.size(); },
        "__len__(self)\n--\n\nThe vertex count.");
    mesh.def("copy", &copyOf,
             "copy(self)\n--\n\n"
             "An independent Mesh:  result = base.copy(); result.positions = kalvex.apply(base, "
             "mts)");
    mesh.def("__copy__", &copyOf, "__copy__(self)\n--\n\nAn independent copy, as copy().");
    // The memo can be ignored because a model holds no Python objects that could be shared or lead
    // back to it.
    mesh.def(
        "__deepcopy__", [](const CModel& model, py::handle) { return copyOf(model); },
        py::arg("memo"), "__deepcopy__(self, memo)\n--\n\nAn independent copy, as copy().");
    mesh.def(py::pickle(&meshState, &meshFromState));
    mesh.def("__repr__", [](const CModel& model) {
        return "<kalvex.Mesh " + py::repr(nameToPython(model.name)).cast<std::string>() + ": " +
               std::to_string(model.positions.size()) + " vertices, " +
               std::to_string(model.faces.size()) + " faces>";
    });

    module.def("read_obj", &readObjMesh, py::arg("path"),
               "read_obj(path)\n--\n\n"
               "Reads an OBJ file (and its MTL library) as kalvex-cli does, as a Mesh. Problems "
               "that do not\n"
               "stop the read come as kalvex.Warning; a failure raises kalvex.Error.\n\n"
               "    head = kalvex.read_obj('examples/head.obj')");
    module.def(
        "write_obj", &writeObjMesh, py::arg("mesh"), py::arg("path"),
        "write_obj(mesh, path)\n--\n\n"
        "Writes the mesh as kalvex-cli's OBJ writer does (an existing file is replaced only\n"
        "by a completely written one). A position that is not finite is refused.\n\n"
        "    kalvex.write_obj(head, 'out.obj')");
}

} // namespace kalvex::python
