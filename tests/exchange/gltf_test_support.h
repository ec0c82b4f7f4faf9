/*
 * Builds morph records from a model in memory and turns an exported glTF file back into plain
 * vectors that a test can compare. A test loads a file with loadGltf, then hands the model and an
 * accessor number to readVec3 or readIndices; readVec3 goes through readFloats, which resolves
 * strides and sparse data with the help of viewData. Bad content is reported through non-fatal
 * gtest expectations, while an accessor, view or buffer number out of range makes at() throw.
 */
#pragma once
// Building small models in memory and reading exported glTF files back with tinygltf.

#include "model/model.h"
#include "morph/morph_target.h"
#include "support/models.h"
#include "support/scratch.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <tiny_gltf.h>
#include <vector>

namespace kalvex::test {

namespace fs = std::filesystem;

// A record by index: the given vertices of `model` moved by the given deltas.
inline MorphTarget makeRecord(const std::string& name, const CModel& model,
                              const std::vector<int32_t>& indices,
                              const std::vector<Vector3>& deltas) {
    MorphTarget record;
    record.name = name;
    // basept takes the vertex count of the whole model, not the number of moved vertices. Entry k
    // of indices, vertices and deltas belong together, so the caller must pass as many deltas as
    // indices.
    record.basept = static_cast<int32_t>(model.positions.size());
    record.indices = indices;
    for (int32_t i : indices)
        record.vertices.push_back(model.positions[static_cast<size_t>(i)]);
    record.deltas = deltas;
    return record;
}

inline tinygltf::Model loadGltf(const std::string& path) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    // The extension counts in all lower or all upper case; a name such as a.Glb goes to the text
    // loader.
    const bool binary = path.size() >= 4 && (path.ends_with(".glb") || path.ends_with(".GLB"));
    const bool ok = binary ? loader.LoadBinaryFromFile(&model, &error, &warning, path)
                           : loader.LoadASCIIFromFile(&model, &error, &warning, path);
    // Expectations do not stop the test, so after a failed load the model is still returned as the
    // loader left it. A mere warning fails the test too.
    EXPECT_TRUE(ok) << path << ": " << error;
    EXPECT_EQ(warning, "") << path;
    return model;
}

// The bytes of buffer view `index` from `offset` on.
inline const unsigned char* viewData(const tinygltf::Model& model, int index, size_t offset) {
    const tinygltf::BufferView& view = model.bufferViews.at(static_cast<size_t>(index));
    // The pointer reaches into the model's own buffer, so it is valid only while the model lives
    // and that buffer is unchanged.
    return model.buffers.at(static_cast<size_t>(view.buffer)).data.data() + view.byteOffset +
           offset;
}

// The elements of a float accessor, `components` floats each: the packed data (zeros without a
// buffer view) with the sparse part laid over it.
inline std::vector<float> readFloats(const tinygltf::Model& model, int accessorIndex,
                                     size_t components) {
    const tinygltf::Accessor& accessor = model.accessors.at(static_cast<size_t>(accessorIndex));
    EXPECT_EQ(accessor.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
    std::vector<float> out(accessor.count * components, 0.0f);
    if (accessor.bufferView >= 0) {
        const tinygltf::BufferView& view =
            model.bufferViews.at(static_cast<size_t>(accessor.bufferView));
        const unsigned char* data = viewData(model, accessor.bufferView, accessor.byteOffset);
        // A byteStride of 0 means tightly packed elements: three components are then 12 bytes
        // apart.
        const size_t stride = view.byteStride ? view.byteStride : components * sizeof(float);
        for (size_t i = 0; i < accessor.count; ++i)
            std::memcpy(&out[i * components], data + i * stride, components * sizeof(float));
    }
    if (!accessor.sparse.isSparse)
        return out;
    const auto& sparse = accessor.sparse;
    const unsigned char* indices =
        viewData(model, sparse.indices.bufferView, static_cast<size_t>(sparse.indices.byteOffset));
    const unsigned char* values =
        viewData(model, sparse.values.bufferView, static_cast<size_t>(sparse.values.byteOffset));
    const size_t size =
        tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(sparse.indices.componentType));
    for (size_t k = 0; k < static_cast<size_t>(sparse.count); ++k) {
        // Sparse indices may be narrower than four bytes, and memcpy fills only the low ones, so i
        // must start at zero: the bytes 02 01 give 258.
        uint32_t i = 0;
        std::memcpy(&i, indices + k * size, size); // little-endian
        EXPECT_LT(i, accessor.count);
        std::memcpy(&out.at(i * components), values + k * components * sizeof(float),
                    components * sizeof(float));
    }
    return out;
}

// Cuts the flat floats into threes; writing the bound as i + 2 < size keeps an empty accessor from
// wrapping below zero.
inline std::vector<Vector3> readVec3(const tinygltf::Model& model, int accessorIndex) {
    std::vector<float> f = readFloats(model, accessorIndex, 3);
    std::vector<Vector3> out;
    for (size_t i = 0; i + 2 < f.size(); i += 3)
        out.push_back({f[i], f[i + 1], f[i + 2]});
    return out;
}

// Widens 16-bit and 32-bit indices to 32 bits, taking them as tightly packed: the view's
// byteStride is not consulted.
inline std::vector<uint32_t> readIndices(const tinygltf::Model& model, int accessorIndex) {
    const tinygltf::Accessor& accessor = model.accessors.at(static_cast<size_t>(accessorIndex));
    const tinygltf::BufferView& view =
        model.bufferViews.at(static_cast<size_t>(accessor.bufferView));
    const unsigned char* data = model.buffers.at(static_cast<size_t>(view.buffer)).data.data() +
                                view.byteOffset + accessor.byteOffset;
    std::vector<uint32_t> out;
    for (size_t i = 0; i < accessor.count; ++i) {
        if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t value;
            std::memcpy(&value, data + i * 2, 2);
            out.push_back(value);
        } else {
            EXPECT_EQ(accessor.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
            uint32_t value;
            std::memcpy(&value, data + i * 4, 4);
            out.push_back(value);
        }
    }
    return out;
}

// Moves a by weight times b; the default weight of 1 gives the plain sum.
inline Vector3 plus(const Vector3& a, const Vector3& b, float weight = 1.0f) {
    return {a.x + weight * b.x, a.y + weight * b.y, a.z + weight * b.z};
}

} // namespace kalvex::test
