/*
 * Defines the OpenGL function pointers, all null at first, and resolves them by name for the
 * current context. load() fills the listed pointers before it tests for extensions, because
 * has_extension itself calls through two of them.
 */
#include "uRender/backend/device/gl_api.h"

#include <cstdio>
#include <cstring>

#include <SDL2/SDL.h>

#include "core/log/log.h"

namespace gl {

#define VEDIROZ_GL_DEFINE(type, name) type name = nullptr;
VEDIROZ_GL_FUNCTIONS(VEDIROZ_GL_DEFINE)
#undef VEDIROZ_GL_DEFINE

bool has_client_storage = false;
depth_bounds_function glDepthBoundsEXT = nullptr;

namespace {

void* find_function(const char* name)
{
    static const char* const suffixes[] = {"", "ARB", "EXT"};
    for (const char* suffix : suffixes) {
        // The longest listed name plus a suffix fits in 96 bytes; snprintf would cut a longer one
        // and the wrong name would be looked up.
        char full[96];
        std::snprintf(full, sizeof(full), "%s%s", name, suffix);
        if (void* function = SDL_GL_GetProcAddress(full))
            return function;
    }
    rlog("FUNCTION NOT FOUND!!!: %s", name);
    return nullptr;
}

bool has_extension(const char* wanted)
{
    // If either pointer failed to load, every extension counts as absent.
    if (!glGetIntegerv || !glGetStringi)
        return false;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && std::strcmp(name, wanted) == 0)
            return true;
    }
    return false;
}

} // namespace

u32 load()
{
    u32 missing = 0;
#define VEDIROZ_GL_LOAD(type, name)                                          \
    name = reinterpret_cast<type>(find_function(#name));                     \
    missing += name ? 0 : 1;
    VEDIROZ_GL_FUNCTIONS(VEDIROZ_GL_LOAD)
#undef VEDIROZ_GL_LOAD
    has_client_storage = has_extension("GL_APPLE_client_storage");
    // The extension is checked first because SDL_GL_GetProcAddress may return a non-null pointer
    // for a function the context does not support.
    glDepthBoundsEXT = has_extension("GL_EXT_depth_bounds_test")
                           ? reinterpret_cast<depth_bounds_function>(SDL_GL_GetProcAddress("glDepthBoundsEXT"))
                           : nullptr;
    return missing;
}

} // namespace gl
