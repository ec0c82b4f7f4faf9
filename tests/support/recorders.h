#pragma once
// Stand-ins for the message boxes and the view: they record what the shell asked for.

#include "morph/morph_document.h"
#include "shell/message_presenter.h"
#include "support/view_recorder.h"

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

using RecordingView = test::RecordingViewRefresh;

} // namespace kalvex
