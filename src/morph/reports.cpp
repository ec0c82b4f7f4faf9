#include "morph/reports.h"

#include "model/fixed_text.h"

namespace kalvex {
namespace {

constexpr std::string_view kEnd = "\r\n";

void appendRecordLines(std::string& out, const MorphTarget& record) {
    out += record.name;
    out += ": " + std::to_string(record.deltas.size()) + "/" + std::to_string(record.basept);
    out += kEnd;
    out += " src <" + record.source + ">";
    out += kEnd;
    out += " tgt <" + record.target + ">";
    out += kEnd;
}

// The face a selection names (group g, position f within it), or null when it does not exist.
const Face* selectedFace(const CModel& model, const SelectionRecord& selection) {
    uint32_t g = selection.names[2], f = selection.names[3];
    if (g >= model.groups.size())
        return nullptr;
    const Group& group = *model.groups[g];
    if (f >= group.faceIndices.size())
        return nullptr;
    int32_t face = group.faceIndices[f];
    if (face < 0 || static_cast<size_t>(face) >= model.faces.size())
        return nullptr;
    return &model.faces[static_cast<size_t>(face)];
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
    out += kEnd;
    return out;
}

std::string selectionReport(const MorphDocument& doc) {
    const SelectionRecord& selection = doc.selection[doc.currentSlot == 1 ? 1 : 0];
    const CModel& model = doc.currentModel();
    uint32_t kind = selection.kind();
    if (kind != kPickFace && kind != kPickLine && kind != kPickPoint)
        return {};
    const Face* face = selectedFace(model, selection);
    if (!face)
        return {};
    if (kind == kPickFace)
        return "*sel Face: " + std::to_string(selection.names[3]) + "\r\n";
    const auto& corners = face->positionIndices;
    uint32_t k = selection.names[4];
    if (corners.empty() || k >= corners.size())
        return {};
    int32_t v = corners[k];
    if (kind == kPickLine)
        return "*sel Line: " + std::to_string(v) + "-" +
               std::to_string(corners[(k + 1) % corners.size()]) + "\r\n";
    if (v < 0 || static_cast<size_t>(v) >= model.positions.size())
        return {};
    const Vector3& p = model.positions[static_cast<size_t>(v)];
    return "*sel Point: " + std::to_string(v) + " (" + fixed6(p.x) + ", " + fixed6(p.y) + ", " +
           fixed6(p.z) + ")\r\n";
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
    for (const MorphTarget* record : records)
        out += record->name + ": " + std::to_string(record->deltas.size()) + "/" +
               std::to_string(record->basept) + "\r\n";
    for (const std::string& line : lines)
        out += line + "\r\n";
    out += kEnd;
    return out;
}

std::string withoutPartnerLine(size_t count) {
    return "Vertices without a mirror partner: " + std::to_string(count);
}

std::string keepsNoVertexWarning(const MorphTarget& record) {
    return record.name + " keeps no vertex";
}

std::string withUnixLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

} // namespace kalvex
