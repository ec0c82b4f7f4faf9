#pragma once
// The morph-target list file (.lmt): "#Created by Kalvex", then per record an empty line, a
// "morphtarget %s" line with its name and the body of the single file (see omt_format.h), CR LF
// on disk. Reading: an m keyword line opens a record named by the rest of the line (empty
// when there is none); the body lines apply to the record opened last, as in the single file.
// Body lines before the first morphtarget line are skipped. A record that breaks the record's
// invariants makes the whole file be refused with the reason.

#include "formats/file_result.h"
#include "morph/morph_target.h"

#include <string>
#include <string_view>

namespace kalvex {

std::string lmtText(const MorphTargetList& list);
// Writes the list to `path` without ever leaving a half-written file there.
FileResult writeLmt(const MorphTargetList& list, const std::string& path);
// Appends the records of the file at `path` to `list`; on failure `list` is unchanged.
FileResult readLmt(MorphTargetList& list, const std::string& path);
// The same from text already in memory; `where` names it in errors.
FileResult parseLmt(std::string_view text, MorphTargetList& list, const std::string& where);

// Appends the records of an .omt or .lmt file (by extension, any letter case) as the load
// commands take them: a single file's record named after the file name without folder and
// extension, every record's maxDelta computed. On failure `list` is unchanged.
FileResult readMorphTargetFile(MorphTargetList& list, const std::string& path);

} // namespace kalvex
