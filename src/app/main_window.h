#pragma once
// The main window "Kalvex": the menu, the about-box keys, the status bar with the frame time, the
// control panel at (3, 3) and the view at (206, 3) kept sized to the client area, the file
// dialogs, dropped files and the mouse wheel.

#include "app/load_progress.h"
#include "app/step_runner.h"
#include "app/viewer_refresh.h"
#include "shell/chosen_files.h"
#include "shell/file_commands.h"
#include "shell/shell_state.h"
#include "view/viewer.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;

namespace kalvex {

class ControlPanel;
class LandmarkDialog;
class MainMenu;
enum class Command : int;
class ViewWidget;

class MainWindow final : public QMainWindow {
public:
    static constexpr int kDefaultWidth = 1024;
    static constexpr int kDefaultHeight = 768;

    // Message boxes go to `messages` when given (tests record them), else to QMessageBox.
    MainWindow(CViewer& viewer, ShellState& shell, MessagePresenter* messages = nullptr);
    ~MainWindow() override;

    // Runs one menu command by its id.
    void runCommand(Command id);
    // The files of the command line, in order (startup_files.h).
    void openStartupFiles(const std::vector<std::string>& paths);
    // As if the files had been dropped on the window.
    void dropPaths(const std::vector<std::string>& paths);

    ControlPanel* panel() const { return panel_; }
    ViewWidget* view() const { return view_; }
    MainMenu* menu() const { return menu_; }
    FileCommandContext& fileContext() { return context_; }
    StepRunner& stepRunner() { return steps_; }

    // The question before changes of the list would be lost: Yes saves the list (true once it
    // is saved), No goes on, Cancel (and a cancelled save) keeps everything. True without
    // changes.
    bool settleChangedList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void runMenuCommand(Command id);
    // The commands of the menu "モーフ(&M)"; false for any other id.
    bool runListEdit(Command id);
    void runEditStep(const char* text, const std::function<void(FileCommandContext&)>& edit);
    void layoutClientArea();
    void refreshAfter(PanelRefresh refresh);
    void showAbout();
    void saveObjWithNotice();
    // The dialogs, the work and the question of "別の形状へ転送(&T)..." (the transfer) and
    // "別のキャラクターへリターゲット(&G)..." (the retarget): `carry` writes the new list.
    using CarryList = bool (*)(FileCommandContext&, const std::string&, const std::string&);
    void carryListToAnotherMesh(CarryList carry);
    // The three dialogs and the wrap of "別のキャラクターへラップ(&L)...".
    void wrapOntoAnotherCharacter();
    // The "ランドマーク" dialog, made on first use and kept (it holds its pairs).
    void showLandmarks();
    void fitWholeObjectAndReport();
    void pickedInView();
    // Shows the log when it has grown past `before` bytes.
    void showLogIfGrown(size_t before);

    CViewer& viewer_;
    ShellState& shell_;
    ViewerRefresh refresh_;
    std::unique_ptr<MessagePresenter> ownMessages_;
    LoadProgress progress_;
    StepRunner steps_;
    FileCommandContext context_;
    QWidget* client_ = nullptr;
    ControlPanel* panel_ = nullptr;
    ViewWidget* view_ = nullptr;
    MainMenu* menu_ = nullptr;
    QLabel* frameTimeLabel_ = nullptr;
    LandmarkDialog* landmarks_ = nullptr;
};

} // namespace kalvex
