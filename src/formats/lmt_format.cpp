#include "formats/lmt_format.h"

#include "formats/atomic_file.h"
#include "formats/name_text.h"
#include "formats/omt_format.h"
#include "formats/text_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kalvex {

namespace {

constexpr std::string_view kWeightComment = "default weight ";

void appendWeightComment(std::string& out, float weight) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, weight);
    out += "# ";
    out += kWeightComment;
    out.append(buffer, written.ptr);
    out += "\r\n";
}

// "# default weight W": the record's weight. Other comments are ignored.
void readWeightComment(MorphTarget& record, const Statement& statement) {
    const std::string_view text = statementName(statement);
    if (text.substr(0, kWeightComment.size()) != kWeightComment)
        return;
    float weight = 0.0f;
    if (scanFloats(text.substr(kWeightComment.size()), &weight, 1) == 1 && std::isfinite(weight))
        record.weight = weight;
}

} // namespace

std::string lmtText(const MorphTargetList& list, LmtWeights weights) {
    std::string out = "#Created by Kalvex\r\n";
    for (const MorphTarget& record : list) {
        out += "\r\nmorphtarget " + writtenName(record.name) + "\r\n";
        if (weights == LmtWeights::Written && record.weight != 0.0f)
            appendWeightComment(out, record.weight);
        writeMTBody(record, out);
    }
    return out;
}

FileResult writeLmt(const MorphTargetList& list, const std::string& path, LmtWeights weights) {
    FileResult result = writeFileAtomically(path, lmtText(list, weights));
    if (result && std::any_of(list.begin(), list.end(),
                              [](const MorphTarget& r) { return hasControlNames(r); }))
        warnOfReplacedNames(result, path);
    return result;
}

FileResult parseLmt(std::string_view text, MorphTargetList& list, const std::string& where) {
    MorphTargetList read;
    std::vector<int64_t> openingLines;
    LineReader lines(text);
    TextLine line;
    while (lines.next(line)) {
        Statement statement = splitStatement(line.text);
        if (statement.keyword.empty())
            continue;
        if (statement.keyword.front() == 'm') {
            // A record may have an empty name (a target model named ".obj" gives one), and the
            // writer then writes a bare morphtarget line: it still opens the entry, or the
            // entry's body would be merged into the one before it.
            MorphTarget& record = read.emplace_back();
            reset(record);
            record.name = statementName(statement);
            openingLines.push_back(line.number);
            continue;
        }
        if (read.empty())
            continue;
        std::string problem;
        if (statement.keyword == "#")
            readWeightComment(read.back(), statement);
        else if (readMTBodyLine(read.back(), statement, problem); !problem.empty())
            return FileResult::failure(where + ":" + std::to_string(line.number) + ": " + problem);
    }
    for (size_t k = 0; k < read.size(); ++k) {
        std::string violation = invariantViolation(read[k]);
        if (!violation.empty())
            return FileResult::failure(where + ":" + std::to_string(openingLines[k]) +
                                       ": morph target \"" + read[k].name + "\": " + violation);
    }
    list.insert(list.end(), std::make_move_iterator(read.begin()),
                std::make_move_iterator(read.end()));
    return FileResult::success();
}

FileResult readLmt(MorphTargetList& list, const std::string& path) {
    std::string contents;
    FileResult result = readWholeFile(path, contents);
    if (!result)
        return result;
    return parseLmt(contents, list, path);
}

FileResult readMorphTargetFile(MorphTargetList& list, const std::string& path) {
    if (hasExtension(path, ".omt")) {
        MorphTarget record;
        reset(record);
        FileResult result = readOmt(record, path);
        if (!result)
            return result;
        record.name = recordNameFromPath(path);
        updateMaxDelta(record);
        list.push_back(std::move(record));
        return result;
    }
    if (hasExtension(path, ".lmt")) {
        MorphTargetList read;
        FileResult result = readLmt(read, path);
        if (!result)
            return result;
        updateAllMaxDelta(read);
        list.insert(list.end(), std::make_move_iterator(read.begin()),
                    std::make_move_iterator(read.end()));
        return result;
    }
    return FileResult::failure(path + ": not a morph-target file (.omt or .lmt)");
}

} // namespace kalvex
