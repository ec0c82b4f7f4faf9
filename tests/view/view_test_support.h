#pragma once
// Shared pieces of the view tests: small prepared models, an offscreen 400 x 300 view and pixel
// checks that leave the image in the build directory when they fail.

#include "model/model.h"
#include "support/models.h"
#include "view/camera.h"
#include "view/headless_context.h"
#include "view/scene.h"
#include "view/viewer.h"

#include <GL/gl.h>
#include <array>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kalvex::test {

// An axis-aligned square facing the viewer at depth z, corners counter-clockwise from (x0, y0).
inline void addSquare(CModel& model, float x0, float y0, float x1, float y1, float z,
                      const std::string& group = kNoName) {
    addFaces(model, {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, {{0, 1, 2, 3}}, group);
}

// A (cells + 1)^2 grid of squares in the plane z = 0 from (x0, y0) with the given spacing.
inline void addGrid(CModel& model, int cells, float x0, float y0, float spacing) {
    std::vector<Vector3> positions;
    std::vector<FaceSpec> faces;
    const int side = cells + 1;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            positions.push_back({x0 + i * spacing, y0 + j * spacing, 0.0f});
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int32_t a = j * side + i;
            faces.push_back({a, a + 1, a + side + 1, a + side});
        }
    addFaces(model, positions, faces);
}

// Client pixel of a model point under the start camera (scale 10, no rotation) in a W x H view.
inline int pixelX(float x, int width = 400, float scale = 10.0f) {
    return static_cast<int>(std::floor(width / 2.0f + x * scale));
}
inline int pixelY(float y, int height = 300, float scale = 10.0f) {
    return static_cast<int>(std::floor(height / 2.0f - y * scale));
}

// A 400 x 300 offscreen view with the fixed state and the start camera.
class ViewFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    void SetUp() override {
        ASSERT_TRUE(context_.create(kWidth, kHeight)) << context_.error();
        initGLState(viewer);
        resizeView(viewer, kWidth, kHeight);
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the test left a GL error";
        releaseGL(viewer);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    RgbImage paint() { return paint(viewer); }
    RgbImage paint(CViewer& painted) {
        lastFrameText = paintView(painted);
        return context_.readPixels();
    }

    // Keeps the image of a failing check next to the test binaries.
    void keepImage(const RgbImage& image, const std::string& name) {
        const std::string path = std::string(KALVEX_BINARY_DIR) + "/view-" + name + ".ppm";
        writePpm(image, path);
        ADD_FAILURE() << "image written to " << path;
    }

    // The pixel at (x, y) is within `tolerance` of `expected` on every channel.
    void expectPixel(const RgbImage& image, int x, int y, std::array<int, 3> expected,
                     int tolerance, const std::string& name) {
        const std::array<uint8_t, 3> got = image.at(x, y);
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(got[c] - expected[c]) <= tolerance;
        if (near)
            return;
        ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") is (" << int(got[0]) << ", "
                      << int(got[1]) << ", " << int(got[2]) << "), expected (" << expected[0]
                      << ", " << expected[1] << ", " << expected[2] << ") +- " << tolerance;
        keepImage(image, name);
    }

    CViewer viewer;
    std::string lastFrameText;

private:
    HeadlessContext context_;
};

} // namespace kalvex::test
