// kalvex-cli list MT_FILE [--json]: the whole-list report of an .omt or .lmt file.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/lmt_format.h"
#include "formats/omt_format.h"
#include "formats/text_encoding.h"
#include "morph/reports.h"
#include "operations/file_operations.h"

#include <charconv>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

namespace kalvex::cli {
namespace {

struct ListOptions {
    std::string file;
    bool json = false;
};

// The float as the shortest decimal that reads back to it, held as a JSON number.
nlohmann::ordered_json shortestFloat(float value) {
    // The shortest text of a float needs far fewer than 32 characters, so the buffer can't run
    // out. No terminator is written; result.ptr marks the end for the parse below.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // A plain cast would carry the float's binary error into the JSON: 0.1f widened to double
    // prints as 0.10000000149011612. Parsing the text "0.1" as a double gives the double that
    // prints as 0.1 again.
    double exact = 0;
    std::from_chars(buffer, result.ptr, exact);
    return exact;
}

nlohmann::ordered_json vectors(const std::vector<Vector3>& values) {
    // Made an array from the start, since a default JSON value is null: an empty list has to come
    // out as [].
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const Vector3& v : values)
        out.push_back({shortestFloat(v.x), shortestFloat(v.y), shortestFloat(v.z)});
    return out;
}

nlohmann::ordered_json listJson(const MorphTargetList& list) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const MorphTarget& record : list) {
        // ordered_json keeps the keys in the order they are set here, so moving these lines
        // changes the output.
        nlohmann::ordered_json entry;
        entry["name"] = displayUtf8(record.name);
        entry["source"] = displayUtf8(record.source);
        entry["target"] = displayUtf8(record.target);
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
    // The report is the output: the reader's warnings are not printed.
    const operations::ListOutput listed = orFail([&] { return operations::list(options.file); });
    // Both forms come from the same read. The JSON goes out on one line, and bytes that are not
    // valid UTF-8 become the replacement character, where the default handler would throw in the
    // middle of the command.
    if (options.json)
        std::cout << listJson(listed.records)
                         .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
    else
        std::cout << withUnixLineEnds(listed.report);
}

} // namespace

void addListCommand(CLI::App& app) {
    // CLI11 writes the parsed values through references long after this function has returned, so
    // the callback shares ownership of the options to keep them alive.
    auto options = std::make_shared<ListOptions>();
    CLI::App* command =
        app.add_subcommand("list", "Print the records of an .omt or .lmt file (the list report)");
    command->add_option("file", options->file, "MT_FILE (.omt or .lmt)")->required();
    command->add_flag("--json", options->json, "print the records as JSON");
    command->callback([options] { runList(*options); });
}

} // namespace kalvex::cli
