/*
 * Builds the text blocks of the log and appends the one chosen by the mode to the shell's info
 * text. The view report is written here; the others come from helpers that are given the current
 * model, the viewer, the list or the document.
 */
#include "app/info_reports.h"

#include "morph/reports.h"
#include "view/picking.h"

#include <cstdio>

namespace kalvex {
namespace {

template <class... Values> std::string format(const char* pattern, Values... values) {
    char buffer[128];
    int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
    // n is the length without the terminator: 127 characters fit the 128-byte buffer, while 128 do
    // not and are printed again into a string of 129, then cut back to 128. A negative n means
    // snprintf failed and gives an empty string.
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0'); // huge coordinates print 40+ digits
    std::snprintf(out.data(), out.size(), pattern, values...);
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

std::string viewReport(const CViewer& viewer) {
    std::string out = format("Scale: %.3f\r\n", static_cast<double>(viewer.scale));
    out +=
        format("Center:(%.3f,%.3f,%.3f)\r\n", static_cast<double>(viewer.viewCentre.x),
               static_cast<double>(viewer.viewCentre.y), static_cast<double>(viewer.viewCentre.z));
    out += "\r\n";
    return out;
}

void appendInfo(ShellState& shell, const CViewer& viewer, int mode) {
    switch (mode) {
    case kReportLoad:
        shell.infoText += loadReport(viewer.currentModel());
        break;
    case kReportSelection:
        shell.infoText += selectionReport(viewer);
        break;
    case kReportView:
        shell.infoText += viewReport(viewer);
        break;
    case kReportList:
        shell.infoText += listReport(viewer.doc.MTList);
        break;
    case kReportAddedMT:
        shell.infoText += addedMTReport(viewer.doc);
        break;
    default:
        break;
    }
}

} // namespace kalvex
