/*
 * Builds each report as one string, line by line. listReport and addedMTReport share the three
 * record lines of appendRecordLines, while editReport writes a single shorter line per record.
 * withUnixLineEnds converts a finished text afterwards, so the builders deal with one kind of line
 * end.
 */
#include "morph/reports.h"

#include "base/fixed_text.h"

namespace kalvex {
namespace {

constexpr std::string_view kEnd = "\r\n";

void appendRecordLines(std::string& out, const MorphTarget& record) {
    out += record.name;
    // A record with 12 deltas and basept 507 reads "name: 12/507".
    out += ": " + std::to_string(record.deltas.size()) + "/" + std::to_string(record.basept);
    out += kEnd;
    out += " src <" + record.source + ">";
    out += kEnd;
    out += " tgt <" + record.target + ">";
    out += kEnd;
}

} // namespace

std::string loadReport(const CModel& model) {
    std::string out = "*** Load OBJ File ***\r\n";
    out += "<" + model.name + ">\r\n";
    out += " Vertex: " + std::to_string(model.positions.size()) + "\r\n";
    out += " UV    : " + std::to_string(model.texCoords.size()) + "\r\n";
    out += " Face  : " + std::to_string(model.faces.size()) + "\r\n";
    out += "Group: " + std::to_string(model.groups.size()) + "\r\n";
    for (const auto& group : model.groups)
        out += "  : " + group->name + "\r\n";
    out += "Material: " + std::to_string(model.materials.size()) + "\r\n";
    for (const Material& material : model.materials)
        out += "  : " + material.name + "\r\n";
    // The line before has already ended, so this one adds the blank line that closes the report.
    out += kEnd;
    return out;
}

std::string listReport(const MorphTargetList& list) {
    std::string out = "*** Load MTList ***\r\n";
    out += "Num MT: " + std::to_string(list.size()) + "\r\n";
    for (const MorphTarget& record : list)
        appendRecordLines(out, record);
    out += kEnd;
    return out;
}

std::string addedMTReport(const MorphDocument& doc) {
    // Must stay ahead of the cast below, which would turn a negative selection into a huge index.
    if (!doc.hasSelectedMT())
        return {};
    std::string out = "*** Add MT ***\r\n";
    appendRecordLines(out, doc.MTList[static_cast<size_t>(doc.selectedMT)]);
    out += kEnd;
    return out;
}

std::string editReport(std::string_view title, const std::vector<const MorphTarget*>& records,
                       const std::vector<std::string>& lines) {
    std::string out = "*** ";
    out += title;
    out += " ***\r\n";
    // The pointers are only read during the call and must not be null.
    for (const MorphTarget* record : records)
        out += record->name + ": " + std::to_string(record->deltas.size()) + "/" +
               std::to_string(record->basept) + "\r\n";
    for (const std::string& line : lines)
        out += line + "\r\n";
    out += kEnd;
    return out;
}

std::string keepsNoVertexWarning(const MorphTarget& record) {
    return record.name + " keeps no vertex";
}

std::string withUnixLineEnds(std::string_view text) {
    std::string out;
    // The result is at most as long as the input, so one reservation is enough.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a "\r" directly before "\n" is dropped: "a\r\nb" becomes "a\nb", while a lone "\r"
        // or one at the very end stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

} // namespace kalvex
