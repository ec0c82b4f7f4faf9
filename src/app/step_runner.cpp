#include "app/step_runner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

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
    void followMovedVertices() override {
        forward([this] { view_.followMovedVertices(); });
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
    case QEvent::Shortcut: // a widget's ShortcutOverride, whether it takes the key, changes nothing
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

// Holds back user input, and the closing of windows, for everything but one widget, and hands
// the held input on once the step has ended: a click whose press came before the step (the list
// losing the focus to a button starts one) still gets its release. Events to the top-level
// windows pass, so that they reach the widgets under them (and this filter there): the widget
// that may go on is told its own input at once.
class InputGate final : public QObject {
public:
    explicit InputGate(QWidget* pass) : pass_(pass) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isUserInput(event->type()) || (pass_ && watched == pass_) || watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::Close:
            event->ignore();
            break;
        case QEvent::DragEnter: // a drag's data lives only as long as the drag
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            hold(watched, *event);
        }
        return true;
    }

    // Posts the held input to its receivers that still exist, in the order it came.
    void handOn() {
        for (Held& held : held_)
            if (held.receiver)
                QCoreApplication::postEvent(held.receiver, held.event.release());
        held_.clear();
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    void hold(QObject* receiver, const QEvent& event) {
        // Of a run of moves only the last matters.
        if (event.type() == QEvent::MouseMove && !held_.empty() &&
            held_.back().receiver == receiver && held_.back().event->type() == QEvent::MouseMove)
            held_.pop_back();
        held_.push_back({receiver, std::unique_ptr<QEvent>(event.clone())});
    }

    QWidget* pass_;
    std::vector<Held> held_;
};

std::unique_ptr<QProgressDialog> progressDialog(const QString& text, QWidget* owner,
                                                Qt::WindowModality modality) {
    auto dialog = std::make_unique<QProgressDialog>(text, QString(), 0, 0, owner);
    dialog->setObjectName("stepProgress");
    dialog->setWindowTitle(QStringLiteral("Kalvex"));
    dialog->setWindowModality(modality);
    dialog->setAttribute(Qt::WA_ShowWithoutActivating); // the focus stays where it was
    dialog->setMinimumDuration(0);
    dialog->show();
    return dialog;
}

// Until the dialog is on the screen and painted (at most a moment), before a paint that blocks.
void waitUntilPainted(QWidget& dialog) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300 && !(dialog.windowHandle() && dialog.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    dialog.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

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
    auto makeDialog = [&] {
        dialog = progressDialog(text, owner_, passInput ? Qt::NonModal : Qt::WindowModal);
    };
    QObject::connect(&showProgress, &QTimer::timeout, makeDialog);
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
    const bool slow = forwarded.redrawn && slowRedraw && redrawNow && slowRedraw();
    if (slow) {
        if (!dialog)
            makeDialog();
        waitUntilPainted(*dialog);
    }
    qApp->removeEventFilter(&gate);
    if (holdView)
        holdView(false);
    running_ = false;
    if (forwarded.redrawn)
        view.redraw();
    if (slow)
        redrawNow(); // input meanwhile waits in the window system's queue
    dialog.reset();
    gate.handOn();
    if (failure)
        std::rethrow_exception(failure);
}

void StepRunner::redrawWithProgress(const QString& text, ViewRefresh& view) {
    view.redraw();
    if (!(slowRedraw && redrawNow && slowRedraw()))
        return;
    std::unique_ptr<QProgressDialog> dialog = progressDialog(text, owner_, Qt::WindowModal);
    waitUntilPainted(*dialog);
    redrawNow();
}

} // namespace kalvex
