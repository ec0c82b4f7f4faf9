#pragma once
// A stand-in for the view: records every follow-up call that the core or the shell makes, in
// order.

#include "shell/view_refresh.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex::test {

class RecordingViewRefresh final : public ViewRefresh {
public:
    void followModelCentre() override { calls.push_back("followModelCentre"); }
    void reapplyPivotMode() override { calls.push_back("reapplyPivotMode"); }
    void deleteDisplayLists() override { calls.push_back("deleteDisplayLists"); }
    void followMovedVertices() override { calls.push_back("followMovedVertices"); }
    void redraw() override { calls.push_back("redraw"); }
    // How often `call` was made.
    int count(std::string_view call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    std::vector<std::string> calls;
};

} // namespace kalvex::test
