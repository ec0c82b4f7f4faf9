#pragma once
// An offscreen OpenGL compatibility context for tests and benchmarks: EGL on Mesa's surfaceless
// platform, drawing into a framebuffer object of a given size. Not linked by the program.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kalvex {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // RGB, top row first

    std::array<uint8_t, 3> at(int x, int y) const; // client pixels, y downwards
};

class HeadlessContext {
public:
    HeadlessContext();
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // Creates the context and a width x height RGBA8 + depth-24 framebuffer and makes it current.
    // False with a reason in error() when the platform has none.
    bool create(int width, int height);
    const std::string& error() const { return error_; }

    // The colour buffer as an image in client orientation.
    RgbImage readPixels() const;

    // A GL function of the context by name (eglGetProcAddress); null when there is none.
    using Procedure = void (*)();
    static Procedure procAddress(const char* name);

    struct State;

private:
    std::unique_ptr<State> state_;
    std::string error_;
};

// Writes a binary PPM; false when the file cannot be written.
bool writePpm(const RgbImage& image, const std::string& path);

} // namespace kalvex
