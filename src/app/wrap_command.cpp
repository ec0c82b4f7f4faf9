/*
 * Fits model 1 to a target OBJ by means of landmark pairs and writes the fitted model as a new
 * OBJ. Both OBJ extensions are checked before anything is read; then the target, the pairs and the
 * check of the pairs lead up to the fit, and a failure shows an error and returns false. The
 * document is only read, as the target and the fitted model are local.
 */
#include "app/wrap_command.h"

#include "formats/mtl_writer.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "formats/pairs_format.h"
#include "morph/wrap.h"

namespace kalvex {

bool canWrap(const MorphDocument& doc) {
    return !doc.model1.positions.empty();
}

bool wrapModelToFile(FileCommandContext& context, const std::string& targetPath,
                     const std::string& pairsPath, const std::string& fittedPath) {
    const MorphDocument& doc = context.doc;
    if (!canWrap(doc)) {
        showError(context, "No Data Exist.");
        return false;
    }
    if (!hasExtension(targetPath, ".obj")) {
        showWrongExtension(context, "ファイル読み込みに失敗", targetPath);
        return false;
    }
    if (!hasExtension(fittedPath, ".obj")) {
        showWrongExtension(context, "ファイル保存に失敗", fittedPath);
        return false;
    }
    CModel target;
    LandmarkPairs pairs;
    FileResult read;
    std::string problem;
    WrapResult result;
    {
        LoadScope scope(context, targetPath);
        // Each step runs only if the ones before it succeeded, so read holds the first file error
        // and problem stays empty unless the pairs themselves are at fault.
        read = readObj(target, targetPath);
        if (read)
            read = readLandmarkPairs(pairsPath, pairs);
        if (read)
            problem = landmarkPairsProblem(pairs, doc.model1, target, pairsPath);
        if (read && problem.empty())
            result =
                wrapModel(doc.model1, target, pairs, {}, [&](float done) { scope.progress(done); });
    }
    if (!read) {
        showError(context, "ファイル読み込みに失敗しました。", read.error);
        return false;
    }
    // With a problem in the pairs no fit was run, so its text is shown rather than the result's.
    if (!problem.empty() || !result) {
        showError(context, "ラップに失敗しました。", problem.empty() ? result.error : problem);
        return false;
    }
    CModel fitted;
    makeFittedModel(doc.model1, result.positions, fitted);
    FileResult written = writeObj(fitted, fittedPath);
    if (!written) {
        showError(context, "File Save Error", written.error);
        return false;
    }
    context.shell.infoText += wrapReport(result);
    // The fitted OBJ is already written here, so a failed library is only a warning.
    if (FileResult library = writeMtlBeside(fitted, fittedPath); !library)
        context.shell.infoText += "Warning: " + library.error + "\r\n";
    for (const std::string& warning : written.warnings)
        context.shell.infoText += "Warning: " + warning + "\r\n";
    return true;
}

} // namespace kalvex
