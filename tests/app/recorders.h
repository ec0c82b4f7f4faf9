#pragma once
// Stand-ins for the message boxes and the view: they record what the shell asked for.

#include "app/message_presenter.h"
#include "morph/morph_document.h"

#include <vector>

namespace kalvex {

class RecordingMessages final : public MessagePresenter {
public:
    void show(const Message& message) override { shown.push_back(message); }
    // Answers in turn from `answers`; Cancel once they run out.
    Answer ask(const Question& question) override {
        asked.push_back(question);
        if (answers.empty())
            return Answer::Cancel;
        Answer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<Message> shown;
    std::vector<Question> asked;
    std::vector<Answer> answers;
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
