/*
 * Lets the user pair vertices of model 1 with vertices of model 2 and keep the pairs in a file.
 * Picks arrive through picked(), are noted in the editor by model slot, and become a pair when the
 * add button is pressed. The editor holds the state; the label, the table and the buttons only
 * mirror it, so a change to the editor has to be followed by refresh().
 */
#include "app/landmark_dialog.h"

#include "app/file_dialogs.h"
#include "shell/proposed_names.h"
#include "view/picking.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kalvex {
namespace {

// A negative index means no vertex and shows as a dash; 0 is a valid vertex and prints as "0".
QString vertexText(int64_t vertex) {
    return vertex < 0 ? QStringLiteral("-") : QString::number(vertex);
}

QPushButton* button(const char* text, const char* name, QWidget* parent) {
    auto* made = new QPushButton(QString::fromUtf8(text), parent);
    made->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, so without this Return could press one of them.
    made->setAutoDefault(false);
    return made;
}

} // namespace

LandmarkDialog::LandmarkDialog(QWidget* owner, FileCommandContext& context, const CViewer& viewer)
    : QDialog(owner), context_(context), viewer_(viewer) {
    setObjectName("landmarkDialog");
    setWindowTitle(QString::fromUtf8("ランドマーク"));
    picks_ = new QLabel(this);
    picks_->setObjectName("landmarkPicks");
    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName("landmarkTable");
    table_->setHorizontalHeaderLabels({QString::fromUtf8("モデル1"), QString::fromUtf8("モデル2")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    add_ = button("追加(&A)", "addLandmarkButton", this);
    remove_ = button("削除(&D)", "removeLandmarkButton", this);
    auto* load = button("開く(&O)...", "loadLandmarksButton", this);
    save_ = button("保存(&S)...", "saveLandmarksButton", this);
    auto* close = button("閉じる", "closeLandmarksButton", this);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_, remove_, load, save_, close})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picks_);
    layout->addWidget(table_);
    layout->addLayout(buttons);

    connect(add_, &QPushButton::clicked, this, [this] {
        if (editor_.add())
            refresh();
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when no cell is current. The test comes first because the cast to
        // size_t would turn -1 into a huge index.
        if (table_->currentRow() >= 0 && editor_.remove(static_cast<size_t>(table_->currentRow())))
            refresh();
    });
    connect(load, &QPushButton::clicked, this, [this] { this->load(); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Moving between rows does not go through refresh(), so the delete button is kept in step
    // here.
    connect(table_, &QTableWidget::currentCellChanged, this,
            [this] { remove_->setEnabled(table_->currentRow() >= 0); });
    resize(360, 320);
    refresh();
}

void LandmarkDialog::picked() {
    // Selection kind 3 is the one with a position index; for another kind the editor is told -1
    // instead of a vertex.
    editor_.notePick(viewer_.doc.currentSlot,
                     selectionKind(viewer_) == 3 ? selectedPositionIndex(viewer_) : -1);
    refresh();
}

void LandmarkDialog::refresh() {
    picks_->setText(QString::fromUtf8("モデル1: %1    モデル2: %2")
                        .arg(vertexText(editor_.picked[0]), vertexText(editor_.picked[1])));
    // The row count comes first because setItem needs existing rows; it also drops surplus rows
    // after a removal. The table owns the new items and deletes those they replace.
    table_->setRowCount(static_cast<int>(editor_.pairs.size()));
    for (size_t row = 0; row < editor_.pairs.size(); ++row) {
        const LandmarkPair& pair = editor_.pairs[row];
        table_->setItem(static_cast<int>(row), 0, new QTableWidgetItem(vertexText(pair.source)));
        table_->setItem(static_cast<int>(row), 1, new QTableWidgetItem(vertexText(pair.target)));
    }
    add_->setEnabled(editor_.canAdd());
    remove_->setEnabled(table_->currentRow() >= 0);
    save_->setEnabled(!editor_.pairs.empty());
}

void LandmarkDialog::load() {
    ShellState& shell = context_.shell;
    if (!chooseFile(this, FileDialogKind::OpenLandmarks, shell,
                    proposedSavePath(FileDialogKind::OpenLandmarks, context_.doc, shell)))
        return;
    // The refresh follows whether or not the load succeeds, so the table shows what the editor
    // holds afterwards.
    loadLandmarks(context_, editor_, shell.filePath);
    refresh();
}

void LandmarkDialog::save() {
    ShellState& shell = context_.shell;
    if (!chooseFile(this, FileDialogKind::SaveLandmarks, shell,
                    proposedSavePath(FileDialogKind::SaveLandmarks, context_.doc, shell)))
        return;
    saveLandmarks(context_, editor_, shell.filePath);
}

} // namespace kalvex
