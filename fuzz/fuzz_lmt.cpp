// The .lmt reader on arbitrary bytes: no crash, no read outside a buffer; every record it
// accepts holds the invariants, and the list survives a write and a read again.
#include "formats/lmt_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kalvex;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    MorphTargetList list;
    if (!parseLmt(text, list, "fuzz.lmt"))
        return 0;
    for (const MorphTarget& record : list)
        if (!invariantViolation(record).empty())
            std::abort();
    MorphTargetList again;
    if (!parseLmt(lmtText(list), again, "fuzz.lmt") || again.size() != list.size())
        std::abort();
    return 0;
}
