#pragma once
// Shows that a long load is running: for a file large enough to take about half a second, a
// progress dialog with the fraction done and the wait cursor, painted before the read starts and
// again at every stage the load reports (everything stays on the window thread).

#include "shell/file_commands.h"

#include <QObject>
#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

namespace kalvex {

class LoadProgress final : public LoadObserver {
public:
    // From this size on a load takes about half a second on a machine half as fast as ours (a
    // 28 MB OBJ file took 0.13 s to read and prepare here, and its first paint builds the display
    // lists). Smaller loads show nothing.
    static constexpr int64_t kLargeFileBytes = 48 * 1024 * 1024;

    explicit LoadProgress(QWidget* owner);
    ~LoadProgress() override;

    void loadStarted(const std::string& path) override;
    void loadProgress(double fraction) override;
    void loadFinished() override;
    int64_t threshold = kLargeFileBytes;

private:
    QWidget* owner_;
    std::unique_ptr<QProgressDialog> dialog_;
    bool cursorSet_ = false;
};

} // namespace kalvex
