// The .lmt reader on arbitrary bytes: no crash, no read outside a buffer; the text cut into
// chunks of a few lines reads as in one pass; every record it accepts holds the invariants, and
// the list survives a write and a read again.
#include "formats/lmt_format.h"
#include "formats/mt_text_reader.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kalvex;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    MorphTargetList list;
    const FileResult read = parseLmt(text, list, "fuzz.lmt");
    MorphTargetList cut;
    const FileResult readInChunks = readLmtText(text, cut, "fuzz.lmt", {1, 1 + size % 61});
    if (readInChunks.ok != read.ok || readInChunks.error != read.error ||
        !fuzz::sameRecords(cut, list))
        std::abort();
    if (!read)
        return 0;
    for (const MorphTarget& record : list)
        if (!invariantViolation(record).empty())
            std::abort();
    MorphTargetList again;
    if (!parseLmt(lmtText(list), again, "fuzz.lmt") || again.size() != list.size())
        std::abort();
    return 0;
}
