/*
 * Writes model 1 and the whole morph target list to the path in the shell state, with the distance
 * factor and one weight per record as options; success goes to the log, failures to a message.
 */
#include "app/gltf_command.h"

#include "exchange/gltf_export.h"

namespace kalvex {

bool canExportGltf(const MorphDocument& doc) {
    return !doc.model1.positions.empty() && !doc.MTList.empty();
}

bool exportGltfFile(FileCommandContext& context) {
    const MorphDocument& doc = context.doc;
    if (!canExportGltf(doc)) {
        showError(context, "No Data Exist.");
        return false;
    }
    GltfExportOptions options;
    options.distanceFactor = doc.distanceFactor;
    // Weights follow the list's order, so index i belongs to record i.
    for (const MorphTarget& record : doc.MTList)
        options.weights.push_back(record.weight);
    FileResult result = exportGltf(doc.model1, doc.MTList, context.shell.filePath, options);
    if (!result) {
        showError(context, "File Save Error", result.error);
        return false;
    }
    logLine(context, "glTFファイルを書き出しました: " + context.shell.filePath);
    return true;
}

} // namespace kalvex
