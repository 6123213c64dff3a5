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

#include "core/fs/reader.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "uRender/front/flares.h"
#include "uRender/front/font.h"
#include "uRender/front/shader.h"
#include "uRender/front/texture.h"
#include "uRender/models/model.h"

// What the renderer gathers for a frame; the renderer's own.
class gather_context;

namespace uspatial {
class collider;
}

namespace urender {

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
    // The presentation mode of a loading frame.
    static constexpr u32 loading_frame = 0xFFFFFFFF;

    virtual ~server() = default;

    // The model of that name, read through `reader` when one is given;
    // null when it cannot be made. `flags` 1: an ordinary object's model, 3: a
    // scaled one's.
    virtual gtl::intrusive_ptr<model> model_create(const str_shared& name,
                                                   const gtl::intrusive_ptr<vfs::ireader>& reader, u32 flags)
    {
        (void)name, (void)reader, (void)flags;
        return nullptr;
    }
    // A new particle model running the named effect; null when no effect
    // has that name.
    virtual gtl::intrusive_ptr<model> model_create_particles(const str_shared& name)
    {
        (void)name;
        return nullptr;
    }
    // Adds the model, at the transform, to the frame being gathered; the
    // level passes true, false for its overlays (tested against no plane,
    // not a HUD model). The default draws nothing.
    virtual void add_model(gather_context& context, const matrix_43T& transform, const gtl::intrusive_ptr<model>& model,
                           bool all_planes, bool hud_mark, const model_fade& fade)
    {
        (void)context, (void)transform, (void)model, (void)all_planes, (void)hud_mark, (void)fade;
    }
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
    // The sector that holds the point (w: a radius around it); 0xFFFF when
    // none. The collider keeps the candidates the search met.
    virtual u16 get_sector_at_position(uspatial::collider& collider, const _vector& point)
    {
        (void)collider, (void)point;
        return 0xFFFF;
    }
    // A new flares manager, owned by the caller (the game keeps one).
    virtual flares::manager* create_flares_manager() { return new flares::manager; }
    // A counted handle of the named font (null when it cannot be made).
    virtual gtl::intrusive_ptr<font> create_font(const str_shared& name)
    {
        (void)name;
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
    virtual texture_ptr create_texture(const char* name);

    // Draws the four vertices as two triangles of the shared quad index
    // buffer with the shader's technique (render thread, inside a frame).
    // The default draws nothing.
    virtual void draw_screen_quad(const shader_ptr& shader, const str_shared& technique,
                                  const screen_vertex (&vertices)[4])
    {
        (void)shader, (void)technique, (void)vertices;
    }

    // Screen-space drawing from here on (null: no matrix of the caller's).
    virtual void switch_to_2d(const _matrix* matrix) { (void)matrix; }

    // Start-up and shut-down of the renderer's device resources.
    virtual void create() {}
    virtual void destroy() {}
    // Draws one frame: 0 from the frame loop, loading_frame from the loader.
    virtual void render(u32 presentation_mode) { (void)presentation_mode; }
    // The serial half's update and the view entity's, before (false) and
    // after (true) the frame is drawn.
    virtual void update() {}
    virtual void update_viewentity(bool after_render) { (void)after_render; }
    // The scheduler's pass begins: the renderer's own jobs of the previous
    // frame are done.
    virtual void update_sync() {}
    // Queues a video of the playlist (an extension is dropped; "async" in
    // the name lets the game run under it, "legal" makes it unskippable).
    virtual void play_video(const char* name) { (void)name; }
    virtual bool is_video_playing() { return false; }
    // A video plays that the game keeps running under.
    virtual bool is_video_async() { return false; }
    virtual void skip_video() {}
    virtual void stop_video() {}
    // The fonts again, after a change of the string table.
    virtual void reload_fonts() {}
    // A level's render data is read from its folder (ends with '\\').
    virtual void level_load(const char* folder) { (void)folder; }
    // A level's objects are loaded (a level set-up or a quick load).
    virtual void level_postload() {}
    // The level's render data goes (a level's tear-down).
    virtual void level_unload() {}
    // "r_reset": the deferred state again, at the window's new size.
    virtual void reset_deffered() {}
    // The supersampling area factor in use.
    virtual float cur_ssaa() { return 1; }
    // The OpenGL context back to the renderer's thread (before a
    // full-screen window is restored).
    virtual void capture_context() {}
};

} // namespace urender

extern urender::server* g_render;

// Set while the title screen is to stay black; the loader clears it once a
// loading screen is up.
extern s32 g_hack_black_title_screen;
// Set when the window is restored: the renderer sets the display's gamma
// again.
extern bool force_gamma;

// The render library's registration of its console commands and object
// kinds; the engine calls it once while it is created.
void urender_libinit();
