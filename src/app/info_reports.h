#pragma once
// The information pane's log: each event appends one report to ShellState::infoText. Showing the
// log is the pane widget's work.

#include "shell/shell_state.h"
#include "view/viewer.h"

#include <string>

namespace kalvex {

enum ReportMode : int {
    kReportLoad = 0,      // after an OBJ load: the current model
    kReportSelection = 1, // after a pick or a panel navigation step
    kReportView = 3,      // after fitting the view: scale and centre
    kReportList = 4,      // after a morph-target or list load: the whole list
    kReportAddedMT = 5,   // after "MT作成": the selected record
};

// "Scale: %.3f" and "Center:(%.3f,%.3f,%.3f)" of the camera, then an empty line.
std::string viewReport(const CViewer& viewer);

// Appends the report of `mode` (any other mode appends nothing).
void appendInfo(ShellState& shell, const CViewer& viewer, int mode);

} // namespace kalvex
