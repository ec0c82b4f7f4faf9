#pragma once
// The elements of glTF accessors, checked against their buffer views and buffers: floats
// (normalized integers mapped to 0..1 or -1..1) and unsigned indices, with sparse parts applied.
// Every value read is paid from a budget, also those no buffer holds (an accessor of zeros, or
// only a sparse part) and those of an accessor read again, so that a small file cannot ask for
// unbounded memory. Morph targets have a budget of their own: sparse and empty ones rightly
// expand far beyond their bytes, the mesh itself does not. Internal to the glTF import.

#include "formats/file_result.h"
#include "model/model.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tiny_gltf.h>
#include <vector>

namespace kalvex {

class AccessorReader {
public:
    // What a value read is paid from.
    enum class Pool { Mesh, Targets };
    struct Budget {
        size_t mesh = 0;    // values of positions, normals, texture coordinates and indices
        size_t targets = 0; // values of morph-target displacements
    };
    // `where` names the file in messages; `budget`: the values (components) that may be read.
    AccessorReader(const tinygltf::Model& gltf, std::string where, Budget budget);

    // Elements of `components` (2 or 3) floats, the third 0 for two.
    FileResult vectors(int index, int components, std::vector<Vector3>& out,
                       Pool pool = Pool::Mesh);
    FileResult indices(int index, std::vector<uint32_t>& out);
    // Takes values from the pool's budget; false when it does not hold them.
    bool spend(size_t values, Pool pool);
    // Reads buffer `buffer` from `bytes` instead of the library's copy (a GLB's own chunk).
    void useBytes(size_t buffer, std::span<const unsigned char> bytes);

private:
    FileResult find(int index, const tinygltf::Accessor*& accessor) const;
    FileResult problem(int index, const std::string& what) const;
    // Where `count` elements of `components` components start in buffer view `viewIndex` at
    // `offset`, checked to lie inside its buffer.
    FileResult view(const tinygltf::Accessor& accessor, int viewIndex, size_t offset, size_t count,
                    int components, const unsigned char*& data, size_t& stride) const;
    FileResult sparseParts(int index, const tinygltf::Accessor& accessor, int components,
                           std::vector<uint32_t>& where, const unsigned char*& values) const;
    FileResult applySparse(int index, const tinygltf::Accessor& accessor, int components,
                           std::vector<Vector3>& out) const;

    const tinygltf::Model& gltf_;
    std::string where_;
    Budget budget_;
    std::vector<std::span<const unsigned char>> buffers_; // the bytes of each buffer
};

} // namespace kalvex
