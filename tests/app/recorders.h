#pragma once
// Stand-ins for the message boxes and the view: they record what the shell asked for.

#include "app/message_presenter.h"
#include "morph/morph_document.h"

#include <vector>

namespace kalvex {

class RecordingMessages final : public MessagePresenter {
public:
    void show(const Message& message) override { shown.push_back(message); }
    std::vector<Message> shown;
};

class RecordingView final : public ViewRefresh {
public:
    void followModelCentre() override { ++followed; }
    void reapplyPivotMode() override { ++pivotReapplied; }
    void deleteDisplayLists() override { ++listsDeleted; }
    void redraw() override { ++redraws; }
    int followed = 0;
    int pivotReapplied = 0;
    int listsDeleted = 0;
    int redraws = 0;
};

} // namespace kalvex
