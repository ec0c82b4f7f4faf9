#include "view/pick_culling.h"

#include "view/model_access.h"

#include <GL/gl.h>

namespace kalvex {

namespace {

// The pick region spans -1..1 in clip x and y (10 pixels); the widened region reaches 10 pixels
// further on each side, more than half the largest point size or line width of the pass.
constexpr float kMargin = 3.0f;
constexpr uint8_t kAllOutside = 0x0F;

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

} // namespace

uint8_t regionOutcode(const std::array<float, 16>& m, const Vector3& p) {
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (!(w > 0.0f))
        return 0; // behind the eye or not a number: decide nothing
    const float limit = kMargin * w;
    uint8_t code = 0;
    if (x < -limit)
        code |= 1;
    if (x > limit)
        code |= 2;
    if (y < -limit)
        code |= 4;
    if (y > limit)
        code |= 8;
    return code;
}

PickCulling::PickCulling(const CModel& model) {
    float projection[16];
    float modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    build(model, product(projection, modelview));
}

PickCulling::PickCulling(const CModel& model, const std::array<float, 16>& clipFromModel) {
    build(model, clipFromModel);
}

void PickCulling::build(const CModel& model, const std::array<float, 16>& clipFromModel) {
    vertexCodes_.resize(model.positions.size());
    for (size_t i = 0; i < model.positions.size(); ++i)
        vertexCodes_[i] = regionOutcode(clipFromModel, model.positions[i]);
    faceCodes_.resize(model.faces.size());
    for (size_t f = 0; f < model.faces.size(); ++f) {
        const Face& face = model.faces[f];
        uint8_t code = kAllOutside;
        const int32_t corners = cornersOf(face);
        for (int32_t j = 0; j < corners && code != 0; ++j) {
            const int32_t index = face.positionIndices[j];
            if (index >= 0 && static_cast<size_t>(index) < vertexCodes_.size())
                code &= vertexCodes_[index];
        }
        faceCodes_[f] = code;
    }
}

bool PickCulling::edgeOutside(const CModel& model, const Face& face, int32_t a, int32_t b) const {
    const Vector3* pa = cornerPosition(model, face, a);
    const Vector3* pb = cornerPosition(model, face, b);
    if (pa == nullptr || pb == nullptr)
        return true;
    const uint8_t codeA = vertexCodes_[face.positionIndices[a]];
    const uint8_t codeB = vertexCodes_[face.positionIndices[b]];
    return (codeA & codeB) != 0;
}

} // namespace kalvex
