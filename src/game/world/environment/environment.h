#pragma once
// This folder holds the game's outdoor environment: the presets and their
// library (env_handle.h), the mixer that cross-fades from one preset to
// another (env_mixer.h), and cenvironment, below, which the game object
// holds and installs as g_environment (vEdiroz/game/environment.h).
//
// cenvironment keeps two mixers: the game frame's (updated in on_frame,
// with the colour-cube blend, the lightning strokes, the sun sprite and the
// view distance's drift) and the renderer's copy, which on_serial
// refreshes whole when the game frame's shows a preset, and from which it
// fills the renderer's state (urender::environment_state, installed with
// urender::set_scene_environment while the environment lives). The
// renderer makes the two effects (the lightning, the sun sprite) at load.
//
// Threads: see vEdiroz/game/environment.h. The game-frame mixer needs no
// lock (its users never overlap); the strokes have their own.

#include "game/world/environment/env_handle.h"
#include "game/world/environment/env_mixer.h"
#include "uRender/front/scene_inputs.h"
#include "vEdiroz/game/environment.h"

class env_effect_base;
class cenv_effect_lightning;
class cenv_effect_sun;

class cenvironment : public ienvironment {
public:
    cenvironment();
    ~cenvironment() override;
    cenvironment(const cenvironment&) = delete;
    cenvironment& operator=(const cenvironment&) = delete;

    void load() override;
    void unload() override;
    // Resets the game-frame mixer.
    void invalidate();
    void on_frame() override;
    void on_serial() override;

    bool desc_exist(const str_shared& name) const override;
    void set_desc(const str_shared& name, float seconds, bool immediate, const serializable_callback& done) override;
    void set_desc(const env_handle_def::ptr& preset, float seconds, bool immediate, const serializable_callback& done);
    void set_color_cube(const str_shared& name, u32 ms) override;
    bool color_cube_blend(str_shared& first, str_shared& second, u32& end) const override;
    void clear_color_cube() override;
    blend_state blend_status() const override;

    bool stroke_lightning(const gtl::intrusive_ptr<urender::model>& model, const coloranim* color_anim,
                          const _matrix& xform, float seconds) override;
    bool stroke_lightning(const gtl::intrusive_ptr<urender::model>& model, const coloranim* color_anim, float seconds,
                          float length, const gtl::weak_ptr<uobject>& first,
                          const gtl::weak_ptr<uobject>& second) override;

    void load_dynamic(u_archive& archive) override;
    void save_dynamic(u_archive& archive) const override;

    void render_sun() override;
    void render_lightning() override;

    // The colour cube's blend factor at the last game frame.
    float color_cube_factor() const { return m_cube_factor; }
    const cenv_mixer& mixer() const { return m_mixer; }
    const cenv_mixer& render_copy() const { return m_render; }
    env_handle_manager& library() { return m_library; }
    // Null before the load.
    cenv_effect_lightning* lightning_effect() const;
    cenv_effect_sun* sun_effect() const;
    // The renderer's state, filled by on_serial.
    const urender::environment_state& scene() const { return m_scene; }

private:
    void move_view_distance();

    cenv_mixer m_mixer;
    cenv_mixer m_render;
    mutable env_handle_manager m_library;
    env_effect_base* m_lightning = nullptr;
    env_effect_base* m_sun = nullptr;
    str_shared m_cube[2];
    u32 m_cube_start = 0;
    u32 m_cube_end = 0;
    float m_cube_factor = 0;
    urender::environment_state m_scene;
};

// Where a world object stands, for the lightning's object strokes (see
// lightning_object_position).
bool world_object_position(const gtl::weak_ptr<uobject>& object, _vector& position);
// The renderer's state from a mixer (the render copy) and the colour
// cube's factor; its directions point towards the light.
void env_fill_scene(const cenv_mixer& mixer, float cube_factor, urender::environment_state& scene);
