/*
 * Joins the viewer, the shell state, the menu, the control panel and the view into one window.
 * Menu items and shortcuts go through runCommand(), which guards the command, then refreshes the
 * greying and shows new log text; startup files and drops have their own entry points with the
 * same log check. File commands share context_, whose callback settleChangedList() asks about
 * unsaved list changes, as closing the window does. The children use members of this object, which
 * fixes the order of construction and destruction.
 */
#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/control_panel.h"
#include "app/display_text.h"
#include "app/file_dialogs.h"
#include "app/info_reports.h"
#include "app/landmark_dialog.h"
#include "app/list_edit_dialogs.h"
#include "app/main_menu.h"
#include "app/qt_message_presenter.h"
#include "app/view_widget.h"
#include "shell/chosen_files.h"
#include "shell/gltf_command.h"
#include "shell/guarded_call.h"
#include "shell/list_edits.h"
#include "shell/proposed_names.h"
#include "shell/retarget_command.h"
#include "shell/startup_files.h"
#include "shell/transfer_command.h"
#include "shell/wrap_command.h"
#include "view/camera.h"
#include "view/picking.h"
#include "view/scene.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QShortcut>
#include <QStatusBar>
#include <QWheelEvent>
#include <algorithm>

namespace kalvex {

namespace {

// Presents through a presenter that is made after the window's children exist.
class DeferredMessages final : public MessagePresenter {
public:
    // Without a target the message is dropped. context_ needs a presenter from the start, while
    // the real one needs the finished view.
    void show(const Message& message) override {
        if (target)
            target->show(message);
    }
    // Before the window is up nothing can be asked: Cancel loses nothing.
    Answer ask(const Question& question) override {
        return target ? target->ask(question) : Answer::Cancel;
    }
    std::unique_ptr<MessagePresenter> target;
};

// Null data, data without URLs and remote URLs give an empty list, which the callers take as
// nothing to open.
std::vector<std::string> localPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(pathBytes(url.toLocalFile()));
    return paths;
}

// Returns the caller's presenter, or puts a placeholder into own and returns that. context_ keeps
// using it, so the constructor later fills the placeholder's target instead of replacing the
// object.
MessagePresenter& chosenPresenter(MessagePresenter* given, std::unique_ptr<MessagePresenter>& own) {
    if (given)
        return *given;
    own = std::make_unique<DeferredMessages>();
    return *own;
}

} // namespace

// context_ is built from refresh_, ownMessages_ and progress_, and members are initialised in the
// order of their declaration, so those have to be declared before it.
MainWindow::MainWindow(CViewer& viewer, ShellState& shell, MessagePresenter* messages)
    : viewer_(viewer), shell_(shell), refresh_(viewer), progress_(this),
      steps_(this), context_{viewer.doc, shell, refresh_, chosenPresenter(messages, ownMessages_),
                             &progress_} {
    setObjectName("mainWindow");
    setWindowTitle(QString::fromStdString(shell_.windowTitle));

    QStatusBar* bar = statusBar();
    bar->setObjectName("statusBar");
    bar->setSizeGripEnabled(true);
    frameTimeLabel_ = new QLabel(bar);
    frameTimeLabel_->setObjectName("frameTimeLabel");
    frameTimeLabel_->setTextFormat(Qt::PlainText);
    bar->addWidget(frameTimeLabel_, 1);

    client_ = new QWidget(this);
    client_->setObjectName("clientArea");
    setCentralWidget(client_);
    client_->installEventFilter(this);
    panel_ = new ControlPanel(viewer_, shell_, refresh_, client_);
    view_ = new ViewWidget(viewer_, client_);
    view_->onFrameTime = [this](const std::string& text) {
        frameTimeLabel_->setText(QString::fromStdString(text));
    };
    view_->onPicked = [this] {
        pickedInView();
    };
    // The cast holds because chosenPresenter() makes a DeferredMessages exactly when messages is
    // null.
    if (!messages)
        static_cast<DeferredMessages&>(*ownMessages_).target =
            std::make_unique<QtMessagePresenter>(this, view_);

    steps_.holdView = [this](bool held) {
        view_->setHeld(held);
    };
    steps_.slowRedraw = [this] {
        // A held view paints nothing.
        return view_->lastPaintMs() > steps_.progressDelayMs && !panel_->holdsView();
    };
    steps_.redrawNow = [this] {
        view_->repaint();
    };
    // Below five frames a second a drag would stop the thumb at every step.
    panel_->viewIsSlow = [this] {
        return view_->lastPaintMs() > 200.0;
    };
    panel_->holdView = [this](bool held) {
        view_->setHeld(held);
    };
    panel_->setStepRunner(&steps_);
    panel_->setMessages(&context_.messages);
    // runSceneImport() calls this once the file is read and stops on false, before the document
    // changes.
    context_.mayReplaceChangedList = [this] {
        return settleChangedList();
    };

    menu_ = new MainMenu(menuBar(), viewer_, [this](Command id) { runCommand(id); });
    menu_->setEnabledRule(Command::ExportGltf, [this] { return canExportGltf(viewer_.doc); });
    const std::pair<Command, ListEdit> edits[] = {
        {Command::UndoList, ListEdit::Undo},     {Command::RedoList, ListEdit::Redo},
        {Command::RenameMT, ListEdit::Rename},   {Command::DuplicateMT, ListEdit::Duplicate},
        {Command::MoveMTUp, ListEdit::MoveUp},   {Command::MoveMTDown, ListEdit::MoveDown},
        {Command::MirrorMT, ListEdit::Mirror},   {Command::SplitMT, ListEdit::Split},
        {Command::CombineMT, ListEdit::Combine},
    };
    // edit is copied into the rule, which is called long after this loop has ended.
    for (const auto& [id, edit] : edits)
        menu_->setEnabledRule(id,
                              [this, edit = edit] { return listEditAvailable(viewer_.doc, edit); });
    // The shortcuts act only while their items are enabled, so the greying follows every change.
    panel_->onListChanged = [this] {
        menu_->setEnabledRule(Command::TransferMT, [this] { return canTransfer(viewer_.doc); });
        menu_->setEnabledRule(Command::RetargetMT, [this] { return canRetarget(viewer_.doc); });
        menu_->refreshChecks();
    };
    menu_->setEnabledRule(Command::TransferMT, [this] { return canTransfer(viewer_.doc); });
    menu_->setEnabledRule(Command::RetargetMT, [this] { return canRetarget(viewer_.doc); });
    menu_->setEnabledRule(Command::DeleteMT, [this] {
        return !viewer_.doc.MTList.empty() && !viewer_.doc.model1.positions.empty(); // as "MT削除"
    });
    // The Delete shortcut has widget context, so the list box must hold the action too. It is
    // found by object name; renaming that widget would silently end the key.
    if (auto* list = panel_->findChild<QWidget*>("mtListBox"))
        list->addAction(menu_->action(Command::DeleteMT));
    menu_->setEnabledRule(Command::WrapModel, [this] { return canWrap(viewer_.doc); });
    // The rules have only been stored so far; this applies them before the first menu opens, when
    // shortcuts can already be pressed.
    menu_->refreshChecks();
    // "?" is a shifted key on most layouts; the shifted form is listed for events that carry it.
    for (const char* keys : {"Alt+?", "Alt+/", "Alt+Shift+?"}) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        connect(shortcut, &QShortcut::activated, this, [this] { runCommand(Command::About); });
    }
    setAcceptDrops(true);
    resize(kDefaultWidth, kDefaultHeight);
}

MainWindow::~MainWindow() {
    // The children use members of this object (the refresh, the messages): they go first.
    client_->removeEventFilter(this);
    // The base class deletes the remaining children after the members are gone, too late for these
    // two. Deleting them here also takes them out of client_, so they are not deleted twice. The
    // filter went first, so that no resize reaches layoutClientArea() once they are gone.
    delete panel_;
    delete view_;
}

// Follows the client area's own size, which changes with the window and with the bars around it.
// The event is passed on, not swallowed.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize)
        layoutClientArea();
    return QMainWindow::eventFilter(watched, event);
}

// With a client widget 700 high and a visible status bar of 22, layoutChildren() is given 722. The
// sizes are then read from shell_, and the clamps to 0 keep a very small window from producing
// negative ones.
void MainWindow::layoutClientArea() {
    // The laid-out client area holds the status bar too: the children stop 26 pixels above its
    // bottom.
    const int clientHeight =
        client_->height() + (statusBar()->isVisible() ? statusBar()->height() : 0);
    layoutChildren(shell_, client_->width(), clientHeight);
    // Taller than by default, the list and the information pane grow; the panel keeps its width.
    panel_->setExtraHeight(height() - kDefaultHeight);
    panel_->setGeometry(kPanelX, kPanelY, kPanelWidth, std::max(0, shell_.panelHeight));
    view_->setGeometry(kViewX, kViewY, std::max(0, shell_.viewWidth),
                       std::max(0, shell_.viewHeight));
}

// Maps what was loaded to the panel's refresh: 0 after a model, 1 after a morph target list, and
// both in that order after a scene, which brings both. The menu is refreshed even for None.
void MainWindow::refreshAfter(PanelRefresh refresh) {
    switch (refresh) {
    case PanelRefresh::None:
        break;
    case PanelRefresh::AfterObj:
        panel_->refreshPanel(0);
        break;
    case PanelRefresh::AfterMt:
        panel_->refreshPanel(1);
        break;
    case PanelRefresh::AfterImport:
        panel_->refreshPanel(0);
        panel_->refreshPanel(1);
        break;
    }
    menu_->refreshChecks();
}

void MainWindow::runCommand(Command id) {
    // Taken before the command runs, so that log text is noticed whichever path the command takes.
    const size_t logged = shell_.infoText.size();
    runGuarded([&] { runMenuCommand(id); }, context_.messages);
    // A window that closed for Exit may be gone with its menu; the others refresh the greying.
    if (id != Command::Exit) {
        menu_->refreshChecks();
        showLogIfGrown(logged);
    }
}

void MainWindow::showLogIfGrown(size_t before) {
    // A save's line, a failed load's: the refreshes after loads have shown the rest.
    if (shell_.infoText.size() != before)
        panel_->showInfo();
}

// Hands the edit a context of its own: the refresh comes from the step runner, the load observer
// is null, and the mayReplaceChangedList callback is not passed on. The lambda captures by
// reference and callers pass temporaries, so the step has to be finished when run() returns.
void MainWindow::runEditStep(const char* text,
                             const std::function<void(FileCommandContext&)>& edit) {
    // The edits that search or rebuild the whole mesh run as a step: the window stays painted.
    steps_.run(
        QString::fromUtf8(text),
        [&](ViewRefresh& refresh) {
            FileCommandContext step{context_.doc, context_.shell, refresh, context_.messages,
                                    nullptr};
            edit(step);
        },
        refresh_);
}

// Returns true when the command belongs to this group, even if it was cancelled or unavailable, so
// that runMenuCommand() looks no further. Leaving the switch by break reaches showListEdit(); the
// early returns skip it, because nothing changed or the panel has refreshed itself.
bool MainWindow::runListEdit(Command id) {
    using enum Command;
    switch (id) {
    case UndoList:
        undoListEdit(context_);
        break;
    case RedoList:
        redoListEdit(context_);
        break;
    case RenameMT:
        if (!viewer_.doc.hasSelectedMT())
            return true;
        if (auto name = askMTName(
                this, viewer_.doc.MTList[static_cast<size_t>(viewer_.doc.selectedMT)].name))
            renameSelectedMT(context_, *name);
        break;
    case DuplicateMT:
        duplicateSelectedMT(context_);
        break;
    case MoveMTUp:
    case MoveMTDown:
        moveSelectedMT(context_, id == MoveMTUp ? -1 : 1);
        break;
    case MirrorMT:
        runEditStep("MTを反転しています...",
                    [](FileCommandContext& step) { mirrorSelectedMT(step); });
        break;
    case SplitMT:
        if (!listEditAvailable(viewer_.doc, ListEdit::Split))
            return true;
        // The dialog runs before the step, which gets the answer by copy; a cancel starts no step.
        if (auto band = askSplitBand(this))
            runEditStep("MTを分割しています...",
                        [band](FileCommandContext& step) { splitSelectedMT(step, *band); });
        break;
    case CombineMT:
        runEditStep("MTを作成しています...",
                    [](FileCommandContext& step) { addCurrentShapeMT(step); });
        break;
    case DeleteMT:
        if (menu_->action(DeleteMT)->isEnabled())
            panel_->deleteMT(); // refreshes the panel itself
        return true;
    default:
        return false;
    }
    panel_->showListEdit();
    return true;
}

// List edits are tried first, the rest is dispatched here. The open commands refresh the panel
// just when their dialog function returns true, so after a cancel it stays as it was.
void MainWindow::runMenuCommand(Command id) {
    using enum Command;
    if (runListEdit(id))
        return;
    switch (id) {
    case About:
        showAbout();
        return;
    case Exit:
        close();
        return;
    case OpenObj:
        if (openObjDialog(this, context_))
            panel_->refreshPanel(0);
        return;
    case OpenMt:
        if (openMtDialog(this, context_))
            panel_->refreshPanel(1);
        return;
    case ImportScene:
        if (importSceneDialog(this, context_))
            refreshAfter(PanelRefresh::AfterImport);
        return;
    case SaveObj:
        saveObjWithNotice();
        return;
    case SaveMt:
        saveMtDialog(this, context_);
        return;
    case ExportGltf:
        exportGltfDialog(this, context_);
        return;
    case TransferMT:
        carryListToAnotherMesh(&transferListToFile);
        return;
    case RetargetMT:
        carryListToAnotherMesh(&retargetListToFile);
        return;
    case WrapModel:
        wrapOntoAnotherCharacter();
        return;
    case Landmarks:
        showLandmarks();
        return;
    case DrawPoints:
        toggleDisplayFlag(viewer_, DisplayFlag::drawPoints);
        return;
    case DrawLines:
        toggleDisplayFlag(viewer_, DisplayFlag::drawLines);
        return;
    case DrawFaces:
        toggleDisplayFlag(viewer_, DisplayFlag::drawFaces);
        return;
    case DrawNormals:
        toggleDisplayFlag(viewer_, DisplayFlag::drawNormals);
        return;
    case DrawMT:
        toggleDisplayFlag(viewer_, DisplayFlag::drawMT);
        return;
    case PickPoints:
        toggleDisplayFlag(viewer_, DisplayFlag::pickPoints);
        return;
    case PickLines:
        toggleDisplayFlag(viewer_, DisplayFlag::pickLines);
        return;
    case PickFaces:
        toggleDisplayFlag(viewer_, DisplayFlag::pickFaces);
        return;
    case PivotOrigin:
    case PivotModelCentre:
    case PivotSelection:
        // The mode is the distance from the first id of the group: PivotSelection 32782 minus
        // PivotOrigin 32780 gives 2. The ids must stay consecutive and in the order of PivotMode.
        setPivotMode(viewer_,
                     static_cast<PivotMode>(static_cast<int>(id) - static_cast<int>(PivotOrigin)));
        return;
    case FitWholeObject:
        fitWholeObjectAndReport();
        return;
    case ShadingFlat:
    case ShadingSmooth:
    case ShadingFileNormals:
        // The same arithmetic: ShadingFileNormals 32789 minus ShadingFlat 32787 gives 2, so these
        // ids must follow the order of ShadingMode.
        setShadingMode(viewer_, static_cast<ShadingMode>(static_cast<int>(id) -
                                                         static_cast<int>(ShadingFlat)));
        return;
    default:
        return;
    }
}

void MainWindow::showAbout() {
    AboutDialog about(this);
    about.exec();
}

void MainWindow::saveObjWithNotice() {
    if (viewer_.doc.currentSlot == Slot::Model1 && viewer_.doc.mtApplied)
        context_.messages.show(
            {MessageOwner::MainWindow, "MT適用されていない元オブジェクトの保存です。", "注意", {}});
    saveObjDialog(this, context_);
}

// Asks for the target model, then for the list file to write, and hands both to carry, which is
// the transfer or the retarget function. Cancelling either dialog ends before carry is called. The
// log is shown whether or not carry succeeds; opening the result is offered on success.
void MainWindow::carryListToAnotherMesh(CarryList carry) {
    if (!canTransfer(viewer_.doc))
        return; // the item is greyed then
    if (!chooseFile(this, FileDialogKind::OpenTransferTarget, shell_,
                    proposedSavePath(FileDialogKind::OpenTransferTarget, viewer_.doc, shell_)))
        return;
    // Copied because the next dialog reuses shell_.filePath.
    const std::string targetPath = shell_.filePath;
    if (!chooseFile(this, FileDialogKind::SaveTransferredList, shell_,
                    proposedSavePath(FileDialogKind::SaveTransferredList, viewer_.doc, shell_)))
        return;
    const std::string listPath = shell_.filePath;
    const bool written = carry(context_, targetPath, listPath);
    panel_->showInfo();
    if (!written)
        return;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Kalvex"),
                         QString::fromUtf8("転送先のモデルとMTリストを開きますか?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName("transferOpenQuestion");
    question.setDefaultButton(QMessageBox::Yes);
    if (question.exec() != QMessageBox::Yes)
        return;
    if (!openTransferred(context_, targetPath, listPath))
        return;
    // Sets the mode it already has, to apply it to the model just opened.
    setPivotMode(viewer_, viewer_.pivotMode);
    panel_->showCurrentSlot();
    panel_->refreshPanel(0);
    panel_->refreshPanel(1);
}

void MainWindow::wrapOntoAnotherCharacter() {
    if (!canWrap(viewer_.doc))
        return; // the item is greyed then
    std::string paths[3];
    const FileDialogKind kinds[3] = {FileDialogKind::OpenWrapTarget, FileDialogKind::OpenLandmarks,
                                     FileDialogKind::SaveFitted};
    // kinds has the order of the path arguments of wrapModelToFile(): target, landmarks, output.
    // Each path is copied out before the next dialog reuses shell_.filePath, and a cancel at one
    // of the three starts nothing.
    for (size_t k = 0; k < 3; ++k) {
        if (!chooseFile(this, kinds[k], shell_, proposedSavePath(kinds[k], viewer_.doc, shell_)))
            return;
        paths[k] = shell_.filePath;
    }
    wrapModelToFile(context_, paths[0], paths[1], paths[2]);
    panel_->showInfo();
}

void MainWindow::showLandmarks() {
    // Made on first use and kept: closing just hides it, so its pairs and picks are still there
    // when it is shown again.
    if (!landmarks_)
        landmarks_ = new LandmarkDialog(this, context_, viewer_);
    landmarks_->show();
    landmarks_->raise();
    landmarks_->activateWindow();
}

void MainWindow::fitWholeObjectAndReport() {
    fitWholeObject(viewer_);
    appendInfo(shell_, viewer_, kReportView);
    panel_->showInfo();
}

// Once the landmark dialog exists it hears of each pick, even while hidden. Picks of a kind other
// than 3 have no position index to show and leave the panel's point number alone.
void MainWindow::pickedInView() {
    if (landmarks_)
        landmarks_->picked();
    appendInfo(shell_, viewer_, kReportSelection);
    panel_->showInfo();
    if (selectionKind(viewer_) == 3)
        panel_->setPointNumber(selectedPositionIndex(viewer_));
}

// Opens the files one by one in planned order and refreshes the panel after each. An OBJ file
// planned for a given slot first has the pivot applied again and the current slot shown.
void MainWindow::openStartupFiles(const std::vector<std::string>& paths) {
    const size_t logged = shell_.infoText.size();
    for (const StartupOpen& open : planStartupFiles(paths)) {
        const PanelRefresh refresh = openStartupFile(open, context_);
        if (open.kind == StartupKind::Obj && open.slot) {
            setPivotMode(viewer_, viewer_.pivotMode);
            panel_->showCurrentSlot();
        }
        refreshAfter(refresh);
    }
    showLogIfGrown(logged);
}

void MainWindow::dropPaths(const std::vector<std::string>& paths) {
    const size_t logged = shell_.infoText.size();
    refreshAfter(dropFiles(paths, context_));
    showLogIfGrown(logged);
}

void MainWindow::wheelEvent(QWheelEvent* event) {
    event->accept();
    // No modifier changes what the wheel does, but Qt hands a wheel turned with Alt held over as
    // a sideways one. A real sideways wheel, or a touchpad phase without movement, zooms nothing
    // and must not end a drag.
    int delta = event->angleDelta().y();
    // One notch with Alt held arrives as x 120, y 0 and gives 120; the same values without Alt
    // leave 0 and zoom nothing.
    if (delta == 0 && event->modifiers().testFlag(Qt::AltModifier))
        delta = event->angleDelta().x();
    if (delta == 0)
        return;
    // The event's position is relative to the window, while the zoom takes a device point of the
    // view.
    const QPointF inView = view_->mapFrom(this, event->position());
    wheelZoom(viewer_, delta, view_->devicePoint(inView));
}

// Returns whether the caller may go on to replace or drop the list. An unchanged or empty list
// needs no question, No gives the changes up, and Cancel stops. After Yes the modified flag is
// read again, so a list still marked as modified after the save dialog gives false.
bool MainWindow::settleChangedList() {
    if (!viewer_.doc.listSession.modified() || viewer_.doc.MTList.empty())
        return true;
    switch (context_.messages.ask({"MTリストの変更が保存されていません。保存しますか?", "確認"})) {
    case Answer::No:
        return true;
    case Answer::Cancel:
        return false;
    case Answer::Yes:
        break;
    }
    // The command that asked goes on with its own path (a list load reads from it).
    const std::string path = shell_.filePath, title = shell_.fileTitle;
    saveMtDialog(this, context_, true);
    const bool saved = !viewer_.doc.listSession.modified();
    shell_.filePath = path;
    shell_.fileTitle = title;
    return saved;
}

// The Exit command ends here too, through close(); ignoring the event keeps the window open.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (settleChangedList())
        event->accept();
    else
        event->ignore();
}

// Qt sends no drop after an enter event that was not accepted, so drags without local files end
// here.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!localPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = localPaths(event->mimeData());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    dropPaths(paths);
}

} // namespace kalvex
