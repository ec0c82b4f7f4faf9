/*
 * Converts between a list of vertex number pairs and its line-based text. Parsing cuts off one
 * line at a time, drops the comment and outer blanks, splits the rest into words and checks each
 * number. Pairs gather in a local list that replaces the caller's only once every line has passed,
 * and the first bad line ends the read with its number and reason.
 */
#include "formats/pairs_format.h"

#include "formats/atomic_file.h"
#include "formats/text_scan.h"

#include <charconv>
#include <cstdint>

namespace kalvex {
namespace {

// Carriage return counts as blank, which is how CR LF files work: lines are cut at the line feed
// alone and trimming removes the rest.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Cuts the first word off the front of text and leaves the remainder there for the next call. An
// empty result means no word was left.
std::string_view nextWord(std::string_view& text) {
    text = trimmed(text);
    size_t end = 0;
    while (end < text.size() && !isBlank(text[end]))
        ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// The shown part of a refused line, short enough for one message line.
std::string shown(std::string_view line) {
    constexpr size_t kShown = 60;
    std::string text = "\"";
    text.append(line.substr(0, kShown));
    text.append(line.size() > kShown ? "...\"" : "\"");
    return text;
}

// A vertex number, or the reason it is not one.
std::string vertexNumber(std::string_view word, int64_t& value) {
    // Parsing into 64 bits lets 2147483648 be read and then refused as too large, while 2147483647
    // passes. from_chars stops at the first character that does not fit, so "12x" and "1.5" are
    // caught by comparing end with the end of the word. A leading plus sign is refused too.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error == std::errc::result_out_of_range ||
        (error == std::errc{} && end == word.data() + word.size() && value > INT32_MAX))
        return "the vertex number " + shown(word) + " is too large";
    if (error != std::errc{} || end != word.data() + word.size())
        return "expected two vertex numbers (SOURCE_VERTEX TARGET_VERTEX), found " + shown(word);
    if (value < 0)
        return "the vertex number " + shown(word) + " is below 0 (vertices are numbered from 0)";
    return {};
}

} // namespace

FileResult parseLandmarkPairs(std::string_view text, LandmarkPairs& pairs,
                              const std::string& where) {
    // Left in place, the byte order mark would stick to the first word and get that line refused,
    // even if it is a comment.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    LandmarkPairs read;
    int32_t line = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view rest = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Tested before the increment, since going past INT32_MAX would be signed overflow.
        if (line == INT32_MAX)
            return FileResult::failure(where + ": too many lines");
        ++line;
        if (const size_t hash = rest.find('#'); hash != std::string_view::npos)
            rest = rest.substr(0, hash);
        rest = trimmed(rest);
        if (rest.empty())
            continue;
        // nextWord eats into rest, so the full line is kept for the error message.
        const std::string_view whole = rest;
        auto refuse = [&](const std::string& reason) {
            return FileResult::failure(where + ":" + std::to_string(line) + ": " + reason);
        };
        LandmarkPair pair;
        pair.line = line;
        // The declarators are evaluated left to right, so first takes the source. "5" fails on the
        // empty second word and "5 6 7" on what remains after it.
        const std::string_view first = nextWord(rest), second = nextWord(rest);
        if (second.empty() || !trimmed(rest).empty())
            return refuse("expected two vertex numbers (SOURCE_VERTEX TARGET_VERTEX), found " +
                          shown(whole));
        if (std::string reason = vertexNumber(first, pair.source); !reason.empty())
            return refuse(reason);
        if (std::string reason = vertexNumber(second, pair.target); !reason.empty())
            return refuse(reason);
        read.push_back(pair);
    }
    pairs = std::move(read);
    return FileResult::success();
}

FileResult readLandmarkPairs(const std::string& path, LandmarkPairs& pairs) {
    std::string contents;
    if (FileResult result = readWholeFile(path, contents); !result)
        return result;
    return parseLandmarkPairs(contents, pairs, path);
}

std::string landmarkPairsText(const LandmarkPairs& pairs) {
    std::string text = "# SOURCE_VERTEX TARGET_VERTEX (0-based)\n";
    for (const LandmarkPair& pair : pairs)
        text += std::to_string(pair.source) + " " + std::to_string(pair.target) + "\n";
    return text;
}

FileResult writeLandmarkPairs(const LandmarkPairs& pairs, const std::string& path) {
    return writeFileAtomically(path, landmarkPairsText(pairs));
}

} // namespace kalvex
