/*
 * Decodes vector and index data of a glTF model from its raw buffers into plain arrays, checking
 * the file's own numbers before relying on them. A read finds the accessor, has its buffer view
 * checked against the real buffer size, charges a budget shared by successive reads, and then
 * allocates and decodes. Sparse replacements go on top last. Bytes passed to useBytes must be set
 * before the reads that need them.
 */
#include "exchange/detail/gltf_accessors.h"

#include "base/parallel_for.h"

#include <algorithm>
#include <cstring>

namespace kalvex {
namespace {

// Elements per range of the parallel reads.
constexpr size_t kMinRange = size_t{1} << 15;

// glTF's largest byteStride.
constexpr size_t kMaxStride = 252;

// Widens one unsigned value of 1, 2 or 4 bytes. Other types would land in the 4-byte default, so
// callers check the type first. memcpy is needed because p may not be aligned for a direct load.
uint32_t integer(const unsigned char* p, int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return *p;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    }
}

// Components lie side by side, so component 2 of a short element starts 4 bytes in. Normalized
// integers of 8 and 16 bits are scaled to 0..1 or -1..1, others keep their value: an unsigned byte
// 51 gives 0.2 or 51.
float component(const unsigned char* element, int c, const tinygltf::Accessor& accessor) {
    const int type = accessor.componentType;
    const size_t size =
        static_cast<size_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(type)));
    const unsigned char* p = element + static_cast<size_t>(c) * size;
    const bool normalized = accessor.normalized;
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const auto v = static_cast<int8_t>(*p);
        // -128 / 127 is about -1.008, so the clamp brings it to -1, the same as -127.
        return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? *p / 255.0f : *p;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return normalized ? v / 65535.0f : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<float>(v);
    }
    default:
        return 0.0f;
    }
}

// One element of two or three components; the third is 0 for two.
Vector3 elementAt(const unsigned char* at, int components, const tinygltf::Accessor& accessor) {
    // Floats need no conversion and are copied in one go. components must not exceed 3, the size
    // of v; unfilled slots stay 0.
    if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        float v[3] = {0.0f, 0.0f, 0.0f};
        std::memcpy(v, at, sizeof(float) * static_cast<size_t>(components));
        return {v[0], v[1], v[2]};
    }
    return {component(at, 0, accessor), component(at, 1, accessor),
            components > 2 ? component(at, 2, accessor) : 0.0f};
}

} // namespace

// Each span starts on the model's own bytes, in buffer order, so a buffer's index works for both
// lists. Spans own nothing: the model's data must stay in place while the reader is in use.
AccessorReader::AccessorReader(const tinygltf::Model& gltf, std::string where, Budget budget)
    : gltf_(gltf), where_(std::move(where)), budget_(budget) {
    for (const tinygltf::Buffer& buffer : gltf.buffers)
        buffers_.emplace_back(buffer.data.data(), buffer.data.size());
}

// Points a buffer at bytes held elsewhere, which the caller keeps alive for later reads. An index
// past the last buffer is ignored.
void AccessorReader::useBytes(size_t buffer, std::span<const unsigned char> bytes) {
    if (buffer < buffers_.size())
        buffers_[buffer] = bytes;
}

// All or nothing: with 100 left, a request for 120 fails and leaves 100, one for 60 leaves 40.
// Comparing first keeps the unsigned remainder from wrapping.
bool AccessorReader::spend(size_t values, Pool pool) {
    size_t& left = pool == Pool::Mesh ? budget_.mesh : budget_.targets;
    if (values > left)
        return false;
    left -= values;
    return true;
}

// Failures up to the budget check leave out untouched, but a sparse failure comes after it was
// filled, so out is for use on success only.
FileResult AccessorReader::vectors(int index, int components, std::vector<Vector3>& out,
                                   Pool pool) {
    const tinygltf::Accessor* accessor = nullptr;
    if (FileResult found = find(index, accessor); !found)
        return found;
    if (tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor->type)) != components)
        return problem(index, "has the wrong element type");
    const size_t count = accessor->count;
    const unsigned char* data = nullptr;
    size_t stride = 0;
    // Without a buffer view, data stays null and the elements are zeros, apart from those that
    // sparse values replace.
    if (accessor->bufferView >= 0)
        if (FileResult viewed = view(*accessor, accessor->bufferView, accessor->byteOffset, count,
                                     components, data, stride);
            !viewed)
            return viewed;
    // Components are charged, so 1000 three-component vectors cost 3000. This comes before the
    // resize because an accessor without a buffer view has no bytes to bound its count.
    if (!spend(count * static_cast<size_t>(components), pool))
        return problem(index, "has more elements than the file can give");
    out.clear();
    out.resize(count);
    // Each element goes to its own slot, so the ranges can run in any order.
    if (data)
        forEachRange(count, kMinRange, [&](size_t begin, size_t end) {
            for (size_t e = begin; e < end; ++e)
                out[e] = elementAt(data + e * stride, components, *accessor);
        });
    if (accessor->sparse.isSparse)
        return applySparse(index, *accessor, components, out);
    return FileResult::success();
}

// Follows the same steps as vectors, but never goes through float, so 32-bit indices stay exact.
// Each index costs one value of the mesh pool.
FileResult AccessorReader::indices(int index, std::vector<uint32_t>& out) {
    const tinygltf::Accessor* accessor = nullptr;
    if (FileResult found = find(index, accessor); !found)
        return found;
    const int type = accessor->componentType;
    if (accessor->type != TINYGLTF_TYPE_SCALAR || (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                                                   type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                                                   type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
        return problem(index, "is not a list of unsigned integer indices");
    const unsigned char* data = nullptr;
    size_t stride = 0;
    if (accessor->bufferView >= 0)
        if (FileResult viewed = view(*accessor, accessor->bufferView, accessor->byteOffset,
                                     accessor->count, 1, data, stride);
            !viewed)
            return viewed;
    if (!spend(accessor->count, Pool::Mesh))
        return problem(index, "has more elements than the file can give");
    out.assign(accessor->count, 0);
    if (data) {
        for (size_t e = 0; e < accessor->count; ++e)
            out[e] = integer(data + e * stride, type);
    }
    if (accessor->sparse.isSparse) {
        std::vector<uint32_t> where;
        const unsigned char* values = nullptr;
        if (FileResult read = sparseParts(index, *accessor, 1, where, values); !read)
            return read;
        const size_t size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(type));
        for (size_t k = 0; k < where.size(); ++k)
            out[where[k]] = integer(values + k * size, type);
    }
    return FileResult::success();
}

// Checks what later arithmetic relies on: a component size above 0 and a count of at most 2^28.
// The sign is tested before the cast, which would turn -1 into a huge size_t.
FileResult AccessorReader::find(int index, const tinygltf::Accessor*& accessor) const {
    if (index < 0 || static_cast<size_t>(index) >= gltf_.accessors.size())
        return FileResult::failure(where_ + ": accessor " + std::to_string(index) +
                                   " does not exist");
    accessor = &gltf_.accessors[static_cast<size_t>(index)];
    const int size =
        tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor->componentType));
    if (size <= 0)
        return problem(index, "has an unknown component type");
    if (accessor->count > (size_t{1} << 28))
        return problem(index, "is too large");
    return FileResult::success();
}

FileResult AccessorReader::problem(int index, const std::string& what) const {
    return FileResult::failure(where_ + ": accessor " + std::to_string(index) + " " + what);
}

// Proves that count elements lie inside both the view and the buffer, then points data at the
// first one without copying. Only the component type of accessor is read; offset and count come
// separately, so sparse parts can use the same checks.
FileResult AccessorReader::view(const tinygltf::Accessor& accessor, int viewIndex, size_t offset,
                                size_t count, int components, const unsigned char*& data,
                                size_t& stride) const {
    if (viewIndex < 0 || static_cast<size_t>(viewIndex) >= gltf_.bufferViews.size())
        return FileResult::failure(where_ + ": buffer view " + std::to_string(viewIndex) +
                                   " does not exist");
    const tinygltf::BufferView& bufferView = gltf_.bufferViews[static_cast<size_t>(viewIndex)];
    if (bufferView.buffer < 0 || static_cast<size_t>(bufferView.buffer) >= gltf_.buffers.size())
        return FileResult::failure(where_ + ": buffer view " + std::to_string(viewIndex) +
                                   " names no buffer");
    const std::span<const unsigned char> buffer = buffers_[static_cast<size_t>(bufferView.buffer)];
    const size_t element = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(
                               static_cast<uint32_t>(accessor.componentType))) *
                           static_cast<size_t>(components);
    stride = bufferView.byteStride ? bufferView.byteStride : element;
    if (stride > kMaxStride)
        return FileResult::failure(where_ + ": buffer view " + std::to_string(viewIndex) +
                                   " has a byteStride above " + std::to_string(kMaxStride));
    const size_t start = bufferView.byteOffset + offset;
    // The last element needs no padding: 3 elements of 12 bytes at stride 16 need 2 * 16 + 12 = 44
    // bytes. A count of 0 is set apart because count - 1 would wrap.
    const size_t need = count == 0 ? 0 : (count - 1) * stride + element;
    // Bounds are tested by subtracting from a size already shown to be large enough, as adding
    // offsets from the file could wrap and pass. start is used only after these tests place it
    // inside the buffer.
    if (stride < element || bufferView.byteOffset > buffer.size() ||
        bufferView.byteLength > buffer.size() - bufferView.byteOffset ||
        offset > bufferView.byteLength || need > bufferView.byteLength - offset)
        return FileResult::failure(where_ + ": buffer view " + std::to_string(viewIndex) +
                                   " is too short for its accessor");
    data = buffer.data() + start;
    return FileResult::success();
}

// On success each entry of where is below accessor.count, which lets callers write out[where[k]]
// without a test. values points into the buffer and is usable as long as its bytes are.
FileResult AccessorReader::sparseParts(int index, const tinygltf::Accessor& accessor,
                                       int components, std::vector<uint32_t>& where,
                                       const unsigned char*& values) const {
    const auto& sparse = accessor.sparse;
    if (sparse.count < 0 || static_cast<size_t>(sparse.count) > accessor.count)
        return problem(index, "has a sparse count outside its element count");
    tinygltf::Accessor indexAccessor;
    indexAccessor.componentType = sparse.indices.componentType;
    if (indexAccessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        indexAccessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        indexAccessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        return problem(index, "has sparse indices that are not unsigned integers");
    const auto count = static_cast<size_t>(sparse.count);
    const unsigned char* data = nullptr;
    size_t stride = 0;
    if (FileResult viewed = view(indexAccessor, sparse.indices.bufferView,
                                 static_cast<size_t>(std::max(sparse.indices.byteOffset, 0)), count,
                                 1, data, stride);
        !viewed)
        return viewed;
    where.resize(count);
    for (size_t k = 0; k < count; ++k) {
        where[k] = integer(data + k * stride, indexAccessor.componentType);
        if (where[k] >= accessor.count)
            return problem(index, "has a sparse index outside its elements");
    }
    size_t valueStride = 0;
    if (FileResult viewed = view(accessor, sparse.values.bufferView,
                                 static_cast<size_t>(std::max(sparse.values.byteOffset, 0)), count,
                                 components, values, valueStride);
        !viewed)
        return viewed;
    return FileResult::success();
}

// out must already hold accessor.count entries. If an element number occurs twice, the later value
// wins.
FileResult AccessorReader::applySparse(int index, const tinygltf::Accessor& accessor,
                                       int components, std::vector<Vector3>& out) const {
    std::vector<uint32_t> where;
    const unsigned char* values = nullptr;
    if (FileResult read = sparseParts(index, accessor, components, where, values); !read)
        return read;
    // Sparse values are tightly packed.
    const size_t elementSize = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(
                                   static_cast<uint32_t>(accessor.componentType))) *
                               static_cast<size_t>(components);
    for (size_t k = 0; k < where.size(); ++k)
        out[where[k]] = elementAt(values + k * elementSize, components, accessor);
    return FileResult::success();
}

} // namespace kalvex
