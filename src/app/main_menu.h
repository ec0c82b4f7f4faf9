#pragma once
// The main menu: "ファイル(&F)", "表示(&V)" with its submenus, "モーフ(&M)", "ヘルプ(&H)". Every
// item is a QAction named "command<id>" with its command id as data; triggering one calls the
// handler with the id. The check marks and the greyed item are set from the viewer whenever a menu
// opens.

#include "view/viewer.h"

#include <QObject>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;

namespace kalvex {

namespace command {
inline constexpr int kAbout = 104;
inline constexpr int kExit = 105;
inline constexpr int kOpenObj = 32770;
inline constexpr int kDrawPoints = 32774;
inline constexpr int kDrawLines = 32775;
inline constexpr int kDrawFaces = 32776;
inline constexpr int kPickPoints = 32777;
inline constexpr int kPickLines = 32778;
inline constexpr int kPickFaces = 32779;
inline constexpr int kPivotOrigin = 32780;
inline constexpr int kPivotModelCentre = 32781;
inline constexpr int kPivotSelection = 32782;
inline constexpr int kFitWholeObject = 32783;
inline constexpr int kSaveObj = 32784;
inline constexpr int kSaveMt = 32785;
inline constexpr int kOpenMt = 32786;
inline constexpr int kShadingFlat = 32787;
inline constexpr int kShadingSmooth = 32788;
inline constexpr int kShadingFileNormals = 32789;
inline constexpr int kDrawNormals = 32790;
inline constexpr int kDrawMT = 32791;
// Kalvex's own command beside the two save items: the glTF export.
inline constexpr int kExportGltf = 32900;
// The editing commands of the menu "モーフ(&M)".
inline constexpr int kUndoList = 32920;
inline constexpr int kRedoList = 32921;
inline constexpr int kRenameMT = 32922;
inline constexpr int kDuplicateMT = 32923;
inline constexpr int kMoveMTUp = 32924;
inline constexpr int kMoveMTDown = 32925;
inline constexpr int kMirrorMT = 32926;
inline constexpr int kSplitMT = 32927;
inline constexpr int kCombineMT = 32928;
inline constexpr int kDeleteMT = 32929;    // "MT削除" of the panel, with the list's Delete key
inline constexpr int kImportScene = 32901; // the glTF/FBX import, after the MT load
// "モーフ(&M)": the list carried to a mesh of another topology.
inline constexpr int kTransferMT = 32910;
// "モーフ(&M)": the list carried to another character of the same topology.
inline constexpr int kRetargetMT = 32911;
// "モーフ(&M)": model 1 fitted onto another character.
inline constexpr int kWrapModel = 32912;
// "モーフ(&M)": the "ランドマーク" dialog of the wrap.
inline constexpr int kLandmarks = 32913;
} // namespace command

class MainMenu final : public QObject {
public:
    MainMenu(QMenuBar* bar, const CViewer& viewer, std::function<void(int)> onCommand);

    QAction* action(int id) const;
    // Check marks from the switches, shading and pivot mode; "名前を付けてMTデータを保存(&M)..."
    // greyed unless the selected record has a displacement.
    void refreshChecks();
    // Extra items may say when they are available; asked on every refresh.
    void setEnabledRule(int id, std::function<bool()> rule);

private:
    QAction* addItem(QMenu* menu, const char* text, int id, bool checkable);

    const CViewer& viewer_;
    std::function<void(int)> onCommand_;
    std::map<int, QAction*> actions_;
    std::map<int, std::function<bool()>> enabledRules_;
};

} // namespace kalvex
