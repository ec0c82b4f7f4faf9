#pragma once
// The main window's share of the run's state: the layout of the two children, the one current
// file path of every dialog, drop and file command, and the information log. Owned by the entry
// point beside the viewer. The widgets themselves belong to the Qt window objects. The list's
// history and saved point are the document's (WindowDocument::listSession).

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
    std::string infoText; // the information log, byte strings with "\r\n"; only ever appended to
};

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
