/*
 * Builds a modal QMessageBox for each message or question and blocks in exec() until the user
 * closes it, so the caller goes on with the answer in hand.
 */
#include "app/qt_message_presenter.h"

#include "app/display_text.h"

#include <QMessageBox>

namespace kalvex {

void QtMessagePresenter::show(const Message& message) {
    // Any owner other than View falls back to the main window.
    QWidget* owner = message.owner == MessageOwner::View ? view_ : mainWindow_;
    QMessageBox box(QMessageBox::NoIcon, displayName(message.caption), displayName(message.text),
                    QMessageBox::Ok, owner);
    if (!message.detail.empty())
        box.setInformativeText(displayLog(message.detail));
    box.exec();
}

Answer QtMessagePresenter::ask(const Question& question) {
    QMessageBox box(QMessageBox::Question, displayName(question.caption),
                    displayName(question.text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, mainWindow_);
    box.setObjectName("questionBox");
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Escape and closing the box end here too, as Cancel is the escape button; only the No button
    // gives Answer::No.
    default:
        return Answer::Cancel;
    }
}

} // namespace kalvex
