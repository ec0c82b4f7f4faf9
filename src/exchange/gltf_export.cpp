#include "exchange/gltf_export.h"

#include "exchange/gltf_mesh.h"
#include "exchange/gltf_targets.h"
#include "formats/atomic_file.h"
#include "formats/omt_format.h"
#include "formats/text_encoding.h"
#include "model/mesh_preparation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <sstream>
#include <tiny_gltf.h>
#include <utility>

namespace kalvex {
namespace {

bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string positionLabel(const CModel& model, int32_t position) {
    return "vertex " + std::to_string(position + 1) + " of " + model.name;
}

// glTF takes no NaN or infinity.
FileResult checkFinite(const CModel& model, const GltfMesh& mesh,
                       const std::vector<GltfTarget>& targets, const MorphTargetList& list) {
    for (const GltfVertex& vertex : mesh.vertices) {
        if (!finite(model.positions[static_cast<size_t>(vertex.position)]))
            return FileResult::failure(positionLabel(model, vertex.position) +
                                       " has a coordinate that is not a finite number");
        if (!std::isfinite(vertex.u) || !std::isfinite(vertex.v))
            return FileResult::failure("a texture coordinate of " +
                                       positionLabel(model, vertex.position) +
                                       " is not a finite number");
    }
    for (size_t k = 0; k < targets.size(); ++k)
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            if (!finite(targets[k].positionDeltas[i]))
                return FileResult::failure("morph target " + std::to_string(k + 1) + " \"" +
                                           list[k].name + "\" moves " +
                                           positionLabel(model, mesh.vertices[i].position) +
                                           " by a displacement that is not a finite number");
    return FileResult::success();
}

// Appends tightly packed data to the one buffer, each view at a 4-byte boundary.
class BufferWriter {
public:
    explicit BufferWriter(tinygltf::Model& model) : model_(model) { model_.buffers.emplace_back(); }

    int addVec3(const std::vector<Vector3>& values, bool withBounds) {
        std::vector<float> packed;
        packed.reserve(values.size() * 3);
        for (const Vector3& v : values)
            packed.insert(packed.end(), {v.x, v.y, v.z});
        const int accessor =
            addAccessor(packed.data(), packed.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER,
                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, values.size());
        if (withBounds)
            setBounds(model_.accessors[static_cast<size_t>(accessor)], packed);
        return accessor;
    }

    int addVec2(const std::vector<float>& packed) {
        return addAccessor(packed.data(), packed.size() * sizeof(float),
                           TINYGLTF_TARGET_ARRAY_BUFFER, TINYGLTF_COMPONENT_TYPE_FLOAT,
                           TINYGLTF_TYPE_VEC2, packed.size() / 2);
    }

    // Indices as unsigned short when every index fits below the restart value 65535.
    int addIndices(const std::vector<uint32_t>& indices, size_t vertexCount) {
        if (vertexCount <= 0xFFFF) {
            std::vector<uint16_t> small(indices.begin(), indices.end());
            return addAccessor(
                small.data(), small.size() * sizeof(uint16_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER,
                TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, small.size());
        }
        return addAccessor(
            indices.data(), indices.size() * sizeof(uint32_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER,
            TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size());
    }

    size_t size() const { return model_.buffers[0].data.size(); }

private:
    int addAccessor(const void* data, size_t bytes, int target, int componentType, int type,
                    size_t count) {
        std::vector<unsigned char>& buffer = model_.buffers[0].data;
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = buffer.size();
        view.byteLength = bytes;
        view.target = target;
        const auto* begin = static_cast<const unsigned char*>(data);
        buffer.insert(buffer.end(), begin, begin + bytes);
        buffer.resize((buffer.size() + 3) / 4 * 4, 0);
        model_.bufferViews.push_back(view);

        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(model_.bufferViews.size() - 1);
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size() - 1);
    }

    static void setBounds(tinygltf::Accessor& accessor, const std::vector<float>& packed) {
        std::vector<double> low(3, std::numeric_limits<double>::infinity());
        std::vector<double> high(3, -std::numeric_limits<double>::infinity());
        for (size_t i = 0; i < packed.size(); ++i) {
            low[i % 3] = std::min(low[i % 3], double(packed[i]));
            high[i % 3] = std::max(high[i % 3], double(packed[i]));
        }
        accessor.minValues = low;
        accessor.maxValues = high;
    }

    tinygltf::Model& model_;
};

int addMaterial(tinygltf::Model& out, const Material& material) {
    tinygltf::Material gltfMaterial;
    gltfMaterial.name = displayUtf8(material.name);
    std::vector<double>& colour = gltfMaterial.pbrMetallicRoughness.baseColorFactor;
    for (size_t i = 0; i < 4; ++i)
        colour[i] = std::isnan(material.diffuse[i])
                        ? 0.0
                        : std::clamp(double(material.diffuse[i]), 0.0, 1.0);
    gltfMaterial.pbrMetallicRoughness.metallicFactor = 0.0;
    gltfMaterial.pbrMetallicRoughness.roughnessFactor = 1.0;
    // The program lights both sides of every face.
    gltfMaterial.doubleSided = true;
    out.materials.push_back(gltfMaterial);
    return static_cast<int>(out.materials.size() - 1);
}

struct VertexAttributes {
    std::map<std::string, int> base;
    std::vector<std::map<std::string, int>> targets;
};

VertexAttributes addVertexData(BufferWriter& writer, const CModel& model, const GltfMesh& mesh,
                               const std::vector<GltfTarget>& targets) {
    VertexAttributes attributes;
    std::vector<Vector3> values;
    values.reserve(mesh.vertices.size());
    for (const GltfVertex& vertex : mesh.vertices)
        values.push_back(model.positions[static_cast<size_t>(vertex.position)]);
    attributes.base["POSITION"] = writer.addVec3(values, true);
    if (mesh.hasNormals) {
        values.clear();
        for (const GltfVertex& vertex : mesh.vertices)
            values.push_back(vertex.normal);
        attributes.base["NORMAL"] = writer.addVec3(values, false);
    }
    if (mesh.hasTexCoords) {
        std::vector<float> packed;
        packed.reserve(mesh.vertices.size() * 2);
        for (const GltfVertex& vertex : mesh.vertices)
            packed.insert(packed.end(), {vertex.u, vertex.v});
        attributes.base["TEXCOORD_0"] = writer.addVec2(packed);
    }
    for (const GltfTarget& target : targets) {
        std::map<std::string, int> morph;
        morph["POSITION"] = writer.addVec3(target.positionDeltas, true);
        if (mesh.hasNormals)
            morph["NORMAL"] = writer.addVec3(target.normalDeltas, false);
        attributes.targets.push_back(std::move(morph));
    }
    return attributes;
}

tinygltf::Model gltfModel(const CModel& model, const MorphTargetList& list, const GltfMesh& mesh,
                          const std::vector<GltfTarget>& targets,
                          const std::vector<double>& weights) {
    tinygltf::Model out;
    out.asset.version = "2.0";
    out.asset.generator = "Kalvex";
    BufferWriter writer(out);
    const VertexAttributes attributes = addVertexData(writer, model, mesh, targets);

    tinygltf::Mesh gltfMesh;
    gltfMesh.name = displayUtf8(model.name);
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
    if (!hasGltfExtension(path))
        return FileResult::failure(path + ": not a glTF file name (.gltf or .glb)");
    if (list.empty())
        return FileResult::failure("no morph target to export");
    std::vector<double> weights;
    if (FileResult result = exportWeights(list, options, weights); !result)
        return result;
    if (FileResult result = checkModelTables(base); !result)
        return result;

    MorphDocument doc;
    doc.model1.assign(base);
    computeFaceNormals(doc.model1);
    buildVertexLinks(doc.model1);
    computeSmoothNormals(doc.model1, false);
    const GltfMesh mesh = buildGltfMesh(doc.model1);
    if (mesh.primitives.empty())
        return FileResult::failure(base.name + " has no face of three or more corners to export");

    doc.MTList = list;
    for (MorphTarget& record : doc.MTList)
        record.byPosition = record.byPosition || options.byPosition;
    doc.distanceFactor = options.distanceFactor;
    std::vector<GltfTarget> targets;
    if (FileResult result = buildGltfTargets(doc, mesh, targets); !result)
        return result;
    if (FileResult result = checkFinite(doc.model1, mesh, targets, list); !result)
        return result;

    const bool binary = hasExtension(path, ".glb");
    const tinygltf::Model gltf = gltfModel(doc.model1, list, mesh, targets, weights);
    if (binary && gltf.buffers[0].data.size() > std::numeric_limits<uint32_t>::max() - 1024)
        return FileResult::failure(path + ": the mesh is too large for a .glb file (4 GiB)");
    std::ostringstream text;
    try {
        tinygltf::TinyGLTF writer;
        if (!writer.WriteGltfSceneToStream(&gltf, text, !binary, binary))
            return FileResult::failure("cannot write " + path + ": the glTF writer failed");
    } catch (const std::exception& error) {
        return FileResult::failure("cannot write " + path + ": " + error.what());
    }
    FileResult written = writeFileAtomically(path, std::move(text).str());
    if (written) {
        summary.vertices = mesh.vertices.size();
        summary.triangles = 0;
        for (const GltfPrimitive& primitive : mesh.primitives)
            summary.triangles += primitive.indices.size() / 3;
        summary.primitives = mesh.primitives.size();
        summary.targets = targets.size();
    }
    return written;
}

} // namespace kalvex
