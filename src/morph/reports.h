#pragma once
// The texts of the information pane's reports, as byte strings with "\r\n" line ends. Names are
// copied as they are (no length limit); the shell decodes them for display.

#include "model/model.h"
#include "morph/morph_document.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalvex {

// "*** Load OBJ File ***": name, counts, group and material names.
std::string loadReport(const CModel& model);
// "*** Load MTList ***": every record with its delta count, basept, source and target.
std::string listReport(const MorphTargetList& list);
// "*** Add MT ***" for the selected record; empty when the selection is not a valid index.
std::string addedMTReport(const MorphDocument& doc);

// The report of an editing command: "*** <title> ***", one "name: kept/basept" line per
// record, the given lines, then an empty line.
std::string editReport(std::string_view title, const std::vector<const MorphTarget*>& records,
                       const std::vector<std::string>& lines = {});
// "NAME keeps no vertex" for the split half that keeps none.
std::string keepsNoVertexWarning(const MorphTarget& record);

// The same text with "\n" line ends, for the batch tool.
std::string withUnixLineEnds(std::string_view text);

} // namespace kalvex
