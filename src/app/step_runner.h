#pragma once
// Runs a step that changes the document (morph creation, an application) on a worker thread,
// so that the window stays painted while it computes. Meanwhile the view reads nothing of the
// document (it keeps its last picture), user input waits until the step has ended (except for
// one widget that may go on, the trackbar), and a step longer than about half a second shows a
// progress dialog. The view refreshes the step asks for are made on the window thread while the
// worker waits; its redraw once the step has ended.

#include "shell/view_refresh.h"

#include <QString>
#include <functional>

class QWidget;

namespace kalvex {

class StepRunner {
public:
    explicit StepRunner(QWidget* owner) : owner_(owner) {}

    // Told true before a step starts and false after it ends: the view must not read the
    // document in between.
    std::function<void(bool)> holdView;
    int progressDelayMs = 500;
    // Whether the view's redraw after a step will take long (a large mesh in software OpenGL
    // paints for seconds), and the redraw made at once: the progress dialog then stays up over
    // it, as the step's own time is short.
    std::function<bool()> slowRedraw;
    std::function<void()> redrawNow;

    // Runs work on a worker thread and returns once it has ended; an exception it throws is
    // thrown here. `work` must call nothing of the window but the refresh it is given. Input to
    // `passInput` (may be null) still goes through; the progress dialog then leaves it usable (not
    // modal).
    void run(const QString& text, const std::function<void(ViewRefresh&)>& work, ViewRefresh& view,
             QWidget* passInput = nullptr);
    bool running() const { return running_; }
    // Redraws the view; a redraw that will be slow is made at once under the progress dialog.
    void redrawWithProgress(const QString& text, ViewRefresh& view);

private:
    QWidget* owner_;
    bool running_ = false;
};

} // namespace kalvex
