#pragma once
// cvar_sceneglobals: the per-frame scene constants every shader may read
// (time, screen, camera, fog, sky, ambient, sky lighting, sun direction),
// recorded into the command stream as set-constant commands so that the
// replay applies them in order with the draws. The names and indexes are
// the table of cbuffer_manager.h (scene_constant_names); the other indexes
// belong to the parts of the renderer that own those values.
//
// One object, made by the device's initialize before the constant blocks;
// update() runs at every scene begin.
//
// Threads: the recording thread only.

#include "core/math/vector.h"
#include "uRender/backend/buffers/ogl_buffer.h"

class backend_layer;

namespace urender {

struct environment_state;

class cvar_sceneglobals {
public:
    // Indexes of the constants recorded here.
    enum index : u32 {
        fade_params = 0,
        fog_color = 1,
        fog_height = 2,
        envmap_color = 3,
        sph_r = 4,
        sky_color = 7,
        clouds_dir = 8,
        ambient = 9,
        timers = 10,
        eye_position = 11,
        depth_xform = 12,
        rtdim = 14,
        sun_direction = 27,
    };

    // Makes the four-integer buffer (0, 1, 2, 3) on the device.
    cvar_sceneglobals();
    cvar_sceneglobals(const cvar_sceneglobals&) = delete;
    cvar_sceneglobals& operator=(const cvar_sceneglobals&) = delete;

    // Records the frame's identity world matrix, view, projection and scene
    // constants into `recorder`; nothing while no environment exists.
    void update(backend_layer& recorder);
    // "ambient" with w as its fourth value (the environment's ambient blend
    // factor for a negative w or one that is not a number).
    void ambient_normal(backend_layer& recorder, float w);
    // "ambient" for surfaces lit by the environment.
    void ambient_envlit(backend_layer& recorder);

    ogl_buffer* four_integers() const { return m_four_integers.get(); }
    // The wind phase accumulated so far.
    double wind_phase() const { return m_wind_phase; }

private:
    void record_timers(backend_layer& recorder, const environment_state& environment);
    void record_view(backend_layer& recorder);
    void record_environment(backend_layer& recorder, const environment_state& environment);
    void record_sun(backend_layer& recorder);

    buffer_ref m_four_integers;
    double m_wind_phase = 0;
    _vector m_sun_direction = {0, 0, 0, 0};
};

} // namespace urender
