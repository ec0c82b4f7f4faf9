#pragma once
// The about box "バージョン情報": the program icon, the version line and one line about the
// program; closes on OK, Escape and the close box.

#include <QDialog>

namespace kalvex {

class AboutDialog final : public QDialog {
public:
    explicit AboutDialog(QWidget* owner);
};

} // namespace kalvex
