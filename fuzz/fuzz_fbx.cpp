// The FBX node-tree reader on arbitrary bytes (binary and ASCII): no crash, no read outside the
// bytes, no allocation beyond what they can hold, and a tree within the depth limit; then the
// mesh and blend shapes read from it as the import reads them.
#include "exchange/detail/fbx_tree.h"
#include "exchange/scene_import.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace kalvex;
using fuzz::check;

void checkDepth(const FbxNode& node, int depth) {
    check(depth <= kMaxFbxDepth + 1);
    for (const FbxNode& child : node.children)
        checkDepth(child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FbxTree tree;
    if (readFbxTree(bytes, "fuzz", tree))
        checkDepth(tree.root, 0);
    ImportedScene scene;
    if (importScene(bytes, SceneFormat::Fbx, "fuzz", "", {}, scene))
        for (const MorphTarget& record : scene.records)
            check(record.basept == static_cast<int32_t>(scene.model.positions.size()) &&
                  invariantViolation(record).empty());
    return 0;
}
