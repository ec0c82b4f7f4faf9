/*
 * Carries the loaded morph targets over from model 1 to another OBJ and writes them as an .lmt
 * list, and can then load that pair in place of the current one. The transfer checks the document
 * and both extensions before it reads anything, and each failure shows an error and returns false.
 * It works on local objects, so the document's model and list stay as they are until the pair is
 * opened.
 */
#include "app/transfer_command.h"

#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "formats/omt_format.h"
#include "morph/transfer.h"

namespace kalvex {
bool canTransfer(const MorphDocument& doc) {
    return !doc.model1.positions.empty() && !doc.MTList.empty();
}

bool transferListToFile(FileCommandContext& context, const std::string& targetPath,
                        const std::string& listPath) {
    const MorphDocument& doc = context.doc;
    if (!canTransfer(doc)) {
        showError(context, "No Data Exist.");
        return false;
    }
    if (!hasExtension(targetPath, ".obj")) {
        showWrongExtension(context, "ファイル読み込みに失敗", targetPath);
        return false;
    }
    if (!hasExtension(listPath, ".lmt")) {
        showWrongExtension(context, "ファイル保存に失敗", listPath);
        return false;
    }
    CModel target;
    FileResult read;
    // Declared outside the block, as the errors and warnings are shown after the progress scope
    // has closed.
    TransferResult result;
    {
        // A large target takes a while to read and to transfer to: one progress for both.
        LoadScope scope(context, targetPath);
        read = readObj(target, targetPath);
        if (read) {
            TransferOptions options;
            options.distanceFactor = doc.distanceFactor;
            result = transferMorphTargets(doc.model1, doc.MTList, target, options,
                                          [&](float done) { scope.progress(done); });
        }
    }
    // Tested before the result: after a failed read no transfer has run, so the result says
    // nothing.
    if (!read) {
        logOpenFailure(context, read.error);
        showError(context, "ファイル読み込みに失敗しました。", read.error);
        return false;
    }
    if (!result) {
        showError(context, "MTの転送に失敗しました。", result.error);
        return false;
    }
    if (FileResult written = writeLmt(result.records, listPath); !written) {
        showError(context, "File Save Error", written.error);
        return false;
    }
    context.shell.infoText += transferReport(result);
    for (const std::string& warning : read.warnings)
        context.shell.infoText += "Warning: " + warning + "\r\n";
    for (const std::string& warning : result.warnings)
        context.shell.infoText += "Warning: " + warning + "\r\n";
    return true;
}

bool openTransferred(FileCommandContext& context, const std::string& targetPath,
                     const std::string& listPath) {
    // The list's changes are settled before the mesh goes, so that a "keep" leaves both alone.
    ShellState& shell = context.shell;
    // Asked only for a changed list that is not empty; with no callback set, the list is replaced
    // without asking.
    if (shell.listModified && !context.doc.MTList.empty() && context.mayReplaceChangedList &&
        !context.mayReplaceChangedList())
        return false;
    shell.listModified = false; // saved, or to be replaced as the user chose
    context.doc.currentSlot = 0;
    // The loaders get only the context, so the path must be set right before each call, the
    // model's first.
    shell.filePath = targetPath;
    loadObj(context);
    shell.filePath = listPath;
    loadMorphTargetList(context);
    // Tells that the replacement went ahead, not how the loads went.
    return true;
}

} // namespace kalvex
