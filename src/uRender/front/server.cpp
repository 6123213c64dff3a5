#include "uRender/front/server.h"

#include "uRender/front/crender.h"

#include "uRender/backend/shader_manager.h"
#include "uRender/backend/texture_server.h"

namespace {

// The renderer until the render library installs its own: it makes no
// resources, draws nothing and plays no video.
urender::server no_renderer;

} // namespace

urender::server* g_render = &no_renderer;
s32 g_hack_black_title_screen = 1;
bool force_gamma = false;

void urender_libinit() { g_render = &rimpl; }

namespace urender {

texture_ptr server::create_texture(const char* name) { return gres_texture()->create_texture(name); }

shader_ptr server::create_shader(const char* effect, const char* textures, const char* defines, u32 index,
                                 const char* tag)
{
    (void)tag;
    return gres_shader()->create_shader(effect, textures, defines, index, "unknown");
}

void create_shader(shader_ptr& handle, const char* effect, const char* textures, const char* defines, u32 index,
                   const char* name)
{
    shader_ptr made = g_render->create_shader(effect, textures, defines, index, name);
    if (index == new_variation)
        handle = std::move(made);
}

void create_as_file(texture_ptr& handle, const char* name)
{
    handle = g_render->create_texture(name);
}

} // namespace urender
