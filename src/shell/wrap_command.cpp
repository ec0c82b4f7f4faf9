/*
 * Fits model 1 onto a mesh read from disk and saves the fitted result. Cheap refusals come first,
 * then both inputs are read and the fit runs under one progress scope, and only a finished fit
 * reaches the writers. The outcome lands in the information log, while the document itself is only
 * read.
 */
#include "shell/wrap_command.h"

#include "formats/mtl_writer.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "formats/pairs_format.h"
#include "operations/wrap_operation.h"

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
    FileResult read;
    operations::WrapOutput out;
    try {
        LandmarkPairs pairs;
        {
            // A large target takes a while to read and to fit onto: one progress for both.
            LoadScope scope(context, targetPath);
            read = readObj(target, targetPath);
            // read keeps the first failure: a step runs only while the ones before it succeeded,
            // so the box further down shows the error of the step that stopped the chain.
            if (read)
                read = readLandmarkPairs(pairsPath, pairs);
            if (read)
                out = operations::wrap({.source = doc.model1,
                                        .sourceLabel = doc.model1.name,
                                        .target = target,
                                        .targetLabel = target.name,
                                        .pairs = pairs,
                                        .pairsLabel = pairsPath,
                                        .wording = operations::windowWording(),
                                        .progress = [&](float done) {
                                            scope.progress(done);
                                        }});
        }
    } catch (const operations::Refusal& refusal) {
        // A refusal thrown by the fit leaves the inner block first, so the load scope has ended
        // before this box opens.
        showError(context, "ラップに失敗しました。", refusal.what());
        return false;
    }
    if (!read) {
        showError(context, "ファイル読み込みに失敗しました。", read.error);
        return false;
    }
    FileResult written = writeObj(out.fitted, fittedPath);
    if (!written) {
        showError(context, "File Save Error", written.error);
        return false;
    }
    context.shell.infoText += out.report;
    // A library that cannot be written costs only a warning, since the OBJ is already saved and
    // the wrap still counts as done.
    if (FileResult library = writeMtlBeside(out.fitted, fittedPath); !library)
        context.shell.infoText += "Warning: " + library.error + "\r\n";
    for (const std::string& warning : written.warnings)
        context.shell.infoText += "Warning: " + warning + "\r\n";
    return true;
}

} // namespace kalvex
