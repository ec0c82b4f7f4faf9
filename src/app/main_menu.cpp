/*
 * Builds the menu bar and links each item to a command id. A triggered action calls the one
 * handler given to the constructor, so the menu itself changes nothing in the viewer. Check marks
 * and greying are set in refreshChecks(), which reads the viewer and asks the registered rules; it
 * runs when a menu opens and whenever the owner calls it, and it relies on the actions that the
 * constructor has put into actions_.
 */
#include "app/main_menu.h"

#include "view/scene.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kalvex {

namespace {

// The submenu becomes a child of its parent menu, so the recursive findChildren at the end of the
// constructor finds it as well.
QMenu* popup(QMenu* parent, const char* title, const char* name) {
    QMenu* menu = parent->addMenu(QString::fromUtf8(title));
    menu->setObjectName(QLatin1String(name));
    return menu;
}

} // namespace

// The bar becomes the QObject parent and deletes this object with itself; the viewer is kept by
// reference and must outlive it.
MainMenu::MainMenu(QMenuBar* bar, const CViewer& viewer, std::function<void(Command)> onCommand)
    : QObject(bar), viewer_(viewer), onCommand_(std::move(onCommand)) {
    using enum Command;
    QMenu* file = bar->addMenu(QString::fromUtf8("ファイル(&F)"));
    file->setObjectName("fileMenu");
    addItem(file, "OBJデータを開く(&O)...", OpenObj, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(file, "MTデータの読み込み(&R)...", OpenMt, false);
    addItem(file, "glTF/FBXの読み込み(&I)...", ImportScene, false);
    file->addSeparator();
    addItem(file, "名前を付けてOBJデータを保存(&S)...", SaveObj, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addItem(file, "名前を付けてMTデータを保存(&M)...", SaveMt, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    addItem(file, "glTF形式で書き出し(&G)...", ExportGltf, false);
    file->addSeparator();
    addItem(file, "アプリケーションの終了(&X)", Exit, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* view = bar->addMenu(QString::fromUtf8("表示(&V)"));
    view->setObjectName("viewMenu");
    QMenu* draw = popup(view, "描画(&D)", "drawMenu");
    addItem(draw, "点(&P)", DrawPoints, true);
    addItem(draw, "線(&L)", DrawLines, true);
    addItem(draw, "面(&F)", DrawFaces, true);
    addItem(draw, "法線(&N)", DrawNormals, true);
    addItem(draw, "MT(&M)", DrawMT, true);
    QMenu* shading = popup(view, "シェーディング(&S)", "shadingMenu");
    addItem(shading, "フラット(&F)", ShadingFlat, true);
    addItem(shading, "スムース_再計算(&S)", ShadingSmooth, true);
    addItem(shading, "スムース_既存値(&A)", ShadingFileNormals, true);
    QMenu* pick = popup(view, "ピック(&P)", "pickMenu");
    addItem(pick, "点(&P)", PickPoints, true);
    addItem(pick, "線(&L)", PickLines, true);
    addItem(pick, "面(&F)", PickFaces, true);
    view->addSeparator();
    QMenu* pivot = popup(view, "回転中心(&C)", "pivotMenu");
    addItem(pivot, "原点(&O)", PivotOrigin, true);
    addItem(pivot, "モデルの中心(&M)", PivotModelCentre, true);
    addItem(pivot, "選択ポイント(&S)", PivotSelection, true);
    view->addSeparator();
    addItem(view, "オブジェクト全体を表示(&F)", FitWholeObject, false);

    // Further commands of the menu are appended at its end.
    QMenu* morph = bar->addMenu(QString::fromUtf8("モーフ(&M)"));
    morph->setObjectName("morphMenu");
    addItem(morph, "元に戻す(&U)", UndoList, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The first sequence is the one shown beside the item; both trigger it.
    addItem(morph, "やり直し(&R)", RedoList, false)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    morph->addSeparator();
    addItem(morph, "名前の変更(&N)...", RenameMT, false)->setShortcut(QKeySequence(Qt::Key_F2));
    addItem(morph, "複製(&D)", DuplicateMT, false)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // Delete acts only in the list (the window adds the item there); edits keep their own.
    QAction* remove = addItem(morph, "削除(&E)", DeleteMT, false);
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    // In this context the key works while a widget holding the action has the focus; a window-wide
    // Delete would take the key from text fields.
    remove->setShortcutContext(Qt::WidgetShortcut);
    addItem(morph, "上へ移動(&P)", MoveMTUp, false);
    addItem(morph, "下へ移動(&W)", MoveMTDown, false);
    morph->addSeparator();
    addItem(morph, "左右反転したMTを追加(&M)", MirrorMT, false);
    addItem(morph, "左右に分割(&S)...", SplitMT, false);
    addItem(morph, "現在の形からMTを作成(&C)", CombineMT, false);
    morph->addSeparator();
    addItem(morph, "別の形状へ転送(&T)...", TransferMT, false);
    addItem(morph, "別のキャラクターへリターゲット(&G)...", RetargetMT, false);
    addItem(morph, "別のキャラクターへラップ(&L)...", WrapModel, false);
    addItem(morph, "ランドマーク(&K)...", Landmarks, false);

    QMenu* help = bar->addMenu(QString::fromUtf8("ヘルプ(&H)"));
    help->setObjectName("helpMenu");
    addItem(help, "バージョン情報(&A)...", About, false);

    // The menu bar has no "activated" signal of its own; each popup refreshes as it opens.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { refreshChecks(); });
}

// Creates the action and records it under its id, which is what action(), refreshChecks() and the
// enabled rules look up. An id added twice would leave just the later action in the map. The
// object name is made from the number, so OpenObj becomes "command32770".
QAction* MainMenu::addItem(QMenu* menu, const char* text, Command id, bool checkable) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QStringLiteral("command%1").arg(static_cast<int>(id)));
    action->setData(static_cast<int>(id));
    action->setCheckable(checkable);
    // The id is captured by value, as the lambda runs long after this call; triggered also fires
    // for keyboard shortcuts.
    connect(action, &QAction::triggered, this, [this, id] { onCommand_(id); });
    actions_[id] = action;
    return action;
}

QAction* MainMenu::action(Command id) const {
    auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

// Stores the rule, replacing an earlier one for the same id; the item itself changes at the next
// refreshChecks(). An item without a rule stays enabled, except the MT save, which refreshChecks()
// decides itself.
void MainMenu::setEnabledRule(Command id, std::function<bool()> rule) {
    enabledRules_[id] = std::move(rule);
}

// Qt toggles a checkable item by itself when it is triggered; the marks set here from the viewer
// overrule that. The lookups use at(), which throws for an id without an item, so the tables and
// the rules may name just those commands that the constructor has added.
void MainMenu::refreshChecks() {
    using enum Command;
    const std::pair<Command, DisplayFlag> flags[] = {
        {DrawPoints, DisplayFlag::drawPoints}, {DrawLines, DisplayFlag::drawLines},
        {DrawFaces, DisplayFlag::drawFaces},   {DrawNormals, DisplayFlag::drawNormals},
        {DrawMT, DisplayFlag::drawMT},         {PickPoints, DisplayFlag::pickPoints},
        {PickLines, DisplayFlag::pickLines},   {PickFaces, DisplayFlag::pickFaces},
    };
    for (const auto& [id, flag] : flags)
        actions_.at(id)->setChecked(displayFlag(viewer_, flag));
    const std::pair<Command, ShadingMode> shadings[] = {
        {ShadingFlat, ShadingMode::Flat},
        {ShadingSmooth, ShadingMode::SmoothRecomputed},
        {ShadingFileNormals, ShadingMode::SmoothFromFile}};
    for (const auto& [id, mode] : shadings)
        actions_.at(id)->setChecked(viewer_.shadingMode == mode);
    const std::pair<Command, PivotMode> pivots[] = {{PivotOrigin, PivotMode::Origin},
                                                    {PivotModelCentre, PivotMode::ModelCentre},
                                                    {PivotSelection, PivotMode::Selection}};
    for (const auto& [id, mode] : pivots)
        actions_.at(id)->setChecked(viewer_.pivotMode == mode);

    // hasSelectedMT() has to be tested first, since selectedMT is then used as an index; a record
    // without deltas counts as nothing to save.
    const bool savable =
        viewer_.doc.hasSelectedMT() &&
        !viewer_.doc.MTList[static_cast<size_t>(viewer_.doc.selectedMT)].deltas.empty();
    actions_.at(SaveMt)->setEnabled(savable);
    // Rules run last, so one registered for SaveMt would override the value above. They are asked
    // on every refresh and should be cheap.
    for (const auto& [id, rule] : enabledRules_)
        actions_.at(id)->setEnabled(rule());
}

} // namespace kalvex
