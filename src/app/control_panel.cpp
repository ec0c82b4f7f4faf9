/*
 * Lays out the side panel and turns its buttons, trackbar, list and edits into changes of the
 * viewer's document. Long work goes through runStep, which hands it to a step runner if one is
 * set; the handlers then write the outcome back into the controls and append to the shared log
 * text, shown by showInfo. Updates made by the program must not come back as user input, so the
 * trackbar and the list are changed with their signals blocked. Trackbar moves that arrive during
 * a step are folded into the latest position, and a slow view can be held until the moves rest.
 */
#include "app/control_panel.h"

#include "app/display_text.h"
#include "app/info_reports.h"
#include "app/step_runner.h"
#include "formats/input_checks.h"
#include "formats/text_scan.h"
#include "morph/application.h"
#include "morph/creation.h"
#include "shell/guarded_call.h"
#include "shell/panel_actions.h"
#include "view/camera.h"
#include "view/picking.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace kalvex {
namespace {

// A monospaced font of the system that has Japanese glyphs, 12 pixels high.
QFont panelFont() {
    // The names are tried in order and the first family that is both fixed-pitch and Japanese
    // wins; if none fits, the system's fixed font stays.
    const QStringList families = QFontDatabase::families();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const char* wanted : {"Mono CJK JP", "Mono CJK", "Gothic"}) {
        auto found = std::find_if(families.begin(), families.end(), [&](const QString& family) {
            return family.contains(QLatin1String(wanted)) && QFontDatabase::isFixedPitch(family) &&
                   QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
        });
        if (found != families.end()) {
            font = QFont(*found);
            break;
        }
    }
    font.setPixelSize(12);
    return font;
}

// Gives the widget back with its own type, so that creating, naming and placing it fit in one
// assignment. The position is in pixels relative to the parent.
template <class Widget>
Widget* place(Widget* widget, const char* name, int x, int y, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

// Plain text matters here: "<No MT Data>" or a record name in angle brackets could otherwise be
// taken for markup and vanish.
QLabel* label(const char* text, QWidget* parent) {
    auto* widget = new QLabel(QString::fromUtf8(text), parent);
    widget->setTextFormat(Qt::PlainText);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

QLineEdit* edit(const char* text, QWidget* parent) {
    auto* widget = new QLineEdit(QString::fromUtf8(text), parent);
    widget->setAcceptDrops(false); // dropped files go to the main window
    return widget;
}

// A button text shows '&' itself rather than a mnemonic.
QString buttonText(const std::string& name) {
    return displayName(name).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Whether the focus really went to or came from another control. A menu opening or closing
// leaves the list its focus; Qt reports it all the same. A dialog or message box takes the
// window's activation and gives it back only once the command that opened it has finished, when
// applying the stored weight would undo what the command did (a load clears mtApplied).
bool movesTheFocus(const QFocusEvent& event) {
    return event.reason() != Qt::PopupFocusReason && event.reason() != Qt::ActiveWindowFocusReason;
}

// Brings a 64-bit number into the int32 range by stopping at its ends, where a plain cast could
// wrap to the other sign.
int32_t clampedNumber(int64_t number) {
    return static_cast<int32_t>(std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

// The controls have to exist before they are connected. Connecting last also means that the values
// set while creating them, such as the trackbar's 0, reach no handler.
ControlPanel::ControlPanel(CViewer& viewer, ShellState& shell, ViewRefresh& view, QWidget* parent)
    : QFrame(parent), viewer_(viewer), shell_(shell), view_(view) {
    // A replaceable function that the member applyWeight calls. The namespace is spelled out
    // because inside the class the plain name finds that member instead of the free function.
    application = [](WindowDocument& doc, ViewRefresh& refresh, float weight) {
        return kalvex::applyWeight(doc, refresh, weight);
    };
    setObjectName("panelWindow");
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    client_ = new QWidget(this);
    client_->setObjectName("panelClient");
    // Group titles sit on the frame line, as the layout's positions expect.
    client_->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; padding: 0 2px; }"));
    createControls();
    connectControls();
}

ControlPanel::~ControlPanel() {
    mtListBox_->removeEventFilter(this); // no notifications while the controls go
}

// Positions are pixels in the client area at its default size. The group boxes are siblings of the
// controls they frame, not their parents, so the loops over direct children reach both.
void ControlPanel::createControls() {
    QWidget* p = client_;
    modelGroup_ = place(new QGroupBox(QString::fromUtf8("モデル"), p), "modelGroup", 5, 7, 180, 85);
    model1Radio_ =
        place(new QRadioButton(QString::fromUtf8("モデル1"), p), "model1Radio", 14, 26, 160, 20);
    model2Radio_ =
        place(new QRadioButton(QString::fromUtf8("モデル2"), p), "model2Radio", 14, 46, 160, 20);
    createButton_ =
        place(new QPushButton(QString::fromUtf8("MT作成"), p), "createButton", 125, 67, 50, 20);
    mtGroup_ =
        place(new QGroupBox(QString::fromUtf8("モーフターゲット"), p), "mtGroup", 5, 93, 180, 225);
    nameLabel_ = place(label("<No MT Data>", p), "nameLabel", 10, 108, 100, 20);
    applyButton_ =
        place(new QPushButton(QString::fromUtf8("MT適用"), p), "applyButton", 125, 128, 50, 20);
    weightLabel_ = place(label("MT値", p), "weightLabel", 10, 128, 40, 20);
    weightEdit_ = place(edit("0.0", p), "weightEdit", 40, 128, 40, 20);
    weightTrackbar_ = place(new QSlider(Qt::Horizontal, p), "weightTrackbar", 10, 151, 170, 30);
    weightTrackbar_->setTickPosition(QSlider::TicksBelow);
    weightTrackbar_->setTickInterval(1);
    mtListBox_ = place(new QListWidget(p), "mtListBox", 15, 188, 160, 60);
    mtListBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mtListBox_->setAcceptDrops(false);
    byPositionCheck_ = place(new QCheckBox(QString::fromUtf8("位置で適用"), p), "byPositionCheck",
                             30, 253, 80, 20);
    deleteButton_ =
        place(new QPushButton(QString::fromUtf8("MT削除"), p), "deleteButton", 125, 253, 50, 20);
    distanceLabel_ = place(label("距離", p), "distanceLabel", 30, 275, 40, 20);
    distanceEdit_ = place(edit("0.0001", p), "distanceEdit", 60, 273, 60, 20);
    selectedOnlyCheck_ = place(new QCheckBox(QString::fromUtf8("選択MTのみ適用"), p),
                               "selectedOnlyCheck", 15, 293, 120, 20);
    pointGroup_ =
        place(new QGroupBox(QString::fromUtf8("選択ポイント"), p), "pointGroup", 5, 319, 180, 45);
    numberLabel_ = place(label("No.", p), "numberLabel", 10, 334, 40, 20);
    pointNumberEdit_ = place(edit("0", p), "pointNumberEdit", 30, 334, 40, 20);
    selectPointButton_ =
        place(new QPushButton(QString::fromUtf8("選択"), p), "selectPointButton", 75, 334, 38, 20);
    prevPointButton_ =
        place(new QPushButton(QString::fromUtf8("前"), p), "prevPointButton", 125, 334, 25, 20);
    nextPointButton_ =
        place(new QPushButton(QString::fromUtf8("次"), p), "nextPointButton", 150, 334, 25, 20);
    infoEdit_ = place(new QPlainTextEdit(p), "infoEdit", 10, 379, 180, 200);
    infoEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    infoEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoEdit_->setAcceptDrops(false);
    info_ = InfoPane(infoEdit_);

    weightTrackbar_->setRange(0, kTrackbarMax);
    weightTrackbar_->setValue(0);
    // A trackbar's own steps: one position per arrow key, a fifth of the range per page.
    weightTrackbar_->setSingleStep(1);
    weightTrackbar_->setPageStep(kTrackbarMax / 5);
    // These stay grey until refreshPanelState finds the models or records they need.
    for (QWidget* w : std::initializer_list<QWidget*>{applyButton_, createButton_, deleteButton_,
                                                      byPositionCheck_, selectedOnlyCheck_})
        w->setEnabled(false);
    const QFont font = panelFont();
    for (QWidget* w : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != weightTrackbar_)
            w->setFont(font);
    model1Radio_->setChecked(true);
    // Remembers the default rectangles. placeControls starts from these each time, so growth does
    // not add up over repeated resizes.
    for (QWidget* w : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        placed_.emplace_back(w, w->geometry());
}

// A negative height counts as none, so the controls do not shrink below their default sizes.
void ControlPanel::setExtraHeight(int extra) {
    extraHeight_ = std::max(0, extra);
    placeControls();
}

// Shares the extra height between the list (two fifths) and the log pane (the rest), and moves
// what lies below the list down. With a client height of 700 and 100 extra, the list grows by 40.
// The pane ends at 579 by default, which leaves 16 pixels of empty space, so it grows by 60 + 16 =
// 76 and ends at 579 + 40 + 76 = 695, just above the margin of 5.
void ControlPanel::placeControls() {
    const int extra = extraHeight_;
    QRect list, pane;
    for (const auto& [w, place] : placed_) {
        if (w == mtListBox_)
            list = place;
        if (w == infoEdit_)
            pane = place;
    }
    // The empty space below the pane at the default size goes to the pane as the window grows.
    constexpr int kMargin = 5;
    // The extra height is taken off first, which leaves the gap as it is at the default size.
    // Taking at most `extra` of it below lets the pane grow into the gap gradually instead of
    // jumping at the first pixel.
    const int spaceBelow = std::max(0, client_->height() - extra - (pane.bottom() + 1) - kMargin);
    const int listGrowth = extra * 2 / 5;
    const int paneGrowth = extra - listGrowth + std::min(extra, spaceBelow);
    QScrollBar* bar = infoEdit_->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum(); // the newest report stays in view
    for (const auto& [w, place] : placed_) {
        QRect r = place;
        // The group box frames the list and must grow with it. It starts above the list's bottom
        // edge, so it would not be moved by the next branch either.
        if (w == mtListBox_ || w == mtGroup_)
            r.setHeight(r.height() + listGrowth);
        else if (r.top() > list.bottom())
            r.translate(0, listGrowth);
        if (w == infoEdit_)
            r.setHeight(r.height() + paneGrowth);
        w->setGeometry(r);
    }
    // The new height has changed the scroll range, so the old value may no longer be the end.
    if (atEnd)
        bar->setValue(bar->maximum());
}

// Radio buttons and check boxes are connected through clicked, which setChecked does not emit; the
// refresh methods can therefore set them freely. valueChanged and currentRowChanged do fire on
// changes made by the program, hence the signal blockers in setTrackbarQuietly and refreshMTList.
void ControlPanel::connectControls() {
    connect(model1Radio_, &QRadioButton::clicked, this, [this] { chooseSlot(Slot::Model1); });
    connect(model2Radio_, &QRadioButton::clicked, this, [this] { chooseSlot(Slot::Model2); });
    connect(createButton_, &QPushButton::clicked, this, [this] { createMT(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { applyTypedWeight(); });
    connect(weightTrackbar_, &QSlider::valueChanged, this, [this](int p) { trackbarMoved(p); });
    // Each move restarts these 400 milliseconds, so the held view comes back only after a pause of
    // that length.
    restTimer_ = new QTimer(this);
    restTimer_->setSingleShot(true);
    restTimer_->setInterval(400);
    connect(restTimer_, &QTimer::timeout, this, [this] { releaseHeldView(); });
    connect(weightTrackbar_, &QSlider::sliderPressed, this, [this] { holdViewWhileMoving(); });
    // Letting go of the thumb notifies even where it started.
    connect(weightTrackbar_, &QSlider::sliderReleased, this, [this] {
        trackbarMoved(weightTrackbar_->value());
        releaseHeldView();
    });
    connect(selectPointButton_, &QPushButton::clicked, this, [this] { selectPoint(0); });
    connect(prevPointButton_, &QPushButton::clicked, this, [this] { selectPoint(-1); });
    connect(nextPointButton_, &QPushButton::clicked, this, [this] { selectPoint(1); });
    // A click on the row that is already current changes no row, so clicks are connected as well.
    // A click on another row notifies twice.
    connect(mtListBox_, &QListWidget::currentRowChanged, this, [this] { listNotified(); });
    connect(mtListBox_, &QListWidget::itemClicked, this, [this] { listNotified(); });
    connect(mtListBox_, &QListWidget::itemDoubleClicked, this, [this] { listNotified(); });
    mtListBox_->installEventFilter(this); // focus gained or lost notifies too
    connect(byPositionCheck_, &QCheckBox::clicked, this,
            [this](bool on) { byPositionClicked(on); });
    connect(selectedOnlyCheck_, &QCheckBox::clicked, this,
            [this](bool on) { selectedOnlyClicked(on); });
    connect(distanceEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { distanceChanged(text); });
    connect(distanceEdit_, &QLineEdit::editingFinished, this, [this] { distanceFinished(); });
    // Enter in "MT値" is "MT適用".
    connect(weightEdit_, &QLineEdit::returnPressed, this, [this] {
        if (applyButton_->isEnabled())
            applyTypedWeight();
    });
    // The end of typing clears the mark that keepsOwnUndo looks at, so undo then goes to the
    // document again.
    connect(pointNumberEdit_, &QLineEdit::editingFinished, this,
            [this] { pointNumberEdit_->setModified(false); });
    for (QWidget* edit :
         std::initializer_list<QWidget*>{weightEdit_, distanceEdit_, pointNumberEdit_, infoEdit_})
        edit->installEventFilter(this);
    connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteMT(); });
}

// Watches the list for focus changes and the edits for undo and redo keys. An edit claims such a
// key by accepting its ShortcutOverride; swallowing that event here leaves the key to the window's
// shortcut.
bool ControlPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mtListBox_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        movesTheFocus(*static_cast<QFocusEvent*>(event)) && !quietFocus_)
        listNotified();
    if (event->type() == QEvent::ShortcutOverride && watched != mtListBox_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        // Ctrl+Y is tested by itself because it is not the standard redo key on every platform.
        const bool redo = key->matches(QKeySequence::Redo) ||
                          key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y);
        // Not taken by the edit: the shortcut of "元に戻す(&U)" or "やり直し(&R)" acts.
        if ((undo || redo) && !keepsOwnUndo(watched, redo))
            return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Tells whether an undo or redo key belongs to the edit's own typing. A line edit must be marked
// as modified and have a step to take. The handlers clear the mark once the text is used, so after
// a typed weight is applied, Ctrl+Z undoes in the document and not in the edit, although the edit
// still has its history.
bool ControlPanel::keepsOwnUndo(QObject* edit, bool redo) const {
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        return line->isModified() && (redo ? line->isRedoAvailable() : line->isUndoAvailable());
    if (edit == infoEdit_) // the log's own typing, until the next report replaces the text
        return redo ? infoEdit_->document()->isRedoAvailable()
                    : infoEdit_->document()->isUndoAvailable();
    return false;
}

// The client area gets its new size first, since placeControls reads its height.
void ControlPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    client_->setGeometry(contentsRect()); // the controls keep their places in the client area
    placeControls();
}

// Mode 0 reports a load and updates the control states; mode 1 reports the list, fills it again
// and applies the selected record's weight. Other values do nothing.
void ControlPanel::refreshPanel(int mode) {
    if (mode == 0) {
        appendInfo(shell_, viewer_, kReportLoad);
        showInfo();
        refreshPanelState();
    } else if (mode == 1) {
        appendInfo(shell_, viewer_, kReportList);
        showInfo();
        showSelectedName();
        refreshMTList();
        showSelectedWeight(true);
        refreshPanelState();
    }
}

// Derives which controls are usable from the document. The record controls need a first model and
// a list that is not empty. Creating needs two models with the same number of positions, at least
// one, and no weight applied: 500 against 500 enables the button, 500 against 501 does not.
void ControlPanel::refreshPanelState() {
    const size_t n1 = viewer_.doc.model1.positions.size();
    const size_t n2 = viewer_.doc.model2.positions.size();
    const bool listUsable = n1 > 0 && !viewer_.doc.MTList.empty();
    if (listUsable) {
        if (viewer_.doc.hasSelectedMT())
            byPositionCheck_->setChecked(
                viewer_.doc.MTList[static_cast<size_t>(viewer_.doc.selectedMT)].byPosition);
        selectedOnlyCheck_->setChecked(viewer_.doc.selectedOnly);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{applyButton_, byPositionCheck_,
                                                      selectedOnlyCheck_, deleteButton_})
        w->setEnabled(listUsable);
    createButton_->setEnabled(n1 > 0 && n2 > 0 && n1 == n2 && !viewer_.doc.mtApplied);
    model1Radio_->setText(n1 > 0 ? buttonText(viewer_.doc.model1.name)
                                 : QString::fromUtf8("モデル1"));
    model2Radio_->setText(n2 > 0 ? buttonText(viewer_.doc.model2.name)
                                 : QString::fromUtf8("モデル2"));
}

// Fills the list anew with its signals blocked. Otherwise the row changes along the way would
// reach listNotified, which selects a record and applies its weight. takeItem hands the item over
// to the caller, so it has to be deleted here.
void ControlPanel::refreshMTList() {
    QSignalBlocker quiet(mtListBox_);
    for (int row = mtListBox_->count() - 1; row >= 0; --row)
        delete mtListBox_->takeItem(row);
    for (const MorphTarget& record : viewer_.doc.MTList)
        mtListBox_->addItem(displayName(record.name));
    mtListBox_->setCurrentRow(viewer_.doc.hasSelectedMT() ? viewer_.doc.selectedMT : -1);
}

// Shows the weight in the edit and on the trackbar. With `apply` false the model is left alone, as
// deleteMT needs after its own step has run.
void ControlPanel::showSelectedWeight(bool apply) {
    const float weight = selectedWeight(viewer_.doc);
    weightEdit_->setText(QString::fromStdString(weightText(weight)));
    setTrackbarQuietly(trackbarPosForWeight(weight));
    if (apply)
        applyWeight(weight);
}

void ControlPanel::showInfo() {
    info_.showInfo(shell_.infoText);
}

void ControlPanel::setPointNumber(int32_t number) {
    pointNumberEdit_->setText(QString::number(number));
}

void ControlPanel::showCurrentSlot() {
    (viewer_.doc.currentSlot == Slot::Model2 ? model2Radio_ : model1Radio_)->setChecked(true);
}

void ControlPanel::setTrackbarQuietly(int position) {
    QSignalBlocker quiet(weightTrackbar_); // only the user's moves apply a weight
    weightTrackbar_->setValue(position);
}

void ControlPanel::showSelectedName() {
    nameLabel_->setText(displayName(selectedMTName(viewer_.doc)));
}

void ControlPanel::chooseSlot(Slot slot) {
    viewer_.doc.currentSlot = slot;
    setPivotMode(viewer_, viewer_.pivotMode);
    view_.redraw();
}

// Runs the work through the runner, or directly when there is none. Callers such as createMT
// capture locals by reference and read them right afterwards, so this must not return while the
// work is still going on. Work asked for during a running step is dropped, not queued;
// trackbarMoved keeps its own pending position for that reason.
void ControlPanel::runStep(const char* text, const std::function<void(ViewRefresh&)>& work,
                           QWidget* passInput) {
    if (!runner_) {
        work(view_);
        return;
    }
    // A focus change while a step runs (the trackbar taking it) must not start a second one; the
    // step that runs leaves the weights applied.
    if (runner_->running())
        return;
    auto step = [&] {
        runner_->run(QString::fromUtf8(text), work, view_, passInput);
    };
    if (messages_)
        runGuarded(step, *messages_);
    else
        step();
}

void ControlPanel::applyWeight(float weight, QWidget* passInput) {
    runStep(
        "MTを適用しています...",
        [this, weight](ViewRefresh& refresh) { application(viewer_.doc, refresh, weight); },
        passInput);
}

// Adds a line to the log when a record could not be applied or, failing that, when its order looks
// changed. With `repeat` false a line equal to the last one is left out, so that dragging the
// trackbar does not fill the log. An empty line clears the memory: the same refusal is told again
// after an application that had nothing to report.
void ControlPanel::reportRefusal(bool repeat) {
    std::string line = refusedApplicationLine(viewer_.doc);
    if (line.empty())
        line = reorderedRecordLine(viewer_.doc);
    if (line.empty() || (!repeat && line == lastRefusal_)) {
        lastRefusal_ = line;
        return;
    }
    lastRefusal_ = line;
    shell_.infoText += line;
    showInfo();
}

void ControlPanel::createMT() {
    // A model with a position that is not finite would give a record of NaN deltas.
    for (const CModel* model : {&viewer_.doc.model1, &viewer_.doc.model2})
        if (FileResult finite = checkModelFinite(*model, model->name); !finite) {
            shell_.infoText += finite.error + "; no morph target is made\r\n";
            showInfo();
            return;
        }
    // Stays false if the work does not run to its end, and then neither the slot button nor the
    // extra line below follows.
    bool created = false;
    runStep("MTを作成しています...", [this, &created](ViewRefresh& refresh) {
        created = kalvex::createMT(viewer_.doc, refresh);
    });
    if (created)
        model2Radio_->setChecked(true);
    appendInfo(shell_, viewer_, kReportAddedMT);
    if (created)
        shell_.infoText += reorderedPairLine(viewer_.doc);
    showListEdit();
}

// Brings the panel in line with an edited list without applying a weight. The listener is called
// last, when the controls already agree with the document.
void ControlPanel::showListEdit() {
    showInfo();
    showSelectedName();
    showSelectedWeight(false);
    refreshMTList();
    refreshPanelState();
    if (onListChanged)
        onListChanged();
}

// Text that is not a finite number only adds a line to the log; the document and the trackbar stay
// as they were. A number also switches to the second model before it is applied.
void ControlPanel::applyTypedWeight() {
    const std::string typed = bytesOf(weightEdit_->text());
    const std::optional<float> read = scanFiniteFloat(typed);
    if (!read) {
        shell_.infoText += notANumberLine("MT値", typed);
        showInfo();
        return;
    }
    weightEdit_->setModified(false); // the typing is applied
    viewer_.doc.currentSlot = Slot::Model2;
    setPivotMode(viewer_, viewer_.pivotMode);
    view_.redraw();
    model2Radio_->setChecked(true);
    const float weight = *read;
    applyWeight(weight);
    reportRefusal(true);
    // Set quietly, because a valueChanged would overwrite the typed text with that of the trackbar
    // position and apply that weight instead.
    setTrackbarQuietly(trackbarPosForWeight(weight));
    refreshPanelState();
}

// Needs both callbacks and a view that reports itself slow. While a hold lasts further moves
// return at once, so one holdView(true) is matched by one holdView(false).
void ControlPanel::holdViewWhileMoving() {
    if (viewHeld_ || !viewIsSlow || !holdView || !viewIsSlow())
        return;
    viewHeld_ = true;
    holdView(true);
}

// Ends the hold and draws what was held back. If a step is still running, the timer tries again
// 400 milliseconds later. Releasing the thumb also comes here when nothing was held, and then only
// the timer is stopped.
void ControlPanel::releaseHeldView() {
    restTimer_->stop();
    if (!viewHeld_)
        return;
    if (runner_ && runner_->running()) { // the step that computes still holds the view
        restTimer_->start();
        return;
    }
    viewHeld_ = false;
    holdView(false);
    if (runner_)
        runner_->redrawWithProgress(QString::fromUtf8("MTを適用しています..."), view_);
}

// May be entered again while applyWeight below is still running. The inner call just stores its
// position and returns, and the outer loop picks it up. If 4 and then 7 arrive while 3 is being
// applied, 4 is skipped and 7 comes next.
void ControlPanel::trackbarMoved(int position) {
    holdViewWhileMoving();
    if (viewHeld_ && !weightTrackbar_->isSliderDown())
        restTimer_->start(); // keys, the wheel or the groove: shown once they rest
    // The edit shows the position under the mouse at once; the model follows with the latest
    // position once the step that computes ends, skipping the ones in between.
    weightEdit_->setText(QString::fromStdString(weightText(weightForTrackbarPos(position))));
    pendingPosition_ = position;
    if (followingTrackbar_)
        return;
    followingTrackbar_ = true;
    while (pendingPosition_) {
        const float weight = weightForTrackbarPos(*pendingPosition_);
        // Emptied before the step, not after it, so that a position arriving during the step
        // survives for the next turn.
        pendingPosition_.reset();
        applyWeight(weight, weightTrackbar_);
        reportRefusal(false);
    }
    followingTrackbar_ = false;
    refreshPanelState();
}

// An offset of 0 selects the typed number, -1 and 1 its neighbours. The sum is made in 64 bits and
// then clamped: 2147483648 becomes 2147483647 instead of wrapping to a negative number.
void ControlPanel::selectPoint(int offset) {
    pointNumberEdit_->setModified(false);
    const int64_t typed = integerFromText(bytesOf(pointNumberEdit_->text()));
    const int32_t selected = selectPositionByNumber(viewer_, clampedNumber(typed + offset));
    // After a step the edit shows the point really selected; with offset 0 the typed text is left
    // alone.
    if (offset != 0)
        setPointNumber(selected);
    appendInfo(shell_, viewer_, kReportSelection);
    showInfo();
}

// Takes the list's current row as the selected record, then shows and applies its weight. Several
// signals can lead here for one action, so it must bear being repeated; reportRefusal(false) keeps
// the log from saying the same thing twice.
void ControlPanel::listNotified() {
    // The trackbar taking the focus while a step runs: the document is the worker's meanwhile.
    if (runner_ && runner_->running())
        return;
    if (mtListBox_->count() > 0) {
        selectMT(viewer_.doc, view_, mtListBox_->currentRow());
        showSelectedName();
        showSelectedWeight(true);
        reportRefusal(false);
    }
    refreshPanelState();
}

void ControlPanel::byPositionClicked(bool checked) {
    // Matching the positions of a large record is the long part.
    runStep("位置で照合しています...", [this, checked](ViewRefresh& refresh) {
        setByPosition(viewer_.doc, refresh, viewer_.doc.selectedMT, checked);
    });
    // A click is a deliberate request, so its refusal is told even when it equals the last one.
    reportRefusal(true);
}

void ControlPanel::selectedOnlyClicked(bool checked) {
    runStep("MTを適用しています...", [this, checked](ViewRefresh& refresh) {
        setSelectedOnly(viewer_.doc, refresh, checked);
    });
}

// Runs at each change of the text, so numbers met on the way count too: typing 0.05 first sets a
// factor of 0.
void ControlPanel::distanceChanged(const QString& text) {
    // Typing on its way to a number ("", "-", ".") changes nothing; what is left when the typing
    // ends is told (distanceFinished).
    if (const std::optional<float> value = scanFiniteFloat(bytesOf(text)))
        setDistanceFactor(viewer_.doc, view_, *value);
}

void ControlPanel::distanceFinished() {
    distanceEdit_->setModified(false);
    const std::string typed = bytesOf(distanceEdit_->text());
    // A readable number was already taken over by distanceChanged, so there is nothing left to do.
    if (scanFiniteFloat(typed))
        return;
    shell_.infoText += notANumberLine("距離", typed);
    showInfo();
}

// The name is logged before the step, while the record is still selected. The button's focus is
// also read early, because refreshPanelState may disable the button and so lose it.
void ControlPanel::deleteMT() {
    if (viewer_.doc.hasSelectedMT())
        shell_.infoText += "MTを削除しました: " + selectedMTName(viewer_.doc) + "\r\n";
    const bool fromButton = deleteButton_->hasFocus();
    runStep("MTを適用しています...",
            [this](ViewRefresh& refresh) { deleteSelectedMT(viewer_.doc, refresh); });
    showInfo();
    showSelectedName();
    showSelectedWeight(false);
    refreshMTList();
    refreshPanelState();
    // A greyed button would hand the focus on to "距離"; the list keeps it for the next key.
    if (fromButton && !deleteButton_->isEnabled()) {
        // Without this flag the event filter would take the focus change for a user's visit to the
        // list and apply the weight again.
        quietFocus_ = true;
        mtListBox_->setFocus(Qt::OtherFocusReason);
        quietFocus_ = false;
    }
    if (onListChanged)
        onListChanged();
}

} // namespace kalvex
