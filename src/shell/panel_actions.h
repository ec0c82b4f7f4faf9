#pragma once
// What the control panel's controls do to the document, without the widgets: the weight scale
// of the trackbar, the record choice, the two application switches, deletion and the tolerance.
// The panel widget calls these and then brings its controls in step.

#include "morph/window_document.h"
#include "shell/view_refresh.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvex {

inline constexpr int kTrackbarMax = 20; // position p stands for the weight p / 20

// 0 below 0 (and for NaN), 20 above 1, otherwise w x 20 truncated toward zero.
int trackbarPosForWeight(float weight);
float weightForTrackbarPos(int position);
// The selected record's weight, or 0 when none is selected.
float selectedWeight(const MorphDocument& doc);
// The selected record's name; empty when the list is empty or nothing valid is selected.
std::string selectedMTName(const MorphDocument& doc);
// "%.2f" of a weight, as the weight edit shows it.
std::string weightText(float weight);

// Selects record i when it exists: display lists dropped, view redrawn. False otherwise.
bool selectMT(MorphDocument& doc, ViewRefresh& view, int32_t index);
// One step of the trackbar or the weight edit: the selected record's weight applied, and the view
// following what changed.
ApplicationOutcome applyWeight(MorphDocument& doc, ViewRefresh& view, float weight);
// "MT作成": the record made and applied, then model 2 shown (showCreatedTarget), through the
// list's session.
bool createMT(WindowDocument& doc, ViewRefresh& view);
// The application after a change of the list or of a record's matching: model 2 rebuilt with the
// selected record's weight, the view following; then the view is refreshed in any case.
void reapplyAfterListChange(MorphDocument& doc, ViewRefresh& view);
// Sets the record's by-position switch and applies the selected record's weight again.
void setByPosition(MorphDocument& doc, ViewRefresh& view, int32_t index, bool flag);
// Sets the global switch; with a list, applies the selected record's weight again.
void setSelectedOnly(MorphDocument& doc, ViewRefresh& view, bool flag);
// Erases the selected record (through the list's session) and selects the first; an emptied list
// turns model 2 back into a copy of model 1 named "MT_Applied".
void deleteSelectedMT(WindowDocument& doc, ViewRefresh& view);
// Takes v as the tolerance factor when v >= 0; negative (and NaN) values are ignored.
void setDistanceFactor(MorphDocument& doc, ViewRefresh& view, float value);

// The information pane's line when the selected record cannot move a vertex of model 1 (after
// an application, which matches the positions of a by-position record): the batch tool's
// reason and what to do in the panel, with "\r\n"; empty when it can.
std::string refusedApplicationLine(const MorphDocument& doc);

// The information pane's hints when the vertex orders of the meshes seem to differ: after "MT作成"
// of the selected (new) record, and after applying the selected record by index. Empty otherwise.
std::string reorderedPairLine(const MorphDocument& doc);
std::string reorderedRecordLine(const MorphDocument& doc);

// The information pane's line when the text typed into "MT値" or "距離" (`field`) is no finite
// number (scanFiniteFloat) and so is not used; with "\r\n".
std::string notANumberLine(std::string_view field, std::string_view text);

// Text of an edit read as a number the way the C library's atof/atoi read it: leading blanks and
// the longest numeric prefix count; text that is no number reads as 0.
double numberFromText(std::string_view text);
int32_t integerFromText(std::string_view text);

} // namespace kalvex
