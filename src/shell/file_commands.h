#pragma once
// The six file commands. Each works on the path it is given (the dialogs and the drop pass
// ShellState::filePath, where they put the chosen file), checks its extension once more (another
// one is refused in a box, nothing read or written), reads or writes, reports its own failures in
// boxes owned by the view, and brings selection, pivot, flags, normals and display lists in line.
// The panel refresh after a load is the caller's.

#include "formats/file_result.h"
#include "morph/window_document.h"
#include "shell/message_presenter.h"
#include "shell/shell_state.h"
#include "shell/view_refresh.h"

#include <functional>
#include <string>
#include <vector>

namespace kalvex {

// Told around every read of a file, so that the window can show that a long load is running.
class LoadObserver {
public:
    virtual ~LoadObserver() = default;
    virtual void loadStarted(const std::string& path) = 0;
    // The fraction of the load done (0..1), told between its stages.
    virtual void loadProgress(double /*fraction*/) {}
    virtual void loadFinished() = 0;
};

struct FileCommandContext {
    WindowDocument& doc; // the document, with the slot shown, its picks and the list's session
    ShellState& shell;
    ViewRefresh& view;
    MessagePresenter& messages;
    LoadObserver* loads = nullptr;
    // Asked before a loaded list replaces a list with changes (ListSession::modified); false
    // keeps the current list. Unset: the list is replaced.
    std::function<bool()> mayReplaceChangedList = nullptr;
};

// Tells the context's load observer, if any, that a read runs for as long as the guard lives.
class LoadScope {
public:
    LoadScope(FileCommandContext& context, const std::string& path) : loads_(context.loads) {
        if (loads_)
            loads_->loadStarted(path);
    }
    ~LoadScope() {
        if (loads_)
            loads_->loadFinished();
    }
    void progress(double fraction) {
        if (loads_)
            loads_->loadProgress(fraction);
    }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    LoadObserver* loads_;
};

// Loads the OBJ file into the current slot. Refused or failed, the slot keeps its model, and the
// pivot, flags and normals are brought in line all the same. True when the model was replaced.
bool loadObj(FileCommandContext& context, const std::string& path);
// Writes the current model, and the material library it names beside it when none of that name
// is there (a failure of the library is a notice; the OBJ stays written). True when the file was
// written.
bool saveObj(FileCommandContext& context, const std::string& path);
// Appends the .omt file's record to the list and selects it. True when a record was appended.
bool loadMorphTarget(FileCommandContext& context, const std::string& path);
// Writes the selected record. True when the file was written.
bool saveMorphTarget(FileCommandContext& context, const std::string& path);
// Writes the whole list. True when the file was written.
bool saveMorphTargetList(FileCommandContext& context, const std::string& path);
// Replaces the list by the .lmt file's records. A file that fails to read, holds no record
// content, or whose replacing of a changed list is not confirmed leaves the list as it was. True
// when the list was replaced.
bool loadMorphTargetList(FileCommandContext& context, const std::string& path);

// Whether a list with changes may be replaced: true without changes (or records), else what
// mayReplaceChangedList answers (true when unset).
bool mayReplaceList(FileCommandContext& context);

// One line of the information log ("\r\n" added); the caller shows the log.
void logLine(FileCommandContext& context, const std::string& line);
// The log's line for a file that could not be opened or read (`detail`: the file and why).
void logOpenFailure(FileCommandContext& context, const std::string& detail);

// An error box over the view: `text` with the caption "Error" and `detail` (the file and the
// reason) below it.
void showError(FileCommandContext& context, const char* text, std::string detail = {});

// The box for a chosen file whose extension does not fit the command ("ファイル読み込みに失敗" or
// "ファイル保存に失敗" as `caption`), naming the file.
void showWrongExtension(FileCommandContext& context, const char* caption, const std::string& path);

// A load's warnings: a notice, and one line each in the information log.
void reportLoadWarnings(FileCommandContext& context, const std::vector<std::string>& warnings);

// The text with which a load that succeeded with warnings tells the user.
inline constexpr const char* kPartialLoadText = "ファイルの一部を読み込めませんでした。";

} // namespace kalvex
