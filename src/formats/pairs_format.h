#pragma once
// The landmark pairs file (PAIRS.txt) of a wrap: one pair a line, "SOURCE_VERTEX TARGET_VERTEX",
// both 0-based, separated by spaces or tabs; "#" starts a comment to the end of the line; empty
// lines are skipped; LF or CR LF line ends, an optional UTF-8 byte order mark. Anything else on a
// line is refused naming the line. Whether the indices fit the meshes is the wrap's check.

#include "formats/file_result.h"
#include "morph/landmark_pairs.h"

#include <string>
#include <string_view>

namespace kalvex {

// On failure `pairs` is unchanged; `where` names the text in errors ("where:line: reason").
FileResult parseLandmarkPairs(std::string_view text, LandmarkPairs& pairs,
                              const std::string& where);
FileResult readLandmarkPairs(const std::string& path, LandmarkPairs& pairs);

// A comment line, then "SOURCE TARGET\n" per pair.
std::string landmarkPairsText(const LandmarkPairs& pairs);
// Writes the pairs to `path` without ever leaving a half-written file there.
FileResult writeLandmarkPairs(const LandmarkPairs& pairs, const std::string& path);

} // namespace kalvex
