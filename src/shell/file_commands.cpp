/*
 * Carries out the loads and saves of OBJ models, single morph targets and morph target lists, and
 * holds the log and message helpers that other commands share. A load reads into a local object
 * inside a LoadScope, checks it, and only then moves it into the document. A save checks for data,
 * then the extension, then writes and logs. List changes go through listSession, which also tracks
 * whether the list has unsaved changes.
 */
#include "shell/file_commands.h"

#include "formats/input_checks.h"
#include "formats/lmt_format.h"
#include "formats/mtl_writer.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "formats/omt_format.h"
#include "model/mesh_preparation.h"

#include <string>

namespace kalvex {
namespace {

constexpr const char* kNoData = "No Data Exist.";
constexpr const char* kSaveError = "File Save Error";
constexpr const char* kOpenError = "File Open Error";
constexpr const char* kWrongExtension = "未対応の拡張子のファイルです。";

// A path that lost the command's extension is refused aloud: nothing is read or written.
bool refuseOtherExtension(FileCommandContext& context, const std::string& path,
                          const char* extension) {
    if (hasExtension(path, extension))
        return false;
    showError(context, kWrongExtension, path);
    return true;
}

} // namespace

// The conditions short-circuit, so the user is asked only when the list is modified, has records
// and a callback is set.
bool mayReplaceList(FileCommandContext& context) {
    const WindowDocument& doc = context.doc;
    return !doc.listSession.modified() || doc.MTList.empty() || !context.mayReplaceChangedList ||
           context.mayReplaceChangedList();
}

void logLine(FileCommandContext& context, const std::string& line) {
    context.shell.infoText += line + "\r\n";
}

void logOpenFailure(FileCommandContext& context, const std::string& detail) {
    logLine(context, "ファイルを読み込めませんでした: " + detail);
}

void showError(FileCommandContext& context, const char* text, std::string detail) {
    context.messages.show({MessageOwner::View, text, "Error", std::move(detail)});
}

void showWrongExtension(FileCommandContext& context, const char* caption, const std::string& path) {
    context.messages.show(
        {MessageOwner::MainWindow, "ファイルの拡張子が正しくありません。", caption, path});
}

// Warnings "a" and "b" give the log "Warning: a" and "Warning: b" on lines of their own, while the
// box gets both joined by one newline, without the prefix.
void reportLoadWarnings(FileCommandContext& context, const std::vector<std::string>& warnings) {
    if (warnings.empty())
        return;
    std::string detail;
    for (const std::string& warning : warnings) {
        context.shell.infoText += "Warning: " + warning + "\r\n";
        detail += (detail.empty() ? "" : "\n") + warning;
    }
    context.messages.show({MessageOwner::View, kPartialLoadText, "注意", detail});
}

namespace {

// The shares of a large OBJ load (1M vertices: about 0.2 s to read, 0.12 s to prepare).
constexpr double kReadShare = 0.6;
// These are running totals, not lengths of stages: reading ends at 0.6, face normals at 0.7, links
// at 0.85 and smooth normals at 1.0. They must keep rising in that order or the shown progress
// would jump back.
constexpr double kFaceNormalsShare = 0.7;
constexpr double kLinksShare = 0.85;

// Works on a model that is not yet in the document. The steps and their order match the ones
// loadObj runs on a kept model, so a change here belongs there as well.
void prepareLoaded(CModel& model, LoadScope& scope) {
    computeFaceNormals(model);
    scope.progress(kFaceNormalsShare);
    buildVertexLinks(model);
    scope.progress(kLinksShare);
    computeSmoothNormals(model, false);
    scope.progress(1.0);
}

// The selection test must come first: selectedMT is signed, and a negative value cast to size_t
// would become a huge index.
bool selectedRecordHasDeltas(const MorphDocument& doc) {
    return doc.hasSelectedMT() && !doc.MTList[static_cast<size_t>(doc.selectedMT)].deltas.empty();
}

} // namespace

// failure is set in exactly those branches that leave replaced false, so the two always tell the
// same story after the block.
bool loadObj(FileCommandContext& context, const std::string& path) {
    WindowDocument& doc = context.doc;
    bool replaced = false;
    FileResult result;
    const char* failure = nullptr;
    {
        // Reading and preparing are the long part of a large load; boxes wait until they end.
        LoadScope scope(context, path);
        // Read into a local model, so a file that breaks off halfway cannot damage the one in the
        // slot.
        CModel loaded;
        if (!hasExtension(path, ".obj")) {
            failure = kWrongExtension;
            result.error = path;
        } else if (result = readObj(loaded, path); !result) {
            failure = "ファイル読み込みに失敗しました。";
        } else if (FileResult usable = checkModelUsable(loaded, path); !usable) {
            // An empty or plain-text file reads without error; it must not empty the slot.
            failure = "ファイル読み込みに失敗しました。";
            // The read itself succeeded, so the reason has to be carried over from the usability
            // check for the log and the box below.
            result.error = usable.error;
        } else {
            // Prepared before it goes into the slot: the window may paint between the stages.
            scope.progress(kReadShare);
            prepareLoaded(loaded, scope);
            doc.clearCurrentSelection();
            doc.currentModel() = std::move(loaded); // the whole copy, without copying it
            if (doc.currentSlot == Slot::Model2)
                doc.applicationCache.invalidate();
            else
                doc.listSession.forgetHistory(); // the records' mesh is gone
            context.view.deleteDisplayLists();
            replaced = true;
        }
        // Every outcome goes on from here, on whatever model the slot now holds.
        context.view.followModelCentre();
        // Cleared after a failed load too. listEditAvailable then refuses Combine until a morph is
        // applied again.
        doc.mtApplied = false;
        doc.rebuildApplied = true;
        // A replaced model was already prepared before it was moved in; only the kept one still
        // needs its normals and links computed.
        if (!replaced) {
            CModel& model = doc.currentModel();
            computeFaceNormals(model);
            buildVertexLinks(model);
            computeSmoothNormals(model, false);
        }
    }
    // The scope has closed by now, so the observer hears loadFinished before a box can open.
    if (failure) {
        logOpenFailure(context, result.error);
        showError(context, failure, result.error);
    } else
        reportLoadWarnings(context, result.warnings);
    context.view.redraw();
    return replaced;
}

bool saveObj(FileCommandContext& context, const std::string& path) {
    const CModel& model = context.doc.currentModel();
    // Tested before the extension, so an empty model is reported as such whatever the path looks
    // like.
    if (model.positions.empty()) {
        showError(context, kNoData);
        return false;
    }
    if (refuseOtherExtension(context, path, ".obj"))
        return false;
    if (FileResult result = writeObj(model, path); !result) {
        showError(context, kSaveError, result.error);
        return false;
    }
    // Logged before the material library is tried, because the OBJ is on disk whatever happens
    // next. A failed OBJ returns above, so no library is written for it.
    logLine(context, "OBJファイルを保存しました: " + path);
    if (FileResult library = writeMtlBeside(model, path); !library)
        context.messages.show({MessageOwner::View, "マテリアルファイルを保存できませんでした。",
                               "注意", library.error});
    return true;
}

bool loadMorphTarget(FileCommandContext& context, const std::string& path) {
    WindowDocument& doc = context.doc;
    bool appended = false;
    if (!refuseOtherExtension(context, path, ".omt")) {
        MorphTargetList read; // the one record, named after the file, as every reader gives it
        FileResult result;
        {
            LoadScope scope(context, path);
            // The read has a block of its own so that the LoadScope ends before the error boxes
            // further down.
            result = readMorphTargetFile(read, path);
        }
        // front() is reached only after a successful read; on an empty list it would be undefined.
        // A record without content gets its verdict from checkMorphTargetsUsable, the check that
        // loadMorphTargetList uses, called here with an empty list.
        if (result && !hasRecordContent(read.front()))
            result = checkMorphTargetsUsable({}, 0, path);
        if (!result) {
            logOpenFailure(context, result.error);
            showError(context, kOpenError, result.error);
        } else {
            // Appending loses no record, so mayReplaceList is not asked here.
            doc.listSession.append(doc, std::move(read.front()));
            appended = true;
        }
    }
    // Runs after a refusal or a failed read as well, whereas loadMorphTargetList returns early in
    // those cases.
    doc.rebuildApplied = true;
    context.view.deleteDisplayLists();
    context.view.redraw();
    return appended;
}

bool saveMorphTarget(FileCommandContext& context, const std::string& path) {
    WindowDocument& doc = context.doc;
    // Covers both a missing selection and a selected record without deltas, and makes the index
    // below valid.
    if (!selectedRecordHasDeltas(doc)) {
        showError(context, kNoData);
        return false;
    }
    if (refuseOtherExtension(context, path, ".omt"))
        return false;
    if (FileResult result = writeOmt(doc.MTList[static_cast<size_t>(doc.selectedMT)], path);
        !result) {
        showError(context, kSaveError, result.error);
        return false;
    }
    // With one record, nothing is left unsaved. With three, the other two may still hold changes,
    // so the session keeps its modified state.
    if (doc.MTList.size() == 1) // the file holds the whole list
        doc.listSession.saved();
    logLine(context, "MTファイルを保存しました: " + path);
    return true;
}

bool saveMorphTargetList(FileCommandContext& context, const std::string& path) {
    WindowDocument& doc = context.doc;
    // Needs a selected record with deltas before anything is written; the list then goes out
    // whole.
    if (!selectedRecordHasDeltas(doc)) {
        showError(context, kNoData);
        return false;
    }
    if (refuseOtherExtension(context, path, ".lmt"))
        return false;
    if (FileResult result = writeLmt(doc.MTList, path); !result) {
        showError(context, kSaveError, result.error);
        return false;
    }
    // The session is also given the file's name, which saveMorphTarget does not pass, since an
    // .omt is no list file.
    doc.listSession.saved(std::string(fileNamePart(path)));
    logLine(context, "MTリストを保存しました: " + path);
    return true;
}

bool loadMorphTargetList(FileCommandContext& context, const std::string& path) {
    WindowDocument& doc = context.doc;
    if (refuseOtherExtension(context, path, ".lmt"))
        return false;
    // Read into a list of its own, so that a file that fails to read keeps the current one.
    MorphTargetList loaded;
    FileResult result;
    {
        LoadScope scope(context, path);
        result = readMorphTargetFile(loaded, path);
    }
    // Skipped after a failed read, so that the read's own error is the one shown.
    if (result)
        result = checkMorphTargetsUsable(loaded, 0, path);
    if (!result) {
        logOpenFailure(context, result.error);
        showError(context, kOpenError, result.error);
        return false;
    }
    // Asked only once the new records are read and checked, so nobody has to decide about a list
    // for a file that cannot be loaded. A refusal drops the records just read and leaves no log
    // line.
    if (!mayReplaceList(context))
        return false;
    doc.listSession.replace(doc, std::move(loaded), std::string(fileNamePart(path)));
    doc.rebuildApplied = true;
    context.view.deleteDisplayLists();
    context.view.redraw();
    return true;
}

} // namespace kalvex
