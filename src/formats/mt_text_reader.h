#pragma once
// The reading of .omt and .lmt text, internal to the two formats: the rules of omt_format.h and
// lmt_format.h, run as two passes over chunks of whole lines (text_scan.h's LineChunks), on
// several threads when the text is large. Pass 1 counts each record's v, d and i lines and notes
// the lines whose order matters (morphtarget, basept, source, target, a default weight, the first
// refused number); replayed in chunk order, they give the records, their table sizes and the first
// refusal exactly as one pass over the text would. Pass 2 scans the numbers into the pre-sized
// tables in place. The result never depends on the cutting.

#include "formats/file_result.h"
#include "morph/morph_target.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvex {

struct MTReadOptions {
    int threads = 0;                     // 0: the machine's hardware threads, at most 8
    size_t chunkBytes = size_t{1} << 20; // a chunk is about this long (whole lines)
};

// The single file: every body line applies to `record`, whose lists are appended to. On failure
// `record` is unchanged; the error starts with `where` ("<where>:<line>: <problem>" or
// "<where>: <violation>").
FileResult readOmtText(std::string_view text, MorphTarget& record, const std::string& where,
                       const MTReadOptions& options = {});

// The list file: each morphtarget line opens a record; the records are appended to `list`, which
// is unchanged on failure.
FileResult readLmtText(std::string_view text, MorphTargetList& list, const std::string& where,
                       const MTReadOptions& options = {});

} // namespace kalvex
