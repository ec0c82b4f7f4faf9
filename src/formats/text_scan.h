#pragma once
// Text scanning shared by the line-oriented readers (OBJ, MTL, .omt, .lmt): whole lines over an
// in-memory buffer, the statement split of those formats, and number scanning that gives exactly
// the results of the C library's "%f" and "%d" scanning (in the "C" locale), only faster.
//
// The tokeniser works byte by byte. Names are code-page-932 (Shift-JIS) byte strings, but no
// separator used here (",", " ", CR, LF, tab, all below 0x40) can be the trail byte of a
// double-byte character (0x40..0x7E, 0x80..0xFC), so a byte-wise split never cuts one in two.

#include "formats/file_result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kalvex {

// One line of a buffer: its text without the line end (LF or CR LF) and its 1-based number.
// The text also ends at the first NUL byte, as the C string functions of these formats see it.
struct TextLine {
    std::string_view text;
    int64_t number = 0;
};

// Delivers the lines of a buffer one by one, whole, whatever their length. A last line without a
// line end is a line too; an empty buffer has none.
class LineReader {
public:
    // `firstNumber`: the number of the buffer's first line (a chunk of a larger text).
    explicit LineReader(std::string_view buffer, int64_t firstNumber = 1)
        : buffer_(buffer), number_(firstNumber - 1),
          hasNul_(buffer.find('\0') != std::string_view::npos) {}
    bool next(TextLine& line);
    // Offset of the first byte not yet delivered.
    size_t position() const { return position_; }

private:
    std::string_view buffer_;
    size_t position_ = 0;
    int64_t number_ = 0;
    bool hasNul_; // lines are cut at a NUL only where the buffer has one
};

// The separators of the first token and of face tokens.
inline constexpr std::string_view kTokenSeparators = ", \r\n\t";

// A line split into its keyword (first token) and what follows it.
struct Statement {
    std::string_view keyword; // empty: the line has no token and is skipped
    // Everything after the single separator that ended the keyword; empty when the keyword ended
    // the line.
    std::string_view tail;
};

Statement splitStatement(std::string_view line);

// The name of a statement: its tail without leading CR/LF bytes, cut at the next CR or LF. It may
// hold spaces, commas and tabs. Empty when the line has no name.
std::string_view statementName(const Statement& statement);

// The text without a UTF-8 byte-order mark, and with line feeds where it ends lines with a lone
// CR (old Mac files, or a first line ended so): then the text is copied into `storage`. A text
// whose first line ends in LF or CR LF is taken as it is, so that it costs neither a pass nor a
// copy.
std::string_view plainLines(std::string_view text, std::string& storage);

// Cuts the next token (separators ", \r\n\t", leading ones skipped) from the front of `text`.
// Returns an empty view when none is left.
std::string_view nextToken(std::string_view& text);

// Like sscanf(text, "%f %f %f...", ...) with `max` conversions: stops at the first value that is
// missing or not a number, returns the number of values stored; out[count..max) are untouched.
int scanFloats(std::string_view text, float* out, int max);

// Like sscanf(text, "%d", &value): true when a number was converted. Out-of-range numbers wrap as
// the C library's do (saturated to 64 bits, then cut to 32).
bool scanInt(std::string_view text, int32_t& value);

// scanFloats over the name of a statement whose tail this is (see statementName), without
// cutting the name out first.
int scanNameFloats(std::string_view tail, float* out, int max);

// The integer scan of a format step: skips white space, converts a "%d" number from the front of
// `text` and advances past it. False (text unchanged) when there is no number.
bool consumeIntSlowly(std::string_view& text, int32_t& value);
inline bool consumeInt(std::string_view& text, int32_t& value) {
    // The usual case inline: an optional '-' and at most nine digits, which cannot overflow.
    size_t n = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t first = n;
    uint32_t magnitude = 0;
    for (; n < text.size() && n < first + 9 && static_cast<unsigned char>(text[n] - '0') < 10; ++n)
        magnitude = magnitude * 10 + static_cast<uint32_t>(text[n] - '0');
    if (n == first || (n < text.size() && static_cast<unsigned char>(text[n] - '0') < 10))
        return consumeIntSlowly(text, value);
    value = first ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
    text.remove_prefix(n);
    return true;
}

// Like atof(text): the longest leading number, or 0 when there is none.
double scanDouble(std::string_view text);
// A typed value: the longest leading number as atof reads it, rounded to float; nothing when the
// text has no leading number or the value is not finite ("inf", "nan", 1e39).
std::optional<float> scanFiniteFloat(std::string_view text);

// Opens `path` for reading when it is a regular file (a FIFO or a device is refused without
// blocking on it); the descriptor, or -1 with `error` set ("cannot open <path>: <reason>",
// "<path> is not a regular file", "cannot read <path>: Is a directory").
int openRegularFile(const std::string& path, std::string& error);

// Reads the whole regular file at `path` into `contents`. Error: as openRegularFile, or "cannot
// read <path>: <reason>".
FileResult readWholeFile(const std::string& path, std::string& contents);

// The bytes of a whole file, in a buffer that is not zero-filled before it is read into.
struct FileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    std::string_view text() const { return {data.get(), size}; }
};

// readWholeFile for large files: a regular file is read in slices side by side on up to
// `threads` threads (mapping 100 MB of fresh memory costs more than copying it).
FileResult readWholeFile(const std::string& path, FileBytes& contents, int threads);

// Has the system map the pages of a large buffer in one go, where it can, instead of one fault
// per page on first touch (on 100 MB that costs more than parsing it). The contents are
// unchanged; threads may prefault parts of one buffer side by side.
void prefaultForWriting(void* data, size_t bytes);

// The file-name part of a path (after the last '/'); the whole path when it has no '/'.
std::string_view fileNamePart(std::string_view path);
// The folder part of a path, up to and including its last '/'; empty when it has none.
std::string_view folderPart(std::string_view path);

} // namespace kalvex
