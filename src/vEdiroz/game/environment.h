#pragma once
// The game's environment: the sky, fog and light descriptors of the level
// and the blend from one descriptor to the next.
//
// Only what the console's "environment" command and the game object ask of
// it is declared here yet; the world subsystem fills in the rest. The game
// object owns the environment and points g_environment at it while it
// lives; g_environment is null otherwise: callers check it.
//
// It owns the sun sprite and the lightning effects, which the renderer
// makes at the first load and the forward pass draws through render_sun
// and render_lightning; on_frame hands the sprite its values.
//
// Threads: the console's lines, load, unload and on_serial run on the main
// thread, on_frame in the game half, render_sun and render_lightning in the
// renderer's forward pass on the main thread.

#include "core/strings/str_shared.h"
#include "core/math/vector.h"
#include "core/types.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/front/shader.h"
#include "vEdiroz/game/env_lightning.h"
#include "vEdiroz/objects/serializable_callback.h"

class u_archive;
class env_effect_base;

class cenvironment {
public:
    // The renderer reads `scene` while the environment exists.
    cenvironment() { urender::set_scene_environment(&scene); }
    virtual ~cenvironment();
    cenvironment(const cenvironment&) = delete;
    cenvironment& operator=(const cenvironment&) = delete;

    // Whether a descriptor of that name exists (none while no descriptors
    // are loaded).
    virtual bool desc_exist(const str_shared& name) const
    {
        (void)name;
        return false;
    }
    // Starts blending to the descriptor over `blend_seconds`; `done` (may be
    // empty) is called when the blend ends.
    virtual void set_desc(str_shared name, float blend_seconds, bool force, serializable_callback done)
    {
        (void)name, (void)blend_seconds, (void)force, (void)done;
    }

    // Its record at the head of a level's "startup" record.
    virtual void load_dynamic(u_archive& archive) { (void)archive; }
    virtual void save_dynamic(u_archive& archive) const { (void)archive; }
    // Blends the colour grading to the cube over `blend_ms` (0: at once).
    virtual void set_color_cube(const str_shared& name, u32 blend_ms) { (void)name, (void)blend_ms; }

    // The descriptors of the content (application start and end); the
    // first load has the renderer make the two effects, unload lets them go.
    virtual void load();
    virtual void unload();
    // Hands the sun sprite this frame's values and ages the lightning
    // strokes, noting whether one lights the scene and from where; the
    // serial step copies that into `scene.lightning` and its direction,
    // since the renderer reads `scene` while the game frame runs.
    virtual void on_frame();
    virtual void on_serial();

    // The forward pass's draws of the effects (nothing before the first
    // load).
    void render_sun();
    void render_lightning();
    // The sun sprite's texture: its "effects\sun" shader is made with it;
    // an empty name leaves the sun undrawn.
    void set_sun_texture(const str_shared& name);
    // The lightning's parameters, handed to the effect now and at every
    // load. Main thread.
    void set_lightning_params(const lightning_params& params);
    // The lightning effect that strokes are added to; null before the
    // first load.
    cenv_effect_lightning* lightning_effect() const;

    // The descriptor shown, the one blended to, and how far the blend is
    // (0 to 1).
    str_shared current;
    str_shared target;
    float blend = 0;
    // A colour-cube change under way: from, to, and its end (engine ms);
    // both names empty when none is.
    str_shared cube_source;
    str_shared cube_target;
    u32 cube_end_time = 0;
    // The mixed descriptor's values as the renderer reads them.
    urender::environment_state scene;
    // The sun sprite's colour (red, green, blue, alpha, 0..1) and its
    // half-size as a fraction of the view's height.
    _vec4<float> sun_sprite_color = {1, 1, 1, 1};
    float sun_sprite_radius = 0;

private:
    env_effect_base* m_sun = nullptr;
    env_effect_base* m_lightning = nullptr;
    urender::shader_ptr m_sun_shader;
    lightning_params m_lightning_params;
    // The game frame's lightning, copied into `scene` by on_serial.
    struct frame_lightning {
        bool on = false;
        float direction[3] = {0, 1, 0};
    } m_frame_lightning;
};

extern cenvironment* g_environment;
