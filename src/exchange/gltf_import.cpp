/*
 * Turns one mesh of a glTF or GLB file held in memory into a SceneMesh with world transforms
 * applied. readGltfMesh checks the JSON, prepares compressed parts, lets tinygltf parse, chooses
 * the mesh, decodes it and hands it to MeshReader, which appends primitive after primitive to
 * shared tables. Positions, displacements and corner indices are kept in step by the vertex count
 * before each primitive. For a plainly laid out GLB the binary chunk is read from the caller's
 * bytes, so these must stay alive until MeshReader::read returns.
 */
#include "exchange/detail/gltf_import.h"

#include "base/parallel_for.h"
#include "exchange/detail/glb_words.h"
#include "exchange/detail/gltf_accessors.h"
#include "exchange/detail/gltf_compression.h"
#include "exchange/detail/scene_transform.h"
#include "exchange/gltf_checks.h"
#include "exchange/gltf_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <span>
#include <tiny_gltf.h>
#include <utility>

namespace kalvex {
namespace {

using Matrix = SceneMatrix;
// A buffer's data the library decodes in place of bytes it would otherwise copy.
constexpr Matrix kIdentity = kIdentityMatrix;

// The matrix is stored column by column, so the translation sits at 12 to 14. A full matrix on the
// node wins over translation, rotation and scale, and any of those three that is absent stays the
// identity.
Matrix localMatrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        Matrix m;
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return m;
    }
    Matrix t = kIdentity, r = kIdentity, s = kIdentity;
    if (node.translation.size() == 3)
        for (int i = 0; i < 3; ++i)
            t[12 + i] = node.translation[static_cast<size_t>(i)];
    if (node.rotation.size() == 4) {
        const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2],
                     w = node.rotation[3];
        // Quaternion (x, y, z, w) to rotation, one column per four entries; the formula holds for
        // unit length. With z = w = 0.7071 the first column becomes (1 - 2 * 0.5, 2 * 0.5, 0) =
        // (0, 1, 0): a quarter turn that takes the x axis to the y axis.
        r = {1 - 2 * (y * y + z * z),
             2 * (x * y + z * w),
             2 * (x * z - y * w),
             0,
             2 * (x * y - z * w),
             1 - 2 * (x * x + z * z),
             2 * (y * z + x * w),
             0,
             2 * (x * z + y * w),
             2 * (y * z - x * w),
             1 - 2 * (x * x + y * y),
             0,
             0,
             0,
             0,
             1};
    }
    // Index i * 5 gives 0, 5 and 10, the first three entries of the diagonal.
    if (node.scale.size() == 3)
        for (int i = 0; i < 3; ++i)
            s[static_cast<size_t>(i * 5)] = node.scale[static_cast<size_t>(i)];
    // A point is scaled first, then rotated, then moved. Another order would scale the translation
    // or skew the rotation.
    return multiply(t, multiply(r, s));
}

// The world transform of node `node`; identity for -1.
Matrix nodeTransform(const tinygltf::Model& gltf, int node) {
    if (node < 0)
        return kIdentity;
    // glTF nodes list their children but not their parent, so the links are turned round first.
    // Child numbers outside the node table are passed over, and when two nodes claim one child the
    // later node is kept.
    std::vector<int> parent(gltf.nodes.size(), -1);
    for (size_t n = 0; n < gltf.nodes.size(); ++n)
        for (int child : gltf.nodes[n].children)
            if (child >= 0 && static_cast<size_t>(child) < parent.size())
                parent[static_cast<size_t>(child)] = static_cast<int>(n);
    Matrix world = localMatrix(gltf.nodes[static_cast<size_t>(node)]);
    // A broken file may make a cycle: no chain is longer than the node count.
    size_t steps = 0;
    // Each ancestor is multiplied on from the left, because its transform applies after those of
    // the nodes below it.
    for (int p = parent[static_cast<size_t>(node)]; p >= 0 && steps < gltf.nodes.size();
         p = parent[static_cast<size_t>(p)], ++steps)
        world = multiply(localMatrix(gltf.nodes[static_cast<size_t>(p)]), world);
    return world;
}

// The lowest-numbered node that uses the mesh, or -1.
int firstNodeOf(const tinygltf::Model& gltf, int mesh) {
    for (size_t n = 0; n < gltf.nodes.size(); ++n)
        if (gltf.nodes[n].mesh == mesh)
            return static_cast<int>(n);
    return -1;
}

// The fourth coordinate is 1 for points and 0 for directions and differences, which a translation
// must not move.
Vector3 transformPoint(const Matrix& m, const Vector3& p, bool translate) {
    return transformed(m, p.x, p.y, p.z, translate ? 1.0 : 0.0);
}

// Transforms the vectors in place, in parallel.
void transformAll(const Matrix& m, std::vector<Vector3>& vectors, bool translate, bool unit) {
    // Each element is computed from itself alone, so the ranges can run side by side without
    // locks. `unit` is for normals, whose length the normal matrix does not keep.
    forEachRange(vectors.size(), size_t{1} << 15, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const Vector3 v = transformPoint(m, vectors[i], translate);
            vectors[i] = unit ? unitOrAsIs(v) : v;
        }
    });
}

// Appends `tail` to `head`, moving it when `head` is empty.
void append(std::vector<Vector3>& head, std::vector<Vector3>&& tail) {
    if (head.empty())
        head = std::move(tail);
    else
        head.insert(head.end(), tail.begin(), tail.end());
}

// Compressed geometry (Draco, meshopt) is decoded and quantized attributes are read; extensions
// about materials, textures and lights do not matter here.
bool readableExtension(const std::string& name) {
    // rfind with start 0 can match only at the beginning, so it is a prefix test. The list is held
    // against the extensions a file requires; one that is merely used does not stop the import.
    return name == "KHR_draco_mesh_compression" || name == "EXT_meshopt_compression" ||
           name == "KHR_mesh_quantization" || name == "KHR_lights_punctual" ||
           name.rfind("KHR_materials_", 0) == 0 || name.rfind("KHR_texture_", 0) == 0 ||
           name.rfind("EXT_texture_", 0) == 0;
}

bool hasTargets(const tinygltf::Mesh& mesh) {
    for (const tinygltf::Primitive& primitive : mesh.primitives)
        if (!primitive.targets.empty())
            return true;
    return false;
}

// A node's mesh number comes straight from the file and is -1 for a node without one, so it is
// tested here before it serves as an index.
bool validMesh(const tinygltf::Model& gltf, int mesh) {
    return mesh >= 0 && static_cast<size_t>(mesh) < gltf.meshes.size();
}

struct ChosenMesh {
    int mesh = -1;
    int node = -1; // whose transform places it: the one named, else the first using the mesh
};

// By mesh name, else by the name of a node that holds a mesh (meshes often have none); without a
// name the first mesh with targets, else the first mesh.
ChosenMesh chooseMesh(const tinygltf::Model& gltf, const std::string& name) {
    // Both loops stop as soon as a mesh is chosen, so the lowest number wins and a mesh name goes
    // before a node name. A name that matches nothing leaves mesh at -1, which the caller reports;
    // only an empty name falls back to mesh 0.
    ChosenMesh chosen;
    for (size_t m = 0; m < gltf.meshes.size() && chosen.mesh < 0; ++m)
        if (name.empty() ? hasTargets(gltf.meshes[m]) : gltf.meshes[m].name == name)
            chosen.mesh = static_cast<int>(m);
    if (chosen.mesh < 0 && name.empty() && !gltf.meshes.empty())
        chosen.mesh = 0;
    for (size_t n = 0; n < gltf.nodes.size() && chosen.mesh < 0 && !name.empty(); ++n)
        if (gltf.nodes[n].name == name && validMesh(gltf, gltf.nodes[n].mesh)) {
            // The named node is kept along with its mesh: several nodes may place the same mesh,
            // and the first one using it could have another transform.
            chosen.mesh = gltf.nodes[n].mesh;
            chosen.node = static_cast<int>(n);
        }
    if (chosen.mesh >= 0 && chosen.node < 0)
        chosen.node = firstNodeOf(gltf, chosen.mesh);
    return chosen;
}

// "meshes: a, b; nodes with a mesh: Head_4" for the refusal of a name that is not there.
std::string namesThere(const tinygltf::Model& gltf) {
    std::string meshes, nodes;
    auto add = [](std::string& list, const std::string& name) {
        if (!name.empty())
            list += (list.empty() ? "\"" : ", \"") + name + "\"";
    };
    for (const tinygltf::Mesh& mesh : gltf.meshes)
        add(meshes, mesh.name);
    for (const tinygltf::Node& node : gltf.nodes)
        if (validMesh(gltf, node.mesh))
            add(nodes, node.name);
    return "meshes: " + (meshes.empty() ? std::string("none named") : meshes) +
           "; nodes with a mesh: " + (nodes.empty() ? std::string("none named") : nodes);
}

// The largest count over the primitives. A primitive with fewer targets gets zero displacements
// for the rest in readTargets.
size_t targetCount(const tinygltf::Mesh& mesh) {
    size_t count = 0;
    for (const tinygltf::Primitive& primitive : mesh.primitives)
        count = std::max(count, primitive.targets.size());
    return count;
}

// The corners count from the primitive's own first vertex; base shifts them to the mesh's tables.
// The caller has already checked them against the primitive's vertex count.
void addTriangles(SceneMesh& mesh, int32_t material, int mode, const std::vector<uint32_t>& corners,
                  uint32_t base) {
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        // The face is added before its corners, since the table's size at this moment is the index
        // of the face's first corner.
        mesh.faces.push_back({mesh.corners.size(), 3, material});
        mesh.corners.insert(mesh.corners.end(), {base + a, base + b, base + c});
    };
    const size_t n = corners.size();
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        mesh.faces.reserve(mesh.faces.size() + n / 3);
        // n / 3 * 3 rounds down to whole triangles: 8 corners make 2 faces with 6 corners, and the
        // loop below likewise leaves the last two unused.
        mesh.corners.reserve(mesh.corners.size() + n / 3 * 3);
        for (size_t i = 0; i + 2 < n; i += 3)
            add(corners[i], corners[i + 1], corners[i + 2]);
    } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        // Every second triangle of a strip runs the other way round, so its first two corners are
        // swapped: corners 0, 1, 2, 3 give (0, 1, 2) and (2, 1, 3). The skipped joins still
        // advance i, which keeps the parity right for the triangles after them.
        for (size_t i = 0; i + 2 < n; ++i) {
            const uint32_t a = corners[i], b = corners[i + 1], c = corners[i + 2];
            if (a == b || b == c || a == c)
                continue; // the joins between strips
            if (i % 2 == 0)
                add(a, b, c);
            else
                add(b, a, c);
        }
    } else {
        // A fan shares its first corner: 0, 1, 2, 3 give (0, 1, 2) and (0, 2, 3). Fewer than three
        // corners give nothing.
        for (size_t i = 1; i + 1 < n; ++i)
            add(corners[0], corners[i], corners[i + 1]);
    }
}

// Reads one mesh into `out`. The model, `where`, `out` and `result` are held by reference and must
// outlive the reader. Buffers kept outside the model are announced with useBytes before read, and
// droppedAttributes is complete only after it.
class MeshReader {
public:
    MeshReader(const tinygltf::Model& gltf, const std::string& where, AccessorReader::Budget budget,
               SceneMesh& out, FileResult& result)
        : gltf_(gltf), where_(where), accessors_(gltf, where, budget), out_(out), result_(result) {}

    bool read(const ChosenMesh& chosen) {
        // chosen.mesh must be a valid index here. The steps below depend on their order: the
        // transforms and the materials are needed by every primitive, and the targets must be
        // sized before they can be named or filled. After a failure `out` may be partly filled.
        const tinygltf::Mesh& mesh = gltf_.meshes[static_cast<size_t>(chosen.mesh)];
        // A mesh without a name is known by its node's.
        out_.name = mesh.name.empty() && chosen.node >= 0
                        ? gltf_.nodes[static_cast<size_t>(chosen.node)].name
                        : mesh.name;
        transform_ = nodeTransform(gltf_, chosen.node);
        normalTransform_ = normalMatrix(transform_);
        readMaterials();
        const size_t targets = targetCount(mesh);
        out_.targets.resize(targets);
        readTargetNames(mesh);
        for (size_t p = 0; p < mesh.primitives.size(); ++p)
            if (!readPrimitive(mesh.primitives[p], p))
                return false;
        return true;
    }

    // Makes the accessors read this buffer from the given bytes, since the model holds only a
    // placeholder for it.
    void useBytes(size_t buffer, std::span<const unsigned char> bytes) {
        accessors_.useBytes(buffer, bytes);
    }

private:
    // One entry per glTF material, in file order and with none skipped, so that a primitive's
    // material number can be used unchanged as an index into out_.materials.
    void readMaterials() {
        for (const tinygltf::Material& material : gltf_.materials) {
            SceneMaterial scene;
            scene.name = material.name;
            const auto& colour = material.pbrMetallicRoughness.baseColorFactor;
            for (size_t c = 0; c < 4 && c < colour.size(); ++c)
                scene.diffuse[c] = static_cast<float>(colour[c]);
            out_.materials.push_back(scene);
        }
    }

    void readTargetNames(const tinygltf::Mesh& mesh) {
        // Target names are a convention of the mesh's extras, not a required part of glTF. A
        // missing, short or partly non-text list is accepted: the third target without a usable
        // name becomes "target 3".
        const tinygltf::Value& extras = mesh.extras;
        const tinygltf::Value* names = nullptr;
        if (extras.IsObject() && extras.Has("targetNames") && extras.Get("targetNames").IsArray())
            names = &extras.Get("targetNames");
        for (size_t t = 0; t < out_.targets.size(); ++t) {
            SceneTarget& target = out_.targets[t];
            if (names && t < names->ArrayLen() && names->Get(static_cast<int>(t)).IsString())
                target.name = names->Get(static_cast<int>(t)).Get<std::string>();
            if (target.name.empty())
                target.name = "target " + std::to_string(t + 1);
            if (t < mesh.weights.size())
                target.weight = static_cast<float>(mesh.weights[t]);
        }
    }

    // Stores the failure and returns false, so that a caller can end with a single return
    // statement.
    bool fail(FileResult failure) {
        result_ = std::move(failure);
        return false;
    }

    bool readPrimitive(const tinygltf::Primitive& primitive, size_t number) {
        const std::string which = "primitive " + std::to_string(number + 1);
        // A negative mode means the file gave none, for which glTF prescribes triangles.
        const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
        if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
            mode != TINYGLTF_MODE_TRIANGLE_FAN) {
            // Returning true after the warning lets the mesh's other primitives still be read.
            result_.warnings.push_back(where_ + ": " + which + " of mesh " + out_.name +
                                       " holds points or lines and is skipped");
            return true;
        }
        auto position = primitive.attributes.find("POSITION");
        if (position == primitive.attributes.end())
            return fail(FileResult::failure(where_ + ": " + which + " of mesh " + out_.name +
                                            " has no POSITION"));
        std::vector<Vector3> values;
        if (FileResult read = accessors_.vectors(position->second, 3, values); !read)
            return fail(read);
        // The count is taken before the values are moved away, and base before they are appended.
        // Base is both the offset for this primitive's corners and the size that a complete
        // attribute table must have at this point.
        const size_t count = values.size();
        const size_t base = out_.positions.size();
        if (base + count > std::numeric_limits<int32_t>::max())
            return fail(FileResult::failure(where_ + ": the mesh is too large"));
        transformAll(transform_, values, true, false);
        append(out_.positions, std::move(values));
        if (!readAttribute(primitive, "NORMAL", 3, count, base, out_.normals) ||
            !readAttribute(primitive, "TEXCOORD_0", 2, count, base, out_.texCoords) ||
            !readTargets(primitive, count))
            return false;

        std::vector<uint32_t> corners;
        if (primitive.indices >= 0) {
            if (FileResult read = accessors_.indices(primitive.indices, corners); !read)
                return fail(read);
            // The test must come before base is added. With 4 vertices and base 10, index 5 would
            // become 15 and could silently name a vertex of another primitive.
            for (uint32_t c : corners)
                if (c >= count)
                    return fail(FileResult::failure(
                        where_ + ": " + which + " of mesh " + out_.name + " uses vertex " +
                        std::to_string(c) + " of " + std::to_string(count)));
        } else {
            // Without indices the vertices are used once each, in their order.
            corners.resize(count);
            for (size_t c = 0; c < count; ++c)
                corners[c] = static_cast<uint32_t>(c);
        }
        // -1 stands for no material; a number outside the table is treated the same way and does
        // not fail the import.
        int32_t material = -1;
        if (primitive.material >= 0 &&
            static_cast<size_t>(primitive.material) < out_.materials.size())
            material = primitive.material;
        addTriangles(out_, material, mode, corners, static_cast<uint32_t>(base));
        return true;
    }

    // NORMAL or TEXCOORD_0: kept only when every primitive read so far had it too, since OBJ
    // corners either all carry one or not.
    bool readAttribute(const tinygltf::Primitive& primitive, const std::string& name,
                       int components, size_t count, size_t base, std::vector<Vector3>& table) {
        auto found = primitive.attributes.find(name);
        // A table shorter than base shows that an earlier primitive lacked the attribute. If the
        // first primitive has 100 vertices and no NORMAL, the second arrives with base 100 and an
        // empty table, so its normals are left out too.
        if (found == primitive.attributes.end() || table.size() != base) {
            // Noted only when some primitive does have the attribute; if none has it, nothing is
            // lost and no warning is due. The same name may be noted more than once.
            if (found != primitive.attributes.end() || !table.empty())
                dropped_.push_back(name);
            table.clear();
            return true;
        }
        std::vector<Vector3> values;
        if (FileResult read = accessors_.vectors(found->second, components, values); !read)
            return fail(read);
        if (values.size() != count)
            return fail(FileResult::failure(where_ + ": " + name + " of mesh " + out_.name +
                                            " has another count than POSITION"));
        // Normals go through their own matrix and are brought back to unit length. Texture
        // coordinates are flipped, as glTF counts v from the top: 0.25 becomes 0.75.
        if (components == 3)
            transformAll(normalTransform_, values, false, true);
        else
            for (Vector3& v : values)
                v = {v.x, 1.0f - v.y, 0.0f};
        append(table, std::move(values));
        return true;
    }

    bool readTargets(const tinygltf::Primitive& primitive, size_t count) {
        // Runs over the mesh's targets, not the primitive's, so that each displacement table grows
        // by `count` per primitive and stays as long as the positions.
        for (size_t t = 0; t < out_.targets.size(); ++t) {
            std::vector<Vector3>& displacement = out_.targets[t].displacement;
            const size_t base = displacement.size();
            // Every target holds a displacement per vertex, also where the file gives none.
            if (!accessors_.spend(3 * count, AccessorReader::Pool::Targets))
                return fail(FileResult::failure(where_ + ": mesh " + out_.name +
                                                " has more morph targets than the file can "
                                                "give vertices for"));
            bool given = false;
            int accessor = 0;
            if (t < primitive.targets.size())
                if (auto found = primitive.targets[t].find("POSITION");
                    found != primitive.targets[t].end()) {
                    given = true;
                    accessor = found->second;
                }
            // Reached when the primitive has fewer targets than the mesh, or when the target
            // changes other attributes but not the position. The added entries are zero, so these
            // vertices stay put.
            if (!given) {
                displacement.resize(base + count);
                continue;
            }
            std::vector<Vector3> values;
            if (FileResult read =
                    accessors_.vectors(accessor, 3, values, AccessorReader::Pool::Targets);
                !read)
                return fail(read);
            if (values.size() != count)
                return fail(FileResult::failure(where_ + ": morph target " + out_.targets[t].name +
                                                " of mesh " + out_.name +
                                                " has another count than POSITION"));
            // Displacements are differences between points, so the translation is left out: with a
            // node moved by 5, every vertex would otherwise shift by another 5 at weight 1. Their
            // length carries meaning and is not normalized.
            transformAll(transform_, values, false, false);
            append(displacement, std::move(values));
        }
        return true;
    }

    const tinygltf::Model& gltf_;
    const std::string& where_;
    AccessorReader accessors_;
    SceneMesh& out_;
    FileResult& result_;
    Matrix transform_ = kIdentity;
    Matrix normalTransform_ = kIdentity;
    std::vector<std::string> dropped_;

public:
    const std::vector<std::string>& droppedAttributes() const { return dropped_; }
};

// Images are not needed: they are neither decoded nor checked.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
    // True tells tinygltf that the image was dealt with, so loading goes on.
    return true;
}

bool refuseFile(std::vector<unsigned char>*, std::string* error, const std::string& path, void*) {
    // The message reaches the user through the library's error text; returning false makes the
    // read fail.
    if (error)
        *error += "external file " + path + " is not read here";
    return false;
}

// Without a folder nothing outside the bytes is looked at, not even whether it exists.
bool anyExists(const std::string&, void*) {
    // Answering yes sends the library on to refuseFile, whose message names the path.
    return true;
}

std::string asGiven(const std::string& path, void*) {
    return path;
}

// The buffers of a GLB that its binary chunk holds, read where the file's bytes lie: tinygltf is
// given the JSON alone with a small placeholder for each, so that it copies none of the chunk.
struct EmbeddedBuffers {
    std::string glb; // what tinygltf reads instead; empty when it reads the file as it is
    // The spans point into the caller's bytes and own nothing.
    std::vector<std::pair<size_t, std::span<const unsigned char>>> bytes; // buffer, its bytes
};

// The binary chunk of a GLB laid out so that the library takes it as it stands (every length in
// place, both chunks aligned); false otherwise, and the library then reads or refuses the bytes
// as they are.
bool glbBinaryChunk(std::string_view bytes, std::string_view& json, std::string_view& binary) {
    // 20 bytes are the file header of 12 and the first chunk's header of 8. The size is tested
    // first, so that the words are read only where bytes exist.
    if (bytes.size() < 20 || bytes.substr(0, 4) != "glTF" || glbWord(bytes, 4) != 2 ||
        glbWord(bytes, 8) != bytes.size() || glbWord(bytes, 16) != 0x4E4F534A)
        return false;
    const size_t jsonSize = glbWord(bytes, 12);
    // jsonSize is compared before it is subtracted, as the unsigned difference would otherwise
    // wrap round. The 12 bytes left over must hold the second chunk's header of 8 and at least 4
    // bytes of data.
    if (jsonSize < 1 || jsonSize % 4 != 0 || jsonSize > bytes.size() - 20 ||
        bytes.size() - 20 - jsonSize < 12)
        return false;
    const size_t at = 20 + jsonSize;
    const size_t binarySize = glbWord(bytes, at);
    // In a file of 64 bytes with 24 of JSON, `at` is 44 and the binary chunk may hold up to 64 -
    // 44 - 8 = 12 bytes.
    if (binarySize < 4 || binarySize % 4 != 0 || binarySize > bytes.size() - at - 8 ||
        glbWord(bytes, at + 4) != 0x004E4942)
        return false;
    json = bytes.substr(20, jsonSize);
    binary = bytes.substr(at + 8, binarySize);
    return true;
}

// Fills `out` when every buffer without a URI takes its bytes from the binary chunk (1 up to the
// chunk's size of them) and no image lies in a buffer view (the library would read its bytes).
void setBinaryChunkAside(std::string_view bytes, EmbeddedBuffers& out) {
    // Every early return leaves `out` empty, and the library then gets the file unchanged. Edits
    // are made to a parsed copy, and `out` is filled only at the very end, so there is no
    // half-done state.
    std::string_view text, binary;
    if (!glbBinaryChunk(bytes, text, binary))
        return;
    // The last argument turns exceptions off: unreadable JSON gives a value that is not an object
    // and ends at the next test.
    nlohmann::json root = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!root.is_object() || !root.contains("buffers") || !root["buffers"].is_array())
        return;
    if (root.contains("images")) {
        if (!root["images"].is_array())
            return;
        for (const nlohmann::json& image : root["images"])
            if (!image.is_object() || image.contains("bufferView"))
                return;
    }
    std::vector<std::pair<size_t, std::span<const unsigned char>>> embedded;
    nlohmann::json& buffers = root["buffers"];
    for (size_t b = 0; b < buffers.size(); ++b) {
        nlohmann::json& buffer = buffers[b];
        if (!buffer.is_object())
            return;
        // A buffer with a URI of its own stays as it is and is loaded by the library.
        if (buffer.contains("uri")) {
            if (!buffer["uri"].is_string() || buffer["uri"].get_ref<const std::string&>().empty())
                return;
            continue;
        }
        if (!buffer.contains("byteLength") || !buffer["byteLength"].is_number_unsigned())
            return;
        const auto size = buffer["byteLength"].get<uint64_t>();
        if (size < 1 || size > binary.size())
            return;
        // The span takes the declared length, which may be less than the chunk's because of
        // padding: 10 bytes in a chunk of 12. It is stored before byteLength is overwritten below.
        embedded.emplace_back(
            b, std::span(reinterpret_cast<const unsigned char*>(binary.data()), size));
        buffer["uri"] = std::string(kPlaceholderBufferUri);
        buffer["byteLength"] = 4;
    }
    if (embedded.empty())
        return;
    std::string json = root.dump();
    // Chunks are padded to a multiple of 4, JSON with spaces: 10 bytes get 2 more, while 12 get (4
    // - 0) % 4 = 0.
    json.append((4 - json.size() % 4) % 4, ' ');
    if (json.size() > std::numeric_limits<uint32_t>::max() - 20)
        return;
    out.glb = "glTF";
    appendGlbWord(out.glb, 2);
    appendGlbWord(out.glb, static_cast<uint32_t>(20 + json.size()));
    appendGlbWord(out.glb, static_cast<uint32_t>(json.size()));
    appendGlbWord(out.glb, 0x4E4F534A);
    out.glb += json;
    out.bytes = std::move(embedded);
}
} // namespace

FileResult readGltfMesh(std::string_view bytes, bool binary, const std::string& where,
                        const std::string& folder, const std::string& meshName, SceneMesh& out,
                        std::string* owner) {
    // tinygltf takes the length as an unsigned int, so a larger size would be cut off in the cast
    // below.
    if (bytes.size() > std::numeric_limits<unsigned int>::max())
        return FileResult::failure(where + ": the file is too large");
    std::string_view json = bytes;
    if (binary)
        if (FileResult chunk = glbJsonChunk(bytes, where, json); !chunk)
            return chunk;
    std::vector<std::string> bufferFiles;
    if (FileResult checked = checkGltfJson(json, where, bufferFiles); !checked)
        return checked;
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(skipImage, nullptr);
    GltfFiles files(folder, bufferFiles);
    if (folder.empty())
        loader.SetFsCallbacks(
            {&anyExists, &asGiven, &refuseFile, &tinygltf::WriteWholeFile, nullptr});
    else
        loader.SetFsCallbacks(files.callbacks());
    // tinygltf reads compressed files only once they are rewritten (gltf_compression.h).
    std::string rewritten;
    CompressedParts compressed;
    if (FileResult prepared = prepareCompressedGltf(bytes, binary, where, rewritten, compressed);
        !prepared)
        return prepared;
    EmbeddedBuffers embedded;
    // A plain text search is enough: an extension name that turns up elsewhere in the JSON merely
    // means that the library copies the chunk as usual.
    if (binary && rewritten.empty() && json.find("KHR_draco_mesh_compression") == json.npos &&
        json.find("EXT_meshopt_compression") == json.npos)
        setBinaryChunkAside(bytes, embedded);
    const std::string_view input = !embedded.glb.empty() ? std::string_view(embedded.glb)
                                   : rewritten.empty()   ? bytes
                                                         : std::string_view(rewritten);
    // Tested again because the rewritten file can be larger than the one given.
    if (input.size() > std::numeric_limits<unsigned int>::max())
        return FileResult::failure(where + ": the file is too large");
    tinygltf::Model gltf;
    std::string error, warning;
    bool loaded = false;
    try {
        const auto size = static_cast<unsigned int>(input.size());
        loaded =
            binary
                ? loader.LoadBinaryFromMemory(&gltf, &error, &warning,
                                              reinterpret_cast<const unsigned char*>(input.data()),
                                              size, folder)
                : loader.LoadASCIIFromString(&gltf, &error, &warning, input.data(), size, folder);
    } catch (const std::bad_alloc&) {
        throw; // the program's edge says so
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // Unless the buffers are read from the file's own bytes, the library has its copy of them:
    // the file's bytes are not read again.
    const size_t fileSize = bytes.size();
    // Swapping with an empty string gives the memory back, which clear() need not do. If the owner
    // holds the file, `bytes`, `json` and `input` must not be read after this.
    if (owner && embedded.bytes.empty())
        std::string().swap(*owner);
    std::string().swap(rewritten);
    std::string().swap(embedded.glb);
    // Asked before `loaded`, so that a problem with a buffer file is reported in its own words and
    // not as an unreadable glTF.
    if (!files.failure().empty())
        return FileResult::failure(where + ": " + files.failure());
    if (!loaded) {
        error = tidyLibraryError(error);
        return FileResult::failure(where + ": not a readable glTF file" +
                                   (error.empty() ? std::string() : ": " + error));
    }
    for (const std::string& extension : gltf.extensionsRequired)
        if (!readableExtension(extension))
            return FileResult::failure(where + ": the file needs the glTF extension " + extension +
                                       ", which is not supported");
    const ChosenMesh mesh = chooseMesh(gltf, meshName);
    if (mesh.mesh < 0)
        return FileResult::failure(meshName.empty()
                                       ? where + ": the file holds no mesh"
                                       : where + ": the file holds no mesh or node named \"" +
                                             meshName + "\" (" + namesThere(gltf) + ")");
    // The values read, a multiple of what the files hold (decoded data included): the mesh's a
    // few times its bytes (an accessor several primitives share is read again), the morph
    // targets' more, as sparse and empty ones expand beyond the bytes that give them.
    size_t held = fileSize + files.bytesRead();
    const size_t decodeLimit = (size_t{16} << 20) + 64 * held;
    // Goes in as the allowance and comes back as what is left of it, so the difference below is
    // the size of the decoded data. With 1 MiB held the limit is 16 + 64 = 80 MiB.
    size_t decodedBytes = decodeLimit;
    if (FileResult decoded = decodeCompressedGltf(gltf, compressed, mesh.mesh, where, decodedBytes);
        !decoded)
        return decoded;
    held += decodeLimit - decodedBytes;
    // With 1 MiB held the mesh may read about 3 million values and its targets about 21 million. A
    // target costs at least 3 values per vertex even when empty, so 10000 vertices allow at most
    // 699 targets.
    const AccessorReader::Budget budget{(size_t{1} << 20) + 2 * held,
                                        (size_t{4} << 20) + 16 * held};
    FileResult result = FileResult::success();
    MeshReader reader(gltf, where, budget, out, result);
    // This must come before read, or the accessors would find only the placeholders.
    for (const auto& [buffer, held] : embedded.bytes)
        reader.useBytes(buffer, held);
    const bool read = reader.read(mesh);
    // The second chance to free the file: when buffers were read from its own bytes, they were
    // needed until now. The spans in `embedded` must not be used any more.
    if (owner)
        std::string().swap(*owner);
    if (!read)
        return result;
    // Reached, for example, when every primitive held points or lines and was skipped.
    if (out.faces.empty())
        return FileResult::failure(where + ": mesh " + out.name + " has no triangles");
    // Searching by name gives one warning per attribute, however many primitives caused it to be
    // dropped.
    for (const std::string& name : {std::string("NORMAL"), std::string("TEXCOORD_0")})
        if (std::find(reader.droppedAttributes().begin(), reader.droppedAttributes().end(), name) !=
            reader.droppedAttributes().end())
            result.warnings.push_back(where + ": mesh " + out.name + ": " + name +
                                      " is left out, as not every primitive has it");
    return result;
}

} // namespace kalvex
