#pragma once
// Generated meshes for the benchmarks, so that no large file is checked in.

#include "model/model.h"

#include <cstdint>
#include <string>

namespace kalvex::bench {

// A wavy grid of (cells+1)^2 vertices and cells^2 quads, one group and one material; with
// `attributes` it also gets one texture coordinate and one normal per vertex, used by every face.
void makeGrid(CModel& model, int32_t cells, bool attributes);

// The same grid as OBJ text ("v", "vt", "vn", "f a/a/a ..." lines), about 100 bytes a vertex.
std::string gridObjText(int32_t cells);

} // namespace kalvex::bench
