#include "game/startup/startup.h"

#include <cstring>
#include <memory>

#include <SDL2/SDL_timer.h>

#include "animation/manager/skeleton_manager.h"
#include "core/fs/os_file.h"
#include "core/fs/streaming.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/strings/sz.h"
#include "core/strings/u_identifier.h"
#include "core/u_core.h"
#include "game/startup/game_net_world.h"
#include "network/net_console.h"
#include "game/startup/single_play_core.h"
#include "menu/menu_manager.h"
#include "network/net_core.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/object_factory.h"
#include "objects/vs/vs_object_factory.h"
#include "physics/world/physics_world.h"
#include "platform/service/service.h"
#include "sound/sound_manager.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/dlc.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/services/xbox_state.h"
#include "vEdiroz/window/window.h"

namespace {

// The hints read the game's difficulty and whether its interface is shown.
class hint_forwarder final : public subtitle_manager::hint_context {
public:
    u8 difficulty() const override { return net_core::net_difficulty(); }
    bool game_ui_enabled() const override { return is_game_ui_enabled(); }
};
hint_forwarder s_hint_context;

// The platform service's user gets a folder of their own in the user data
// folder.
void append_user_folder()
{
    char folder[u_core::user_data_folder_size];
    sz_printf(folder, sizeof(folder), "%s%llx/", core.user_data_folder(),
              static_cast<unsigned long long>(platform_service::user_id()));
    core.set_user_data_folder(folder);
}

void start_platform_service()
{
    engine.platform_service = platform_service::init();
    if (engine.platform_service && platform_service::logged_on())
        append_user_folder();
}

// The game object makes itself g_game in its constructor; the pointer the
// hook returns is not kept.
void create_game_object()
{
    const u32 class_id = u_identifier_typed<1>("G_PERSIS").value();
    const u32 static_id = 0xFFFFFFFF;
    if (engine.factory_create)
        engine.factory_create(&class_id, &static_id);
    if (!g_game)
        rlog("~ no game object: the game library is not part of this program");
}

// "-server " and "-map " start the session and load the map through the
// console; each line runs to the end of the parameter text. The player's
// start (no "-map" given: the core added the menu level's) then opens the
// main menu's page "default" over that level, once "map" has loaded it; a
// start that names its map (the headless demo, the tools, a developer)
// goes straight into play.
void queue_start_map()
{
    const char* params = core.params();
    const char* server = std::strstr(params, "-server ");
    const char* map = std::strstr(params, "-map ");
    if (map)
        console()->execute_deferred("%s", map + 1);
    if (server)
        console()->execute_deferred("%s", server + 1);
    if (core.map_added())
        console()->execute_deferred("mainmenu default");
}

// The streaming threads run work that reaches the game and the profile
// state (profile saves are listed from the decompress stage, under the
// profile state's io_lock): they stop, and what they finished commits,
// before either goes. engine.destroy() deletes the stopped server; an item
// queued after this waits there and is deleted unrun.
void stop_streaming()
{
    if (g_streamer)
        g_streamer->destroy();
}

// A level whose start was queued behind the quit's disconnect (a quit in the
// frame the first map is set up) is still there: it is disconnected as the
// command does, so that its objects leave the physics scene before they die.
void destroy_entities()
{
    entities_core* doomed = g_entities;
    if (doomed)
        doomed->disconnect();
    g_entities = nullptr;
    delete doomed;
}

// The single-play network core lives for the whole run: the local
// player's record keeps its properties (the difficulty) across levels and
// saves. It starts before the configurations run, which set the difficulty;
// a core already installed is kept.
std::unique_ptr<single_play_core> s_network_core;
game_net_world s_net_world;

void start_network_core()
{
    net_console::register_commands();
    if (!net_world::installed())
        net_world::install(&s_net_world);
    if (unet)
        return;
    s_network_core = std::make_unique<single_play_core>();
    unet = s_network_core.get();
}

// After the game, whose tear-down still disconnects through it.
void destroy_network_core()
{
    if (unet == s_network_core.get())
        unet = nullptr;
    s_network_core.reset();
    if (net_world::installed() == &s_net_world)
        net_world::install(nullptr);
}

void destroy_game()
{
    igame* doomed = g_game;
    if (!doomed)
        return;
    publish_game(nullptr);
    doomed->_destruct();
    delete doomed;
}

// "-cfg <file>": the person's own choice of configuration, any readable
// file; "user.cfg" when it names nothing that exists.
void choose_user_config()
{
    const char* switch_at = std::strstr(core.params(), "-cfg ");
    if (!switch_at)
        return;
    char name[64];
    const char* word = switch_at + 5;
    const u32 length = u32(std::strcspn(word, " "));
    if (length >= sizeof(name)) {
        rlog("! -cfg: the file name is longer than %u characters", u32(sizeof(name) - 1));
        return;
    }
    std::memcpy(name, word, length);
    name[length] = 0;
    console()->set_config_name(vfs::exists_os(name) ? name : "user.cfg");
}

} // namespace

void vediroz_run()
{
    if (vediroz_initialize())
        engine.run();
    vediroz_destroy();
}

void vediroz_runcycle()
{
    engine.run();
}

void vediroz_frame()
{
    engine.run_primary();
}

bool vediroz_initialize()
{
    vediroz_begin();
    core._initialize("VEdiroz", "", false);
    engine.loader_log("core-init");
    localization::stable::initialize();
    engine.loader_log("stable-init");
    engine.timing().initialize();
    engine.create();
    engine.loader_log("engine-create");
    engine.prepare_oa_tests();
    return entrypoint_initialize();
}

bool entrypoint_initialize()
{
    start_platform_service();
    start_network_core();
    xbox_state::init();
    exec_user_script(true);
    exec_user_script(false);
    engine.loader_log("exec-user-script");

    engine.window().initialize(0, 0, (g_commonflags & commonflags::fullscreen) == 0, nullptr, nullptr);
    engine.loader_log("window-init");
    input_init();
    engine.loader_log("input-init");
    sound_init();
    engine.loader_log("sound_init");

    g_spatial_space = database_create();
    if (!g_render->create()) {
        rlog("! the renderer cannot start (no OpenGL device): the engine stops");
        return false;
    }
    create_game_object();
    apply_default_game_config();
    exec_user_script(false);
    xbox_state::apply_default_settings(engine.is_very_first_start());
    subtitle_manager::create();
    subtitle_manager::install_hint_context(&s_hint_context);
    camera_manager::load_tracks();
    engine.loader_log("tracks");
    dlc_server::instance().load();
    engine.loader_log("dlcs");

    engine.pool().spawnworkers();
    engine.run_prepare();
    if (xbox_state::instance)
        xbox_state::instance->init_post_version_chooser();
    rlog("* initialization finished in %f sec",
         double(float(double(SDL_GetPerformanceCounter() - global_init_timer) /
                      double(SDL_GetPerformanceFrequency()))));
    queue_start_map();
    return true;
}

void vediroz_destroy()
{
    engine.run_unprepare();
    // The video thread calls the game's subtitle hooks: it ends first.
    g_render->stop_video();
    stop_streaming();
    destroy_entities();
    destroy_game();
    destroy_network_core();
    // Joins the physics simulator thread, which reads the engine's timing
    // and task pool: before both go.
    physics_world_destroy();
    if (engine.platform_service)
        platform_service::shutdown();
    umainmenu::destroy();
    subtitle_manager::install_hint_context(nullptr);
    subtitle_manager::destroy();
    xbox_state::destroy();
    input_destroy();
    canim_lib->unload();
    obj_factory_destroy();
    vs_object_factory_destroy();
    camera_manager::clear_cache();
    log_clear_callbacks();
    g_entity_scheduler.destroy();
    uconsole::release_render_resources();
    umainmenu::release_render_resources();
    g_render->destroy();
    database_destroy(&g_spatial_space);
    sound_destroy();
    engine.destroy();
    uconsole::destroy();
    localization::stable::destroy();
    core._destroy(0);
}

// The first run of the default configuration comes before the input
// manager and the game's variables exist, so its key bindings and the
// game's settings are lost; it runs again once the game object has named
// the input actions and registered its variables, before the user's
// configuration, which keeps the last word.
void apply_default_game_config() { uconsole::run_default_config(); }

void exec_user_script(bool default_config)
{
    console()->set_config_name("user.cfg");
    if (default_config) {
        uconsole::run_default_config();
        return;
    }
    choose_user_config();
    uconsole::config_load(console()->config_name(), uconsole::config_origin::person);
}

void input_init()
{
    uinput::configuration configuration;
    configuration.flag0 = 1;
    configuration.flag1 = 1;
    configuration.shift_from_keys = std::strstr(core.params(), "-i") ? 0 : 1;
    g_input = uinput::create(&configuration);
    if (g_input)
        g_input->update(nullptr);
    if (xbox_state::instance)
        xbox_state::instance->update_gamepad_mode();
}

void input_destroy()
{
    uinput::destroy();
}

void sound_init()
{
    usound::configuration configuration{64, 64, 64, 0.001f};
    g_sound->_initialize(&configuration);
    sound_load();
}

void sound_load()
{
    memory().log_usage(false);
    g_sound->load();
    memory().log_usage(false);
}

void sound_destroy()
{
    g_sound->_destroy();
}
