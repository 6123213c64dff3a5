#pragma once
// The services the engine shell drives, as the shell sees them.
//
// The shell sits below every service: its start-up (cengine::create), its
// frame loop (frame.cpp), its map loader and its platform state start,
// step and stop the renderer, sound, particles, physics, the spatial
// database, network, menus, skeletons and the entity registry, yet include none of them. Each of
// those is reached here, through a small interface that names only what
// the shell asks of it.
//
// The layer above that sees every service (game/startup/engine_services.cpp)
// implements each interface but the scheduler's by forwarding to the service's own global
// (g_render, g_sound, g_particles, g_physics_world, g_spatial_space, unet,
// mainmenu(), g_skeleton, g_entities) and defines the pointers below, bound to its
// forwarders before any code runs (constant initialisation: never null,
// never in an order of static constructors). A forwarder reads the
// service's global on every call, so a service installed or replaced later
// (the renderer by its library, a stand-in by a test) is the one the shell
// reaches, and one that is missing (no network, no entity registry) answers
// as the shell used to when it found the pointer null.
//
// None of these calls lies on a hot path: each runs a few times a frame.
// Threads: as the service's own call says (the frame's calls on the main
// thread, the game half's on the secondary thread); the pointers are only
// read.

#include "core/math/frustum.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

struct locale;

namespace urender {
class shader;
}

namespace ushell {

// The entity scheduler's render commits (objects/scheduler), which the
// frame queues at the end of the serial half and waits for before either
// half goes on; the renderer drops them when it unloads a level's meshes.
// The scheduler implements this itself and binds g_shell_scheduler.
class ischeduler {
public:
    virtual void commit() = 0;
    virtual void commit_sync() = 0;
    virtual void modified_clear() = 0;

protected:
    ~ischeduler() = default;
};

// The libraries above the shell: their registrations, which cengine::create
// runs once after the streaming server (the renderer's, the particles',
// the sound's and the skeletons' library starts, in that order); the
// object model's hooks (object creation, the entity server's factory),
// which create installs and destroy takes back; and the engine's console
// commands, which drive the services and which the console's creation
// registers (cmd_register).
class ilibraries {
public:
    virtual void start() = 0;
    virtual void install_object_hooks(bool installed) = 0;
    virtual void register_engine_commands() = 0;

protected:
    ~ilibraries() = default;
};

// A vertex of an interface quad: x and y in pixels of the screen, the
// screen's aspect, a free parameter, the colour 0xAARRGGBB and the texture
// coordinates (the renderer's screen vertex).
struct ui_vertex {
    float x = 0, y = 0;
    float aspect = 1;
    float param = 0;
    u32 color = 0;
    float u = 0, v = 0;
};

// The renderer's frame, video and resource calls.
class irender {
public:
    // The presentation mode of a loading frame; 0 is the game's frame.
    static constexpr u32 loading_frame = 0xFFFFFFFF;

    virtual void render(u32 mode) = 0;
    // The serial half's update, before render.
    virtual void update() = 0;
    // The view entity taken (false) before the frame, released (true) after.
    virtual void update_viewentity(bool clear) = 0;
    // A quick load's objects are loaded.
    virtual void level_postload() = 0;
    virtual bool is_video_playing() = 0;
    // A video plays that the game keeps running under.
    virtual bool is_video_async() = 0;
    virtual void stop_video() = 0;
    virtual void skip_video() = 0;
    // The fonts again, after a change of the string table.
    virtual void reload_fonts() = 0;
    // The supersampling area factor in use.
    virtual float cur_ssaa() = 0;
    // The OpenGL context back to the renderer (a deferred reset).
    virtual void capture_context() = 0;
    // The average colour of the texture file `name` (the engine's material
    // records keep it); all ones when there is no such texture. Any thread
    // that may load textures (the loader, the task pool).
    virtual u32 texture_average_color(const char* name) = 0;
    // Interface items (vEdiroz/game/ui_item.h), main thread: the texture's
    // size in texels, false while it is not loaded; and one quad of the
    // "ui" effect on it, inside the frame's interface passes.
    virtual bool ui_texture(const str_shared& texture, u32& width, u32& height) = 0;
    virtual void draw_ui_quad(const str_shared& texture, const ui_vertex (&vertices)[4]) = 0;
    // The texture's width now resident in texels (0 while none is), and the
    // "ui" effect's parameters for the quads drawn after them.
    virtual u32 ui_texture_resident(const str_shared& texture) = 0;
    virtual void set_ui_params(const _vector& params) = 0;

protected:
    ~irender() = default;
};

// The console's font ("console") and background shader, which the renderer
// makes, holds for the console and draws with. The console makes them when
// it is first shown and lets them go before the renderer goes, or with
// itself. Main thread.
class iconsole_font {
public:
    // Makes both unless the font exists.
    virtual void create() = 0;
    virtual void release() = 0;
    virtual bool exists() = 0;
    // The background the renderer draws behind the console; null when none.
    virtual urender::shader* background() = 0;
    // A frame's text, from the bottom line of a screen `height` pixels high
    // upwards: each out_prev writes its text above the last one and answers
    // false when no room is left; end draws it all.
    virtual void begin(float height) = 0;
    virtual void set_color(u32 color) = 0;
    virtual bool out_prev(const char* text) = 0;
    virtual void end() = 0;

protected:
    ~iconsole_font() = default;
};

// The sound manager and the subtitles.
class isound {
public:
    // The game's time scale, which pitches the sounds.
    virtual void logical_freq(float scale) = 0;
    virtual void pause(bool paused) = 0;
    // A map load runs (true) or ended (false).
    virtual void loader(bool loading) = 0;
    virtual void hold_music(bool hold) = 0;
    // The subtitles take their texts again.
    virtual void retranslate_subtitles() = 0;
    // The key the subtitles' skip reads from a pressed key.
    virtual int adapt_subtitle_key(int key) = 0;

protected:
    ~isound() = default;
};

// The particles' frame update, a task-pool job of the primary half.
class iparticles {
public:
    virtual void update(const frustum& view, const _vector& position, const _vector& direction, u32 game_ms,
                        u32 raw_ms) = 0;

protected:
    ~iparticles() = default;
};

// The physics world's step hooks.
class iphysics {
public:
    // The game half's end of the physics frame.
    virtual void on_frame() = 0;
    // One step at once, after a level or a quick load is built.
    virtual void perform_one_simulation_step() = 0;

protected:
    ~iphysics() = default;
};

// The spatial database; nothing without one.
class ispatial {
public:
    // The game half's end: the moves of the frame are committed.
    virtual void commit() = 0;

protected:
    ~ispatial() = default;
};

// The network session; every call does nothing without one.
class inetwork {
public:
    // The serial half's update, and the network input after the frame.
    virtual void update_serial() = 0;
    virtual void update_net_input() = 0;
    // A loading frame's pump.
    virtual void update_network_mt() = 0;
    // A map load begins, and ended.
    virtual void on_map(const char* map) = 0;
    virtual void loader_finished() = 0;
    // The session's state; 0 without one.
    virtual u32 state() = 0;
    // The session server's update (the platform state's, while active);
    // nothing without a server.
    virtual void update_server() = 0;

protected:
    ~inetwork() = default;
};

// The main menu.
class imenu {
public:
    // The game half's update of the menus.
    virtual void on_frame() = 0;
    // The game's interface is shown (the storage icon is drawn only then).
    virtual bool game_ui_enabled() = 0;
    // The name of the page shown, or null when none is.
    virtual const char* active_menu_name() = 0;
    virtual bool is_message_showing() = 0;
    // The message box with up to four buttons (bit 0 the first...); the
    // choice lands in `answer`.
    virtual void show_message(const locale& text, u32 buttons, bool* answer) = 0;
    // A rectangle in design units filled by the screen alignment
    // (vEdiroz/game/ui_item.h), main thread inside the interface passes.
    virtual void fill_rect(float x, float y, float w, float h, u32 colour, u32 align) = 0;

protected:
    ~imenu() = default;
};

// The skeletons' motion prefetch, which a benchmark or test load turns off
// and waits for.
class iskeletons {
public:
    virtual void mpf_prefetch(bool on) = 0;
    virtual void mpf_prefetch_sync() = 0;

protected:
    ~iskeletons() = default;
};

// The entity registry; every call does nothing without one.
class ientities {
public:
    virtual bool present() = 0;
    // The entities' output while no level runs its own.
    virtual void update_output() = 0;
    virtual void garbage_collect() = 0;
    // Builds the map (or the save's level) on the secondary thread; false
    // when the set-up failed or there is no registry.
    virtual bool map_setup(const char* map, const char* save_name) = 0;

protected:
    ~ientities() = default;
};

} // namespace ushell

extern ushell::ischeduler* const g_shell_scheduler;
extern ushell::ilibraries* const g_shell_libraries;
extern ushell::irender* const g_shell_render;
extern ushell::iconsole_font* const g_shell_console_font;
extern ushell::isound* const g_shell_sound;
extern ushell::iparticles* const g_shell_particles;
extern ushell::iphysics* const g_shell_physics;
extern ushell::ispatial* const g_shell_spatial;
extern ushell::inetwork* const g_shell_network;
extern ushell::imenu* const g_shell_menu;
extern ushell::iskeletons* const g_shell_skeletons;
extern ushell::ientities* const g_shell_entities;

// Two flags the shell sets and the renderer and the loading screen read
// (main thread): set while the title screen is to stay black, cleared by
// the loader once a loading screen is up; and set when the window is
// restored, so the renderer sets the display's gamma again.
extern s32 g_hack_black_title_screen;
extern bool force_gamma;
