#include "app/load_progress.h"

#include "app/display_text.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

namespace kalvex {
namespace {

constexpr int kSteps = 100;

} // namespace

LoadProgress::LoadProgress(QWidget* owner) : owner_(owner) {}

LoadProgress::~LoadProgress() {
    loadFinished();
}

void LoadProgress::loadStarted(const std::string& path) {
    const QFileInfo file(QFile::decodeName(path.c_str()));
    if (!file.exists() || file.size() < threshold)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
    dialog_ = std::make_unique<QProgressDialog>(
        QString::fromUtf8("読み込み中: %1").arg(file.fileName()), QString(), 0, kSteps, owner_);
    dialog_->setObjectName("loadProgress");
    dialog_->setWindowTitle(QStringLiteral("Kalvex"));
    dialog_->setWindowModality(Qt::WindowModal);
    // Taking the activation would take the focus from the panel, and a list box that loses it
    // applies its record: the load would leave morph targets applied.
    dialog_->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog_->setMinimumDuration(0);
    dialog_->setValue(0);
    dialog_->show();
    // Paint it now: the read that follows keeps the thread until it is done.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LoadProgress::loadProgress(double fraction) {
    if (!dialog_)
        return;
    dialog_->setValue(static_cast<int>(fraction * kSteps));
    // A window-modal dialog paints itself in setValue; the window behind takes no input.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LoadProgress::loadFinished() {
    dialog_.reset();
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

} // namespace kalvex
