#pragma once
// The node tree of an FBX 7.x file, binary or ASCII, as the file stores it: every node has a
// name, a list of properties and child nodes. Internal to the FBX import.
//
// The reader is bounded for hostile input: nodes nest at most kMaxFbxDepth levels; a binary
// node's end offset must lie after its start and inside its parent; every array's declared size
// is checked against what the file can hold before anything is allocated (the bytes left for a
// plain array, 1032 times its compressed bytes for a zlib one, which no zlib stream exceeds), and
// all arrays together stay within a budget of the file's size. Errors say what and where (the
// byte offset, or the line of an ASCII file).

#include "formats/file_result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

constexpr int kMaxFbxDepth = 256;

struct FbxProperty {
    enum class Kind { Integer, Number, Text, Array };
    Kind kind = Kind::Integer;
    int64_t integer = 0;        // Integer (also bool); an ASCII number without a point
    double number = 0.0;        // Number; Integer too, converted
    std::string text;           // Text (binary 'S' and 'R', ASCII strings and bare words)
    std::vector<double> values; // Array, whatever the element type
};

struct FbxNode {
    std::string name;
    std::vector<FbxProperty> properties;
    std::vector<FbxNode> children;

    // The first child named `name`, or nullptr.
    const FbxNode* child(std::string_view childName) const;
    // The array of the first child named `name` (its first property), or nullptr.
    const std::vector<double>* array(std::string_view childName) const;
};

struct FbxTree {
    uint32_t version = 0; // 7400 for 7.4; from the binary header or the ASCII header node
    bool binary = false;
    FbxNode root; // the top-level nodes are its children
};

// Reads bytes of either form (a binary file starts with "Kaydara FBX Binary  \0").
FileResult readFbxTree(std::string_view bytes, const std::string& where, FbxTree& out);

} // namespace kalvex
