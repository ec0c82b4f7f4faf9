#pragma once
// The control panel on the left of the main window: the slot choice, morph-target creation, the
// weight edit and trackbar, the list with deletion, the two application switches, the tolerance,
// the navigation by vertex number and the information pane. Keeps its controls in step with the
// viewer; every widget carries the objectName of its handle (model1Radio, weightTrackbar, ...).

#include "app/info_pane.h"
#include "shell/message_presenter.h"
#include "shell/shell_state.h"
#include "shell/view_refresh.h"
#include "view/viewer.h"

#include <QFrame>
#include <QRect>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;

namespace kalvex {

class StepRunner;

class ControlPanel final : public QFrame {
public:
    ControlPanel(CViewer& viewer, ShellState& shell, ViewRefresh& view, QWidget* parent);
    ~ControlPanel() override;

    // Mode 0 after an OBJ load, mode 1 after a morph-target or list load; others do nothing.
    void refreshPanel(int mode);
    // Enables the buttons and switches that the state allows; the radio buttons show the names.
    void refreshPanelState();
    // The list box again from MTList, with selectedMT selected.
    void refreshMTList();
    // The selected record's weight into the edit and the trackbar; applied when `apply`.
    void showSelectedWeight(bool apply);
    // The log into the information pane.
    void showInfo();
    // The "No." edit after a point was picked in the view.
    void setPointNumber(int32_t number);
    // The radio buttons after the slot was chosen elsewhere (the command line).
    void showCurrentSlot();
    // After a command changed the list: the log, the name, the weight, the list box and the
    // buttons (what "MT作成" refreshes), then onListChanged.
    void showListEdit();

    // "MT削除" (the list's Delete key and the menu item too).
    void deleteMT();

    // Told after the panel's own commands and showListEdit changed the list (the menu greys by it).
    std::function<void()> onListChanged;

    // A window taller than its default size by `extra` pixels: the list and the information pane
    // take the height (and the empty space below the pane), the controls below the list move
    // down with it. 0 (or less) puts every control at its own place.
    void setExtraHeight(int extra);

    // Creation and application run through the runner when one is set (else on this thread).
    void setStepRunner(StepRunner* runner) { runner_ = runner; }
    // Whether the view paints slowly, and its hold: while the trackbar moves on such a view (its
    // thumb dragged, or keys in quick succession), the view keeps its picture (each paint would
    // stop the trackbar for its length) and shows the latest weight once the thumb is let go or
    // the keys rest.
    std::function<bool()> viewIsSlow;
    std::function<void(bool)> holdView;
    bool holdsView() const { return viewHeld_; }

    // Where a step's unexpected failure (exhausted memory, ...) is shown; without it, it is thrown.
    void setMessages(MessagePresenter* messages) { messages_ = messages; }
    // The application of a weight; tests put a slow one in to see trackbar moves coalesce.
    std::function<ApplicationOutcome(WindowDocument&, ViewRefresh&, float)> application;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void placeControls();
    void connectControls();
    void chooseSlot(Slot slot);
    void createMT();
    void applyTypedWeight();
    void trackbarMoved(int position);
    void selectPoint(int offset);
    void listNotified();
    void byPositionClicked(bool checked);
    void selectedOnlyClicked(bool checked);
    void distanceChanged(const QString& text);
    void distanceFinished();
    // Whether an edit keeps the undo or redo key for its own typing: only while it has typing
    // that is not applied yet; otherwise the key undoes the list's last change.
    bool keepsOwnUndo(QObject* edit, bool redo) const;
    void setTrackbarQuietly(int position);
    void holdViewWhileMoving();
    void releaseHeldView();
    void showSelectedName();
    void runStep(const char* text, const std::function<void(ViewRefresh&)>& work,
                 QWidget* passInput = nullptr);
    void applyWeight(float weight, QWidget* passInput = nullptr);
    void reportRefusal(bool repeat);

    CViewer& viewer_;
    ShellState& shell_;
    ViewRefresh& view_;

    QWidget* client_ = nullptr;
    QGroupBox* modelGroup_ = nullptr;
    QRadioButton* model1Radio_ = nullptr;
    QRadioButton* model2Radio_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QGroupBox* mtGroup_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QLabel* weightLabel_ = nullptr;
    QLineEdit* weightEdit_ = nullptr;
    QSlider* weightTrackbar_ = nullptr;
    QListWidget* mtListBox_ = nullptr;
    QCheckBox* byPositionCheck_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QLabel* distanceLabel_ = nullptr;
    QLineEdit* distanceEdit_ = nullptr;
    QCheckBox* selectedOnlyCheck_ = nullptr;
    QGroupBox* pointGroup_ = nullptr;
    QLabel* numberLabel_ = nullptr;
    QLineEdit* pointNumberEdit_ = nullptr;
    QPushButton* selectPointButton_ = nullptr;
    QPushButton* prevPointButton_ = nullptr;
    QPushButton* nextPointButton_ = nullptr;
    QPlainTextEdit* infoEdit_ = nullptr;
    InfoPane info_{nullptr};
    std::vector<std::pair<QWidget*, QRect>> placed_; // every control at the window's default size
    int extraHeight_ = 0;
    StepRunner* runner_ = nullptr;
    MessagePresenter* messages_ = nullptr;
    // The trackbar position still to apply while a step computes; only the latest counts.
    std::optional<int> pendingPosition_;
    bool followingTrackbar_ = false;
    bool quietFocus_ = false; // the panel moves the focus into the list itself
    bool viewHeld_ = false;   // while the trackbar moves on a slow view
    QTimer* restTimer_ = nullptr;
    std::string lastRefusal_; // the trackbar writes a refusal once, not on every step
};

} // namespace kalvex
