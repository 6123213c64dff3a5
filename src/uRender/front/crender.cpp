/*
 * Starts the renderer, tears it down again, and answers the engine's and game's requests for
 * lights, textures, fonts, particle models and effects. create() brings up the device first, then
 * the libraries, then the servers that draw with them; destroy() lets go of what points into a
 * server before that server goes. m_created guards both of them, while the reset and light calls
 * test the server pointers instead. Most resource calls just forward to the texture, font, mesh or
 * light server. Colour cubes are the exception: set_color_cube() queues their names under a lock
 * and load_asked_color_cubes() loads them later.
 */
#include "uRender/front/crender.h"
#include "uRender/front/world_queries.h"

#include <cmath>
#include <cstring>

#include "animation/manager/skeleton_manager.h"
#include "core/fs/streaming.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "particles/particle_effect.h"
#include "particles/particle_manager.h"
#include "particles/system_def.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/effects/flares_renderer.h"
#include "uRender/effects/r_skybox.h"
#include "uRender/effects/r_water.h"
#include "uRender/front/env_effects.h"
#include "uRender/front/render_option_lists.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"
#include "uRender/models/instancer.h"
#include "uRender/models/model_base.h"
#include "uRender/models/model_soft.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

urender::crender rimpl;

namespace urender {

// Takes only the address of the live options and reads nothing through it, so this global object
// does not depend on g_render_options being constructed first.
crender::crender() : m_live_options(&g_render_options) {}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
crender::~crender() = default;

// ---- start-up and tear-down -------------------------------------------------

bool crender::create()
{
    // A second call while the renderer is up answers true and changes nothing.
    if (m_created)
        return true;
    rlog("* [render] create & configure...");
    m_level_loaded = 0;
    m_rotation[0] = m_rotation[1] = {0, 0, 0, 1};
    phase(0, false);
    init_configuration();
    engine.loader_log("init_configuration");
    // The result is tested only after the "backend-init" step is logged, so a failed start logs it
    // too. On failure m_created stays false: destroy() then returns at once, and a later create()
    // begins again from the top.
    const u32 started = backend_mt.device()->initialize();
    engine.loader_log("backend-init");
    if (!started)
        return false;
    canim_lib->load();
    engine.loader_log("color-anim");
    g_particles->load();
    engine.loader_log("particles-load");
    engine.wait_for_stable();
    engine.loader_log("stable-load");
    m_fonts.load();
    engine.loader_log("fonts-load");
    backend_mt.start();
    engine.loader_log("backend-start");
    m_sectors.initialize();
    // The skeleton manager reads no configuration.
    g_skeleton->_initialize(nullptr);
    m_meshes._construct();
    m_lights = std::make_unique<light_server>();
    m_lights->set_camera_frustum(&m_frustum);
    m_targets = std::make_unique<rtx_server_pc>();
    m_targets->_construct();
    m_sky = std::make_unique<r_skybox>();
    // The listener holds a bare pointer to the sky, so destroy() must clear it before the sky is
    // freed.
    gres_texture()->on_reload(textures::server::reload_listener::bind<&r_skybox::invalidate>(m_sky.get()));
    m_instancer = std::make_unique<instancer>();
    m_water = std::make_unique<r_water>();
    create_system_ui();
    m_console_font = m_fonts.create_font(str_shared("console"));
    model_soft::init_vbibs();
    // Set last, so code that tests it never takes a half-built renderer for a finished one.
    m_created = true;
    return true;
}

void crender::destroy()
{
    if (!m_created)
        return;
    m_view_entity.hold(nullptr);
    rlog("* [render] destroy...");
    // A video still playing (a start-up video when a configuration quits at
    // once) draws from its own thread: it ends before the device goes.
    stop_video();
    // A stopped streaming server keeps what it had queued: only a running
    // one ever empties.
    while (g_streamer && g_streamer->running() && !g_streamer->empty()) {
        // One item is committed per pass, with a yield between passes, until the queue is empty or
        // the server stops running.
        g_streamer->commit(1);
        threading::yield(1);
    }
    // The reference create() took is dropped well before m_fonts releases its fonts below.
    m_console_font.reset();
    {
        // The inner braces end the lock's hold before the system UI is destroyed.
        threading::scoped_lock<threading::mutex> hold(m_ui_shaders_lock);
        m_ui_shaders.clear();
    }
    destroy_system_ui();
    m_water.reset();
    // An empty listener replaces the one bound to the sky; in the other order, a texture reload
    // could call into a freed object.
    gres_texture()->on_reload({});
    m_sky.reset();
    m_instancer.reset();
    m_targets->_destruct();
    m_targets.reset();
    m_sectors.destroy();
    // The player light goes while its server lives: the commit below takes
    // its rlight out of the spatial database on this thread.
    m_player_light = nullptr;
    m_prev_player_light = nullptr;
    m_lights->flush_loccq();
    m_lights->commit();
    draw_context.shared_vertices.reset();
    draw_context.shared_indices.reset();
    m_meshes._destruct();
    g_skeleton->_destroy();
    m_lights->clear();
    m_lights.reset();
    g_particles->unload();
    m_fonts.release_all();
    model_soft::deinit_vbibs();
    gres_texture()->wait_generate();
    // The backend stops before its device is destroyed, mirroring create(), which initialises the
    // device before starting the backend.
    backend_mt.stop();
    backend_mt.device()->destroy();
    m_created = false;
}

void crender::reset_begin()
{
    // Outside create() and destroy() the lights and the targets exist together or not at all, so
    // this one test also covers m_targets below.
    if (!m_lights)
        return;
    m_lights->flush_loccq();
    m_lights->clear();
    m_targets->_reset_begin();
}

void crender::reset_end()
{
    if (m_targets)
        m_targets->_reset_end();
}

// ---- gathering -----------------------------------------------------------------

void crender::add_model(gather_context& context, const matrix_43T* transform, const gtl::intrusive_ptr<model>& model,
                        bool all_planes, bool hud_mark, renderable* owner)
{
    gather_context::insert_context insert;
    insert.owner = owner;
    insert.mode_tag = hud_mark ? gather_context::mode_hud : gather_context::mode_world;
    gather_context::place_part(insert, transform);
    insert.test_frustum = &context.view_frustum();
    // One bit per frustum plane to test: with 6 planes, (1 << 6) - 1 = 63 sets bits 0 to 5. A mask
    // of 0 asks for no plane test. The shift needs a count below 32.
    const u32 planes = all_planes ? 0 : (1u << context.view_frustum().count) - 1;
    context.add(insert, model ? model->dcast_model_base() : nullptr, planes);
}

void crender::gather_hud(gather_context& context)
{
    // m_view_entity counts as set only when the viewed object has a render part, so an object
    // without one adds no HUD models.
    if (g_level && m_view_entity)
        g_level->on_render_hud(context, m_camera);
}

// ---- resources ---------------------------------------------------------------

texture_ptr crender::create_texture_as_rt(const char* name, u32 format, u32 width, u32 height, u32 flags)
{
    (void)flags;
    rtexture_ref texture = gres_texture()->create_texture(name);
    // A texture that already has device storage is returned as it is, and the format and size
    // arguments are ignored: one allocated at 512 by 512 stays so when asked for at 1024 by 1024.
    if (!texture->device_texture())
        texture->allocate_rt(format, width, height, 1);
    return texture;
}

texture_ptr crender::create_texture_as_array(const char* name, u32 format, u32 width, u32 height, u32 layers,
                                             const void* data)
{
    rtexture_ref texture = gres_texture()->create_texture(name);
    // As with render targets, existing storage wins; the caller's data is then not uploaded.
    if (!texture->device_texture())
        texture->allocate(format, width, height, layers, data);
    return texture;
}

// Goes straight to the texture server without touching m_envmap, so get_envmap() still reports
// what the other overload last stored.
void crender::set_envmap(const char* name, const float colour[4]) { gres_texture()->set_envmap(name, colour); }

void crender::set_envmap(const str_shared& name, const _vec4<float>& factor)
{
    m_envmap = name;
    m_envmap_factor = factor;
    // Passes the address of x as an array of four floats, which relies on the vector's components
    // lying one after another.
    set_envmap(name.c_str(), &factor.x);
}

void crender::get_envmap(str_shared& name, _vec4<float>& factor) const
{
    name = m_envmap;
    factor = m_envmap_factor;
}

void crender::set_color_cube(const str_shared& name, u32 unused)
{
    (void)unused;
    threading::scoped_lock<threading::spin_lock> hold(m_color_cubes_lock);
    m_color_cubes.push_back(name);
}

void crender::load_asked_color_cubes()
{
    std::vector<str_shared> asked;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_color_cubes_lock);
        // The swap empties the shared list in a moment, so no file is loaded while the spin lock
        // is held. Names queued during the loading wait for the next call, and a name asked for
        // twice is loaded twice.
        asked.swap(m_color_cubes);
    }
    for (const str_shared& name : asked)
        gres_texture()->load_colorgrade(name.c_str());
}

int crender::quality_level() { return int(m_options.quality_level); }

gtl::intrusive_ptr<light_proxy> crender::create_light()
{
    // Before create() and after destroy() the caller gets a null light and must test for it.
    return m_lights ? m_lights->create() : gtl::intrusive_ptr<light_proxy>();
}

void crender::set_dao_base(float value)
{
    // Without a light server the value is dropped, not kept for a later create().
    if (m_lights)
        m_lights->set_dao_base(value);
}

// The new light is held before the old one goes, so replacing a light by
// itself never frees it.
void crender::set_player_light(const gtl::intrusive_ptr<light_proxy>& light)
{
    gtl::intrusive_ptr<light_proxy> taken = light;
    m_player_light = std::move(taken);
}

gtl::intrusive_ptr<font> crender::create_font(const str_shared& name) { return m_fonts.create_font(name); }

gtl::intrusive_ptr<font> crender::create_font_ext(const str_shared& name, const str_shared& second)
{
    return m_fonts.create_font_ext(name, second);
}

void crender::reload_fonts() { m_fonts.reload(); }

void crender::unload_fonts_ext() { m_fonts.unload_ext(); }

u_vector<enum_roption>* crender::enumerate_options()
{
    // Built once and then reused. The caller gets a pointer to the renderer's own list and must
    // not free it.
    if (m_option_enums.empty())
        build_option_list(m_option_enums);
    return &m_option_enums;
}

// A system without a definition gives no model and no message.
gtl::intrusive_ptr<model> crender::model_create_particles(const str_shared& name)
{
    constexpr u32 particle_system_kind = 12;
    upapi::system_def* definition = g_particles->find_system(name);
    if (!definition)
        return nullptr;
    const base_ptr made = m_meshes.create_model(particle_system_kind);
    if (!made)
        return nullptr;
    made->name(name);
    // A model without a particle control is returned named but not compiled.
    if (!made->p_control())
        return made;
    // The physics variant is made only when the world queries ask for it; otherwise compile()
    // receives null in its place.
    upapi::system_def* variant =
        g_world_queries->particle_physics_variants() ? upapi::physics_variant(*definition) : nullptr;
    made->p_control()->compile(definition, variant);
    return made;
}

void crender::model_destroy(model* dying) { m_meshes.die(dying); }

env_effect_base* crender::create_env_effect(u32 kind)
{
    env_effect_base* made = nullptr;
    if (kind == 0)
        made = new cenv_effect_sun_r;
    else if (kind == 1)
        made = new cenv_effect_lightning_r;
    // Kinds other than 0 and 1 leave the pointer null: kind 2, for example, answers null.
    return made ? made->_construct() : nullptr;
}

gtl::intrusive_ptr<flares::instance> crender::create_flares(const str_shared& name)
{
    // Both the game and its flares manager may be absent, and either case gives a null instance.
    flares::manager* manager = g_game ? g_game->flares : nullptr;
    return manager ? manager->create(name) : nullptr;
}

flares::manager* crender::create_flares_manager() { return new flares::renderer; }

void crender::release_context()
{
    // The device is touched only between a successful create() and the end of destroy().
    if (m_created)
        backend_mt.device()->release_context();
}

} // namespace urender
