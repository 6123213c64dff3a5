#pragma once
// What the renderer reads each frame: its own view, the environment's sky, fog
// and light values and blend factors, and the camera manager's view and
// colour adjustments. The game writes them; the scene constants, the sky
// lighting and the colour grading read them on the rendering thread.
//
// The environment installs its state through set_scene_environment while it
// exists; without one no game runs and the scene constants record nothing.
// The camera values always exist (their defaults change nothing).
//
// Threads: written by the game half on the main thread, read by the
// renderer on the main thread and by the colour-grading task, which copies
// what it needs before it is queued. The environment's state is also
// filled while a level loads, on the loading thread, as the loading
// frames' scene constants read it on the main thread: that fill and the
// scene constants' read hold scene_environment_lock().

#include "core/math/matrix.h"
#include "core/threading/mutex.h"
#include "core/strings/str_shared.h"

namespace urender {

struct environment_state {
    float sky_color[4] = {};
    float fog_color[4] = {};
    float fog_color2[4] = {};
    float fog_skygradient = 0;
    float fog_height = 0;
    float fog_baseheight = 0;
    float fog_density = 0;
    // Radians.
    float wind_direction = 0;
    float wind_speed = 0;
    float ambient[4] = {};
    float sun_color[4] = {};
    // Radians.
    float sky_rotation = 0;
    float hemi_color[4] = {};
    float hemi_spec = 0;

    // The override of a scripted moment: its colours and its unit vector
    // toward the sun replace the environment's while it is active.
    bool override_active = false;
    float override_sky[3] = {};
    float override_sun[4] = {};
    float override_sun_dir[3] = {0, 1, 0};
    float override_fog[4] = {};
    float override_hemi[4] = {};

    float ambient_blend = 0;
    float fade_start = 0;
    float fade_end = 0;
    // 0 the previous environment's sky, 1 the current one.
    float environment_blend = 1;
    // 0 the previous colour-grade table, 1 the current one.
    float colorgrade_blend = 1;

    // The screen passes' values: screen-space reflection, the sun's shadow
    // range and curve, the cloud shadows' scale and speed (seconds a
    // scroll takes; 0 stops it), and the unit vectors toward the sun and
    // the flares, and of a lightning stroke while `lightning` is set.
    float ssr_factor = 0;
    float sun_shadowrange = 100;
    float sun_scurve = 1;
    float clouds_scale = 1000;
    float clouds_speed = 1;
    float sun_dir[3] = {0, 1, 0};
    float flares_dir[3] = {0, 1, 0};
    float lightning_dir[3] = {0, 1, 0};
    bool lightning = false;

    // The sky: set once the environment holds blended values; the sky and
    // sky-light texture names of the two environments being blended (the
    // one blended from first), the clouds' texture and colour (alpha 0:
    // no clouds), the lights' level-of-detail scale and the fog's start
    // and end distances.
    bool valid = false;
    str_shared sky_texture[2];
    str_shared sky_hdr_light_texture[2];
    str_shared clouds_texture;
    float clouds_color[4] = {};
    float light_lod = 1;
    float fog_start = 0;
    float fog_end = 0;
};

struct camera_state {
    // The current camera's view matrix (row-vector convention).
    _matrix view = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float color_offset[3] = {0, 0, 0};
    float grey_weights[3] = {1.0f / 3, 1.0f / 3, 1.0f / 3};
    float grey_amount = 0;
    float color_multiplier[3] = {1, 1, 1};
    // The fourth value becomes the fog colour's fourth.
    _vector effect = {0, 0, 0, 0};
};

// The renderer's view of the frame.
struct frame_view {
    _vector camera_position = {0, 0, 0, 1};
    _matrix view = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    _matrix projection = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float far_plane = 1000;
};

// Written by the render front before each frame.
frame_view& scene_view();
// Null while no environment exists.
const environment_state* scene_environment();
void set_scene_environment(const environment_state* state);
// Held by the environment's fill and the scene constants' read; the fill
// takes no other lock while it holds it.
threading::mutex& scene_environment_lock();
// The colour adjustments written by the camera manager's update, the view
// by the render front from the frame's camera.
camera_state& scene_camera();

} // namespace urender
