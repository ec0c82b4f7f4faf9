// The information pane's reports of the view.
#include "app/info_reports.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(InfoReports, ViewReportHasThreeDecimals) {
    CViewer viewer;
    ShellState shell;
    viewer.scale = 145.8333f;
    viewer.viewCentre = {1.5f, -2.0f, 0.0f};
    appendInfo(shell, viewer, kReportView);
    EXPECT_EQ(shell.infoText, "Scale: 145.833\r\nCenter:(1.500,-2.000,0.000)\r\n\r\n");
    appendInfo(shell, viewer, 2);
    appendInfo(shell, viewer, kReportSelection); // nothing selected
    EXPECT_EQ(shell.infoText, "Scale: 145.833\r\nCenter:(1.500,-2.000,0.000)\r\n\r\n");
}

} // namespace
} // namespace kalvex
