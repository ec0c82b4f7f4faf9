/*
 * Fills a table of buffer-object functions through the caller's resolver and hands it out only
 * when complete.
 */
#include "view/gl_buffers.h"

namespace kalvex {
namespace {

template <class Proc> bool resolveInto(const GLResolver& resolve, Proc& proc, const char* name) {
    proc = reinterpret_cast<Proc>(resolve(name));
    return proc != nullptr;
}

} // namespace

std::shared_ptr<const BufferFunctions> resolveBufferFunctions(const GLResolver& resolve) {
    auto functions = std::make_shared<BufferFunctions>();
    BufferFunctions& f = *functions;
    // The first missing name ends the search, and the partly filled table is freed with its
    // pointer, so one null check covers every function.
    if (!resolveInto(resolve, f.genBuffers, "glGenBuffers") ||
        !resolveInto(resolve, f.deleteBuffers, "glDeleteBuffers") ||
        !resolveInto(resolve, f.bindBuffer, "glBindBuffer") ||
        !resolveInto(resolve, f.bufferData, "glBufferData") ||
        !resolveInto(resolve, f.bufferSubData, "glBufferSubData"))
        return nullptr;
    return functions;
}

} // namespace kalvex
