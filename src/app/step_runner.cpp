#include "app/step_runner.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

namespace kalvex {
namespace {

// The view refreshes a step asks for, made on the window thread while the worker waits, so that
// they see the document exactly as at the call. A redraw waits until the view reads again.
class ForwardedRefresh final : public ViewRefresh {
public:
    ForwardedRefresh(QObject* windowThread, ViewRefresh& view)
        : windowThread_(windowThread), view_(view) {}
    void followModelCentre() override {
        forward([this] { view_.followModelCentre(); });
    }
    void reapplyPivotMode() override {
        forward([this] { view_.reapplyPivotMode(); });
    }
    void deleteDisplayLists() override {
        forward([this] { view_.deleteDisplayLists(); });
    }
    void redraw() override { redrawn = true; }
    bool redrawn = false;
    bool direct = false; // the step runs on the window thread itself

private:
    void forward(const std::function<void()>& call) {
        if (direct)
            call();
        else
            QMetaObject::invokeMethod(windowThread_, call, Qt::BlockingQueuedConnection);
    }
    QObject* windowThread_;
    ViewRefresh& view_;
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
    QObject windowThread; // lives on this thread: the worker's refreshes are made here
    ForwardedRefresh forwarded(&windowThread, view);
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
    std::atomic<bool> done{false};
    auto step = [&] {
        try {
            work(forwarded);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        // Queued to the loop's thread; exec below runs it.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    };
    std::jthread worker;
    try {
        worker = std::jthread(step);
    } catch (const std::system_error&) {
        // No thread to be had: the step runs here, the window unpainted meanwhile. Its
        // refreshes are made directly.
        forwarded.direct = true;
        step();
    }
    // Until the worker is done: it may still wait for a refresh made here, so the loop must not
    // end early (an application that quits ends every loop).
    while (!done)
        loop.exec();
    if (worker.joinable())
        worker.join();

    showProgress.stop();
    dialog.reset();
    qApp->removeEventFilter(&gate);
    if (holdView)
        holdView(false);
    running_ = false;
    if (forwarded.redrawn)
        view.redraw();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kalvex
