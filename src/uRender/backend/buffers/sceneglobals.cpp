/*
 * Turns the frame's environment, camera, window size, sky lighting and sun into set-constant
 * commands on the recorder it is given. update records the matrices first, then timers, view,
 * environment and sun, and holds the environment lock around the two steps that are handed the
 * environment. The wind phase and the last sun direction carry over from frame to frame. The two
 * ambient functions record the same constant that update does, so the one recorded last before a
 * draw applies to it.
 */
#include "uRender/backend/buffers/sceneglobals.h"

#include <algorithm>
#include <cmath>

#include "core/math/urandom.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/lights/rlight.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace urender {

namespace {

// Engine time wraps at one day before it becomes a float: below 86400 seconds a float still
// resolves about 0.008 s, while an unwrapped time would grow coarser.
constexpr u32 day_ms = 86400000;

// (scale x max(0.001, c)) for the three colour values.
_vector scaled_ambient(const float* colour, float scale, float w)
{
    // Each channel is raised to at least 0.001 before scaling, so a black ambient with scale 2
    // gives 0.002, not 0.
    return {scale * std::max(0.001f, colour[0]), scale * std::max(0.001f, colour[1]),
            scale * std::max(0.001f, colour[2]), w};
}

const float* fog_of(const environment_state& environment)
{
    return environment.override_active ? environment.override_fog : environment.fog_color;
}

} // namespace

cvar_sceneglobals::cvar_sceneglobals()
{
    const u32 integers[4] = {0, 1, 2, 3};
    m_four_integers = backend_OGL.create_immutable_vb(sizeof(integers), integers, 0);
}

void cvar_sceneglobals::update(backend_layer& recorder)
{
    const environment_state* environment = scene_environment();
    if (!environment)
        return;
    recorder.set_w(identity());
    recorder.set_v(scene_view().view);
    recorder.set_p(scene_view().projection);
    {
        threading::scoped_lock<threading::mutex> hold(scene_environment_lock());
        record_timers(recorder, *environment);
    }
    record_view(recorder);
    {
        threading::scoped_lock<threading::mutex> hold(scene_environment_lock());
        record_environment(recorder, *environment);
    }
    record_sun(recorder);
}

void cvar_sceneglobals::record_timers(backend_layer& recorder, const environment_state& environment)
{
    const float step = engine.timing().delta();
    // Summing speed times step lets a change of wind speed alter the rate without a jump in the
    // phase; speed 4 over 0.02 s adds 0.04.
    m_wind_phase += double(environment.wind_speed) * 0.5 * double(step);
    const float seconds = float(engine.timing().engine_time() % day_ms) / 1000.0f;
    recorder.cvar_set_vector(timers, {seconds, step, float(m_wind_phase), urandom::primary.unit()});
}

void cvar_sceneglobals::record_view(backend_layer& recorder)
{
    const frame_view& view = scene_view();
    const float width = float(std::max(1u, engine.window().width()));
    const float height = float(std::max(1u, engine.window().height()));
    const float p = recorder.pixel_offset();
    recorder.cvar_set_vector(rtdim, {1 / width, 1 / height, p / width, p / height});
    const _vector& eye = view.camera_position;
    recorder.cvar_set_vector(eye_position, {eye.x, eye.y, eye.z, 1});
    const float n = r_near_plane;
    const float f = view.far_plane;
    // The first value equals 1/f - 1/n, so x * d + y runs from 1/n at d = 0 to 1/f at d = 1. With
    // n = 1 and f = 100 it is -0.99, and d = 1 gives 0.01.
    recorder.cvar_set_vector(depth_xform, {(n - f) / (n * f), 1 / n, f, 0});
}

void cvar_sceneglobals::record_environment(backend_layer& recorder, const environment_state& environment)
{
    const float a = environment.fade_start;
    const float b = environment.fade_end;
    // For a distance d, -a * v + v * d is (d - a) / (b - a): a = 50 and b = 150 give -0.5 and
    // 0.01, and distance 100 yields 0.5. Nearly equal ends give 0 for both values in place of a
    // division by zero.
    const float v = std::fabs(a - b) < 0.00001f ? 0.0f : 1 / (b - a);
    const float s = 1.2f * rt_shlod_dist;
    const float w = std::fabs(s) < 0.0000001f ? 0.0f : 1 / (s * s);
    recorder.cvar_set_vector(fade_params, {-a * v, v, w, 1 / scene_view().far_plane});

    const float* fog = fog_of(environment);
    recorder.cvar_set_vector(fog_color, {fog[0], fog[1], fog[2], scene_camera().effect.w});
    recorder.cvar_set_vector(fog_height,
                             {environment.fog_height, environment.fog_baseheight, environment.fog_density, 0});

    const textures::server& textures = *gres_texture();
    float env[4];
    textures.env_color(env);
    recorder.cvar_set_vector(envmap_color,
                             {env[0] * env[3], env[1] * env[3], env[2] * env[3], environment.wind_speed});
    const textures::server::sh_set lighting = textures.sh_output();
    // Nine coefficients per channel fill three rows, with the last three lanes zero; j selects
    // index 4, 5 or 6, just below sky_color at 7.
    for (u32 j = 0; j < 3; ++j) {
        const float* c = lighting.channel[j];
        const _vector rows[3] = {{c[0], c[1], c[2], c[3]}, {c[4], c[5], c[6], c[7]}, {c[8], 0, 0, 0}};
        recorder.cvar_set_array(sph_r + j, rows, 3);
    }

    const float* sky = environment.override_active ? environment.override_sky : environment.sky_color;
    recorder.cvar_set_vector(sky_color, {2 * sky[0], 2 * sky[1], 2 * sky[2], environment.fog_skygradient});
    const float* clouds = environment.override_active ? environment.override_fog : environment.fog_color2;
    recorder.cvar_set_vector(clouds_dir, {clouds[0], clouds[1], clouds[2], -environment.wind_direction});
    recorder.cvar_set_vector(ambient,
                             scaled_ambient(environment.ambient, r_lumscale_ambient, environment.ambient_blend));
}

// Without a sun the direction recorded last stays.
void cvar_sceneglobals::record_sun(backend_layer& recorder)
{
    if (const rlight* sun = sun_light()) {
        const _vec3<float>& d = sun->data.direction;
        const _matrix& m = scene_view().view;
        // The direction is turned by the view matrix's three axes without its translation, since a
        // direction has no position.
        _vector r = {d.x * m.i.x + d.y * m.j.x + d.z * m.k.x, d.x * m.i.y + d.y * m.j.y + d.z * m.k.y,
                     d.x * m.i.z + d.y * m.j.z + d.z * m.k.z, 0};
        const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        if (length > 0)
            m_sun_direction = {-r.x / length, -r.y / length, -r.z / length, 0};
    }
    recorder.cvar_set_vector(sun_direction, m_sun_direction);
}

void cvar_sceneglobals::ambient_normal(backend_layer& recorder, float w)
{
    const environment_state* environment = scene_environment();
    if (!environment)
        return;
    // A comparison with a NaN is false, so this form catches it where w < 0 would let it through.
    if (!(w >= 0))
        w = environment->ambient_blend;
    recorder.cvar_set_vector(ambient, scaled_ambient(environment->ambient, r_lumscale_ambient, w));
}

void cvar_sceneglobals::ambient_envlit(backend_layer& recorder)
{
    const environment_state* environment = scene_environment();
    if (!environment)
        return;
    const environment_state& e = *environment;
    _vector value = scaled_ambient(e.ambient, r_lumscale_ambient, e.ambient_blend);
    const float* fog_a = e.override_active ? e.override_fog : e.fog_color;
    const float* fog_b = e.override_active ? e.override_fog : e.fog_color2;
    const float* sun = e.override_active ? e.override_sun : e.sun_color;
    float* out[3] = {&value.x, &value.y, &value.z};
    // Adds the mean of both fog colours and a quarter of the sun: fogs 0.4 and 0.2 with sun 0.8
    // add 0.3 + 0.2 = 0.5. The fourth lane keeps the blend factor.
    for (u32 i = 0; i < 3; ++i)
        *out[i] += 0.5f * (fog_a[i] + fog_b[i]) + 0.25f * sun[i];
    recorder.cvar_set_vector(ambient, value);
}

} // namespace urender
