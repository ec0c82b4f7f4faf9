#pragma once
// The information pane's edit control: it always shows the whole log, scrolled to its end.

#include <string>

class QPlainTextEdit;

namespace kalvex {

class InfoPane {
public:
    explicit InfoPane(QPlainTextEdit* edit) : edit_(edit) {}
    // Puts the whole log into the edit and scrolls its last line into view.
    void showInfo(const std::string& infoText);

private:
    QPlainTextEdit* edit_;
};

} // namespace kalvex
