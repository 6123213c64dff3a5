#pragma once
// A shader of the renderer with its textures bound, made by
// urender::server::create_shader and held through counted handles. Opaque
// outside the render backend, except for the request it was made from.
//
// Threads: handles may be copied and released on any thread (atomic
// counts); shaders are made under the shader manager's lock.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace urender {

class shader : public gtl::intrusive_base {
public:
    virtual ~shader() = default;
    // The effect name and the texture string the shader was made from;
    // empty for a stand-in that was made from none.
    virtual void get_creation_params(str_shared& effect, str_shared& textures) const
    {
        effect = str_shared::empty;
        textures = str_shared::empty;
    }
};

using shader_ptr = gtl::intrusive_ptr<shader>;

// The `index` of a request for a new (or shared) shader; any other index
// rebuilds the existing variation of that index in place.
inline constexpr u32 new_variation = 0xFFFFFFFFu;

// With new_variation: replaces what the handle holds by g_render's shader
// for the request. With any other index: has g_render rebuild that
// variation and leaves the handle as it is.
void create_shader(shader_ptr& handle, const char* effect, const char* textures, const char* defines, u32 index,
                   const char* name);

} // namespace urender
