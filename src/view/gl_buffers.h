#pragma once
// The OpenGL 1.5 buffer-object functions the view draws a changing model with. The shell resolves
// them through its own context (Qt's), tests and benchmarks through EGL; without them the view
// draws everything from display lists.

#include <GL/gl.h>
#include <GL/glext.h>
#include <functional>
#include <memory>

namespace kalvex {

struct BufferFunctions {
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC bufferSubData = nullptr;
};

using GLProcedure = void (*)();
// Looks a GL function up by name in the current context; null when it has none.
using GLResolver = std::function<GLProcedure(const char* name)>;

// The buffer functions of the current context, or null when one of them is missing.
std::shared_ptr<const BufferFunctions> resolveBufferFunctions(const GLResolver& resolve);

} // namespace kalvex
