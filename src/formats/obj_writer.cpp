#include "formats/obj_writer.h"

#include "formats/atomic_file.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kalvex {
namespace {

// Room for one "%f" number: a float's largest value has 39 integer digits.
constexpr size_t kNumberRoom = 64;

// printf("%f") of a float widened to double, as characters at p. Below 9e12 the value times 1e6
// is exact in a double (24-bit mantissa times 15625 * 2^6), so rounding it to an integer (ties
// to even, as printf in the default rounding mode) gives printf's digits; other values go
// through std::to_chars, which is exact too, only slower.
char* writeFixed6(char* p, float value) {
    double x = value;
    if (!(std::fabs(x) < 9.0e12))
        return std::to_chars(p, p + kNumberRoom, x, std::chars_format::fixed, 6).ptr;
    double scaled = std::fabs(x) * 1.0e6;
    auto units = static_cast<uint64_t>(scaled);
    double fraction = scaled - static_cast<double>(units);
    if (fraction > 0.5 || (fraction == 0.5 && (units & 1u)))
        ++units;
    if (std::signbit(x))
        *p++ = '-';
    p = std::to_chars(p, p + kNumberRoom, units / 1000000u).ptr;
    *p++ = '.';
    auto micro = static_cast<uint32_t>(units % 1000000u);
    for (int digit = 5; digit >= 0; --digit) {
        p[digit] = static_cast<char>('0' + micro % 10u);
        micro /= 10u;
    }
    return p + 6;
}

char* writeInt(char* p, int64_t value) {
    return std::to_chars(p, p + 24, value).ptr;
}

void appendRecords(std::string& out, const std::vector<Vector3>& table, std::string_view keyword,
                   bool withZ) {
    char line[4 * kNumberRoom];
    for (const Vector3& record : table) {
        char* p = line;
        for (char c : keyword)
            *p++ = c;
        *p++ = ' ';
        p = writeFixed6(p, record.x);
        *p++ = ' ';
        p = writeFixed6(p, record.y);
        if (withZ) {
            *p++ = ' ';
            p = writeFixed6(p, record.z);
        }
        *p++ = '\n';
        out.append(line, static_cast<size_t>(p - line));
    }
}

void appendCount(std::string& out, size_t count, std::string_view what) {
    out += "# ";
    out += std::to_string(count);
    out += what;
}

// One face line. The shape comes from the model's tables; a face missing the indices the shape
// calls for is written with the ones it has, and never read past its lists.
void appendFace(std::string& out, const Face& face, bool modelHasTexCoords, bool modelHasNormals) {
    size_t corners = face.positionIndices.size();
    if (face.cornerCount >= 0 && static_cast<size_t>(face.cornerCount) < corners)
        corners = static_cast<size_t>(face.cornerCount);
    bool withTexCoords = modelHasTexCoords && face.texCoordIndices.size() >= corners;
    bool withNormals = modelHasNormals && face.normalIndices.size() >= corners;
    out += 'f';
    char item[80];
    for (size_t j = 0; j < corners; ++j) {
        char* p = item;
        *p++ = ' ';
        p = writeInt(p, int64_t{face.positionIndices[j]} + 1);
        if (withTexCoords || withNormals)
            *p++ = '/';
        if (withTexCoords)
            p = writeInt(p, int64_t{face.texCoordIndices[j]} + 1);
        if (withNormals) {
            *p++ = '/';
            p = writeInt(p, int64_t{face.normalIndices[j]} + 1);
        }
        out.append(item, static_cast<size_t>(p - item));
    }
    out += '\n';
}

void appendGroup(std::string& out, const CModel& model, const Group& group) {
    out += "g ";
    out += group.name;
    out += '\n';
    bool modelHasTexCoords = !model.texCoords.empty();
    bool modelHasNormals = !model.normals.empty();
    bool anyMaterialWritten = false;
    int32_t lastMaterial = 0;
    for (int32_t faceIndex : group.faceIndices) {
        if (faceIndex < 0 || static_cast<size_t>(faceIndex) >= model.faces.size())
            continue;
        const Face& face = model.faces[static_cast<size_t>(faceIndex)];
        if (!anyMaterialWritten || face.materialIndex != lastMaterial) {
            anyMaterialWritten = true;
            lastMaterial = face.materialIndex;
            if (face.materialIndex >= 0 &&
                static_cast<size_t>(face.materialIndex) < model.materials.size()) {
                out += "usemtl ";
                out += model.materials[static_cast<size_t>(face.materialIndex)].name;
                out += '\n';
            }
        }
        appendFace(out, face, modelHasTexCoords, modelHasNormals);
    }
    appendCount(out, group.faceIndices.size(), " elements\n");
}

size_t estimatedSize(const CModel& model) {
    size_t corners = 0;
    for (const Face& face : model.faces)
        corners += face.positionIndices.size();
    return 64 + model.mtlLib.size() + 40 * model.positions.size() + 28 * model.texCoords.size() +
           40 * model.normals.size() + 8 * model.faces.size() + 24 * corners;
}

} // namespace

void appendFixed6(std::string& out, float value) {
    char number[kNumberRoom];
    out.append(number, static_cast<size_t>(writeFixed6(number, value) - number));
}

std::string objText(const CModel& model) {
    std::string out;
    out.reserve(estimatedSize(model));
    out += "#Created by Kalvex\n\n";
    if (!model.mtlLib.empty()) {
        out += "mtllib ";
        out += model.mtlLib;
        out += "\n\n";
    }
    appendRecords(out, model.positions, "v", true);
    appendCount(out, model.positions.size(), " vertices\n\n");
    if (!model.texCoords.empty()) {
        appendRecords(out, model.texCoords, "vt", false);
        appendCount(out, model.texCoords.size(), " texture vertices\n\n");
    }
    if (!model.normals.empty()) {
        appendRecords(out, model.normals, "vn", true);
        appendCount(out, model.normals.size(), " normal vertices\n\n");
    }
    for (const auto& group : model.groups)
        if (group)
            appendGroup(out, model, *group);
    return out;
}

FileResult writeObj(const CModel& model, const std::string& path) {
    return writeFileAtomically(path, objText(model));
}

} // namespace kalvex
