#pragma once
// The "ランドマーク" dialog (modeless): the landmark pairs of a wrap, made of the points picked
// (right click) in model 1 and in model 2, saved to and loaded from PAIRS files.

#include "shell/landmark_editor.h"
#include "view/viewer.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kalvex {

class LandmarkDialog final : public QDialog {
public:
    LandmarkDialog(QWidget* owner, FileCommandContext& context, const CViewer& viewer);

    // After a pick in the view.
    void picked();
    const LandmarkEditor& editor() const { return editor_; }

private:
    void refresh();
    void load();
    void save();

    FileCommandContext& context_;
    const CViewer& viewer_; // whose picks the dialog takes
    LandmarkEditor editor_;
    QLabel* picks_;
    QTableWidget* table_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* save_;
};

} // namespace kalvex
