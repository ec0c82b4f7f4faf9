#include "shell/transfer_command.h"

#include "formats/omt_format.h"
#include "operations/file_operations.h"
#include "operations/transfer_operation.h"

namespace kalvex {
namespace {

constexpr const char* kReadFailed = "ファイル読み込みに失敗しました。";

} // namespace

bool canTransfer(const MorphDocument& doc) {
    return !doc.model1.positions.empty() && !doc.MTList.empty();
}

bool mayCarryList(FileCommandContext& context, const std::string& targetPath,
                  const std::string& listPath) {
    if (!canTransfer(context.doc)) {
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
    return true;
}

bool transferListToFile(FileCommandContext& context, const std::string& targetPath,
                        const std::string& listPath) {
    const MorphDocument& doc = context.doc;
    if (!mayCarryList(context, targetPath, listPath))
        return false;
    // The operation's refusals, under the caption of the step that failed.
    const char* failure = "MTの転送に失敗しました。";
    std::string detail;
    operations::ReadModelOutput target;
    operations::TransferOutput result;
    try {
        TransferOptions options;
        options.distanceFactor = doc.distanceFactor;
        operations::TransferInput input{.source = doc.model1,
                                        .sourceLabel = doc.model1.name,
                                        .records = doc.MTList,
                                        .target = target.model,
                                        .targetLabel = targetPath,
                                        .options = options,
                                        .wording = operations::windowWording(),
                                        .keepRecordsWithoutDisplacements = true};
        operations::checkTransferSource(input); // before a large target is read
        // A large target takes a while to read and to transfer to: one progress for both.
        LoadScope scope(context, targetPath);
        failure = kReadFailed;
        target = operations::readModel(targetPath);
        failure = "MTの転送に失敗しました。";
        input.progress = [&](float done) {
            scope.progress(done);
        };
        result = operations::transfer(input);
        failure = "File Save Error";
        operations::writeRecords(result.records, listPath);
    } catch (const operations::Refusal& refusal) {
        if (failure == kReadFailed)
            logOpenFailure(context, refusal.what());
        showError(context, failure, refusal.what());
        return false;
    }
    context.shell.infoText += result.report;
    for (const std::string& warning : target.warnings)
        context.shell.infoText += "Warning: " + warning + "\r\n";
    for (const std::string& warning : result.warnings)
        context.shell.infoText += "Warning: " + warning + "\r\n";
    return true;
}

bool openTransferred(FileCommandContext& context, const std::string& targetPath,
                     const std::string& listPath) {
    // The list's changes are settled before the mesh goes, so that a "keep" leaves both alone.
    ShellState& shell = context.shell;
    if (!mayReplaceList(context))
        return false;
    context.doc.listSession.dropChanges(); // saved, or to be replaced as the user chose
    context.doc.currentSlot = Slot::Model1;
    shell.filePath = targetPath;
    loadObj(context, targetPath);
    shell.filePath = listPath; // the last file opened, as a dialog leaves it
    loadMorphTargetList(context, listPath);
    return true;
}

} // namespace kalvex
