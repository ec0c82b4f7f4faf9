#include "view/pick_culling.h"

#include "view/matrix4.h"
#include "view/model_access.h"

#include <GL/gl.h>
#include <algorithm>
#include <bit>
#include <limits>

namespace kalvex {

namespace {

// The pick region spans -1..1 in clip x and y (10 pixels, 5 per unit). Selection counts a
// primitive that survives clipping, whatever its point size or line width, so the test regions are
// widened only by allowances: a rounding one for faces, and one pixel more for edges and points.
constexpr float kFaceMargin = 1.05f;
constexpr float kWideMargin = 1.2f;
constexpr uint8_t kAllOutside = 0xFF;
constexpr uint8_t kFaceBits = 0x0F;
constexpr uint8_t kWideBits = 0xF0;

// Outcode bits of a point against the face region (low half) and the wide region (high half);
// 0 is inside, or unknown.
inline uint8_t regionOutcode(const std::array<float, 16>& m, float px, float py, float pz) {
    const float x = m[0] * px + m[4] * py + m[8] * pz + m[12];
    const float y = m[1] * px + m[5] * py + m[9] * pz + m[13];
    const float w = m[3] * px + m[7] * py + m[11] * pz + m[15];
    if (!(w > 0.0f))
        return 0; // behind the eye or not a number: decide nothing
    const float face = kFaceMargin * w;
    const float wide = kWideMargin * w;
    return static_cast<uint8_t>((x < -face ? 0x01 : 0) | (x > face ? 0x02 : 0) |
                                (y < -face ? 0x04 : 0) | (y > face ? 0x08 : 0) |
                                (x < -wide ? 0x10 : 0) | (x > wide ? 0x20 : 0) |
                                (y < -wide ? 0x40 : 0) | (y > wide ? 0x80 : 0));
}

inline uint8_t regionOutcode(const std::array<float, 16>& m, const Vector3& p) {
    return regionOutcode(m, p.x, p.y, p.z);
}

// A box lies beyond an edge when all eight of its corners do (the tests are linear in the point).
uint8_t boxCode(const std::array<float, 16>& m, const std::array<Vector3, 2>& box) {
    uint8_t code = kAllOutside;
    for (int corner = 0; corner < 8 && code != 0; ++corner)
        code &= regionOutcode(m, box[corner & 1].x, box[(corner >> 1) & 1].y, box[corner >> 2].z);
    return code;
}

void include(std::array<Vector3, 2>& box, const Vector3& p) {
    box[0].x = std::min(box[0].x, p.x);
    box[0].y = std::min(box[0].y, p.y);
    box[0].z = std::min(box[0].z, p.z);
    box[1].x = std::max(box[1].x, p.x);
    box[1].y = std::max(box[1].y, p.y);
    box[1].z = std::max(box[1].z, p.z);
}

} // namespace

uint64_t positionsDigest(const std::vector<Vector3>& positions) {
    // 32-bit lanes keep the loop at memory speed; the odd per-index weights make the digest depend
    // on the order, so swapped positions are noticed.
    uint32_t sumX = 0;
    uint32_t sumY = 0;
    uint32_t sumZ = 0;
    const size_t count = positions.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t weight = static_cast<uint32_t>(2 * i + 1);
        sumX += std::bit_cast<uint32_t>(positions[i].x) * weight;
        sumY += std::bit_cast<uint32_t>(positions[i].y) * (weight * 0x9E3779B9u);
        sumZ += std::bit_cast<uint32_t>(positions[i].z) * (weight * 0x85EBCA77u);
    }
    return (static_cast<uint64_t>(sumX ^ std::rotl(sumZ, 13)) << 32 | (sumY ^ std::rotl(sumZ, 7))) ^
           count;
}

PickTopology buildPickTopology(const CModel& model) {
    PickTopology topology;
    topology.faceCount = model.faces.size();
    topology.groupCount = model.groups.size();
    topology.positionsDigest = positionsDigest(model.positions);
    topology.cornerStart.push_back(0);
    forEachDrawnFace(model, [&](const Face& face, int32_t faceIndex, size_t g, size_t f) {
        if (topology.faces.size() % kPickChunkFaces == 0) {
            const float inf = std::numeric_limits<float>::infinity();
            topology.chunkBoxes.push_back({Vector3{inf, inf, inf}, Vector3{-inf, -inf, -inf}});
        }
        for (int32_t j = 0; j < cornersOf(face); ++j)
            if (const Vector3* p = cornerPosition(model, face, j)) {
                topology.corners.push_back(face.positionIndices[j]);
                include(topology.chunkBoxes.back(), *p);
            }
        topology.faces.push_back(
            {static_cast<uint32_t>(g), static_cast<uint32_t>(f), faceIndex, true});
        topology.cornerStart.push_back(static_cast<uint32_t>(topology.corners.size()));
    });
    return topology;
}

bool topologyMatches(const PickTopology& topology, const CModel& model) {
    return topology.faceCount == model.faces.size() && topology.groupCount == model.groups.size() &&
           topology.positionsDigest == positionsDigest(model.positions);
}

PickCulling::PickCulling(const CModel& model, const PickTopology& topology) {
    float projection[16];
    float modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    clipFromModel_ = matrixProduct(projection, modelview);
    build(model, topology);
}

PickCulling::PickCulling(const CModel& model, const PickTopology& topology,
                         const std::array<float, 16>& clipFromModel)
    : clipFromModel_(clipFromModel) {
    build(model, topology);
}

void PickCulling::build(const CModel& model, const PickTopology& topology) {
    const size_t positions = model.positions.size();
    for (size_t chunk = 0; chunk < topology.chunkBoxes.size(); ++chunk) {
        // Boxes of empty runs stay inverted; their corners then test as inside, which is safe.
        if ((boxCode(clipFromModel_, topology.chunkBoxes[chunk]) & kWideBits) != 0)
            continue;
        const size_t end = std::min(topology.faces.size(), (chunk + 1) * kPickChunkFaces);
        for (size_t k = chunk * kPickChunkFaces; k < end; ++k) {
            uint8_t code = kAllOutside;
            for (uint32_t c = topology.cornerStart[k]; c < topology.cornerStart[k + 1] && code != 0;
                 ++c) {
                const int32_t index = topology.corners[c];
                if (static_cast<size_t>(index) < positions)
                    code &= regionOutcode(clipFromModel_, model.positions[index]);
            }
            if ((code & kWideBits) != 0)
                continue;
            CandidateFace candidate = topology.faces[k];
            candidate.faceRegion = (code & kFaceBits) == 0;
            // The live model decides what is drawn; a disagreement means the packed copy is stale.
            int32_t faceIndex = -1;
            if (faceInGroup(model, candidate.group, candidate.position, &faceIndex) == nullptr ||
                faceIndex != candidate.faceIndex) {
                consistent_ = false;
                continue;
            }
            candidates_.push_back(candidate);
        }
    }
}

uint8_t PickCulling::faceCode(const CModel& model, const Face& face) const {
    uint8_t code = kAllOutside;
    const int32_t corners = cornersOf(face);
    for (int32_t j = 0; j < corners && code != 0; ++j)
        if (const Vector3* p = cornerPosition(model, face, j))
            code &= regionOutcode(clipFromModel_, *p);
    return code;
}

bool PickCulling::faceOutside(const CModel& model, const Face& face) const {
    return (faceCode(model, face) & kWideBits) != 0;
}

bool PickCulling::faceOutsideFaceRegion(const CModel& model, const Face& face) const {
    return (faceCode(model, face) & kFaceBits) != 0;
}

bool PickCulling::edgeOutside(const CModel& model, const Face& face, int32_t a, int32_t b) const {
    const Vector3* pa = cornerPosition(model, face, a);
    const Vector3* pb = cornerPosition(model, face, b);
    if (pa == nullptr || pb == nullptr)
        return true;
    return (regionOutcode(clipFromModel_, *pa) & regionOutcode(clipFromModel_, *pb) & kWideBits) !=
           0;
}

size_t PickCulling::selectBufferBound(const CModel& model, bool faces, bool edges,
                                      bool points) const {
    // A face record has 3 + 4 words, an edge or point record 3 + 5.
    size_t words = 0;
    for (const CandidateFace& candidate : candidates_) {
        const size_t corners = static_cast<size_t>(cornersOf(model.faces[candidate.faceIndex]));
        words += (faces && candidate.faceRegion ? 7 : 0) + (edges ? 8 * corners : 0) +
                 (points ? 8 * corners : 0);
    }
    return words;
}

} // namespace kalvex
