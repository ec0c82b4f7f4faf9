/*
 * Writes a model and its morph targets as a glTF file of one mesh, one node and one buffer.
 * checkExport refuses bad requests first; exportChecked then prepares normals, builds the glTF
 * vertices and target displacements, frees what is no longer read, and has gltfModel pack the rest
 * through BufferWriter. The result goes out as .gltf text or, through writeGlb, as a .glb whose
 * binary chunk comes straight from the model's buffer. Memory shapes much of the order: tables are
 * moved rather than copied and released before the large buffer is made.
 */
#include "exchange/gltf_export.h"

#include "base/parallel_for.h"
#include "exchange/detail/glb_words.h"
#include "exchange/detail/gltf_mesh.h"
#include "exchange/detail/gltf_targets.h"
#include "formats/atomic_file.h"
#include "formats/omt_format.h"
#include "formats/text_encoding.h"
#include "formats/text_scan.h"
#include "model/mesh_preparation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>
#include <tiny_gltf.h>
#include <utility>

namespace kalvex {
namespace {

std::string positionLabel(const CModel& model, int32_t position) {
    return "vertex " + std::to_string(position + 1) + " of " + model.name;
}

// glTF takes no NaN or infinity.
FileResult checkFinite(const CModel& model, const GltfMesh& mesh,
                       const std::vector<GltfTarget>& targets, const MorphTargetList& list) {
    // Goes by the glTF vertices, so a bad position that none of them uses refuses nothing.
    // targets[k] and list[k] must be the same morph target, since the message takes its name from
    // the list.
    for (const GltfVertex& vertex : mesh.vertices) {
        if (!isFinite(model.positions[static_cast<size_t>(vertex.position)]))
            return FileResult::failure(positionLabel(model, vertex.position) +
                                       " has a coordinate that is not a finite number");
        if (!std::isfinite(vertex.u) || !std::isfinite(vertex.v))
            return FileResult::failure("a texture coordinate of " +
                                       positionLabel(model, vertex.position) +
                                       " is not a finite number");
    }
    for (size_t k = 0; k < targets.size(); ++k)
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            if (!isFinite(targets[k].positionDeltas[i]))
                return FileResult::failure("morph target " + std::to_string(k + 1) + " \"" +
                                           list[k].name + "\" moves " +
                                           positionLabel(model, mesh.vertices[i].position) +
                                           " by a displacement that is not a finite number");
    return FileResult::success();
}

// Appends tightly packed data to the one buffer, each view at a 4-byte boundary.
class BufferWriter {
public:
    // The writer works on buffer 0, which it creates here, so the model must come without buffers
    // and outlive the writer.
    explicit BufferWriter(tinygltf::Model& model) : model_(model) { model_.buffers.emplace_back(); }

    // Room for every view to come, so that the buffer is not moved as it grows; its pages are
    // mapped side by side (a fault per page on first touch costs more than the packing).
    void reserve(size_t bytes) {
        std::vector<unsigned char>& buffer = model_.buffers[0].data;
        buffer.reserve(bytes);
        // Slices of 8 MiB, the last one shorter: 20 MiB make three, of 8, 8 and 4. The memory is
        // reserved but not yet part of the vector, whose size stays 0 until append() grows it.
        constexpr size_t kSlice = size_t{8} << 20;
        forEachIndex((bytes + kSlice - 1) / kSlice, defaultThreadCount(), [&](size_t i) {
            prefaultForWriting(buffer.data() + i * kSlice, std::min(kSlice, bytes - i * kSlice));
        });
    }

    // value(i) for i < count, packed as three floats each, in ranges side by side. The ranges'
    // bounds are joined in range order, as one pass meets the values (of equal ones, such as -0
    // and 0, the first stays).
    template <class Value> int addVec3(size_t count, const Value& value, bool withBounds) {
        unsigned char* packed = append(count * 3 * sizeof(float));
        struct Bounds {
            double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
            double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        };
        // Rounded up, so that the last range takes the remainder: 150000 elements make two ranges
        // of 65536 and one of 18928. Each thread writes only its own elements and its own entry of
        // rangeBounds, so no lock is needed.
        const size_t ranges = (count + kPackedPerRange - 1) / kPackedPerRange;
        std::vector<Bounds> rangeBounds(ranges);
        forEachIndex(ranges, defaultThreadCount(), [&](size_t r) {
            Bounds bounds; // here: the ranges' entries share cache lines
            for (size_t i = r * kPackedPerRange; i < std::min(count, (r + 1) * kPackedPerRange);
                 ++i) {
                const Vector3& v = value(i);
                const float xyz[3] = {v.x, v.y, v.z};
                std::memcpy(packed + i * sizeof(xyz), xyz, sizeof(xyz));
                for (size_t axis = 0; axis < 3 && withBounds; ++axis) {
                    bounds.low[axis] = std::min(bounds.low[axis], double(xyz[axis]));
                    bounds.high[axis] = std::max(bounds.high[axis], double(xyz[axis]));
                }
            }
            rangeBounds[r] = bounds;
        });
        std::vector<double> low(3, std::numeric_limits<double>::infinity());
        std::vector<double> high(3, -std::numeric_limits<double>::infinity());
        for (const Bounds& bounds : rangeBounds)
            for (size_t axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], bounds.low[axis]);
                high[axis] = std::max(high[axis], bounds.high[axis]);
            }
        const int accessor = addAccessor(count * 3 * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER,
                                         TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
        // glTF demands min and max for positions; normals go without. Floats widen to double
        // exactly, so the bounds match the packed values.
        if (withBounds) {
            model_.accessors[static_cast<size_t>(accessor)].minValues = low;
            model_.accessors[static_cast<size_t>(accessor)].maxValues = high;
        }
        return accessor;
    }

    // value(i) for i < count as a morph target's accessor: unless `dense`, sparse (the indices
    // and values of the elements that are not zero, over zeros) where that takes fewer bytes,
    // and without any data when every element is zero. Bounds cover every element.
    template <class Value>
    int addTargetVec3(size_t count, const Value& value, bool withBounds, bool dense) {
        const std::vector<uint32_t> moved = movedElements(count, value);
        // The highest index is count - 1, so 256 elements still fit one byte (255) and 65536 still
        // fit two (65535).
        const size_t indexSize = count <= 0x100 ? 1 : count <= 0x10000 ? 2 : 4;
        // Both sizes include padding. With 10 of 1000 elements moved, the sparse form takes 20
        // bytes of indices and 120 of values, against 12000 when dense. A tie goes to the dense
        // form. With nothing moved the sparse size is 0, and the accessor below gets no data at
        // all.
        const size_t sparseBytes =
            viewBytes(moved.size() * indexSize) + viewBytes(moved.size() * 3 * sizeof(float));
        if (dense || sparseBytes >= viewBytes(count * 3 * sizeof(float)))
            return addVec3(count, value, withBounds);

        // The accessor's own bufferView stays unset, which glTF reads as all zeros; the sparse
        // part then replaces the moved elements. `count` is still the full number of vertices, as
        // every attribute of a primitive must have the same.
        tinygltf::Accessor accessor;
        accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        accessor.type = TINYGLTF_TYPE_VEC3;
        accessor.count = count;
        if (withBounds) {
            // The zeros count too.
            accessor.minValues.assign(3, moved.size() < count ? 0.0 : HUGE_VAL);
            accessor.maxValues.assign(3, moved.size() < count ? 0.0 : -HUGE_VAL);
            for (uint32_t i : moved) {
                const Vector3& v = value(i);
                const double xyz[3] = {v.x, v.y, v.z};
                for (size_t axis = 0; axis < 3; ++axis) {
                    accessor.minValues[axis] = std::min(accessor.minValues[axis], xyz[axis]);
                    accessor.maxValues[axis] = std::max(accessor.maxValues[axis], xyz[axis]);
                }
            }
        }
        if (!moved.empty()) {
            unsigned char* indices = append(moved.size() * indexSize);
            for (size_t k = 0; k < moved.size(); ++k) {
                const uint32_t i = moved[k];
                if (indexSize == 1)
                    indices[k] = static_cast<unsigned char>(i);
                else if (indexSize == 2) {
                    const auto small = static_cast<uint16_t>(i);
                    std::memcpy(indices + k * 2, &small, 2);
                } else
                    std::memcpy(indices + k * 4, &i, 4);
            }
            accessor.sparse.isSparse = true;
            accessor.sparse.count = static_cast<int>(moved.size());
            // This view has to be added before the values are appended: addView takes its start
            // from the latest append(), and the next one moves that on. The padding after narrow
            // indices also gives the float values the 4-byte alignment they need.
            accessor.sparse.indices.bufferView = addView(moved.size() * indexSize, 0);
            accessor.sparse.indices.byteOffset = 0; // tinygltf leaves them unset
            accessor.sparse.values.byteOffset = 0;
            accessor.sparse.indices.componentType =
                indexSize == 1   ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE
                : indexSize == 2 ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                 : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
            unsigned char* values = append(moved.size() * 3 * sizeof(float));
            for (size_t k = 0; k < moved.size(); ++k) {
                const Vector3& v = value(moved[k]);
                const float xyz[3] = {v.x, v.y, v.z};
                std::memcpy(values + k * sizeof(xyz), xyz, sizeof(xyz));
            }
            accessor.sparse.values.bufferView = addView(moved.size() * 3 * sizeof(float), 0);
        }
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size() - 1);
    }

    int addVec2(const std::vector<GltfVertex>& vertices) {
        unsigned char* packed = append(vertices.size() * 2 * sizeof(float));
        forEachRange(vertices.size(), kPackedPerRange, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const float uv[2] = {vertices[i].u, vertices[i].v};
                std::memcpy(packed + i * sizeof(uv), uv, sizeof(uv));
            }
        });
        return addAccessor(vertices.size() * 2 * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER,
                           TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, vertices.size());
    }

    // Indices as unsigned short when every index fits below the restart value 65535.
    int addIndices(const std::vector<uint32_t>& indices, size_t vertexCount) {
        // 65535 vertices have 65534 as their highest index and still take two bytes each; one
        // vertex more switches to four. bufferBytes repeats this limit and must change with it.
        if (vertexCount <= 0xFFFF) {
            unsigned char* packed = append(indices.size() * sizeof(uint16_t));
            for (size_t i = 0; i < indices.size(); ++i) {
                const auto small = static_cast<uint16_t>(indices[i]);
                std::memcpy(packed + i * sizeof(small), &small, sizeof(small));
            }
            return addAccessor(
                indices.size() * sizeof(uint16_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER,
                TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, indices.size());
        }
        if (!indices.empty())
            std::memcpy(append(indices.size() * sizeof(uint32_t)), indices.data(),
                        indices.size() * sizeof(uint32_t));
        return addAccessor(indices.size() * sizeof(uint32_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER,
                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                           indices.size());
    }

    // The bytes of a view for `bytes`, at the buffer's end: the buffer is 4-byte aligned there.
    static size_t viewBytes(size_t bytes) { return (bytes + 3) / 4 * 4; }

    size_t size() const { return model_.buffers[0].data.size(); }

private:
    static constexpr size_t kPackedPerRange = 65536;

    // The elements of value(i), i < count, that are not zero, in order.
    template <class Value>
    static std::vector<uint32_t> movedElements(size_t count, const Value& value) {
        const size_t ranges = (count + kPackedPerRange - 1) / kPackedPerRange;
        std::vector<std::vector<uint32_t>> found(ranges);
        forEachIndex(ranges, defaultThreadCount(), [&](size_t r) {
            for (size_t i = r * kPackedPerRange; i < std::min(count, (r + 1) * kPackedPerRange);
                 ++i) {
                const Vector3& v = value(i);
                // -0 compares equal to 0 and counts as not moved, so its sign is lost in the
                // sparse form.
                if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f)
                    found[r].push_back(static_cast<uint32_t>(i));
            }
        });
        std::vector<uint32_t> moved;
        // Each range lists its elements in rising order, and joining the lists in range order
        // keeps that for the whole. glTF requires sparse indices to be strictly increasing.
        for (const std::vector<uint32_t>& part : found)
            moved.insert(moved.end(), part.begin(), part.end());
        return moved;
    }

    // Room for `bytes` at the buffer's end, where the next view starts; the view is zero-padded
    // to a 4-byte boundary.
    unsigned char* append(size_t bytes) {
        // Every append leaves the size a multiple of 4, so viewStart_ is aligned without further
        // care. The pointer returned is good only until the next append, which may move the buffer
        // if reserve() was given too little.
        std::vector<unsigned char>& buffer = model_.buffers[0].data;
        viewStart_ = buffer.size();
        buffer.resize(viewStart_ + viewBytes(bytes), 0);
        return buffer.data() + viewStart_;
    }

    // The view of the bytes appended last; `target` 0 for none (sparse parts).
    int addView(size_t bytes, int target) {
        // The length is that of the data alone: 10 bytes of indices occupy 12 in the buffer, and
        // the 2 of padding belong to no view.
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = viewStart_;
        view.byteLength = bytes;
        view.target = target;
        model_.bufferViews.push_back(view);
        return static_cast<int>(model_.bufferViews.size() - 1);
    }

    // Describes the bytes of the latest append(), through addView. No other append may come
    // between packing the data and this call.
    int addAccessor(size_t bytes, int target, int componentType, int type, size_t count) {
        tinygltf::Accessor accessor;
        accessor.bufferView = addView(bytes, target);
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size() - 1);
    }

    size_t viewStart_ = 0;
    tinygltf::Model& model_;
};

int addMaterial(tinygltf::Model& out, const Material& material) {
    tinygltf::Material gltfMaterial;
    gltfMaterial.name = displayUtf8(material.name);
    std::vector<double>& colour = gltfMaterial.pbrMetallicRoughness.baseColorFactor;
    // std::clamp would let a NaN through, as every comparison with it is false, and JSON has no
    // way to write one; hence the separate test. Infinities and values out of range end at 0 or 1.
    for (size_t i = 0; i < 4; ++i)
        colour[i] = std::isnan(material.diffuse[i])
                        ? 0.0
                        : std::clamp(double(material.diffuse[i]), 0.0, 1.0);
    // glTF takes a material without this factor as fully metallic, so the 0 has to be set for the
    // diffuse colour to show as such.
    gltfMaterial.pbrMetallicRoughness.metallicFactor = 0.0;
    gltfMaterial.pbrMetallicRoughness.roughnessFactor = 1.0;
    // The program lights both sides of every face.
    gltfMaterial.doubleSided = true;
    out.materials.push_back(gltfMaterial);
    return static_cast<int>(out.materials.size() - 1);
}

// Accessor numbers by attribute name: `base` for the unmoved mesh, `targets` one map for each
// morph target, in target order. All primitives share them.
struct VertexAttributes {
    std::map<std::string, int> base;
    std::vector<std::map<std::string, int>> targets;
};

// The bytes of every view gltfModel makes.
size_t bufferBytes(const GltfMesh& mesh, size_t targets) {
    // Serves BufferWriter::reserve and counts every target as dense, which is an upper limit, as
    // the sparse form is taken only where it is smaller. For 1000 vertices with normals and 2
    // targets that is 12000 * 2 * 3 = 72000 bytes before texture coordinates and indices.
    const size_t n = mesh.vertices.size();
    const size_t vec3 = BufferWriter::viewBytes(n * 3 * sizeof(float));
    size_t bytes = vec3 * (1 + (mesh.hasNormals ? 1 : 0)) * (1 + targets);
    if (mesh.hasTexCoords)
        bytes += BufferWriter::viewBytes(n * 2 * sizeof(float));
    const size_t index = n <= 0xFFFF ? sizeof(uint16_t) : sizeof(uint32_t);
    for (const GltfPrimitive& primitive : mesh.primitives)
        bytes += BufferWriter::viewBytes(primitive.indices.size() * index);
    return bytes;
}

VertexAttributes addVertexData(BufferWriter& writer, const CModel& model, const GltfMesh& mesh,
                               const std::vector<GltfTarget>& targets, bool dense) {
    VertexAttributes attributes;
    const std::vector<GltfVertex>& vertices = mesh.vertices;
    const size_t n = vertices.size();
    // Positions are looked up through each vertex's `position`, because several glTF vertices may
    // share one model position. Bounds are asked for here and for the targets' POSITION, but not
    // for normals.
    attributes.base["POSITION"] = writer.addVec3(
        n,
        [&](size_t i) -> const Vector3& {
            return model.positions[static_cast<size_t>(vertices[i].position)];
        },
        true);
    if (mesh.hasNormals)
        attributes.base["NORMAL"] = writer.addVec3(
            n, [&](size_t i) -> const Vector3& { return vertices[i].normal; }, false);
    if (mesh.hasTexCoords)
        attributes.base["TEXCOORD_0"] = writer.addVec2(vertices);
    for (const GltfTarget& target : targets) {
        std::map<std::string, int> morph;
        morph["POSITION"] = writer.addTargetVec3(
            n, [&](size_t i) -> const Vector3& { return target.positionDeltas[i]; }, true, dense);
        if (mesh.hasNormals)
            morph["NORMAL"] = writer.addTargetVec3(
                n, [&](size_t i) -> const Vector3& { return target.normalDeltas[i]; }, false,
                dense);
        attributes.targets.push_back(std::move(morph));
    }
    return attributes;
}

tinygltf::Model gltfModel(const CModel& model, const MorphTargetList& list, const GltfMesh& mesh,
                          const std::vector<GltfTarget>& targets,
                          const std::vector<double>& weights, bool dense) {
    tinygltf::Model out;
    out.asset.version = "2.0";
    out.asset.generator = "Kalvex";
    BufferWriter writer(out);
    writer.reserve(bufferBytes(mesh, targets.size()));
    const VertexAttributes attributes = addVertexData(writer, model, mesh, targets, dense);

    tinygltf::Mesh gltfMesh;
    gltfMesh.name = displayUtf8(model.name);
    // Maps the model's material numbers to those of the output, -1 until first used. Primitives
    // with materials 2, 0 and 2 get slots 0, 1 and 0, so a shared material is written once and an
    // unused one not at all.
    std::vector<int> materialSlot(model.materials.size(), -1);
    for (const GltfPrimitive& primitive : mesh.primitives) {
        int& slot = materialSlot[static_cast<size_t>(primitive.material)];
        if (slot < 0)
            slot = addMaterial(out, model.materials[static_cast<size_t>(primitive.material)]);
        tinygltf::Primitive gltfPrimitive;
        gltfPrimitive.attributes = attributes.base;
        gltfPrimitive.targets = attributes.targets;
        gltfPrimitive.indices = writer.addIndices(primitive.indices, mesh.vertices.size());
        gltfPrimitive.material = slot;
        gltfPrimitive.mode = TINYGLTF_MODE_TRIANGLES;
        gltfMesh.primitives.push_back(std::move(gltfPrimitive));
    }
    gltfMesh.weights = weights;
    tinygltf::Value::Array names;
    // glTF has no field for the names of morph targets; mesh extras named targetNames are the
    // customary place. Their order must be that of each primitive's `targets`, as nothing but
    // position ties the two together.
    for (const MorphTarget& record : list)
        names.emplace_back(displayUtf8(record.name));
    tinygltf::Value::Object extras;
    extras["targetNames"] = tinygltf::Value(std::move(names));
    gltfMesh.extras = tinygltf::Value(std::move(extras));
    out.meshes.push_back(std::move(gltfMesh));

    tinygltf::Node node;
    node.name = displayUtf8(model.name);
    node.mesh = 0;
    out.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes.push_back(0);
    out.scenes.push_back(scene);
    out.defaultScene = 0;
    return out;
}

FileResult exportWeights(const MorphTargetList& list, const GltfExportOptions& options,
                         std::vector<double>& weights) {
    // No weights at all is allowed and gives every target 0; otherwise there must be one for each
    // target, since they are matched by position.
    if (!options.weights.empty() && options.weights.size() != list.size())
        return FileResult::failure(std::to_string(options.weights.size()) + " weights for " +
                                   std::to_string(list.size()) + " morph targets");
    weights.assign(list.size(), 0.0);
    for (size_t k = 0; k < options.weights.size(); ++k) {
        if (!std::isfinite(options.weights[k]))
            return FileResult::failure("the weight of morph target " + std::to_string(k + 1) +
                                       " is not a finite number");
        weights[k] = options.weights[k];
    }
    return FileResult::success();
}

// tinygltf's text for the model: .gltf with the buffer inline, or .glb.
FileResult tinygltfText(const tinygltf::Model& gltf, const std::string& path, bool binary,
                        std::string& text) {
    std::ostringstream stream;
    // The writer may throw as well as return false; both become a failure that names the path, so
    // no exception from it passes on to the caller.
    try {
        tinygltf::TinyGLTF writer;
        if (!writer.WriteGltfSceneToStream(&gltf, stream, !binary, binary))
            return FileResult::failure("cannot write " + path + ": the glTF writer failed");
    } catch (const std::exception& error) {
        return FileResult::failure("cannot write " + path + ": " + error.what());
    }
    text = std::move(stream).str();
    return FileResult::success();
}

FileResult writeGltfText(const tinygltf::Model& gltf, const std::string& path) {
    std::string text;
    if (FileResult made = tinygltfText(gltf, path, false, text); !made)
        return made;
    return writeFileAtomically(path, text);
}

// The .glb tinygltf writes, byte for byte, with the binary chunk written from the model's buffer
// where it is: tinygltf would copy the buffer and grow a stream around it. Its JSON is made with
// an empty buffer and gets the buffer's length back; the container is laid out as tinygltf's.
FileResult writeGlb(tinygltf::Model& gltf, const std::string& path) {
    // The buffer is moved out while tinygltf writes the JSON and moved back before the result is
    // looked at. The model is thus whole again for the fallback below, which needs the data.
    std::vector<unsigned char> bin = std::move(gltf.buffers[0].data);
    gltf.buffers[0].data.clear();
    std::string chunkless;
    FileResult made = tinygltfText(gltf, path, true, chunkless);
    gltf.buffers[0].data = std::move(bin);
    if (!made)
        return made;
    // The buffers entry as tinygltf writes it, without spaces, for a single empty buffer. It has
    // to be found exactly once: with no match, or with two, it would be unclear where the length
    // belongs, and the whole file is left to tinygltf.
    const std::string empty = "\"buffers\":[{\"byteLength\":0}]";
    std::string json;
    if (chunkless.size() >= 20)
        json = chunkless.substr(20, std::min<size_t>(glbWord(chunkless, 12), chunkless.size()));
    // The length put in below makes the text longer, so the padding that fitted the old text has
    // to go and is worked out again. The JSON ends in a brace, so no content is lost.
    while (!json.empty() && json.back() == ' ')
        json.pop_back(); // the chunk's padding
    const size_t at = json.find(empty);
    const std::vector<unsigned char>& data = gltf.buffers[0].data;
    if (data.empty() || at == std::string::npos || json.find(empty, at + 1) != std::string::npos) {
        std::string text; // not the layout expected: tinygltf writes the whole file
        if (FileResult whole = tinygltfText(gltf, path, true, text); !whole)
            return whole;
        return writeFileAtomically(path, text);
    }
    // The length here is that of the data without chunk padding, while the chunk header further
    // down counts the padding too.
    json.replace(at, empty.size(),
                 "\"buffers\":[{\"byteLength\":" + std::to_string(data.size()) + "}]");

    const auto padding = [](size_t size) {
        return static_cast<uint32_t>((4 - size % 4) % 4);
    };
    const auto jsonSize = static_cast<uint32_t>(json.size());
    // exportChecked has kept the buffer at least 1024 bytes under the 32-bit limit, so neither
    // this cast nor adding the padding can wrap.
    const auto binSize = static_cast<uint32_t>(data.size());
    std::string head = "glTF";
    appendGlbWord(head, 2);
    // File header, then header, data and padding of both chunks: a JSON text of 101 bytes and a
    // buffer of 52 give 12 + 8 + 101 + 3 + 8 + 52 = 184.
    appendGlbWord(head, 12 + 8 + jsonSize + padding(jsonSize) + 8 + binSize + padding(binSize));
    appendGlbWord(head, jsonSize + padding(jsonSize));
    appendGlbWord(head, 0x4E4F534A); // JSON
    head += json;
    head.append(padding(jsonSize), ' ');
    // BufferWriter leaves a multiple of 4 bytes, so the padding is 0 for its buffers; it is worked
    // out all the same, so that the layout does not depend on that.
    appendGlbWord(head, binSize + padding(binSize));
    appendGlbWord(head, 0x004E4942); // BIN
    const std::string tail(padding(binSize), '\0');
    return writeFileAtomically(
        path, std::vector<std::string_view>{
                  head, {reinterpret_cast<const char*>(data.data()), data.size()}, tail});
}

// clear() would keep the memory; swapping with an empty temporary hands it over to be freed at the
// end of the statement.
template <class T> void releaseTable(std::vector<T>& table) {
    std::vector<T>().swap(table);
}

// Frees `table` on a thread of its own, joined when the returned thread goes (here and now when
// the system starts none).
template <class T> std::jthread releaseAside(std::vector<T>&& table) {
    // The vector is moved to the heap so that the thread can own it through the lambda. If the
    // thread cannot start, the lambda is destroyed with the exception and frees the table here.
    // Either way `table` itself is left empty at once.
    auto spent = std::make_unique<std::vector<T>>(std::move(table));
    try {
        return std::jthread([spent = std::move(spent)]() mutable { spent.reset(); });
    } catch (const std::system_error&) {
        return {};
    }
}

// What refuses an export before any work; `weights` gets the default weights otherwise.
FileResult checkExport(const CModel& base, const MorphTargetList& list, const std::string& path,
                       const GltfExportOptions& options, std::vector<double>& weights) {
    if (!hasGltfExtension(path))
        return FileResult::failure(path + ": not a glTF file name (.gltf or .glb)");
    if (list.empty())
        return FileResult::failure("no morph target to export");
    if (FileResult result = exportWeights(list, options, weights); !result)
        return result;
    if (FileResult result = checkModelTables(base); !result)
        return result;
    return FileResult::success();
}

// The export of a checked base that the export may change (it is prepared and moved).
FileResult exportChecked(CModel&& base, const MorphTargetList& list, const std::string& path,
                         const GltfExportOptions& options, const std::vector<double>& weights,
                         GltfExportSummary& summary) {
    MorphDocument doc;
    doc.model1 = std::move(base);
    computeFaceNormals(doc.model1);
    buildVertexLinks(doc.model1);
    computeSmoothNormals(doc.model1, false);
    const GltfMesh mesh = buildGltfMesh(doc.model1);
    if (mesh.primitives.empty())
        return FileResult::failure(doc.model1.name +
                                   " has no face of three or more corners to export");

    doc.MTList = list;
    // The option can only switch byPosition on: a record that already has it keeps it. The list is
    // copied for this, as the caller's must stay as it is.
    for (MorphTarget& record : doc.MTList)
        record.byPosition = record.byPosition || options.byPosition;
    doc.distanceFactor = options.distanceFactor;
    std::vector<GltfTarget> targets;
    // Kept until the end, because a successful build may still carry warnings for the caller.
    FileResult built = buildGltfTargets(doc, mesh, targets);
    if (!built)
        return built;
    // From here on only model 1's positions, materials and name are read: the rest goes, so that
    // the glTF buffer and its text are not made beside two whole models. Unmapping a large table
    // takes a while: the faces and the links go on threads of their own while the targets are
    // checked, and are gone before the buffer is made.
    {
        // Both threads are joined at the closing brace, or at the early return if checkFinite
        // fails. The tables given away must not be read after this point; mesh and targets hold
        // their own data.
        std::jthread faces = releaseAside(std::move(doc.model1.faces));
        std::jthread links = releaseAside(std::move(doc.model1.vertexLinks));
        doc.model2 = CModel{};
        releaseTable(doc.model1.faceNormals);
        releaseTable(doc.model1.normals);
        releaseTable(doc.model1.texCoords);
        if (FileResult result = checkFinite(doc.model1, mesh, targets, list); !result)
            return result;
    }
    const bool binary = hasExtension(path, ".glb");
    tinygltf::Model gltf = gltfModel(doc.model1, list, mesh, targets, weights, options.dense);
    // A .glb states its lengths in 32-bit words, so the buffer may have at most 4294966271 bytes.
    // The test has to wait until the buffer is made, as sparse targets can make it far smaller
    // than bufferBytes reckoned.
    if (binary && gltf.buffers[0].data.size() > std::numeric_limits<uint32_t>::max() - 1024)
        return FileResult::failure(path + ": the mesh is too large for a .glb file (4 GiB)");
    FileResult written = binary ? writeGlb(gltf, path) : writeGltfText(gltf, path);
    // The summary is filled only when the file was written; after a failure it holds what the
    // caller put there. The warnings of building the targets are placed before those of writing,
    // in the order the work was done.
    if (written) {
        summary.vertices = mesh.vertices.size();
        summary.triangles = 0;
        for (const GltfPrimitive& primitive : mesh.primitives)
            summary.triangles += primitive.indices.size() / 3;
        summary.primitives = mesh.primitives.size();
        summary.targets = targets.size();
        written.warnings.insert(written.warnings.begin(), built.warnings.begin(),
                                built.warnings.end());
    }
    return written;
}

} // namespace

bool hasGltfExtension(std::string_view path) {
    return hasExtension(path, ".gltf") || hasExtension(path, ".glb");
}

FileResult exportGltf(const CModel& base, const MorphTargetList& list, const std::string& path,
                      const GltfExportOptions& options) {
    GltfExportSummary summary;
    return exportGltf(base, list, path, options, summary);
}

FileResult exportGltf(const CModel& base, const MorphTargetList& list, const std::string& path,
                      const GltfExportOptions& options, GltfExportSummary& summary) {
    std::vector<double> weights;
    if (FileResult result = checkExport(base, list, path, options, weights); !result)
        return result;
    // Preparing the export changes and empties the model, so the caller's const one is copied. The
    // copy comes after the checks, so a refused export does not pay for it.
    CModel copy;
    copy.assign(base);
    return exportChecked(std::move(copy), list, path, options, weights, summary);
}

// Uses up the caller's model and so spares the copy. A request that checkExport refuses leaves
// `base` as it was; once exportChecked has begun, its contents are gone even if the export then
// fails.
FileResult exportGltf(CModel&& base, const MorphTargetList& list, const std::string& path,
                      const GltfExportOptions& options, GltfExportSummary& summary) {
    std::vector<double> weights;
    if (FileResult result = checkExport(base, list, path, options, weights); !result)
        return result;
    return exportChecked(std::move(base), list, path, options, weights, summary);
}

} // namespace kalvex
