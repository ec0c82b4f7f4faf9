/*
 * Builds an offscreen OpenGL context without any window surface and reads its picture back as an
 * image. create goes step by step from display to context to framebuffer object, recording each
 * handle in State, and the destructor uses those handles to release what was reached. The
 * framebuffer stays bound after create, and drawing and readPixels rely on that and on the context
 * being current. writePpm stores such an image in a file.
 */
#include "view/headless_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstdio>

namespace kalvex {

// The null defaults carry meaning: the destructor tells from them which objects exist.
struct HeadlessContext::State {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
};

std::array<uint8_t, 3> RgbImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0};
    // The row is widened to size_t first, so the product is not computed in int. In an image 4
    // wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
    const size_t offset = (static_cast<size_t>(y) * width + x) * 3;
    return {pixels[offset], pixels[offset + 1], pixels[offset + 2]};
}

HeadlessContext::HeadlessContext() : state_(std::make_unique<State>()) {}

HeadlessContext::~HeadlessContext() {
    State& s = *state_;
    if (s.display == EGL_NO_DISPLAY)
        return;
    if (s.context != EGL_NO_CONTEXT) {
        // The delete calls act on the current context, which may be another one by now.
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context);
        // A framebuffer or renderbuffer name other than 0 implies that its delete function is
        // loaded, since create loads all functions before it makes the first object.
        if (s.framebuffer != 0)
            s.deleteFramebuffers(1, &s.framebuffer);
        if (s.colour != 0)
            s.deleteRenderbuffers(1, &s.colour);
        if (s.depth != 0)
            s.deleteRenderbuffers(1, &s.depth);
        // Released first, because EGL puts off destroying a context for as long as it is current.
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(s.display, s.context);
    }
    // The display is one per process and stays initialised: terminating it unloads the driver,
    // which would leave the driver's own one-time allocations unattributable to leak checkers.
    eglReleaseThread();
}

namespace {

template <class Proc> bool loadProc(Proc& proc, const char* name) {
    proc = reinterpret_cast<Proc>(eglGetProcAddress(name));
    return proc != nullptr;
}

} // namespace

// A failure up to eglInitialize leaves the object as new, so create can be called again. A later
// one keeps the display and whatever was made for the destructor, and a further call reports that
// the context already exists.
bool HeadlessContext::create(int width, int height) {
    State& s = *state_;
    auto fail = [this](const char* what) {
        error_ = what;
        return false;
    };
    if (s.display != EGL_NO_DISPLAY)
        return fail("context already created");
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return fail("eglGetPlatformDisplayEXT is missing");
    s.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (s.display == EGL_NO_DISPLAY)
        return fail("no surfaceless EGL display");
    if (eglInitialize(s.display, nullptr, nullptr) != EGL_TRUE) {
        // Reset so that the destructor does not take the display for an initialised one.
        s.display = EGL_NO_DISPLAY;
        return fail("eglInitialize failed");
    }
    // EGL creates OpenGL ES contexts unless told otherwise, so this must come before
    // eglCreateContext.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        return fail("desktop OpenGL is not available");
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (eglChooseConfig(s.display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
        configCount < 1)
        config = nullptr; // surfaceless contexts may do without one
    // The compatibility profile is needed for the matrix stack and the fixed-function lights that
    // the camera code uses; a core profile has neither.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    s.context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (s.context == EGL_NO_CONTEXT)
        return fail("eglCreateContext failed");
    if (eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context) != EGL_TRUE)
        return fail("eglMakeCurrent failed");
    if (!loadProc(s.genFramebuffers, "glGenFramebuffers") ||
        !loadProc(s.deleteFramebuffers, "glDeleteFramebuffers") ||
        !loadProc(s.bindFramebuffer, "glBindFramebuffer") ||
        !loadProc(s.genRenderbuffers, "glGenRenderbuffers") ||
        !loadProc(s.deleteRenderbuffers, "glDeleteRenderbuffers") ||
        !loadProc(s.bindRenderbuffer, "glBindRenderbuffer") ||
        !loadProc(s.renderbufferStorage, "glRenderbufferStorage") ||
        !loadProc(s.framebufferRenderbuffer, "glFramebufferRenderbuffer") ||
        !loadProc(s.checkFramebufferStatus, "glCheckFramebufferStatus"))
        return fail("framebuffer objects are not available");
    // A context without surfaces has no default framebuffer to draw into, so this object, with its
    // colour and depth buffers, takes that place.
    s.genFramebuffers(1, &s.framebuffer);
    s.bindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    s.genRenderbuffers(1, &s.colour);
    s.bindRenderbuffer(GL_RENDERBUFFER, s.colour);
    s.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    s.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colour);
    s.genRenderbuffers(1, &s.depth);
    s.bindRenderbuffer(GL_RENDERBUFFER, s.depth);
    s.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    s.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depth);
    // A width or height of 0 also ends here, since an attachment without size is never complete.
    if (s.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return fail("the framebuffer is incomplete");
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Set only on success: after a failed create the size is still 0, and readPixels returns an
    // empty image without calling OpenGL.
    s.width = width;
    s.height = height;
    return true;
}

HeadlessContext::Procedure HeadlessContext::procAddress(const char* name) {
    return eglGetProcAddress(name);
}

RgbImage HeadlessContext::readPixels() const {
    const State& s = *state_;
    RgbImage image;
    image.width = s.width;
    image.height = s.height;
    if (s.width <= 0 || s.height <= 0)
        return image;
    std::vector<uint8_t> rows(static_cast<size_t>(s.width) * s.height * 3);
    // By default OpenGL pads each row to a multiple of 4 bytes. A row of 5 pixels would take 16
    // bytes instead of 15, and the read would run past the end of rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.width, s.height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    image.pixels.resize(rows.size());
    const size_t stride = static_cast<size_t>(s.width) * 3;
    for (int y = 0; y < s.height; ++y) {
        // OpenGL delivers the bottom row first, so the rows are copied in reverse: with a height
        // of 3, image row 0 comes from row 2.
        const size_t from = static_cast<size_t>(s.height - 1 - y) * stride;
        std::copy_n(rows.begin() + from, stride, image.pixels.begin() + y * stride);
    }
    return image;
}

bool writePpm(const RgbImage& image, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    const bool written =
        std::fwrite(image.pixels.data(), 1, image.pixels.size(), file) == image.pixels.size();
    // fclose stands first so that the file is closed even after a short write. Its own result
    // counts too, because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

} // namespace kalvex
