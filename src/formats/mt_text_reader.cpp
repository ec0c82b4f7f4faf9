#include "formats/mt_text_reader.h"

#include "formats/chunked_text.h"
#include "formats/omt_format.h"
#include "formats/text_scan.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace kalvex {
namespace {

constexpr std::string_view kWeightComment = "default weight ";

// What a line does to the record it belongs to.
enum class LineKind { Nothing, Open, Weight, Basept, Source, Target, Vertex, Delta, Index };

struct LineMeaning {
    LineKind kind = LineKind::Nothing;
    std::string_view keyword;
    // The statement's name, never empty for a body line; for v and d lines only the tail it is
    // in, which their numbers are scanned from (most lines are v and d lines: the name is not
    // cut out of them).
    std::string_view value;
    std::string_view tail;
};

// Whether the statement whose tail this is has a name (statementName would not be empty).
bool hasName(std::string_view tail) {
    for (char c : tail)
        if (c != '\r' && c != '\n')
            return true;
    return false;
}

// The lines only a list file has are told apart when `list` is set: a keyword starting with m
// opens a record, "#" may carry its default weight. A body keyword without a value sets nothing.
LineMeaning meaningOf(std::string_view line, bool list) {
    const Statement statement = splitStatement(line);
    if (statement.keyword.empty())
        return {};
    LineKind kind = LineKind::Nothing;
    switch (statement.keyword.front()) {
    case 'b':
        kind = LineKind::Basept;
        break;
    case 's':
        kind = LineKind::Source;
        break;
    case 't':
        kind = LineKind::Target;
        break;
    case 'v':
        kind = LineKind::Vertex;
        break;
    case 'd':
        kind = LineKind::Delta;
        break;
    case 'i':
        kind = LineKind::Index;
        break;
    case 'm':
        kind = list ? LineKind::Open : LineKind::Nothing;
        break;
    case '#':
        kind = list && statement.keyword == "#" ? LineKind::Weight : LineKind::Nothing;
        break;
    default:
        break;
    }
    if (kind == LineKind::Nothing)
        return {};
    if (kind == LineKind::Vertex || kind == LineKind::Delta) {
        if (!hasName(statement.tail))
            return {};
        return {kind, statement.keyword, {}, statement.tail};
    }
    const std::string_view value = statementName(statement);
    if (value.empty() && kind != LineKind::Open)
        return {};
    return {kind, statement.keyword, value, statement.tail};
}

// The numbers of a v or d line: scanFloats over its name, scanned from the tail it is in.
Vector3 scanVector(std::string_view tail) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    scanNameFloats(tail, xyz, 3);
    return {xyz[0], xyz[1], xyz[2]};
}

// The number at the front of a value, as "%d" would read it (sign and digits).
std::string_view frontNumber(std::string_view value) {
    size_t start = 0;
    while (start < value.size() && (value[start] == ' ' || value[start] == '\t'))
        ++start;
    size_t end = start;
    if (end < value.size() && (value[end] == '-' || value[end] == '+'))
        ++end;
    while (end < value.size() && value[end] >= '0' && value[end] <= '9')
        ++end;
    return value.substr(start, end - start);
}

// A count or an index beyond 32 bits would wrap into a valid one (2^40 + 4 reads as 4).
bool beyond32Bits(std::string_view value) {
    std::string_view number = frontNumber(value);
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    int32_t exact = 0;
    return std::from_chars(number.data(), number.data() + number.size(), exact).ec ==
           std::errc::result_out_of_range;
}

// Whether a basept or i line is refused.
bool refused(const LineMeaning& line) {
    return (line.kind == LineKind::Basept || line.kind == LineKind::Index) &&
           beyond32Bits(line.value);
}

// Why: "basept 1099511627780 lies beyond the 32-bit range".
std::string refusal(std::string_view keyword, std::string_view value) {
    return std::string(keyword) + " " + std::string(frontNumber(value)) +
           " lies beyond the 32-bit range";
}

// "# default weight W": the record's weight when W is a finite number.
std::optional<float> defaultWeight(std::string_view text) {
    if (text.substr(0, kWeightComment.size()) != kWeightComment)
        return std::nullopt;
    float weight = 0.0f;
    if (scanFloats(text.substr(kWeightComment.size()), &weight, 1) == 1 && std::isfinite(weight))
        return weight;
    return std::nullopt;
}

// Pass 1: the lines of a chunk from its start or from one of its morphtarget lines up to the
// next, with what their order decides.
struct Segment {
    bool opens = false; // starts at a morphtarget line
    std::string_view name;
    int64_t line = 0; // chunk-relative, of the morphtarget line
    size_t vertices = 0, deltas = 0, indices = 0;
    std::optional<int32_t> basept;
    std::optional<std::string_view> source, target;
    std::optional<float> weight;
    int64_t refusedLine = 0; // the first refused line (0: none), its keyword and value
    std::string_view refusedKeyword, refusedValue;
};

struct ChunkSurvey {
    std::vector<Segment> segments;
    int64_t lines = 0;
};

void surveyChunk(std::string_view text, bool list, ChunkSurvey& survey) {
    survey.segments.emplace_back();
    LineReader lines(text);
    TextLine line;
    while (lines.next(line)) {
        const LineMeaning meaning = meaningOf(line.text, list);
        if (meaning.kind == LineKind::Nothing)
            continue;
        if (meaning.kind == LineKind::Open) {
            // A record may have an empty name (a target model named ".obj" gives one), and the
            // writer then writes a bare morphtarget line: it still opens the entry, or the
            // entry's body would be merged into the one before it.
            Segment& opened = survey.segments.emplace_back();
            opened.opens = true;
            opened.name = meaning.value;
            opened.line = line.number;
            continue;
        }
        Segment& segment = survey.segments.back();
        if (refused(meaning)) {
            if (segment.refusedLine == 0) {
                segment.refusedLine = line.number;
                segment.refusedKeyword = meaning.keyword;
                segment.refusedValue = meaning.value;
            }
            continue;
        }
        int32_t number = 0;
        switch (meaning.kind) {
        case LineKind::Weight:
            if (std::optional<float> weight = defaultWeight(meaning.value))
                segment.weight = weight;
            break;
        case LineKind::Basept:
            if (scanInt(meaning.value, number))
                segment.basept = number;
            break;
        case LineKind::Source:
            segment.source = meaning.value;
            break;
        case LineKind::Target:
            segment.target = meaning.value;
            break;
        case LineKind::Vertex:
            ++segment.vertices;
            break;
        case LineKind::Delta:
            ++segment.deltas;
            break;
        case LineKind::Index:
            if (scanInt(meaning.value, number))
                ++segment.indices;
            break;
        case LineKind::Nothing:
        case LineKind::Open:
            break;
        }
    }
    survey.lines = line.number;
}

// Where a segment's v, d and i lines go; no record: lines before the first morphtarget line.
struct Place {
    MorphTarget* record = nullptr;
    size_t vertex = 0, delta = 0, index = 0;
};

// Pass 2 over one chunk.
void fillChunk(std::string_view text, bool list, std::vector<Place> places) {
    size_t segment = 0;
    LineReader lines(text);
    TextLine line;
    while (lines.next(line)) {
        const LineMeaning meaning = meaningOf(line.text, list);
        if (meaning.kind == LineKind::Open)
            ++segment;
        Place& place = places[segment];
        if (!place.record)
            continue;
        int32_t number = 0;
        switch (meaning.kind) {
        case LineKind::Vertex:
            place.record->vertices[place.vertex++] = scanVector(meaning.tail);
            break;
        case LineKind::Delta:
            place.record->deltas[place.delta++] = scanVector(meaning.tail);
            break;
        case LineKind::Index:
            // No index line beyond 32 bits is left: pass 1 refused the text.
            if (scanInt(meaning.value, number))
                place.record->indices[place.index++] = number;
            break;
        default:
            break;
        }
    }
}

// Whether records hold enough entries to be worth threads of their own.
bool largeEnoughForThreads(const MorphTargetList& records) {
    size_t entries = 0;
    for (const MorphTarget& record : records)
        entries += record.indices.size();
    return records.size() > 1 && entries >= (size_t{1} << 16);
}

int threadCount(const MTReadOptions& options) {
    return options.threads > 0 ? options.threads : defaultThreadCount();
}

// Both passes; `records` holds the single file's record (list false) or is empty and gets the
// list's. `openingLines` gets the line of each list record's morphtarget line.
FileResult readText(std::string_view text, bool list, MorphTargetList& records,
                    std::vector<int64_t>& openingLines, const std::string& where,
                    const MTReadOptions& options) {
    const int threads = threadCount(options);
    const std::vector<std::string_view> chunks = wholeLineChunks(text, options.chunkBytes);
    std::vector<ChunkSurvey> surveys(chunks.size());
    forEachIndex(chunks.size(), threads,
                 [&](size_t i) { surveyChunk(chunks[i], list, surveys[i]); });

    // The segments in order: the records they open, the last value of each setting, the first
    // refusal, and each segment's place in its record's tables (counted from their sizes now).
    struct Sizes {
        size_t vertices, deltas, indices;
    };
    size_t opened = 0;
    for (const ChunkSurvey& survey : surveys)
        for (const Segment& segment : survey.segments)
            opened += segment.opens ? 1 : 0;
    records.reserve(records.size() + opened); // the places point into it
    std::vector<Sizes> sizes;
    for (const MorphTarget& record : records)
        sizes.push_back({record.vertices.size(), record.deltas.size(), record.indices.size()});
    std::vector<std::vector<Place>> places(chunks.size());
    int64_t lineBase = 0;
    for (size_t c = 0; c < chunks.size(); ++c) {
        for (const Segment& segment : surveys[c].segments) {
            if (segment.opens) {
                MorphTarget& record = records.emplace_back();
                reset(record);
                record.name = std::string(segment.name);
                openingLines.push_back(lineBase + segment.line);
                sizes.push_back({0, 0, 0});
            }
            Place& place = places[c].emplace_back();
            if (records.empty())
                continue;
            if (segment.refusedLine > 0)
                return FileResult::failure(where + ":" +
                                           std::to_string(lineBase + segment.refusedLine) + ": " +
                                           refusal(segment.refusedKeyword, segment.refusedValue));
            MorphTarget& record = records.back();
            Sizes& size = sizes.back();
            place = {&record, size.vertices, size.deltas, size.indices};
            size.vertices += segment.vertices;
            size.deltas += segment.deltas;
            size.indices += segment.indices;
            if (segment.basept)
                record.basept = *segment.basept;
            if (segment.source)
                record.source = *segment.source;
            if (segment.target)
                record.target = *segment.target;
            if (segment.weight)
                record.weight = *segment.weight;
        }
        lineBase += surveys[c].lines;
    }
    for (size_t k = 0; k < records.size(); ++k) {
        sizeForFilling(records[k].vertices, sizes[k].vertices, threads);
        sizeForFilling(records[k].deltas, sizes[k].deltas, threads);
        sizeForFilling(records[k].indices, sizes[k].indices, threads);
    }
    forEachIndex(chunks.size(), threads,
                 [&](size_t i) { fillChunk(chunks[i], list, std::move(places[i])); });
    return FileResult::success();
}

} // namespace

FileResult readOmtText(std::string_view text, MorphTarget& record, const std::string& where,
                       const MTReadOptions& options) {
    MorphTargetList read{record};
    read.front().name = std::string(fileNamePart(where));
    std::vector<int64_t> openingLines;
    if (FileResult result = readText(text, false, read, openingLines, where, options); !result)
        return result;
    std::string violation = invariantViolation(read.front());
    if (!violation.empty())
        return FileResult::failure(where + ": " + violation);
    record = std::move(read.front());
    return FileResult::success();
}

FileResult readLmtText(std::string_view text, MorphTargetList& list, const std::string& where,
                       const MTReadOptions& options) {
    MorphTargetList read;
    std::vector<int64_t> openingLines;
    if (FileResult result = readText(text, true, read, openingLines, where, options); !result)
        return result;
    // Each record is checked on its own, side by side; the first one in the file is named.
    std::vector<std::string> violations(read.size());
    forEachIndex(read.size(), largeEnoughForThreads(read) ? threadCount(options) : 1,
                 [&](size_t k) { violations[k] = invariantViolation(read[k]); });
    for (size_t k = 0; k < read.size(); ++k)
        if (!violations[k].empty())
            return FileResult::failure(where + ":" + std::to_string(openingLines[k]) +
                                       ": morph target \"" + read[k].name + "\": " + violations[k]);
    list.insert(list.end(), std::make_move_iterator(read.begin()),
                std::make_move_iterator(read.end()));
    return FileResult::success();
}

} // namespace kalvex
