/*
 * Turns one morph-target record into CR LF text and reads it back. The body is defined once, as a
 * numbered sequence of pieces: a head, then the table lines, with a count comment after each
 * table. A caller can make the pieces separately and join them in order, while the whole-text path
 * runs through the same pieces with no limit on lines, so both give the same bytes. Parsing is
 * handed to readOmtText, and files are saved through the atomic writer.
 */
#include "formats/omt_format.h"

#include "base/fixed_text.h"
#include "base/parallel_for.h"
#include "formats/atomic_file.h"
#include "formats/mt_text_reader.h"
#include "formats/name_text.h"
#include "formats/text_scan.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace kalvex {
namespace {

constexpr std::string_view kEnd = "\r\n";
constexpr std::string_view kHeader = "#Created by Kalvex\r\n";

// The longest 64-bit number takes 20 characters with its sign, so the conversion cannot run out of
// buffer and its error code is not checked.
void appendInt(std::string& out, int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendVectorLine(std::string& out, char keyword, const Vector3& v) {
    out += keyword;
    out += ' ';
    appendFixed6(out, v.x);
    out += ' ';
    appendFixed6(out, v.y);
    out += ' ';
    appendFixed6(out, v.z);
    out += kEnd;
}

void appendCountComment(std::string& out, size_t count, std::string_view what) {
    out += "# ";
    appendInt(out, static_cast<int64_t>(count));
    out += ' ';
    out += what;
    out += kEnd;
}

} // namespace

namespace {

// Division rounded up: 10 entries at 4 lines each give 9 / 4 + 1 = 3. Adding lines - 1 to count
// instead would wrap when lines is the largest size_t, as writeMTBody passes. lines must not be 0.
size_t rangesOf(size_t count, size_t lines) {
    return count == 0 ? 0 : (count - 1) / lines + 1;
}

} // namespace

// The 4 are the head and the three count comments, which exist even for empty tables. With 5
// vertices, 5 deltas, 3 indices and lines = 2 this gives 4 + 3 + 3 + 2 = 12.
size_t mtBodyPieceCount(const MorphTarget& record, size_t lines) {
    return 4 + rangesOf(record.vertices.size(), lines) + rangesOf(record.deltas.size(), lines) +
           rangesOf(record.indices.size(), lines);
}

// The pieces: the head, the v lines, their count, the d lines, theirs, the i lines, theirs.
void writeMTBodyPiece(const MorphTarget& record, size_t piece, size_t lines, std::string& out) {
    if (piece == 0) {
        out += "basept ";
        appendInt(out, record.basept);
        out += kEnd;
        out += "source " + writtenName(record.source);
        out += kEnd;
        out += "target " + writtenName(record.target);
        out += kEnd;
        out += kEnd;
        return;
    }
    // From here piece is relative to the section being tested, and the conditions below change it
    // as they fail, so their order matters. With 5 vertices and lines = 2, piece 5 becomes 4, then
    // 1 past the three vertex ranges, then 0 past their count: the first delta range.
    --piece;
    const size_t vertexPieces = rangesOf(record.vertices.size(), lines);
    const size_t deltaPieces = rangesOf(record.deltas.size(), lines);
    auto begin = [&](size_t range) {
        return range * lines;
    };
    auto end = [&](size_t range, size_t count) {
        return std::min(count, (range + 1) * lines);
    };
    if (piece < vertexPieces) {
        for (size_t i = begin(piece), stop = end(piece, record.vertices.size()); i < stop; ++i)
            appendVectorLine(out, 'v', record.vertices[i]);
    } else if ((piece -= vertexPieces) == 0) {
        appendCountComment(out, record.vertices.size(), "vertices");
        out += kEnd;
    } else if (--piece < deltaPieces) {
        for (size_t i = begin(piece), stop = end(piece, record.deltas.size()); i < stop; ++i)
            appendVectorLine(out, 'd', record.deltas[i]);
    } else if ((piece -= deltaPieces) == 0) {
        appendCountComment(out, record.deltas.size(), "deltas");
        out += kEnd;
    } else if (--piece < rangesOf(record.indices.size(), lines)) {
        for (size_t i = begin(piece), stop = end(piece, record.indices.size()); i < stop; ++i) {
            out += "i ";
            appendInt(out, record.indices[i]);
            out += kEnd;
        }
    } else {
        // Any number past the last index range lands here, so callers must stay below
        // mtBodyPieceCount. No empty line follows this count, unlike the other two.
        appendCountComment(out, record.indices.size(), "indices");
    }
}

void writeMTBody(const MorphTarget& record, std::string& out) {
    constexpr size_t kWhole = std::numeric_limits<size_t>::max();
    const size_t pieces = mtBodyPieceCount(record, kWhole);
    for (size_t piece = 0; piece < pieces; ++piece)
        writeMTBodyPiece(record, piece, kWhole, out);
}

std::string omtText(const MorphTarget& record) {
    std::string out;
    out.reserve(64 + 40 * (record.vertices.size() + record.deltas.size()) +
                12 * record.indices.size());
    out += kHeader;
    out += kEnd;
    writeMTBody(record, out);
    return out;
}

bool hasControlNames(const MorphTarget& record) {
    return hasControlCharacters(record.name) || hasControlCharacters(record.source) ||
           hasControlCharacters(record.target);
}

FileResult writeOmt(const MorphTarget& record, const std::string& path) {
    FileResult result = writeFileAtomically(path, omtText(record));
    // The record's name is not tested because it is not written to the file.
    if (result && (hasControlCharacters(record.source) || hasControlCharacters(record.target)))
        warnOfReplacedNames(result, path);
    return result;
}

FileResult parseOmt(std::string_view text, MorphTarget& record, const std::string& where) {
    return readOmtText(text, record, where);
}

FileResult readOmt(MorphTarget& record, const std::string& path) {
    FileBytes contents;
    FileResult result = readWholeFile(path, contents, defaultThreadCount());
    if (!result)
        return result;
    return parseOmt(contents.text(), record, path);
}

// Only the last extension goes: "head.v2.omt" gives "head.v2". Without a dot, rfind returns npos
// and the whole name is kept.
std::string recordNameFromPath(const std::string& path) {
    std::string_view name = fileNamePart(path);
    return std::string(name.substr(0, name.rfind('.')));
}

bool hasExtension(std::string_view path, std::string_view extension) {
    std::string_view name = fileNamePart(path);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string_view actual = name.substr(dot);
    if (actual.size() != extension.size())
        return false;
    // The dot is part of the comparison, so an extension passed without it never matches. The
    // casts matter because tolower is undefined for negative char values.
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(actual[i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

} // namespace kalvex
