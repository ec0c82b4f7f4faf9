/*
 * Gathers model 1, the list and its weights into one request for operations::exportGltfFile, and
 * turns a Refusal from it into an error box and a false result.
 */
#include "shell/gltf_command.h"

#include "operations/file_operations.h"

namespace kalvex {

bool canExportGltf(const MorphDocument& doc) {
    return !doc.model1.positions.empty() && !doc.MTList.empty();
}

bool exportGltfFile(FileCommandContext& context, const std::string& path) {
    const MorphDocument& doc = context.doc;
    if (!canExportGltf(doc)) {
        showError(context, "No Data Exist.");
        return false;
    }
    std::vector<float> weights;
    // weights[i] belongs to MTList[i], so both must keep the same order and length.
    for (const MorphTarget& record : doc.MTList)
        weights.push_back(record.weight);
    try {
        operations::exportGltfFile({.base = doc.model1,
                                    .baseLabel = doc.model1.name,
                                    .records = doc.MTList,
                                    .path = path,
                                    .weights = std::move(weights),
                                    .distanceFactor = doc.distanceFactor,
                                    .wording = operations::windowWording()});
    } catch (const operations::Refusal& refusal) {
        // Only a Refusal ends here; any other exception passes on to the caller.
        showError(context, "File Save Error", refusal.what());
        return false;
    }
    logLine(context, "glTFファイルを書き出しました: " + path);
    return true;
}

} // namespace kalvex
