#include "app/main_menu.h"

#include "view/scene.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kalvex {

namespace {

QMenu* popup(QMenu* parent, const char* title, const char* name) {
    QMenu* menu = parent->addMenu(QString::fromUtf8(title));
    menu->setObjectName(QLatin1String(name));
    return menu;
}

} // namespace

MainMenu::MainMenu(QMenuBar* bar, const CViewer& viewer, std::function<void(int)> onCommand)
    : QObject(bar), viewer_(viewer), onCommand_(std::move(onCommand)) {
    using namespace command;
    QMenu* file = bar->addMenu(QString::fromUtf8("ファイル(&F)"));
    file->setObjectName("fileMenu");
    addItem(file, "OBJデータを開く(&O)...", kOpenObj, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(file, "MTデータの読み込み(&R)...", kOpenMt, false);
    addItem(file, "glTF/FBXの読み込み(&I)...", kImportScene, false);
    file->addSeparator();
    addItem(file, "名前を付けてOBJデータを保存(&S)...", kSaveObj, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addItem(file, "名前を付けてMTデータを保存(&M)...", kSaveMt, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    addItem(file, "glTF形式で書き出し(&G)...", kExportGltf, false);
    file->addSeparator();
    addItem(file, "アプリケーションの終了(&X)", kExit, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* view = bar->addMenu(QString::fromUtf8("表示(&V)"));
    view->setObjectName("viewMenu");
    QMenu* draw = popup(view, "描画(&D)", "drawMenu");
    addItem(draw, "点(&P)", kDrawPoints, true);
    addItem(draw, "線(&L)", kDrawLines, true);
    addItem(draw, "面(&F)", kDrawFaces, true);
    addItem(draw, "法線(&N)", kDrawNormals, true);
    addItem(draw, "MT(&M)", kDrawMT, true);
    QMenu* shading = popup(view, "シェーディング(&S)", "shadingMenu");
    addItem(shading, "フラット(&F)", kShadingFlat, true);
    addItem(shading, "スムース_再計算(&S)", kShadingSmooth, true);
    addItem(shading, "スムース_既存値(&A)", kShadingFileNormals, true);
    QMenu* pick = popup(view, "ピック(&P)", "pickMenu");
    addItem(pick, "点(&P)", kPickPoints, true);
    addItem(pick, "線(&L)", kPickLines, true);
    addItem(pick, "面(&F)", kPickFaces, true);
    view->addSeparator();
    QMenu* pivot = popup(view, "回転中心(&C)", "pivotMenu");
    addItem(pivot, "原点(&O)", kPivotOrigin, true);
    addItem(pivot, "モデルの中心(&M)", kPivotModelCentre, true);
    addItem(pivot, "選択ポイント(&S)", kPivotSelection, true);
    view->addSeparator();
    addItem(view, "オブジェクト全体を表示(&F)", kFitWholeObject, false);

    // Further commands of the menu are appended at its end.
    QMenu* morph = bar->addMenu(QString::fromUtf8("モーフ(&M)"));
    morph->setObjectName("morphMenu");
    addItem(morph, "元に戻す(&U)", kUndoList, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    addItem(morph, "やり直し(&R)", kRedoList, false)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    morph->addSeparator();
    addItem(morph, "名前の変更(&N)...", kRenameMT, false)->setShortcut(QKeySequence(Qt::Key_F2));
    addItem(morph, "複製(&D)", kDuplicateMT, false)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // Delete acts only in the list (the window adds the item there); edits keep their own.
    QAction* remove = addItem(morph, "削除(&E)", kDeleteMT, false);
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    addItem(morph, "上へ移動(&P)", kMoveMTUp, false);
    addItem(morph, "下へ移動(&W)", kMoveMTDown, false);
    morph->addSeparator();
    addItem(morph, "左右反転したMTを追加(&M)", kMirrorMT, false);
    addItem(morph, "左右に分割(&S)...", kSplitMT, false);
    addItem(morph, "現在の形からMTを作成(&C)", kCombineMT, false);
    morph->addSeparator();
    addItem(morph, "別の形状へ転送(&T)...", kTransferMT, false);
    addItem(morph, "別のキャラクターへリターゲット(&G)...", kRetargetMT, false);
    addItem(morph, "別のキャラクターへラップ(&L)...", kWrapModel, false);
    addItem(morph, "ランドマーク(&K)...", kLandmarks, false);

    QMenu* help = bar->addMenu(QString::fromUtf8("ヘルプ(&H)"));
    help->setObjectName("helpMenu");
    addItem(help, "バージョン情報(&A)...", kAbout, false);

    // The menu bar has no "activated" signal of its own; each popup refreshes as it opens.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { refreshChecks(); });
}

QAction* MainMenu::addItem(QMenu* menu, const char* text, int id, bool checkable) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, id] { onCommand_(id); });
    actions_[id] = action;
    return action;
}

QAction* MainMenu::action(int id) const {
    auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void MainMenu::setEnabledRule(int id, std::function<bool()> rule) {
    enabledRules_[id] = std::move(rule);
}

void MainMenu::refreshChecks() {
    using namespace command;
    const std::pair<int, DisplayFlag> flags[] = {
        {kDrawPoints, DisplayFlag::drawPoints}, {kDrawLines, DisplayFlag::drawLines},
        {kDrawFaces, DisplayFlag::drawFaces},   {kDrawNormals, DisplayFlag::drawNormals},
        {kDrawMT, DisplayFlag::drawMT},         {kPickPoints, DisplayFlag::pickPoints},
        {kPickLines, DisplayFlag::pickLines},   {kPickFaces, DisplayFlag::pickFaces},
    };
    for (const auto& [id, flag] : flags)
        actions_.at(id)->setChecked(displayFlag(viewer_, flag));
    const std::pair<int, ShadingMode> shadings[] = {
        {kShadingFlat, ShadingMode::Flat},
        {kShadingSmooth, ShadingMode::SmoothRecomputed},
        {kShadingFileNormals, ShadingMode::SmoothFromFile}};
    for (const auto& [id, mode] : shadings)
        actions_.at(id)->setChecked(viewer_.shadingMode == mode);
    const std::pair<int, PivotMode> pivots[] = {{kPivotOrigin, PivotMode::Origin},
                                                {kPivotModelCentre, PivotMode::ModelCentre},
                                                {kPivotSelection, PivotMode::Selection}};
    for (const auto& [id, mode] : pivots)
        actions_.at(id)->setChecked(viewer_.pivotMode == mode);

    const bool savable = viewer_.hasSelectedMT() &&
                         !viewer_.MTList[static_cast<size_t>(viewer_.selectedMT)].deltas.empty();
    actions_.at(kSaveMt)->setEnabled(savable);
    for (const auto& [id, rule] : enabledRules_)
        actions_.at(id)->setEnabled(rule());
}

} // namespace kalvex
