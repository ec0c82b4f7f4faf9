/*
 * Generates a wavy square grid of quads, either as a filled model or as OBJ text for a reader to
 * parse. Both forms take their points from the same formula and store them row by row, with i
 * running fastest, so point (i, j) is entry j * side + i in the model and one higher in the text.
 * Callers that compute vertex indices themselves depend on this order. The output depends only on
 * the arguments, so every run gets the same mesh.
 */
#include "bench/mesh_generator.h"

#include "base/fixed_text.h"
#include "formats/obj_writer.h"

#include <cmath>

namespace kalvex::bench {
namespace {

// The grid spans 10 x 10 whatever the cell count, with z within 0.5 of zero, so grids of different
// density sample the same surface. cells must not be zero.
Vector3 gridPoint(int32_t i, int32_t j, int32_t cells) {
    float u = static_cast<float>(i) / static_cast<float>(cells);
    float v = static_cast<float>(j) / static_cast<float>(cells);
    return {u * 10.0f, v * 10.0f, 0.5f * std::sin(u * 12.0f) * std::cos(v * 9.0f)};
}

} // namespace

void makeGrid(CModel& model, int32_t cells, bool attributes) {
    model.clear();
    model.name = "grid.obj";
    const int32_t side = cells + 1;
    model.positions.reserve(static_cast<size_t>(side) * side);
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i)
            model.positions.push_back(gridPoint(i, j, cells));
    // One entry per position in the same order, which lets a face use its position indices for all
    // three lists. The normals are plain +z and do not follow the waves.
    if (attributes) {
        model.texCoords.reserve(model.positions.size());
        model.normals.reserve(model.positions.size());
        for (int32_t j = 0; j < side; ++j)
            for (int32_t i = 0; i < side; ++i) {
                model.texCoords.push_back(
                    {static_cast<float>(i) / cells, static_cast<float>(j) / cells, 0});
                model.normals.push_back({0, 0, 1});
            }
    }
    int32_t material = model.findOrAddMaterial(kNoName);
    Group* group = model.findOrAddGroup(kNoName);
    model.faces.reserve(static_cast<size_t>(cells) * cells);
    group->faceIndices.reserve(static_cast<size_t>(cells) * cells);
    for (int32_t j = 0; j < cells; ++j)
        for (int32_t i = 0; i < cells; ++i) {
            // The corners run counter-clockwise seen from +z. With 315 cells, side is 316 and the
            // cell i = 0, j = 1 gets 316, 317, 633, 632.
            int32_t a = j * side + i;
            Face face;
            face.positionIndices = {a, a + 1, a + side + 1, a + side};
            if (attributes) {
                face.texCoordIndices = face.positionIndices;
                face.normalIndices = face.positionIndices;
            }
            face.cornerCount = 4;
            face.materialIndex = material;
            // Taken before the push, when the size is still the index the new face will get.
            group->faceIndices.push_back(static_cast<int32_t>(model.faces.size()));
            model.faces.push_back(std::move(face));
        }
}

std::string gridObjText(int32_t cells) {
    const int32_t side = cells + 1;
    std::string out;
    // A rough size for one line of each kind per vertex; a low guess only costs a reallocation.
    out.reserve(static_cast<size_t>(side) * side * 110);
    out += "# generated grid\nmtllib grid.mtl\ng grid\nusemtl grey\n";
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            Vector3 p = gridPoint(i, j, cells);
            out += "v ";
            appendFixed6(out, p.x);
            out += ' ';
            appendFixed6(out, p.y);
            out += ' ';
            appendFixed6(out, p.z);
            out += '\n';
        }
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            out += "vt ";
            appendFixed6(out, static_cast<float>(i) / cells);
            out += ' ';
            appendFixed6(out, static_cast<float>(j) / cells);
            out += '\n';
        }
    for (int32_t k = 0; k < side * side; ++k)
        out += "vn 0.000000 0.000000 1.000000\n";
    for (int32_t j = 0; j < cells; ++j)
        for (int32_t i = 0; i < cells; ++i) {
            // OBJ counts from 1. A single cell gives "f 1/1/1 2/2/2 4/4/4 3/3/3".
            int32_t a = j * side + i + 1;
            int32_t corners[4] = {a, a + 1, a + side + 1, a + side};
            out += 'f';
            for (int32_t c : corners) {
                std::string n = std::to_string(c);
                out += ' ';
                out += n;
                out += '/';
                out += n;
                out += '/';
                out += n;
            }
            out += '\n';
        }
    return out;
}

} // namespace kalvex::bench
