#pragma once
// cenv_mixer: the cross-fade of the live environment from one preset to
// another over a window of engine time, and what is derived from the
// blend (the sun's and the flare's light directions, two fog distances,
// the flare that stands for the sun), plus the light of the lightning
// strokes that the lightning effect writes in.
//
// The environment keeps two: the game frame's, which requests and the game
// frame's update change, and the renderer's copy, refreshed whole in the
// serial step (on_serial), so that drawing never sees half an update.
//
// Directions here are the way the light travels; the renderer's state
// (urender::environment_state) holds the way towards the light.
//
// Threads: the game-frame mixer is changed by the game frame, by the
// serial step and by loads, which never overlap; no lock.

#include "core/archive/serializable_callback.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/serializable_callback.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "game/world/environment/env_handle.h"
#include "uRender/effects/env_lightning.h"
#include "uRender/front/flares.h"

class cenv_mixer {
public:
    cenv_mixer() { reset(); }
    // A full copy; handles are shared.
    cenv_mixer& operator=(const cenv_mixer&) = default;
    cenv_mixer(const cenv_mixer&) = default;

    // Requests a change to `preset` (the null handle is passed on as a
    // preset without name). Immediate: everything becomes the preset at
    // `now` and the sun's flare is made anew; otherwise the preset waits
    // for the next update and the blend lasts `seconds` (or nothing is
    // pending when it is the target already). The earlier request's
    // callback leaves the timer queue; `done` joins it, due at the blend's
    // end.
    void append(const env_handle_def::ptr& preset, float seconds, bool immediate, const serializable_callback& done,
                u32 now);
    // Starts a pending blend, blends every value for `now` and derives the
    // directions, the fog distances and the flare's place (`camera`, the
    // view's reach `view_distance`).
    void update(u32 now, const _vector& camera, float view_distance);
    // Gives the flare the place and colour the last update worked out; in
    // the serial step, while the renderer reads no flare.
    void place_flare();
    // Back to the reset values; the callback leaves the timer queue.
    void invalidate();

    // The saved fields "desc_0" to "next_time"; names the library lacks are
    // logged and that side keeps its preset.
    void load_dynamic(u_archive& in, env_handle_manager& library, u32 now);
    void save_dynamic(u_archive& out, u32 now) const;

    // How far the blend from start to end is at `now`: 0 before it starts,
    // 1 at its end and for a window of no length.
    static float factor(u32 now, u32 start, u32 end);

    env_handle_desc current;
    env_handle_desc source;
    env_handle_desc target;
    str_shared source_name;
    str_shared target_name;
    // Engine ms.
    u32 start = 0;
    u32 end = 0;
    float weight = 0;
    env_handle_def::ptr pending;
    s32 pending_ms = 0;
    // The way the sun's light travels, and the flare's.
    _vector sun_dir = {};
    _vector flares_dir = {};
    // (1 - fog_nearplane) x 0.85 x fog_distance and 0.99 x fog_distance.
    float fog_near = 0;
    float fog_far = 0;
    flares::instance_ptr flare;
    // The flare's place and colour as the last update worked them out. The
    // game half computes them; the serial step hands them to the instance
    // (place_flare), since the renderer reads the instance on the main
    // thread while the game half runs.
    _vector flare_direction = {};
    _vector flare_position = {};
    _vec4<float> flare_color = {1, 1, 1, 1};
    bool flare_placed = false;
    lightning_light lightning;
    bool updated = false;
    serializable_callback done;

private:
    void reset();
    void take_whole(const env_handle_def::ptr& preset, u32 now);
    void switch_textures();
    void blend(float f);
};

// The way the light of a (pitch, heading) pair in degrees travels.
_vector env_direction(const _vec2<float>& degrees);
// The shorter-arc blend of two angles in radians (the result is not
// wrapped).
float env_blend_angle(float from, float to, float f);
