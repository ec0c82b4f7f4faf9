#pragma once
// Message boxes as QMessageBox: the text as it stands, the caption as the window title, an OK
// button, the owner window of the message, and the detail (file and reason) below the text.

#include "shell/message_presenter.h"

class QWidget;

namespace kalvex {

class QtMessagePresenter final : public MessagePresenter {
public:
    QtMessagePresenter(QWidget* mainWindow, QWidget* view) : mainWindow_(mainWindow), view_(view) {}
    void show(const Message& message) override;
    // Yes, No and Cancel (Qt's own button texts, in the interface's language); Escape cancels.
    Answer ask(const Question& question) override;

private:
    QWidget* mainWindow_;
    QWidget* view_;
};

} // namespace kalvex
