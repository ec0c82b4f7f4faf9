#include "app/step_runner.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <exception>
#include <memory>
#include <thread>

namespace kalvex {
namespace {

// The view refreshes a step asks for, made later on the window thread.
class RecordedRefresh final : public ViewRefresh {
public:
    void followModelCentre() override { followed = true; }
    void reapplyPivotMode() override { pivot = true; }
    void deleteDisplayLists() override { listsDropped = true; }
    void redraw() override { redrawn = true; }
    void replay(ViewRefresh& view) const {
        if (followed)
            view.followModelCentre();
        if (pivot)
            view.reapplyPivotMode();
        if (listsDropped)
            view.deleteDisplayLists();
        if (redrawn)
            view.redraw();
    }

private:
    bool followed = false, pivot = false, listsDropped = false, redrawn = false;
};

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Holds back user input, and the closing of windows, for everything but one widget.
class InputGate final : public QObject {
public:
    explicit InputGate(QWidget* pass) : pass_(pass) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isUserInput(event->type()) || (pass_ && watched == pass_))
            return false;
        if (event->type() == QEvent::Close)
            event->ignore();
        return true;
    }

private:
    QWidget* pass_;
};

} // namespace

void StepRunner::run(const QString& text, const std::function<void(ViewRefresh&)>& work,
                     ViewRefresh& view, QWidget* passInput) {
    RecordedRefresh recorded;
    running_ = true;
    if (holdView)
        holdView(true);
    InputGate gate(passInput);
    qApp->installEventFilter(&gate);

    QEventLoop loop;
    std::unique_ptr<QProgressDialog> dialog;
    QTimer showProgress;
    showProgress.setSingleShot(true);
    QObject::connect(&showProgress, &QTimer::timeout, [&] {
        dialog = std::make_unique<QProgressDialog>(text, QString(), 0, 0, owner_);
        dialog->setObjectName("stepProgress");
        dialog->setWindowTitle(QStringLiteral("Kalvex"));
        dialog->setWindowModality(passInput ? Qt::NonModal : Qt::WindowModal);
        dialog->setAttribute(Qt::WA_ShowWithoutActivating); // the focus stays where it was
        dialog->setMinimumDuration(0);
        dialog->show();
    });
    showProgress.start(progressDelayMs);

    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work(recorded);
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued to the loop's thread; exec below runs it (a loop already gone drops it).
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();

    showProgress.stop();
    dialog.reset();
    qApp->removeEventFilter(&gate);
    if (holdView)
        holdView(false);
    running_ = false;
    recorded.replay(view);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kalvex
