#include "uRender/front/server.h"

#include "uRender/front/crender.h"

#include "core/memory/u_memory.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/front/flares.h"
#include "uRender/front/menu_drawing.h"
#include "uRender/front/world_queries.h"
#include "uRender/lights/light_proxy.h"

namespace {

// The renderer until the render library installs its own: it makes no
// resources, draws nothing and plays no video.
urender::server no_renderer;

// The menus until they install themselves: no page is shown.
class no_menus final : public urender::imenu_drawing {};
no_menus s_no_menus;

// The world until the physics installs its own: no physics.
class no_world final : public urender::iworld_queries {};
no_world s_no_world;

} // namespace

// Initialised with constant addresses, so the pointers are set before any dynamic initialiser in
// the program runs.
urender::server* g_render = &no_renderer;
urender::imenu_drawing* g_menu_drawing = &s_no_menus;
urender::iworld_queries* g_world_queries = &s_no_world;


namespace urender {

void install_menu_drawing(imenu_drawing* menus) { g_menu_drawing = menus ? menus : &s_no_menus; }

void install_world_queries(iworld_queries* world) { g_world_queries = world ? world : &s_no_world; }

// The renderer is looked up at the time of release, not when the model was made; the base server
// frees the model at once.
void model::on_last_release() { g_render->model_destroy(this); }

gtl::intrusive_ptr<light_proxy> server::create_light() { return nullptr; }

void server::set_player_light(const gtl::intrusive_ptr<light_proxy>& light) { (void)light; }

texture_ptr server::create_texture_as_file(const char* name) { return gres_texture()->create_texture(name); }

texture_ptr server::create_texture_as_array(const char* name, u32 format, u32 width, u32 height, u32 layers,
                                            const void* data)
{
    (void)name, (void)format, (void)width, (void)height, (void)layers, (void)data;
    return nullptr;
}

texture_ptr server::create_texture_as_rt(const char* name, u32 format, u32 width, u32 height, u32 flags)
{
    (void)name, (void)format, (void)width, (void)height, (void)flags;
    return nullptr;
}

gtl::intrusive_ptr<flares::instance> server::create_flares(const str_shared& name)
{
    (void)name;
    return nullptr;
}

void* server::alloc_shared_memory(u32 size, u32 alignment)
{
    // A null block makes the reallocation a plain allocation.
    return memory().main_realloc(nullptr, size, alignment, "shared_memory");
}

void server::free_shared_memory(void* block)
{
    // Size 0 gives the block back. Without the test a null block would reach main_realloc, where
    // null stands for a new allocation.
    if (block)
        memory().main_realloc(block, 0, 16, "shared_memory");
}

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
    // With any other index the caller's handle stays as it was and the returned reference is
    // dropped on leaving. For new_variation the handle is replaced even when the result is null.
    if (index == new_variation)
        handle = std::move(made);
}

void create_as_file(texture_ptr& handle, const char* name)
{
    handle = g_render->create_texture_as_file(name);
}

} // namespace urender
