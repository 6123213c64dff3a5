// The engine shell's view of the services (vEdiroz/engine/shell_services.h):
// one forwarder per interface, each reading the service's own global on
// every call (the console's font holder also keeps the font and background
// it made), and the shell's pointers bound to them. This layer sees both
// the shell and every service; nothing below it includes a service to
// drive it.

#include "animation/manager/skeleton_manager.h"
#include "game/player/player_desktop.h"
#include "game/startup/engine_commands.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "network/net_core.h"
#include "objects/base/attachment.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/base/uobject_sound_owner.h"
#include "objects/entities/entities_server.h"
#include "objects/spawning/object_factory.h"
#include "particles/particle_manager.h"
#include "particles/particle_step.h"
#include "physics/world/physics_world.h"
#include "sound/sound_manager.h"
#include "spatial/spatial_db.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/server.h"
#include "uRender/front/texture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/shell_services.h"

namespace {

// The particle step asks whether the physics simulates particles; it
// cannot see the physics world itself.
bool physics_simulates_particles() { return g_physics_world && g_physics_world->advanced_physX_enabled() != 0; }

// A menu page on a world object reads the object's transform under its
// update lock, holding a reference so the object cannot go meanwhile.
bool read_object_transform(const gtl::weak_ptr<uobject>& object, _matrix& out)
{
    // The counted reference is declared before the owner lock on purpose. Locals are destroyed in
    // reverse order, so the lock is let go first and the reference dropped after it; swapped, the
    // last reference could go while the lock on that object is still held.
    const auto held = object.lock();
    if (!held)
        return false;
    const gtl::intrusive_base::owner_lock lock(*held);
    out = held->xform;
    return true;
}

// The page's corners: the locators of the object's model, in the world,
// read under the same lock as its transform.
bool read_object_corners(const gtl::weak_ptr<uobject>& object, umainmenu::page_corners& out)
{
    // Both names are made on the first call and kept, so the later reads of a page do not build
    // them again.
    static const str_shared up_left("loc_up_left");
    static const str_shared bottom_right("loc_bottom_right");
    const auto held = object.lock();
    if (!held)
        return false;
    const gtl::intrusive_base::owner_lock lock(*held);
    // The corners go into a local first, and out is written once both locators have been found. A
    // model with one of the two missing returns false and leaves the caller's corners as they
    // were, never half changed.
    umainmenu::page_corners read;
    if (!attp_world_matrix(held.get(), attp_id_of(held.get(), up_left), read.up_left) ||
        !attp_world_matrix(held.get(), attp_id_of(held.get(), bottom_right), read.bottom_right))
        return false;
    out = read;
    return true;
}

// Starts the service libraries and ties the object layer into the engine, which knows these
// functions through pointers alone.
class library_hooks final : public ushell::ilibraries {
public:
    void start() override
    {
        urender_libinit();
        uparticles_libinit();
        // Hands over a function, not an answer: it looks at g_physics_world on each call, so the
        // physics world may be created, replaced or destroyed after this line. While there is none
        // the answer is false.
        upapi::g_particles_physx_enabled = &physics_simulates_particles;
        usound_libinit();
        uskeleton_libinit();
    }
    // One method serves both directions: true sets each hook, false puts null back in the same
    // places. A hook added here needs its null branch too, or the engine keeps calling into the
    // object layer after the removal.
    void install_object_hooks(bool installed) override
    {
        engine.factory_create = installed ? &::factory_create : nullptr;
        engine.factory_destroy = installed ? &::factory_destroy : nullptr;
        entities_server_install(installed);
        usound::install_owners(installed ? &uobject_sound_owners() : nullptr);
        umainmenu::install_object_transform_reader(installed ? &read_object_transform : nullptr);
        umainmenu::install_object_corners_reader(installed ? &read_object_corners : nullptr);
    }
    // The leading :: is needed. Without it the name finds this method first, and the call would
    // recurse without end.
    void register_engine_commands() override { ::register_engine_commands(); }
};

// Passes the shell's calls to g_render with no null test, so the renderer must exist before the
// shell makes a call that reads it.
class render_forwarder final : public ushell::irender {
public:
    // The shell and the renderer each define a loading_frame of their own; the build stops here if
    // the two values part.
    static_assert(loading_frame == urender::server::loading_frame);

    void render(u32 mode) override { g_render->render(mode); }
    void update() override { g_render->update(); }
    void update_viewentity(bool clear) override { g_render->update_viewentity(clear); }
    void level_postload() override { g_render->level_postload(); }
    bool is_video_playing() override { return g_render->is_video_playing(); }
    bool is_video_async() override { return g_render->is_video_async(); }
    void stop_video() override { g_render->stop_video(); }
    void skip_video() override { g_render->skip_video(); }
    void reload_fonts() override { g_render->reload_fonts(); }
    float cur_ssaa() override { return g_render->cur_ssaa(); }
    void capture_context() override { g_render->capture_context(); }
    // Falls back to 0xFFFFFFFF when no texture comes back, so a caller cannot tell a missing
    // texture from one whose average is that same value. The texture reference is local and is
    // dropped on return.
    u32 texture_average_color(const char* name) override
    {
        urender::texture_ptr texture;
        urender::create_as_file(texture, name);
        return texture ? texture->average_color() : 0xFFFFFFFF;
    }
    bool ui_texture(const str_shared& texture, u32& width, u32& height) override
    {
        return g_render->ui_texture(texture, width, height);
    }
    void draw_ui_quad(const str_shared& texture, const ushell::ui_vertex (&vertices)[4]) override
    {
        // The size check stops the build when a field is added to one vertex type and not the
        // other. It does not notice two fields of equal size trading places: the braces below fill
        // screen_vertex by position, so their order must follow its declaration.
        static_assert(sizeof(ushell::ui_vertex) == sizeof(urender::screen_vertex));
        urender::screen_vertex quad[4];
        for (u32 i = 0; i < 4; ++i)
            quad[i] = {vertices[i].x,     vertices[i].y, vertices[i].aspect, vertices[i].param,
                       vertices[i].color, vertices[i].u, vertices[i].v};
        g_render->draw_ui_quad(texture, quad);
    }
    u32 ui_texture_resident(const str_shared& texture) override { return g_render->ui_texture_resident(texture); }
    void set_ui_params(const _vector& params) override { g_render->set_ui_params(params); }
};

// Holds the console's font and background between the console's first show
// and its release.
class console_font_holder final : public ushell::iconsole_font {
public:
    // Does nothing while a font is held, so it can be called on every show. The font alone is
    // tested and stands for the pair; release clears both, and the next create makes both again.
    void create() override
    {
        if (m_font)
            return;
        m_font = g_render->create_font(str_shared("console"));
        m_background = g_render->create_shader("ui_base", "console", nullptr, 0xFFFFFFFF, "unknown");
    }
    void release() override
    {
        m_background.reset();
        m_font.reset();
    }
    bool exists() override { return m_font.get() != nullptr; }
    urender::shader* background() override { return m_background.get(); }
    // Needs a font made by create. The size is reset first because the start position is worked
    // out from it: with a height of 300 and a font size of 20, output starts at y = 280, one line
    // above the bottom.
    void begin(float height) override
    {
        m_font->reset_size();
        m_font->set_h_alignment(urender::h_left);
        m_font->out_set(0, height - m_font->get_size(false));
    }
    void set_color(u32 color) override { m_font->set_color(color); }
    // The text goes in as an argument, not as the format. A console line holding "%d" or "100%" is
    // then printed as it stands instead of being read as a conversion with no argument behind it.
    bool out_prev(const char* text) override { return m_font->out_prev("%s", text); }
    void end() override { m_font->render(urender::font::rendermode(2), 0); }

private:
    gtl::intrusive_ptr<urender::font> m_font;
    gtl::intrusive_ptr<urender::shader> m_background;
};

// Sends the sound calls to g_sound, which must exist by then. The two subtitle calls go to
// subtitle_manager's static functions and do not touch g_sound.
class sound_forwarder final : public ushell::isound {
public:
    void logical_freq(float scale) override { g_sound->logical_freq(scale); }
    void pause(bool paused) override { g_sound->pause(paused); }
    void loader(bool loading) override { g_sound->loader(loading); }
    void hold_music(bool hold) override { g_sound->hold_music(hold); }
    void retranslate_subtitles() override { subtitle_manager::retranslate(); }
    int adapt_subtitle_key(int key) override { return subtitle_manager::adapt_key(key); }
};

class particles_forwarder final : public ushell::iparticles {
public:
    void update(const frustum& view, const _vector& position, const _vector& direction, u32 game_ms,
                u32 raw_ms) override
    {
        g_particles->update(view, position, direction, game_ms, raw_ms, 0);
    }
};

class physics_forwarder final : public ushell::iphysics {
public:
    void on_frame() override { g_physics_world->on_frame(); }
    void perform_one_simulation_step() override { g_physics_world->perform_one_simulation_step(); }
};

// Unlike the physics forwarder above, this one accepts a missing service: with no spatial space a
// commit does nothing.
class spatial_forwarder final : public ushell::ispatial {
public:
    void commit() override
    {
        if (g_spatial_space)
            g_spatial_space->commit();
    }
};

// The shell may call these with no network core: the updates and notices then do nothing.
class network_forwarder final : public ushell::inetwork {
public:
    void update_serial() override
    {
        if (unet)
            unet->update_serial();
    }
    void update_net_input() override
    {
        if (unet)
            unet->update_net_input();
    }
    void update_network_mt() override
    {
        if (unet)
            unet->update_network_mt();
    }
    void on_map(const char* map) override
    {
        if (unet)
            unet->on_map(map);
    }
    void loader_finished() override
    {
        if (unet)
            unet->loader_finished();
    }
    // Without a network core the state reads 0, the same as a core that reports 0.
    u32 state() override { return unet ? unet->state() : 0; }
    void update_server() override
    {
        // The server is reached through its own instance and not through unet, so its update
        // depends on the server alone. The pointer is fetched once and used for both the test and
        // the call.
        if (net_server* server = net_server::instance())
            server->update();
    }
};

// Expects the menu manager to exist: mainmenu() is used here without a test.
class menu_forwarder final : public ushell::imenu {
public:
    void on_frame() override
    {
        mainmenu()->on_frame();
        menu_desktop_step();
    }
    bool game_ui_enabled() override { return is_game_ui_enabled(); }
    // Null means that no page is active. Otherwise the text belongs to the page's name, so use it
    // before the menus change and do not free it.
    const char* active_menu_name() override
    {
        const umainmenu::ui_menu* page = mainmenu()->active_menu();
        return page ? page->name.c_str() : nullptr;
    }
    bool is_message_showing() override { return mainmenu()->is_message_showing(); }
    // An empty callback is passed, which leaves the answer pointer as the one way for the shell to
    // get a result back.
    void show_message(const locale& text, u32 buttons, bool* answer) override
    {
        mainmenu()->show_message(text, umainmenu::message_callback(), str_shared(), buttons, false, answer);
    }
    void fill_rect(float x, float y, float w, float h, u32 colour, u32 align) override
    {
        mainmenu()->fill_rect(x, y, w, h, colour, align);
    }
};

class skeletons_forwarder final : public ushell::iskeletons {
public:
    void mpf_prefetch(bool on) override { g_skeleton->mpf_prefetch(on); }
    void mpf_prefetch_sync() override { g_skeleton->mpf_prefetch_sync(); }
};

// The registry may be missing, and the calls then do nothing or return false. A false from
// map_setup covers both a missing registry and a setup that failed; present() tells the two apart.
class entities_forwarder final : public ushell::ientities {
public:
    bool present() override { return g_entities != nullptr; }
    void update_output() override
    {
        if (g_entities)
            g_entities->update_output();
    }
    void garbage_collect() override
    {
        if (g_entities)
            g_entities->e_garbage_collect();
    }
    bool map_setup(const char* map, const char* save_name) override
    {
        return g_entities && g_entities->map_setup(map, save_name);
    }
};

// constinit makes the compiler prove that these objects need no code at startup, so constructors
// of globals in other source files can already use them. The console font holder is the one
// without it, and the one with data members.
constinit library_hooks s_libraries;
constinit render_forwarder s_render;
console_font_holder s_console_font;
constinit sound_forwarder s_sound;
constinit particles_forwarder s_particles;
constinit physics_forwarder s_physics;
constinit spatial_forwarder s_spatial;
constinit network_forwarder s_network;
constinit menu_forwarder s_menu;
constinit skeletons_forwarder s_skeletons;
constinit entities_forwarder s_entities;

} // namespace

// These pointers are set before any startup code runs and never change. The address of the console
// font holder is a constant too, so its pointer is ready this early even though the object itself
// is not marked constinit.
constinit ushell::ilibraries* const g_shell_libraries = &s_libraries;
constinit ushell::irender* const g_shell_render = &s_render;
constinit ushell::iconsole_font* const g_shell_console_font = &s_console_font;
constinit ushell::isound* const g_shell_sound = &s_sound;
constinit ushell::iparticles* const g_shell_particles = &s_particles;
constinit ushell::iphysics* const g_shell_physics = &s_physics;
constinit ushell::ispatial* const g_shell_spatial = &s_spatial;
constinit ushell::inetwork* const g_shell_network = &s_network;
constinit ushell::imenu* const g_shell_menu = &s_menu;
constinit ushell::iskeletons* const g_shell_skeletons = &s_skeletons;
constinit ushell::ientities* const g_shell_entities = &s_entities;
