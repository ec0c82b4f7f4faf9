#include "app/qt_message_presenter.h"

#include "app/display_text.h"

#include <QMessageBox>

namespace kalvex {

void QtMessagePresenter::show(const Message& message) {
    QWidget* owner = message.owner == MessageOwner::View ? view_ : mainWindow_;
    QMessageBox box(QMessageBox::NoIcon, displayName(message.caption), displayName(message.text),
                    QMessageBox::Ok, owner);
    if (!message.detail.empty())
        box.setInformativeText(displayLog(message.detail));
    box.exec();
}

} // namespace kalvex
