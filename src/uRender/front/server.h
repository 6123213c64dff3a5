#pragma once
// The render server: the renderer behind g_render, which hands out counted
// render resources by name and draws the frames the engine asks for.
// g_render is never null: until the render library installs its renderer,
// a renderer of the defaults below stands in.
//
// Every operation has a default (a renderer that makes no resources, draws
// nothing and plays no video), so a stand-in overrides only what it is asked
// about.
//
// Threads: the frame operations run on the main thread (the frame loop and
// the map loader); resources may be asked for on any thread.

#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "uRender/front/flares.h"
#include "uRender/front/font.h"
#include "uRender/front/render_options.h"
#include "uRender/front/shader.h"
#include "uRender/front/texture.h"
#include "uRender/models/model.h"
#include "uRender/sectors/portal_def.h"

// What the renderer gathers for a frame; the renderer's own.
class gather_context;
class renderable;
class uobject;
class env_effect_base;

namespace uspatial {
class collider;
}


namespace urender {

class light_proxy;
struct water_config;

// The fade of a model drawn on its own for a while (the level's overlays):
// two 16-bit fade values, 65535 fully shown to 0 gone, and whether they
// apply.
struct model_fade {
    u16 value[2] = {0, 0};
    bool enabled = false;
};

// One vertex of a screen-space quad drawn with a shader of its own (the
// loading screen): pixel position, the screen's aspect, a free parameter,
// a packed colour whose channels the shader may read as parameters, and
// the texture coordinates. Geometry format 13.
struct screen_vertex {
    float x = 0, y = 0;
    float aspect = 1;
    float param = 0;
    u32 color = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(screen_vertex) == 28, "the format's stride");

class server {
public:
    // What a frame shows: -1 the loader's frame, 0 the game's, 1 to 20 a
    // diagnostic view of one of the frame's buffers.
    using presentation_mode = u32;
    static constexpr presentation_mode pm_loader = 0xFFFFFFFF;
    static constexpr presentation_mode pm_final = 0;
    static constexpr presentation_mode pm_editor = 20;
    // The presentation mode of a loading frame.
    static constexpr presentation_mode loading_frame = pm_loader;

    // The operations below keep their virtual slots in this order (the
    // destructors sit between free_shared_memory and cur_ssaa); the named
    // additions after the last slot are this program's own.

    // ---- start-up and levels ----
    // Starts the device and the renderer's servers; false (nothing built)
    // when the device cannot start.
    virtual bool create() { return true; }
    virtual void destroy() {}
    // "r_reset": the next frame with a level resets the context.
    virtual void reset_deffered() {}
    // A level's render data: `level` is the reader of the level's "level"
    // file; the other files are read from the level object's folder.
    virtual void level_load(const gtl::intrusive_ptr<vfs::ireader>& level) { (void)level; }
    // A level's objects are loaded (a level set-up or a quick load).
    virtual void level_postload() {}
    // The level's render data goes (a level's tear-down).
    virtual void level_unload() {}
    virtual void unload_dynamic() {}
    virtual void add_water(u16 sector, _vec3<float>* polygon, water_config& config)
    {
        (void)sector, (void)polygon, (void)config;
    }
    // 0 to 3.
    virtual int quality_level() { return 0; }

    // ---- gathering ----
    // Adds the model at the transform to the gathering; all_planes: tested
    // against no plane; hud_mark: a HUD model.
    virtual void add_model(gather_context& context, const matrix_43T* transform,
                           const gtl::intrusive_ptr<model>& model, bool all_planes, bool hud_mark,
                           renderable* owner)
    {
        (void)context, (void)transform, (void)model, (void)all_planes, (void)hud_mark, (void)owner;
    }
    // Attaches a decal model to the smallest node of the level geometry
    // that holds it; false when none does.
    virtual bool add_decal(const gtl::intrusive_ptr<model>& decal)
    {
        (void)decal;
        return false;
    }
    virtual void load_decals(const gtl::intrusive_ptr<vfs::ireader>& reader) { (void)reader; }
    // A wall mark of atlas cell `frame`: on a static target (or none) at
    // the world point, aligned to the target's grid when `aligned`; on a
    // live dynamic target at the point in the space of its `bone`. Nothing
    // without a level. Any thread.
    virtual void add_bulletmark(u16 frame, const _vector& point, const _vector& normal, float size, bool aligned,
                                const gtl::weak_ptr<uobject>& target, u16 bone, float angle, const _vector& extra)
    {
        (void)frame, (void)point, (void)normal, (void)size, (void)aligned, (void)target, (void)bone, (void)angle,
            (void)extra;
    }
    // Draws the model into the screen rectangle (x, y, width, height) of
    // the UI; main thread, inside a frame.
    virtual void ui_model(const _aabb3& bounds, const _matrix& transform, float scale, bool facing,
                          const gtl::intrusive_ptr<model>& model, const shader_ptr& shader, const _vector& colour,
                          const _vec4<float>& rectangle, float multiplier)
    {
        (void)bounds, (void)transform, (void)scale, (void)facing, (void)model, (void)shader, (void)colour,
            (void)rectangle, (void)multiplier;
    }
    // Draws a particle system as a HUD element at `transform`; answers
    // whether all its textures are fully resident. Main thread, in a frame.
    virtual bool rsg_render_single_system(const matrix_43T* transform, const gtl::intrusive_ptr<model>& model)
    {
        (void)transform, (void)model;
        return true;
    }

    // ---- resources (any thread) ----
    virtual gtl::intrusive_ptr<light_proxy> create_light();
    // A counted handle of the named font (null when it cannot be made).
    virtual gtl::intrusive_ptr<font> create_font(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
    virtual gtl::intrusive_ptr<font> create_font_ext(const str_shared& name, const str_shared& second)
    {
        (void)name, (void)second;
        return nullptr;
    }
    // The fonts again, after a change of the string table.
    virtual void reload_fonts() {}
    virtual void unload_fonts_ext() {}
    // The new light is taken before the old one is released.
    virtual void set_player_light(const gtl::intrusive_ptr<light_proxy>& light);
    // The shader of a particle effect's shader and texture names.
    virtual shader_ptr create_particles_shader(const str_shared& effect, const str_shared& texture)
    {
        (void)effect, (void)texture;
        return nullptr;
    }
    // A counted handle of the shader with its textures bound (null when it
    // cannot be made): the render backend's shader manager makes, shares or
    // (with an index other than new_variation) rebuilds it. `defines` may be
    // null; `tag` names the requester.
    virtual shader_ptr create_shader(const char* effect, const char* textures, const char* defines, u32 index,
                                     const char* tag);
    // The texture of that name (never null): the render backend's texture
    // server makes or finds it.
    virtual texture_ptr create_texture_as_file(const char* name);
    // The named texture, allocated with the data (a layered texture) or as
    // a render target unless it is allocated already.
    virtual texture_ptr create_texture_as_array(const char* name, u32 format, u32 width, u32 height, u32 layers,
                                                const void* data);
    virtual texture_ptr create_texture_as_rt(const char* name, u32 format, u32 width, u32 height, u32 flags);
    virtual gtl::intrusive_ptr<flares::instance> create_flares(const str_shared& name);
    // A new, empty flares manager, owned by the caller (the game keeps one).
    virtual flares::manager* create_flares_manager() { return new flares::manager; }

    // ---- frame rate and settings ----
    // Null starts a measurement (1000); otherwise ends it, writes the
    // quality level through `quality` and answers the frames per second.
    virtual float fps_measure(int* quality)
    {
        (void)quality;
        return 1000.0f;
    }
    virtual float fps_current() { return 30.0f; }
    virtual void mega_uber_update() {}
    // Screen-space drawing from here on (null: pixels to clip space).
    virtual void switch_to_2d(const _matrix* matrix) { (void)matrix; }
    virtual void get_2d_matrix(_matrix& matrix) { matrix = _matrix(); }
    // The option lists of the settings menu, filled once.
    virtual u_vector<enum_roption>* enumerate_options() { return nullptr; }
    // Leaves both unchanged.
    virtual void get_resolution_options(uconsole::cmd_integer*& horizontal, uconsole::cmd_integer*& vertical)
    {
        (void)horizontal, (void)vertical;
    }

    // ---- models ----
    // A new particle model running the named effect; null when no effect
    // has that name.
    virtual gtl::intrusive_ptr<model> model_create_particles(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
    // The model of that name (a base name, then optionally '@' with a
    // preset and a ',' modifier), read through `reader` when one is given;
    // null when it cannot be made. `flags` 1: an ordinary object's model,
    // 3: a scaled one's.
    virtual gtl::intrusive_ptr<model> model_create(const str_shared& name,
                                                   const gtl::intrusive_ptr<vfs::ireader>& reader, u32 flags)
    {
        (void)name, (void)reader, (void)flags;
        return nullptr;
    }
    // The model's last release: it is destroyed on the main thread later
    // (without a renderer, at once).
    virtual void model_destroy(model* dying) { dying->mem_deallocate(); }
    // 0 the sun's, 1 the lightning's, its construction step run; null for
    // other kinds. The caller owns it.
    virtual env_effect_base* create_env_effect(u32 kind)
    {
        (void)kind;
        return nullptr;
    }

    // ---- level environment and sectors ----
    // The level's environment map and the factor (a colour) it is drawn
    // with; get answers what was set last.
    virtual void set_envmap(const str_shared& name, const _vec4<float>& factor) { (void)name, (void)factor; }
    virtual void get_envmap(str_shared& name, _vec4<float>& factor) const
    {
        name = str_shared();
        factor = {0, 0, 0, 0};
    }
    // The ambient-occlusion base value of the level.
    virtual void set_dao_base(float value) { (void)value; }
    virtual void set_color_cube(const str_shared& name, u32 unused) { (void)name, (void)unused; }
    virtual u16 sectors_count() { return 0; }
    // One record per portal of the level; answers the count.
    virtual u32 get_level_portals(u_vector<portal_def>& portals)
    {
        (void)portals;
        return 0;
    }
    virtual int portals_linked() { return 0; }
    virtual void portal_throughput(u32 portal, float throughput) { (void)portal, (void)throughput; }
    // The sector that holds the point (w: a radius around it); 0xFFFF when
    // none. The collider keeps the candidates the search met.
    virtual u16 get_sector_at_position(uspatial::collider& collider, const _vector& point)
    {
        (void)collider, (void)point;
        return 0xFFFF;
    }

    // ---- the frame (main thread, but update_sync) ----
    // The serial half's update, before render.
    virtual void update() {}
    // The level's view entity taken (false) before the frame, and released
    // (true) after it.
    virtual void update_viewentity(bool clear) { (void)clear; }
    // The game half (secondary thread): returns once the main thread's
    // commit of lights and models is done, running pool jobs meanwhile.
    virtual void update_sync() {}
    // Waits until the backend ran everything recorded so far.
    virtual void serialize() {}
    // Draws one frame: 0 from the frame loop, loading_frame from the loader.
    virtual void render(presentation_mode mode) { (void)mode; }

    // ---- videos ----
    // Queues a video of the playlist (an extension is dropped; "async" in
    // the name lets the game run under it, "legal" makes it unskippable).
    virtual void play_video(const char* name) { (void)name; }
    virtual void stop_video() {}
    virtual void skip_video() {}
    virtual bool is_video_playing() { return false; }
    // A video plays that the game keeps running under.
    virtual bool is_video_async() { return false; }

    // ---- device ----
    virtual int is_stereo() { return 0; }
    virtual void threadcontrol(bool on) { (void)on; }
    virtual void release_context() {}
    // The OpenGL context back to the renderer (before a full-screen window
    // is restored): a deferred reset.
    virtual void capture_context() {}
    // Memory of the "shared_memory" tag; a null free does nothing.
    virtual void* alloc_shared_memory(u32 size, u32 alignment);
    virtual void free_shared_memory(void* memory);

    virtual ~server() = default;

    // The supersampling area factor in use.
    virtual float cur_ssaa() { return 1; }
    virtual void reset_immediately() {}
    // Around the device's context capture, inside the texture server's
    // reset: reset_begin lets go of what hangs on the old render size,
    // reset_end takes the window's new render size (the size the texture
    // server's reset then makes the screen-sized targets at).
    virtual void reset_begin() {}
    virtual void reset_end() {}
    // The system UI manager (system_ui.h): made with the "console" font,
    // and freed.
    virtual void create_system_ui();
    virtual void destroy_system_ui();

    // ---- additions ----
    // Adds a level overlay's model with its fade (see model_fade).
    virtual void add_model(gather_context& context, const matrix_43T& transform, const gtl::intrusive_ptr<model>& model,
                           bool all_planes, bool hud_mark, const model_fade& fade)
    {
        (void)context, (void)transform, (void)model, (void)all_planes, (void)hud_mark, (void)fade;
    }
    // Draws the four vertices as two triangles of the shared quad index
    // buffer with the shader's technique (render thread, inside a frame).
    // The default draws nothing.
    virtual void draw_screen_quad(const shader_ptr& shader, const str_shared& technique,
                                  const screen_vertex (&vertices)[4])
    {
        (void)shader, (void)technique, (void)vertices;
    }
    // Interface items: the texture's size in texels (false while it is not
    // loaded), and a quad of the "ui" effect on the texture, whose shader
    // the renderer keeps once made (render thread, inside a frame). The
    // defaults know no texture and draw nothing.
    virtual bool ui_texture(const str_shared& texture, u32& width, u32& height)
    {
        (void)texture, (void)width, (void)height;
        return false;
    }
    virtual void draw_ui_quad(const str_shared& texture, const screen_vertex (&vertices)[4])
    {
        (void)texture, (void)vertices;
    }
    // The texture's width now resident (0 while none is); the "ui"
    // effect's parameters ("g_color") for the quads drawn after them, in the
    // frame's order. The defaults know no texture and set nothing.
    virtual u32 ui_texture_resident(const str_shared& texture)
    {
        (void)texture;
        return 0;
    }
    virtual void set_ui_params(const _vector& params) { (void)params; }
};

} // namespace urender

extern urender::server* g_render;


// The render library's registration of its console commands and object
// kinds; the engine calls it once while it is created.
void urender_libinit();
