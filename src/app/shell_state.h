#pragma once
// The main window's share of the run's state: the layout of the two children, the one current
// file path of every dialog, drop and file command, and the information log. Owned by the entry
// point beside the viewer. The widgets themselves belong to the Qt window objects.

#include "morph/list_history.h"

#include <cstdint>
#include <string>

namespace kalvex {

struct ShellState {
    int32_t viewHeight = 0;  // client height - 26
    int32_t viewWidth = 0;   // client width - 209
    int32_t panelHeight = 0; // client height - 26
    std::string fileTitle;   // file-name part of the last dialog's choice
    std::string filePath;    // written by the dialogs and the drop; never cleared
    std::string className = "KALVEX";
    std::string windowTitle = "Kalvex";
    std::string infoText;    // the information log, byte strings with "\r\n"; only ever appended to
    ListHistory listHistory; // of MTList and selectedMT; cleared when model 1 is replaced
    // The list has changes that no list file holds. Every command that changes the list calls
    // markListModified (the list edits through recordListChange and their undo and redo, "MT作成",
    // "MT削除"); saving the list or loading one clears it.
    bool listModified = false;
    // The history's revision of the list that the last list file saved or loaded holds.
    uint64_t savedListRevision = 0;
    // The file-name part of the list file last loaded or saved (the save dialog proposes it).
    std::string listFileName;
};

inline void markListModified(ShellState& shell) {
    shell.listModified = true;
}

// The list as it is now is the one a file holds.
inline void markListSaved(ShellState& shell) {
    shell.listModified = false;
    shell.savedListRevision = shell.listHistory.revision();
}

// Layout rules of the main window's client area.
inline constexpr int kPanelX = 3;
inline constexpr int kPanelY = 3;
inline constexpr int kPanelWidth = 200;
inline constexpr int kViewX = 206;
inline constexpr int kViewY = 3;
inline constexpr int kChildHeightMargin = 26;
inline constexpr int kViewWidthMargin = 209;

// Sets panelHeight, viewHeight and viewWidth for a client area of that size.
inline void layoutChildren(ShellState& shell, int clientWidth, int clientHeight) {
    shell.panelHeight = clientHeight - kChildHeightMargin;
    shell.viewHeight = clientHeight - kChildHeightMargin;
    shell.viewWidth = clientWidth - kViewWidthMargin;
}

} // namespace kalvex
