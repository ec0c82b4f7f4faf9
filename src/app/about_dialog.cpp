/*
 * Builds a small fixed-size box by hand: rectangles given in dialog units are converted to pixels
 * and set on the icon, the two text lines and the button. A click on the button accepts the
 * dialog.
 */
#include "app/about_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace kalvex {

namespace {

// The box's layout in dialog units (of a 9-point font: about 1.5 x 1.625 pixels).
QRect dialogUnits(int x, int y, int width, int height) {
    // Integer division drops the fraction: 230 units across give 345 pixels, 75 units down give
    // 121.
    auto px = [](int units) {
        return units * 3 / 2;
    };
    auto py = [](int units) {
        return units * 13 / 8;
    };
    return QRect(px(x), py(y), px(width), py(height));
}

} // namespace

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("aboutDialog");
    setWindowTitle(QString::fromUtf8("バージョン情報"));
    setModal(true);
    QRect box = dialogUnits(0, 0, 230, 75);
    setFixedSize(box.size());

    auto* icon = new QLabel(this);
    icon->setObjectName("aboutIcon");
    icon->setGeometry(dialogUnits(14, 9, 16, 16).adjusted(0, 0, 8, 4));
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));

    auto* version = new QLabel(QString::fromUtf8("Kalvex Version 0.6"), this);
    version->setObjectName("aboutVersion");
    version->setTextFormat(Qt::PlainText);
    version->setGeometry(dialogUnits(49, 8, 119, 10));

    auto* line = new QLabel(QString::fromUtf8("モーフターゲットの作成と適用"), this);
    line->setObjectName("aboutLine");
    line->setTextFormat(Qt::PlainText);
    // Unclipped it would reach from 73 to 401, past the box's 345 pixels; the intersection cuts it
    // to 272 wide.
    line->setGeometry(dialogUnits(49, 20, 219, 12).intersected(box));

    auto* ok = new QPushButton(QString::fromUtf8("OK"), this);
    ok->setObjectName("aboutOk");
    ok->setDefault(true);
    // Grows to the left, so the right edge stays at 337.
    ok->setGeometry(dialogUnits(195, 6, 30, 11).adjusted(-8, 0, 0, 4));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace kalvex
