// kalvex-cli list MT_FILE [--json]: the whole-list report of an .omt or .lmt file.
#include "cli/commands.h"
#include "formats/lmt_format.h"
#include "formats/omt_format.h"
#include "morph/reports.h"

#include <cerrno>
#include <charconv>
#include <iconv.h>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

namespace kalvex::cli {
namespace {

struct ListOptions {
    std::string file;
    bool json = false;
};

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "kalvex-cli: " << message << "\n";
    throw CliExit{1};
}

bool validUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80           ? 1
                        : (c >> 5) == 0x6  ? 2
                        : (c >> 4) == 0xE  ? 3
                        : (c >> 3) == 0x1E ? 4
                                           : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
                return false;
        i += length;
    }
    return true;
}

// A name as the GUI shows it: as it is when it is UTF-8, else decoded from Shift-JIS (CP932);
// bytes that decode as neither become U+FFFD.
std::string displayName(const std::string& name) {
    if (validUtf8(name))
        return name;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return name; // the dump replaces what is not UTF-8
    std::string out;
    std::string input = name;
    char* in = input.data();
    size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD"; // a byte that is no CP932 character
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

// The float as the shortest decimal that reads back to it, held as a JSON number.
nlohmann::ordered_json shortestFloat(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    double exact = 0;
    std::from_chars(buffer, result.ptr, exact);
    return exact;
}

nlohmann::ordered_json vectors(const std::vector<Vector3>& values) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const Vector3& v : values)
        out.push_back({shortestFloat(v.x), shortestFloat(v.y), shortestFloat(v.z)});
    return out;
}

nlohmann::ordered_json listJson(const MorphTargetList& list) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const MorphTarget& record : list) {
        nlohmann::ordered_json entry;
        entry["name"] = displayName(record.name);
        entry["source"] = displayName(record.source);
        entry["target"] = displayName(record.target);
        entry["basept"] = record.basept;
        entry["maxDelta"] = shortestFloat(record.maxDelta);
        entry["indices"] = record.indices;
        entry["vertices"] = vectors(record.vertices);
        entry["deltas"] = vectors(record.deltas);
        out.push_back(std::move(entry));
    }
    return out;
}

void runList(const ListOptions& options) {
    if (!hasExtension(options.file, ".omt") && !hasExtension(options.file, ".lmt"))
        fail(options.file + ": not a morph-target file (.omt or .lmt)");
    MorphTargetList list;
    FileResult result = readMorphTargetFile(list, options.file);
    if (!result)
        fail(result.error);
    if (options.json)
        std::cout << listJson(list).dump(-1, ' ', false,
                                         nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
    else
        std::cout << withUnixLineEnds(listReport(list));
}

} // namespace

void addListCommand(CLI::App& app) {
    auto options = std::make_shared<ListOptions>();
    CLI::App* command =
        app.add_subcommand("list", "Print the records of an .omt or .lmt file (the list report)");
    command->add_option("file", options->file, "MT_FILE (.omt or .lmt)")->required();
    command->add_flag("--json", options->json, "print the records as JSON");
    command->callback([options] {
        runList(*options);
        throw CliExit{0};
    });
}

} // namespace kalvex::cli
