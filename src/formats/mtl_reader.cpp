/*
 * Fills a model's materials from MTL text, telling lines apart by the first letter or two of their
 * keyword. A name line chooses the current material, and the colour and exponent lines after it
 * write into that one until the next name line. readMtlFile reads the library from the OBJ file's
 * folder and parses it; readMtl reduces its outcome to 1 or -1.
 */
#include "formats/mtl_reader.h"

#include "formats/text_scan.h"

namespace kalvex {

void parseMtl(CModel& model, std::string_view text) {
    // Declared out here because `text` may point into it for as long as lines are read.
    std::string withLineFeeds;
    text = plainLines(text, withLineFeeds);
    int32_t current = -1;
    LineReader lines(text);
    TextLine line;
    while (lines.next(line)) {
        Statement statement = splitStatement(line.text);
        if (statement.keyword.empty())
            continue;
        char first = statement.keyword[0];
        if (first == 'n') {
            std::string_view name = statementName(statement);
            // A name the model does not have is not added: its values go to the shared kNoName
            // material, as do those of a line without a name.
            current = name.empty() ? -1 : model.findMaterial(name);
            if (current < 0)
                current = model.findOrAddMaterial(kNoName);
            continue;
        }
        if (current < 0) // colours and exponents before the first definition belong to nothing
            continue;
        Material& material = model.materials[static_cast<size_t>(current)];
        if (first == 'K' && statement.keyword.size() > 1) {
            float* colour = nullptr;
            switch (statement.keyword[1]) {
            case 'a':
                colour = material.ambient;
                break;
            case 'd':
                colour = material.diffuse;
                break;
            case 's':
                colour = material.specular;
                break;
            default:
                break;
            }
            if (colour)
                scanFloats(statementName(statement), colour, 3);
        } else if (first == 'N') {
            std::string_view rest = statement.tail;
            std::string_view value = nextToken(rest);
            if (value.empty())
                continue; // no exponent given: nothing to write
            // Stored as a float at each step, as the 0..1000 exponent maps onto 0..128.
            float shininess = static_cast<float>(scanDouble(value));
            // An exponent of 500 becomes 0.5 and then 64. Nothing is clamped: 2000 gives 256.
            shininess = shininess / 1000.0f;
            shininess = shininess * 128.0f;
            material.shininess = shininess;
        }
    }
}

std::string mtlPath(std::string_view objPath, std::string_view libName) {
    // No separator is put in between, so folderPart has to keep the one that ends the folder.
    std::string path(folderPart(objPath));
    path += libName;
    return path;
}

FileResult readMtlFile(CModel& model, const std::string& objPath, const std::string& libName) {
    std::string text;
    if (FileResult read = readWholeFile(mtlPath(objPath, libName), text); !read)
        return read;
    parseMtl(model, text);
    return FileResult::success();
}

int32_t readMtl(CModel& model, const std::string& objPath, const std::string& libName) {
    return readMtlFile(model, objPath, libName) ? 1 : -1;
}

} // namespace kalvex
