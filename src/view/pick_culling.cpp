#include "view/pick_culling.h"

#include "view/model_access.h"

#include <GL/gl.h>

namespace kalvex {

namespace {

// The pick region spans -1..1 in clip x and y (10 pixels, 5 per unit). Faces are clipped exactly,
// so their test region is widened only by a rounding allowance; points (size 5) and lines (width 2,
// smoothed) reach up to 2.5 pixels beyond their vertices, so theirs is widened by 5 pixels.
constexpr float kFaceMargin = 1.05f;
constexpr float kWideMargin = 2.0f;
constexpr uint8_t kAllOutside = 0xFF;
constexpr uint8_t kFaceBits = 0x0F;
constexpr uint8_t kWideBits = 0xF0;

std::array<float, 16> product(const float* a, const float* b) {
    std::array<float, 16> out{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
    return out;
}

// Outcode bits of a point against the face region (low half) and the wide region (high half);
// 0 is inside, or unknown.
inline uint8_t regionOutcode(const std::array<float, 16>& m, const Vector3& p) {
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (!(w > 0.0f))
        return 0; // behind the eye or not a number: decide nothing
    const float face = kFaceMargin * w;
    const float wide = kWideMargin * w;
    return static_cast<uint8_t>((x < -face ? 0x01 : 0) | (x > face ? 0x02 : 0) |
                                (y < -face ? 0x04 : 0) | (y > face ? 0x08 : 0) |
                                (x < -wide ? 0x10 : 0) | (x > wide ? 0x20 : 0) |
                                (y < -wide ? 0x40 : 0) | (y > wide ? 0x80 : 0));
}

} // namespace

PickTopology buildPickTopology(const CModel& model) {
    PickTopology topology;
    topology.faceCount = model.faces.size();
    topology.groupCount = model.groups.size();
    topology.positionCount = model.positions.size();
    topology.cornerStart.push_back(0);
    for (size_t g = 0; g < model.groups.size(); ++g) {
        if (!model.groups[g])
            continue;
        const size_t count = model.groups[g]->faceIndices.size();
        for (size_t f = 0; f < count; ++f) {
            int32_t faceIndex = 0;
            const Face* face = faceInGroup(model, g, f, &faceIndex);
            if (face == nullptr)
                continue;
            for (int32_t j = 0; j < cornersOf(*face); ++j)
                if (cornerPosition(model, *face, j) != nullptr)
                    topology.corners.push_back(face->positionIndices[j]);
            topology.faces.push_back(
                {static_cast<uint32_t>(g), static_cast<uint32_t>(f), faceIndex});
            topology.cornerStart.push_back(static_cast<uint32_t>(topology.corners.size()));
        }
    }
    return topology;
}

bool topologyMatches(const PickTopology& topology, const CModel& model) {
    return topology.faceCount == model.faces.size() && topology.groupCount == model.groups.size() &&
           topology.positionCount == model.positions.size();
}

PickCulling::PickCulling(const CModel& model, const PickTopology& topology) {
    float projection[16];
    float modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    build(model, topology, product(projection, modelview));
}

PickCulling::PickCulling(const CModel& model, const PickTopology& topology,
                         const std::array<float, 16>& clipFromModel) {
    build(model, topology, clipFromModel);
}

void PickCulling::build(const CModel& model, const PickTopology& topology,
                        const std::array<float, 16>& clipFromModel) {
    vertexCodes_.resize(model.positions.size());
    for (size_t i = 0; i < model.positions.size(); ++i)
        vertexCodes_[i] = regionOutcode(clipFromModel, model.positions[i]);
    const size_t positions = vertexCodes_.size();
    for (size_t k = 0; k < topology.faces.size(); ++k) {
        uint8_t code = kAllOutside;
        for (uint32_t c = topology.cornerStart[k]; c < topology.cornerStart[k + 1] && code != 0;
             ++c) {
            const int32_t index = topology.corners[c];
            if (static_cast<size_t>(index) < positions)
                code &= vertexCodes_[index];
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

bool PickCulling::faceOutside(const CModel& model, const Face& face) const {
    uint8_t code = kAllOutside;
    const int32_t corners = cornersOf(face);
    for (int32_t j = 0; j < corners && code != 0; ++j) {
        const int32_t index = face.positionIndices[j];
        if (index >= 0 && static_cast<size_t>(index) < model.positions.size())
            code &= vertexCodes_[index];
    }
    return (code & kWideBits) != 0;
}

bool PickCulling::faceOutsideFaceRegion(const CModel& model, const Face& face) const {
    uint8_t code = kAllOutside;
    const int32_t corners = cornersOf(face);
    for (int32_t j = 0; j < corners; ++j) {
        const int32_t index = face.positionIndices[j];
        if (index >= 0 && static_cast<size_t>(index) < model.positions.size())
            code &= vertexCodes_[index];
    }
    return (code & kFaceBits) != 0;
}

bool PickCulling::edgeOutside(const CModel& model, const Face& face, int32_t a, int32_t b) const {
    const Vector3* pa = cornerPosition(model, face, a);
    const Vector3* pb = cornerPosition(model, face, b);
    if (pa == nullptr || pb == nullptr)
        return true;
    const uint8_t codeA = vertexCodes_[face.positionIndices[a]];
    const uint8_t codeB = vertexCodes_[face.positionIndices[b]];
    return (codeA & codeB & kWideBits) != 0;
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
