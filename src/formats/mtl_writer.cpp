/*
 * Turns a model's materials into MTL text and puts it on disk, either replacing what is there or
 * only where nothing has the library's name. Both ways end in writeMtl, which builds the whole
 * text in memory before the atomic write and adds the replaced-names warning only when that write
 * succeeded.
 */
#include "formats/mtl_writer.h"

#include "base/fixed_text.h"
#include "formats/atomic_file.h"
#include "formats/mtl_reader.h"
#include "formats/name_text.h"
#include "formats/obj_writer.h"
#include "formats/text_scan.h"

#include <algorithm>
#include <sys/stat.h>

namespace kalvex {
namespace {

void appendColour(std::string& out, const char* keyword, const float* colour) {
    out += keyword;
    for (int i = 0; i < 3; ++i) {
        out += ' ';
        appendFixed6(out, colour[i]);
    }
    out += '\n';
}

bool exists(const std::string& path) {
    // lstat does not follow links, so even a dangling symbolic link counts as existing; a failure
    // of any kind counts as absent.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

std::string mtlText(const CModel& model) {
    std::string out = "#Created by Kalvex\n";
    for (const Material& material : model.materials) {
        if (material.name.empty() || material.name == kNoName)
            continue;
        out += "\nnewmtl " + writtenName(material.name) + "\n";
        appendColour(out, "Ka", material.ambient);
        appendColour(out, "Kd", material.diffuse);
        appendColour(out, "Ks", material.specular);
        out += "Ns ";
        // Inverse of the reader's value / 1000 * 128: a shininess of 64 is written as 500.
        appendFixed6(out, material.shininess / 128.0f * 1000.0f);
        out += '\n';
    }
    return out;
}

FileResult writeMtl(const CModel& model, const std::string& path) {
    FileResult result = writeFileAtomically(path, mtlText(model));
    if (result && std::any_of(model.materials.begin(), model.materials.end(),
                              [](const Material& m) { return hasControlCharacters(m.name); }))
        warnOfReplacedNames(result, path);
    return result;
}

FileResult writeMtlBeside(const CModel& model, const std::string& objPath) {
    if (model.mtlLib.empty())
        return FileResult::success();
    const std::string path = mtlPath(objPath, writtenLibraryName(model.mtlLib));
    if (exists(path))
        return FileResult::success();
    return writeMtl(model, path);
}

} // namespace kalvex
