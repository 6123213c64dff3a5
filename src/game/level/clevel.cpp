/*
 * Takes the level through loading, frames and unloading, and passes the engine's hooks on to the
 * HUD and the bullets. load_static runs the base's step first, and unload runs it last. on_serial
 * copies the engine camera into m_render_camera, which the forward HUD pass draws from later, and
 * then commits the bullets' render set. The HUD is looked up anew at each use, and without one its
 * part is skipped.
 */
#include "game/level/clevel.h"

#include <cstring>

#include "ai/cover/ucover.h"
#include "ai/ground/ground_graph.h"
#include "ai/nav_service.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "game/player/player_desktop.h"
#include "game/world/materials/material_effects.h"
#include "objects/base/cplayer.h"
#include "physics/world/physics_world.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"

namespace {

const str_shared& user_pause_reason()
{
    static const str_shared reason("level_user_pause");
    return reason;
}

igame_hud* game_hud()
{
    return g_game ? g_game->hud : nullptr;
}

// What the navigation graph reads of the game: the running level's folder
// and the type tables' inner shape radii.
const char* navigation_folder()
{
    return g_level ? g_level->folder().c_str() : "";
}

float navigation_shape_radius(u32 inner_type)
{
    cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    return game ? game->inner_shape_type_radius(inner_type) : 0.0f;
}

} // namespace

void clevel::load_navigation()
{
    uai::navigation_service& service = uai::navigation_service::instance();
    // The service gets functions, not values: they read g_level and g_game when called, and answer
    // "" or 0 while those are null. They are set before the holder is created, and again for a
    // level that finds one already there.
    service.set_level_source({navigation_folder, navigation_shape_radius});
    if (!service.get_ground_holder())
        service.create_ground_holder();
}

void clevel::clear_navigation()
{
    // The graph goes before the kit stops.
    if (!g_uai_server)
        return;
    g_uai_server->mark_clear();
    g_uai_server->commit_clear();
    g_uai_server->clear_path_engine();
}

bool clevel::load_static(const str_shared& level)
{
    engine.loader_log("preload");
    // The base comes before any other step, so a failure here returns with the HUD, the bullets
    // and the tables untouched.
    if (!igame_level::load_static(level))
        return false;
    if (igame_hud* hud = game_hud())
        hud->full_reset();
    engine.loader_log("hud");
    physics_world_load_cur_scene();
    physics_world_set_static_callback(game_material::physx_contact);
    engine.loader_log("PhysX: data loading");
    load_bullets();
    engine.loader_log("bullets");
    engine.loader_log("speeches");
    load_type_tables();
    // strcmp gives 0 on a match, so just the level called empty_level_name is renamed, and the
    // steps below see it without a name.
    if (std::strcmp(name().c_str(), empty_level_name) == 0)
        name("");
    // Raised around this one call: trace_only() answers 1 for the preview objects and 0 again
    // before navigation and covers load.
    trace_only_flag = 1;
    load_weapon_tables();
    trace_only_flag = 0;
    load_navigation();
    engine.loader_log("navigation");
    ucover_manager->load_static();
    engine.loader_log("covers");
    return true;
}

void clevel::load_bullets()
{
    // Emptied first, so a repeated load leaves no bullets flying on old parameters.
    m_bullets.clear();
    m_bullets.load();
}

void clevel::on_start(bool reset)
{
    igame_level::on_start(reset);
    if (igame_hud* hud = game_hud())
        hud->on_map();
}

// ---- the HUD's steps --------------------------------------------------------------------

void clevel::on_serial()
{
    // The map's set-up also runs this step, on the loading thread while the
    // main thread's loading frames move the engine camera: the copy is the
    // main thread's, whose serial step the game half waits for.
    if (gtl::intrusive_base::current_thread_id() == tid_primary) {
        m_render_camera = engine.camera();
        player_desktop_serial_step();
    }
    igame_level::on_serial();
    if (igame_hud* hud = game_hud())
        hud->on_serial();
    m_bullets.commit_render_set();
}

// ---- the bullets' tracers ------------------------------------------------------------------

void clevel::on_render_forward(gather_context& context)
{
    m_bullets.render(context);
    igame_level::on_render_forward(context);
}

void clevel::on_render_hud(gather_context& context, const engine_camera& camera)
{
    if (igame_hud* hud = game_hud())
        hud->render_hud(context, camera);
}

void clevel::on_render_hud_forward(gather_context&)
{
    if (igame_hud* hud = game_hud())
        hud->render_wms(m_render_camera, true);
    // The player's worn watch draws itself in the forward pass.
    if (uobject* seen = controlled_entity(); seen && seen->dcast_cplayer())
        seen->dcast_cplayer()->render_forward(m_render_camera);
}

void clevel::on_render_hud_wms(const engine_camera& camera)
{
    if (igame_hud* hud = game_hud())
        hud->render_wms(camera, false);
}

void clevel::unload()
{
    // The navigation graph is not among these steps; it stays until the destructor calls
    // clear_navigation.
    physics_world_cleanup(true);
    engine.loader_log("PhysX: cleanup");
    clear_patch_base();
    unload_type_tables();
    m_bullets.clear();
    ucover_manager->unload_dynamic();
    igame_level::unload();
}

void clevel::unload_dynamic()
{
    igame_level::unload_dynamic();
    ucover_manager->unload_dynamic();
}

void clevel::on_map_end()
{
    // The flag pairs the pop with the level's own push: a second call finds 0 and pops nothing.
    if (user_pause)
        engine.pop_pause(user_pause_reason(), 1);
    user_pause = 0;
}
