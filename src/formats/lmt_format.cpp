/*
 * Writes morph-target lists as text, reads them back, and loads a morph-target file of either kind
 * by its extension. The text is made in two ways that have to agree: lmtText builds it whole,
 * while lmtFileToWrite describes it as numbered pieces, and both take a record's opening lines
 * from appendRecordHead. On the way in, readMorphTargetFile adds the maxDelta computation to the
 * plain readers and extends the caller's list only after everything was read.
 */
#include "formats/lmt_format.h"

#include "base/parallel_for.h"
#include "formats/atomic_file.h"
#include "formats/mt_text_reader.h"
#include "formats/name_text.h"
#include "formats/omt_format.h"
#include "formats/text_scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace kalvex {

namespace {

// The reader compares this prefix exactly, final space included, so its own copy in
// mt_text_reader.cpp has to change with it.
constexpr std::string_view kWeightComment = "default weight ";

void appendWeightComment(std::string& out, float weight) {
    char buffer[32];
    // to_chars writes no terminating null, so the text ends at written.ptr. A weight of 0.5 gives
    // "# default weight 0.5".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, weight);
    out += "# ";
    out += kWeightComment;
    out.append(buffer, written.ptr);
    out += "\r\n";
}

// A record's opening lines: its morphtarget line and its weight.
void appendRecordHead(std::string& out, const MorphTarget& record, LmtWeights weights) {
    out += "\r\nmorphtarget " + writtenName(record.name) + "\r\n";
    if (weights == LmtWeights::Written && record.weight != 0.0f)
        appendWeightComment(out, record.weight);
}

// Table lines per piece of a streamed list.
constexpr size_t kPieceLines = 65536;

} // namespace

std::string lmtText(const MorphTargetList& list, LmtWeights weights) {
    std::string out = "#Created by Kalvex\r\n";
    for (const MorphTarget& record : list) {
        appendRecordHead(out, record, weights);
        writeMTBody(record, out);
    }
    return out;
}

FileToWrite lmtFileToWrite(const MorphTargetList& list, std::string path, LmtWeights weights) {
    // Piece 0 is the file's first line; first[k] the first piece of record k.
    auto first = std::make_shared<std::vector<size_t>>();
    // With records of 3 and 2 pieces, `first` becomes {1, 4} and `count` 6.
    size_t count = 1;
    for (const MorphTarget& record : list) {
        first->push_back(count);
        count += mtBodyPieceCount(record, kPieceLines);
    }
    FileToWrite file{std::move(path), {}};
    file.count = count;
    file.threads = count > 16 ? defaultThreadCount() : 1;
    // The function outlives this call, so it shares ownership of `first`; `list` is only
    // referenced.
    file.make = [&list, first, weights](size_t piece, std::string& out) {
        if (piece == 0) {
            out += "#Created by Kalvex\r\n";
            return;
        }
        // The record before the first one that starts after `piece` holds it: with `first` {1, 4},
        // piece 3 gives record 0, part 2. Each record needs at least one piece, or its opening
        // lines would never be written.
        const size_t k = static_cast<size_t>(std::upper_bound(first->begin(), first->end(), piece) -
                                             first->begin()) -
                         1;
        const size_t part = piece - (*first)[k];
        if (part == 0)
            appendRecordHead(out, list[k], weights);
        writeMTBodyPiece(list[k], part, kPieceLines, out);
    };
    return file;
}

FileResult writeLmt(const MorphTargetList& list, const std::string& path, LmtWeights weights) {
    FileResult result = writeFileAtomically(path, lmtText(list, weights));
    if (result && std::any_of(list.begin(), list.end(),
                              [](const MorphTarget& r) { return hasControlNames(r); }))
        warnOfReplacedNames(result, path);
    return result;
}

FileResult parseLmt(std::string_view text, MorphTargetList& list, const std::string& where) {
    return readLmtText(text, list, where);
}

FileResult readLmt(MorphTargetList& list, const std::string& path) {
    FileBytes contents;
    FileResult result = readWholeFile(path, contents, defaultThreadCount());
    if (!result)
        return result;
    return parseLmt(contents.text(), list, path);
}

FileResult readMorphTargetFile(MorphTargetList& list, const std::string& path) {
    if (hasExtension(path, ".omt")) {
        MorphTarget record;
        reset(record);
        FileResult result = readOmt(record, path);
        if (!result)
            return result;
        // Set after reading, so that it replaces any name the reader gave the record.
        record.name = recordNameFromPath(path);
        updateMaxDelta(record);
        list.push_back(std::move(record));
        return result;
    }
    if (hasExtension(path, ".lmt")) {
        // A list of its own keeps the caller's untouched on failure and limits the maxDelta pass
        // to the new records.
        MorphTargetList read;
        FileResult result = readLmt(read, path);
        if (!result)
            return result;
        // Record by record, side by side when they are large.
        size_t entries = 0;
        for (const MorphTarget& record : read)
            entries += record.deltas.size();
        // Each call changes only its own record, so no locking is needed; below 65536 deltas in
        // all, one thread does the work.
        forEachIndex(read.size(), entries >= (size_t{1} << 16) ? defaultThreadCount() : 1,
                     [&](size_t k) { updateMaxDelta(read[k]); });
        list.insert(list.end(), std::make_move_iterator(read.begin()),
                    std::make_move_iterator(read.end()));
        return result;
    }
    return FileResult::failure(path + ": not a morph-target file (.omt or .lmt)");
}

} // namespace kalvex
