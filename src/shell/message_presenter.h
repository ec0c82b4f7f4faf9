#pragma once
// Modal message boxes with an OK button, and questions with Yes, No and Cancel, behind an
// interface so that tests record them instead of blocking on a box.

#include <string>

namespace kalvex {

// The window that owns a box: the main window for its own checks, the view for file commands.
enum class MessageOwner { MainWindow, View };

struct Message {
    MessageOwner owner = MessageOwner::MainWindow;
    std::string text;    // the program's own text, shown as it stands
    std::string caption; // "Error", "注意", ...
    std::string detail;  // optional line below the text: file and reason
};

enum class Answer { Yes, No, Cancel };

struct Question {
    std::string text;
    std::string caption;
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual void show(const Message& message) = 0;
    // Asked of the main window.
    virtual Answer ask(const Question& question) = 0;
};

} // namespace kalvex
