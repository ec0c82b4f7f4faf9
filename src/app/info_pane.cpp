/*
 * Replaces the whole text first, then scrolls, since the scroll range depends on the new text.
 */
#include "app/info_pane.h"

#include "app/display_text.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace kalvex {

void InfoPane::showInfo(const std::string& infoText) {
    edit_->setPlainText(displayLog(infoText));
    QScrollBar* bar = edit_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace kalvex
