// The .omt reader on arbitrary bytes: it must not crash or read outside a buffer, the text cut
// into chunks of a few lines must read as in one pass, a record it accepts must hold the
// invariants, and what it accepts must survive a write and a read again.
#include "formats/mt_text_reader.h"
#include "formats/omt_format.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kalvex;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    MorphTarget record;
    reset(record);
    const FileResult read = parseOmt(text, record, "fuzz.omt");
    MorphTarget cut;
    reset(cut);
    const FileResult readInChunks = readOmtText(text, cut, "fuzz.omt", {1, 1 + size % 61});
    if (readInChunks.ok != read.ok || readInChunks.error != read.error ||
        !fuzz::sameRecord(cut, record))
        std::abort();
    if (!read)
        return 0;
    if (!invariantViolation(record).empty())
        std::abort();
    MorphTarget again;
    reset(again);
    if (!parseOmt(omtText(record), again, "fuzz.omt"))
        std::abort();
    if (again.indices != record.indices || again.basept != record.basept ||
        again.vertices.size() != record.vertices.size())
        std::abort();
    return 0;
}
