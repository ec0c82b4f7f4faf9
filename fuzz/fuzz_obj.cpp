// The OBJ reader on arbitrary bytes: no crash and no read outside a table; every face it keeps
// lies inside its tables and in one group; any cutting into chunks gives the same model; what it
// reads survives a write and a read again.
#include "formats/mtl_reader.h"
#include "formats/name_text.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using namespace kalvex;
using fuzz::check;
using fuzz::inside;

void checkInvariants(const CModel& model) {
    std::vector<int> owners(model.faces.size(), 0);
    for (const auto& group : model.groups)
        for (int32_t face : group->faceIndices) {
            check(face >= 0 && static_cast<size_t>(face) < model.faces.size());
            ++owners[static_cast<size_t>(face)];
        }
    for (size_t i = 0; i < model.faces.size(); ++i) {
        const Face& face = model.faces[i];
        check(owners[i] == 1);
        check(face.cornerCount > 0 &&
              face.positionIndices.size() == static_cast<size_t>(face.cornerCount));
        check(face.texCoordIndices.empty() ||
              face.texCoordIndices.size() == face.positionIndices.size());
        check(face.normalIndices.empty() ||
              face.normalIndices.size() == face.positionIndices.size());
        check(inside(face.positionIndices, model.positions.size()));
        check(inside(face.texCoordIndices, model.texCoords.size()));
        check(inside(face.normalIndices, model.normals.size()));
        check(face.materialIndex >= 0 &&
              static_cast<size_t>(face.materialIndex) < model.materials.size());
    }
}

bool sameModel(const CModel& a, const CModel& b) {
    if (a.mtlLib != b.mtlLib || a.groups.size() != b.groups.size())
        return false;
    for (size_t g = 0; g < a.groups.size(); ++g)
        if (!(*a.groups[g] == *b.groups[g]))
            return false;
    // NaN != NaN: compare the bytes of the float tables.
    auto sameBits = [](const std::vector<Vector3>& x, const std::vector<Vector3>& y) {
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (std::memcmp(&x[i], &y[i], sizeof(Vector3)) != 0)
                return false;
        return true;
    };
    return sameBits(a.positions, b.positions) && sameBits(a.normals, b.normals) &&
           sameBits(a.texCoords, b.texCoords) && a.faces == b.faces && a.materials == b.materials;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte chooses the cutting; the rest is the file. Threads are few: starting them
    // costs more than a small input, and the chunk logic is the same on one thread.
    ObjReadOptions chunked{data[0] % 8 == 0 ? 2 : 1, size_t{1} + data[0] / 8 % 32};
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    MtlLoader library = [](CModel& model, const std::string&, std::vector<std::string>&) {
        parseMtl(model, "newmtl a\nKd 1 0 0\nnewmtl b\nNs 10\n");
    };

    CModel whole;
    FileResult result = parseObj(whole, text, "fuzz.obj", library, {1, size});
    CModel cut;
    FileResult cutResult = parseObj(cut, text, "fuzz.obj", library, chunked);
    check(result.ok == cutResult.ok && result.error == cutResult.error &&
          result.warnings == cutResult.warnings);
    if (!result)
        return 0;
    checkInvariants(whole);
    check(sameModel(whole, cut));

    CModel again;
    check(parseObj(again, objText(whole), "again.obj", library).ok);
    checkInvariants(again);
    check(again.positions.size() == whole.positions.size());
    check(again.faces.size() == whole.faces.size());
    // Names are written with a space for each control character: groups whose names differ only
    // there may come back as one.
    bool renamed = false;
    for (const auto& group : whole.groups)
        renamed = renamed || hasControlCharacters(group->name);
    check(renamed ? again.groups.size() <= whole.groups.size()
                  : again.groups.size() == whole.groups.size());
    return 0;
}
