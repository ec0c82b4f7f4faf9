#pragma once
// The morph-target file (.omt): one record as text lines, CR LF on disk.
//
// Writing gives exactly: "#Created by Kalvex", an empty line, then the body (writeMTBody):
// "basept %d", "source %s", "target %s", "", the "v %f %f %f" lines, "# %d vertices", "", the
// "d %f %f %f" lines, "# %d deltas", "", the "i %d" lines, "# %d indices". name, weight,
// maxDelta, byPosition and positionMap are not stored.
//
// Reading: lines of any length ending in LF or CR LF; only the first character of the first
// token counts (b, s, t, v, d, i), in any order and repeated (b, s, t keep the last value; v, d,
// i append). s and t take the rest of the line, spaces included. A missing or unreadable number
// of a v or d line leaves its coordinate 0. Supported beyond the writer's output: blank and
// comment lines anywhere, other keywords (skipped). Not supported: a keyword line without a
// value, or an i or b line without an integer, is skipped. A record whose indices, vertices and
// deltas differ in length or whose indices are not in 0..basept-1 is refused with the reason.

#include "formats/file_result.h"
#include "formats/text_scan.h"
#include "morph/morph_target.h"

#include <string>
#include <string_view>

namespace kalvex {

// Appends the body lines (basept to the indices comment) of one record, with CR LF ends.
void writeMTBody(const MorphTarget& record, std::string& out);
// The same lines in pieces of up to `lines` table lines each, made one at a time (side by side
// for a large record): piece i for i < mtBodyPieceCount appended in order gives the body.
size_t mtBodyPieceCount(const MorphTarget& record, size_t lines);
void writeMTBodyPiece(const MorphTarget& record, size_t piece, size_t lines, std::string& out);
// Whether the record's name, source or target holds a control character (name_text.h).
bool hasControlNames(const MorphTarget& record);
// The whole .omt text of one record.
std::string omtText(const MorphTarget& record);

// Writes the record to `path` without ever leaving a half-written file there.
FileResult writeOmt(const MorphTarget& record, const std::string& path);
// Reads the file at `path` into `record` (which the caller has reset): its name becomes the file
// name part of the path, and the lists are appended to. On failure `record` is unchanged and the
// error says why ("cannot open ...", or "<path>: <reason>" for a refused record).
FileResult readOmt(MorphTarget& record, const std::string& path);
// The same from text already in memory; `where` names it in errors.
FileResult parseOmt(std::string_view text, MorphTarget& record, const std::string& where);

// The record name that a single file gives: the file name without folder and extension.
std::string recordNameFromPath(const std::string& path);
// True when the extension of the path's file name (from its last '.') equals `extension`
// (".omt" etc.) without regard to letter case.
bool hasExtension(std::string_view path, std::string_view extension);

} // namespace kalvex
