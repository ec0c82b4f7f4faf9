// The landmark pairs reader on arbitrary bytes: it must not crash or read outside the buffer;
// what it accepts holds numbers from 0 to INT32_MAX on increasing lines, and survives a write
// and a read again.
#include "formats/pairs_format.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kalvex;
    using fuzz::check;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    LandmarkPairs pairs;
    if (!parseLandmarkPairs(text, pairs, "fuzz.txt"))
        return 0;
    int32_t line = 0;
    for (const LandmarkPair& pair : pairs) {
        check(pair.source >= 0 && pair.source <= INT32_MAX);
        check(pair.target >= 0 && pair.target <= INT32_MAX);
        check(pair.line > line);
        line = pair.line;
    }
    LandmarkPairs again;
    check(static_cast<bool>(parseLandmarkPairs(landmarkPairsText(pairs), again, "fuzz.txt")));
    check(again.size() == pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k)
        check(again[k].source == pairs[k].source && again[k].target == pairs[k].target);
    return 0;
}
