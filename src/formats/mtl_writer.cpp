#include "formats/mtl_writer.h"

#include "formats/atomic_file.h"
#include "formats/obj_writer.h"

namespace kalvex {
namespace {

void appendColour(std::string& out, const char* keyword, const float* colour) {
    out += keyword;
    for (int c = 0; c < 3; ++c) {
        out += ' ';
        appendFixed6(out, colour[c]);
    }
    out += '\n';
}

} // namespace

std::string mtlText(const CModel& model) {
    std::string out = "#Created by Kalvex\n";
    for (const Material& material : model.materials) {
        if (material.name == kNoName)
            continue;
        out += "\nnewmtl " + material.name + "\n";
        appendColour(out, "Ka", material.ambient);
        appendColour(out, "Kd", material.diffuse);
        appendColour(out, "Ks", material.specular);
        out += "Ns ";
        appendFixed6(out, material.shininess / 128.0f * 1000.0f);
        out += '\n';
    }
    return out;
}

FileResult writeMtl(const CModel& model, const std::string& path) {
    return writeFileAtomically(path, mtlText(model));
}

} // namespace kalvex
