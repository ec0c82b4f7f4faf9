#pragma once
// The texts of the information pane's reports, as byte strings with "\r\n" line ends. Names are
// copied as they are (no length limit); the shell decodes them for display.

#include "model/model.h"
#include "morph/morph_document.h"

#include <string>
#include <string_view>

namespace kalvex {

// "*** Load OBJ File ***": name, counts, group and material names.
std::string loadReport(const CModel& model);
// One "*sel ..." line for the current slot's selection; empty when nothing (valid) is selected.
std::string selectionReport(const MorphDocument& doc);
// "*** Load MTList ***": every record with its delta count, basept, source and target.
std::string listReport(const MorphTargetList& list);
// "*** Add MT ***" for the selected record; empty when the selection is not a valid index.
std::string addedMTReport(const MorphDocument& doc);

// The same text with "\n" line ends, for the batch tool.
std::string withUnixLineEnds(std::string_view text);

} // namespace kalvex
