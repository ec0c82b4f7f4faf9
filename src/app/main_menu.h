#pragma once
// The main menu: "ファイル(&F)", "表示(&V)" with its submenus, "モーフ(&M)", "ヘルプ(&H)". Every
// item is a QAction named "command<id>" with its command's id as data; triggering one calls the
// handler with the command. The check marks and the greyed item are set from the viewer whenever a
// menu opens.

#include "view/viewer.h"

#include <QObject>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;

namespace kalvex {

// The menu's commands, by the ids of their items.
enum class Command : int {
    About = 104,
    Exit = 105,
    OpenObj = 32770,
    DrawPoints = 32774,
    DrawLines = 32775,
    DrawFaces = 32776,
    PickPoints = 32777,
    PickLines = 32778,
    PickFaces = 32779,
    PivotOrigin = 32780,
    PivotModelCentre = 32781,
    PivotSelection = 32782,
    FitWholeObject = 32783,
    SaveObj = 32784,
    SaveMt = 32785,
    OpenMt = 32786,
    ShadingFlat = 32787,
    ShadingSmooth = 32788,
    ShadingFileNormals = 32789,
    DrawNormals = 32790,
    DrawMT = 32791,
    // Kalvex's own command beside the two save items: the glTF export.
    ExportGltf = 32900,
    // The editing commands of the menu "モーフ(&M)".
    UndoList = 32920,
    RedoList = 32921,
    RenameMT = 32922,
    DuplicateMT = 32923,
    MoveMTUp = 32924,
    MoveMTDown = 32925,
    MirrorMT = 32926,
    SplitMT = 32927,
    CombineMT = 32928,
    DeleteMT = 32929,    // "MT削除" of the panel, with the list's Delete key
    ImportScene = 32901, // the glTF/FBX import, after the MT load
    // "モーフ(&M)": the list carried to a mesh of another topology.
    TransferMT = 32910,
    // "モーフ(&M)": the list carried to another character of the same topology.
    RetargetMT = 32911,
    // "モーフ(&M)": model 1 fitted onto another character.
    WrapModel = 32912,
    // "モーフ(&M)": the "ランドマーク" dialog of the wrap.
    Landmarks = 32913,
};

class MainMenu final : public QObject {
public:
    MainMenu(QMenuBar* bar, const CViewer& viewer, std::function<void(Command)> onCommand);

    QAction* action(Command id) const;
    // Check marks from the switches, shading and pivot mode; "名前を付けてMTデータを保存(&M)..."
    // greyed unless the selected record has a displacement.
    void refreshChecks();
    // Extra items may say when they are available; asked on every refresh.
    void setEnabledRule(Command id, std::function<bool()> rule);

private:
    QAction* addItem(QMenu* menu, const char* text, Command id, bool checkable);

    const CViewer& viewer_;
    std::function<void(Command)> onCommand_;
    std::map<Command, QAction*> actions_;
    std::map<Command, std::function<bool()>> enabledRules_;
};

} // namespace kalvex
