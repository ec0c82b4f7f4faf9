#pragma once
// The morph-target list file (.lmt): "#Created by Kalvex", then per record an empty line, a
// "morphtarget %s" line with its name and the body of the single file (see omt_format.h), CR LF
// on disk. Reading: an m keyword line opens a record named by the rest of the line (empty
// when there is none); the body lines apply to the record opened last, as in the single file.
// Body lines before the first morphtarget line are skipped. A record that breaks the record's
// invariants makes the whole file be refused with the reason.

#include "formats/atomic_file.h"
#include "formats/file_result.h"
#include "morph/morph_target.h"

#include <string>
#include <string_view>

namespace kalvex {

// Default weights: a record's weight, when not 0, as a comment line "# default weight W" (the
// shortest text that reads back as the same float) right after its morphtarget line. Readers
// that take every '#' line for a comment read the file as without it; this reader gives the
// record that weight (others start at 0). Only an import writes them: they are the file's.
enum class LmtWeights { Left, Written };

std::string lmtText(const MorphTargetList& list, LmtWeights weights = LmtWeights::Left);
// The same text to be written with files that belong with it (atomic_file.h), made in pieces
// side by side while it is written, so that it is never whole in memory. `list` must outlive it.
FileToWrite lmtFileToWrite(const MorphTargetList& list, std::string path,
                           LmtWeights weights = LmtWeights::Left);
// Writes the list to `path` without ever leaving a half-written file there.
FileResult writeLmt(const MorphTargetList& list, const std::string& path,
                    LmtWeights weights = LmtWeights::Left);
// Appends the records of the file at `path` to `list`; on failure `list` is unchanged.
FileResult readLmt(MorphTargetList& list, const std::string& path);
// The same from text already in memory; `where` names it in errors.
FileResult parseLmt(std::string_view text, MorphTargetList& list, const std::string& where);

// Appends the records of an .omt or .lmt file (by extension, any letter case) as the load
// commands take them: a single file's record named after the file name without folder and
// extension, every record's maxDelta computed. On failure `list` is unchanged.
FileResult readMorphTargetFile(MorphTargetList& list, const std::string& path);

} // namespace kalvex
