/*
 * Carries the list's records from model 1 to the mesh in an OBJ file and writes them as a new list
 * file. Paths and document are checked first, then the target is read and retargeted under one
 * progress scope, and only then are errors shown, the list written and the log extended. The open
 * models and list are only read.
 */
#include "shell/retarget_command.h"

#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "formats/omt_format.h"
#include "operations/retarget_operation.h"
#include "shell/transfer_command.h"

namespace kalvex {

bool canRetarget(const MorphDocument& doc) {
    // The same condition mayCarryList tests first, so a command enabled by this does not fail
    // there for lack of data.
    return canTransfer(doc);
}

bool retargetListToFile(FileCommandContext& context, const std::string& targetPath,
                        const std::string& listPath) {
    const MorphDocument& doc = context.doc;
    // mayCarryList has already shown its own box when it returns false.
    if (!mayCarryList(context, targetPath, listPath))
        return false;
    // These outlive the block below, so the progress scope has ended before an error box opens or
    // the list is written.
    CModel target;
    FileResult read;
    operations::RetargetOutput result;
    std::string refused;
    {
        LoadScope scope(context, targetPath);
        read = readObj(target, targetPath);
        if (read) {
            // With the neighbourhoods' linear maps: another character is seldom of the same size
            // and shape, and a blink should close an eye of any size.
            RetargetOptions options;
            options.scale = true;
            options.distanceFactor = doc.distanceFactor;
            try {
                result = operations::retarget({.source = doc.model1,
                                               .sourceLabel = doc.model1.name,
                                               .records = doc.MTList,
                                               .target = target,
                                               .targetLabel = target.name,
                                               .options = options,
                                               .wording = operations::windowWording(),
                                               .progress = [&](float done) {
                                                   scope.progress(done);
                                               }});
            } catch (const operations::Refusal& refusal) {
                // Kept as text and shown after the scope has closed.
                refused = refusal.what();
            }
        }
    }
    // Tested before the refusal: after a failed read nothing was retargeted, and the result is
    // still empty.
    if (!read) {
        showError(context, "ファイル読み込みに失敗しました。", read.error);
        return false;
    }
    if (!refused.empty()) {
        showError(context, "MTのリターゲットに失敗しました。", refused);
        return false;
    }
    if (FileResult written = writeLmt(result.records, listPath); !written) {
        showError(context, "File Save Error", written.error);
        return false;
    }
    // Reached only once the file is written, so the log never reports a list that was not saved.
    context.shell.infoText += result.report;
    for (const std::string& warning : read.warnings)
        context.shell.infoText += "Warning: " + warning + "\r\n";
    for (const std::string& warning : result.warnings)
        context.shell.infoText += "Warning: " + warning + "\r\n";
    return true;
}

} // namespace kalvex
