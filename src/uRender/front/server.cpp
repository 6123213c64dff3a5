#include "uRender/front/server.h"

#include "uRender/backend/texture_server.h"

urender::server* g_render = nullptr;
s32 g_hack_black_title_screen = 1;
bool force_gamma = false;

void urender_libinit() {}

namespace urender {

texture_ptr server::create_texture(const char* name) { return gres_texture()->create_texture(name); }

void create_as_file(texture_ptr& handle, const char* name)
{
    handle = g_render ? g_render->create_texture(name) : texture_ptr();
}

} // namespace urender
