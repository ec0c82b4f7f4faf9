#include "formats/omt_format.h"

#include "base/fixed_text.h"
#include "formats/atomic_file.h"
#include "formats/name_text.h"

#include <cctype>
#include <charconv>

namespace kalvex {
namespace {

constexpr std::string_view kEnd = "\r\n";
constexpr std::string_view kHeader = "#Created by Kalvex\r\n";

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

Vector3 scanVector(std::string_view value) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    scanFloats(value, xyz, 3);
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

} // namespace

void writeMTBody(const MorphTarget& record, std::string& out) {
    out += "basept ";
    appendInt(out, record.basept);
    out += kEnd;
    out += "source " + writtenName(record.source);
    out += kEnd;
    out += "target " + writtenName(record.target);
    out += kEnd;
    out += kEnd;
    for (const Vector3& v : record.vertices)
        appendVectorLine(out, 'v', v);
    appendCountComment(out, record.vertices.size(), "vertices");
    out += kEnd;
    for (const Vector3& d : record.deltas)
        appendVectorLine(out, 'd', d);
    appendCountComment(out, record.deltas.size(), "deltas");
    out += kEnd;
    for (int32_t index : record.indices) {
        out += "i ";
        appendInt(out, index);
        out += kEnd;
    }
    appendCountComment(out, record.indices.size(), "indices");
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

bool readMTBodyLine(MorphTarget& record, const Statement& statement, std::string& problem) {
    if (statement.keyword.empty())
        return false;
    const std::string_view value = statementName(statement);
    switch (statement.keyword.front()) {
    case 'b':
    case 's':
    case 't':
    case 'v':
    case 'd':
    case 'i':
        break;
    default:
        return false;
    }
    if (value.empty())
        return true; // a keyword without a value sets nothing
    int32_t number = 0;
    if ((statement.keyword.front() == 'b' || statement.keyword.front() == 'i') &&
        beyond32Bits(value)) {
        problem = std::string(statement.keyword) + " " + std::string(frontNumber(value)) +
                  " lies beyond the 32-bit range";
        return true;
    }
    switch (statement.keyword.front()) {
    case 'b':
        if (scanInt(value, number))
            record.basept = number;
        break;
    case 's':
        record.source = value;
        break;
    case 't':
        record.target = value;
        break;
    case 'v':
        record.vertices.push_back(scanVector(value));
        break;
    case 'd':
        record.deltas.push_back(scanVector(value));
        break;
    case 'i':
        if (scanInt(value, number))
            record.indices.push_back(number);
        break;
    }
    return true;
}

bool hasControlNames(const MorphTarget& record) {
    return hasControlCharacters(record.name) || hasControlCharacters(record.source) ||
           hasControlCharacters(record.target);
}

FileResult writeOmt(const MorphTarget& record, const std::string& path) {
    FileResult result = writeFileAtomically(path, omtText(record));
    if (result && (hasControlCharacters(record.source) || hasControlCharacters(record.target)))
        warnOfReplacedNames(result, path);
    return result;
}

FileResult parseOmt(std::string_view text, MorphTarget& record, const std::string& where) {
    MorphTarget read = record;
    read.name = std::string(fileNamePart(where));
    LineReader lines(text);
    TextLine line;
    std::string problem;
    while (lines.next(line))
        if (readMTBodyLine(read, splitStatement(line.text), problem); !problem.empty())
            return FileResult::failure(where + ":" + std::to_string(line.number) + ": " + problem);
    std::string violation = invariantViolation(read);
    if (!violation.empty())
        return FileResult::failure(where + ": " + violation);
    record = std::move(read);
    return FileResult::success();
}

FileResult readOmt(MorphTarget& record, const std::string& path) {
    std::string contents;
    FileResult result = readWholeFile(path, contents);
    if (!result)
        return result;
    return parseOmt(contents, record, path);
}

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
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(actual[i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

} // namespace kalvex
