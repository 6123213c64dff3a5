// The environment's mixer: requests, the blend and the saved state.

#include "game/world/environment/env_mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/log/log.h"
#include "uRender/effects/env_effect.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float to_radians = pi / 180;
constexpr float to_degrees = 180 / pi;

// The reset's direction: a pitch of -8 degrees and a heading of 195.
constexpr _vector reset_direction = {0.2563005f, -0.1391731f, -0.9565254f, 0};

// Does not clamp f; callers pass the result of factor, which stays within 0 to 1.
float lerp(float a, float b, float f) { return a + (b - a) * f; }

// Blends alpha like the other channels, for colours whose alpha must survive the blend.
_vec4<float> lerp4(const _vec4<float>& a, const _vec4<float>& b, float f)
{
    return {lerp(a.x, b.x, f), lerp(a.y, b.y, f), lerp(a.z, b.z, f), lerp(a.w, b.w, f)};
}

// Premultiplied by alpha, the result opaque.
_vec4<float> blend_colour(const _vec4<float>& a, const _vec4<float>& b, float f)
{
    // Red 1 at alpha 0.5 and red 0.2 at alpha 1 blend halfway to (0.5 + 0.2) / 2 = 0.35. As the
    // result has alpha 1, using it as the source of a later blend does not darken it a second
    // time.
    return {lerp(a.x * a.w, b.x * b.w, f), lerp(a.y * a.w, b.y * b.w, f), lerp(a.z * a.w, b.z * b.w, f), 1};
}

// Pitch and heading each take their own shorter arc. The angle blend works in radians, hence the
// conversion both ways.
_vec2<float> blend_direction(const _vec2<float>& a, const _vec2<float>& b, float f)
{
    return {env_blend_angle(a.x * to_radians, b.x * to_radians, f) * to_degrees,
            env_blend_angle(a.y * to_radians, b.y * to_radians, f) * to_degrees};
}

timer_queue& timers() { return engine.timing().queue(); }

// Gives null without a renderer or without a name, so callers must test the result.
flares::instance_ptr make_flare(const str_shared& name)
{
    return g_render && name.size() > 0 ? g_render->create_flares(name) : nullptr;
}

// The preset of a saved name: the null handle, logged, when the library
// lacks it (an empty name is no preset and says nothing).
env_handle_def::ptr saved_preset(env_handle_manager& library, const str_shared& name)
{
    const env_handle_def::ptr& found = library.find(name);
    if (!found && name.size() > 0)
        rlog("!G environment '%s' not found.", name.c_str());
    return found;
}

} // namespace

// The result has unit length, with w 0 as for a direction. (0, 0) travels along +z; (-8, 195)
// gives about (0.256, -0.139, -0.957), the reset direction above.
_vector env_direction(const _vec2<float>& degrees)
{
    const float x = degrees.x * to_radians, y = degrees.y * to_radians;
    return {-std::sin(y) * std::cos(x), std::sin(x), std::cos(y) * std::cos(x), 0};
}

// Brings the difference into -pi up to, but not including, pi with at most one turn, which is
// enough while the angles are less than 540 degrees apart. From 350 to 10 degrees the difference
// of -340 becomes 20, so halfway is 360. Exactly half a turn apart, from 0 to 180, goes the
// negative way.
float env_blend_angle(float from, float to, float f)
{
    float d = to - from;
    if (d - pi >= 0)
        d -= 2 * pi;
    if (d + pi < 0)
        d += 2 * pi;
    return from + d * f;
}

float cenv_mixer::factor(u32 now, u32 start, u32 end)
{
    // The signed view of the unsigned difference keeps the order right when the millisecond
    // counter wraps: start 4294967290 and now 4 are 10 ms apart. It holds for times less than 2^31
    // ms apart.
    if (s32(now - start) < 0)
        return 0;
    // Also keeps the division below from dividing by zero.
    if (end == start)
        return 1;
    return std::clamp(float(now - start) / float(end - start), 0.0f, 1.0f);
}

// Drops the callback without touching the timer queue, so a queued one has to be removed first, as
// invalidate does. The constructor can call this directly because nothing is queued yet.
void cenv_mixer::reset()
{
    current.invalidate();
    sun_dir = reset_direction;
    flares_dir = reset_direction;
    start = end = 0;
    weight = 0;
    source_name = str_shared::empty;
    target_name = str_shared::empty;
    pending = nullptr;
    pending_ms = 0;
    updated = false;
    lightning.active = false;
    done = serializable_callback();
}

void cenv_mixer::invalidate()
{
    // Must come before reset, which empties the callback that the queue needs for the removal.
    if (!done.empty())
        timers().remove(done);
    flare = nullptr;
    reset();
}

void cenv_mixer::take_whole(const env_handle_def::ptr& preset, u32 now)
{
    // The preset is copied out before any member changes, so the later clearing of pending cannot
    // affect what is read. A null handle gives the default record and an empty name.
    const env_handle_desc whole = preset ? static_cast<const env_handle_desc&>(*preset) : env_handle_desc();
    const str_shared name = preset ? preset->name : str_shared::empty;
    source = whole;
    source_name = name;
    start = now;
    current = whole;
    target = whole;
    target_name = name;
    // One millisecond long, so the factor is 0 at now and 1 from the next millisecond on; source
    // and target are equal, so the blend has nothing to move between.
    end = now + 1;
    pending = nullptr;
    pending_ms = 0;
}

void cenv_mixer::append(const env_handle_def::ptr& preset, float seconds, bool immediate,
                        const serializable_callback& callback, u32 now)
{
    if (!done.empty())
        timers().remove(done);
    done = serializable_callback();
    if (immediate) {
        take_whole(preset, now);
        flare = make_flare(source.flares2);
        if (flare) {
            flare->direction = {0, 0, 1, 0};
            flare->position = {0, 0, 0, 1};
        }
        return;
    }
    const str_shared name = preset ? preset->name : str_shared::empty;
    // The preset is already the target: a blend under way simply continues, and a different preset
    // still waiting is cancelled.
    if (name == target_name) {
        pending = nullptr;
        pending_ms = 0;
    } else {
        // Only one request can wait; a newer one replaces it before the next update sees it.
        pending = preset;
        pending_ms = s32(env_milliseconds(seconds));
    }
    done = callback;
    if (!done.empty())
        timers().add(done, now + u32(pending_ms));
}

// Textures and the shader cannot be interpolated, so they change over in one step, halfway through
// the blend.
void cenv_mixer::switch_textures()
{
    current.sky_texture = target.sky_texture;
    current.sky_hdr_light_texture = target.sky_hdr_light_texture;
    current.clouds_texture = target.clouds_texture;
    current.sun_texture = target.sun_texture;
    current.sun_shader = target.sun_shader;
    if (source.flares2 == target.flares2)
        return;
    flares::instance_ptr made = make_flare(target.flares2);
    // The new instance takes over the old one's place, colour, fade and visibility, so the change
    // of flare does not restart them. A target without a flare name leaves no instance.
    if (made && flare) {
        made->direction = flare->direction;
        made->position = flare->position;
        made->color = flare->color;
        made->fade = flare->fade;
        made->visibility = flare->visibility;
        made->enabled = flare->enabled;
    }
    flare = made;
}

// Works out the values afresh from source and target each time, so rounding does not build up over
// a long blend. Only current is written; textures, the shader and the flare instance are left to
// switch_textures.
void cenv_mixer::blend(float f)
{
    const env_handle_desc& a = source;
    const env_handle_desc& b = target;
    env_handle_desc& c = current;
    c.clouds_color = lerp4(a.clouds_color, b.clouds_color, f);
    c.clouds_scale = lerp(a.clouds_scale, b.clouds_scale, f);
    c.clouds_speed = lerp(a.clouds_speed, b.clouds_speed, f);
    c.fog_nearplane = lerp(a.fog_nearplane, b.fog_nearplane, f);
    c.fog_distance = lerp(a.fog_distance, b.fog_distance, f);
    c.fog_skygradient = lerp(a.fog_skygradient, b.fog_skygradient, f);
    c.fog_height = lerp(a.fog_height, b.fog_height, f);
    c.fog_baseheight = lerp(a.fog_baseheight, b.fog_baseheight, f);
    c.fog_density = lerp(a.fog_density, b.fog_density, f);
    c.wind_direction = lerp(a.wind_direction, b.wind_direction, f);
    c.wind_speed = lerp(a.wind_speed, b.wind_speed, f);
    c.hemi_spec = lerp(a.hemi_spec, b.hemi_spec, f);
    c.ssr_factor = lerp(a.ssr_factor, b.ssr_factor, f);
    c.sun_scurve = lerp(a.sun_scurve, b.sun_scurve, f);
    c.sun_shadowrange = lerp(a.sun_shadowrange, b.sun_shadowrange, f);
    c.light_lod = lerp(a.light_lod, b.light_lod, f);
    c.lum_scale = lerp(a.lum_scale, b.lum_scale, f);
    c.lum_ambient_lights = lerp(a.lum_ambient_lights, b.lum_ambient_lights, f);
    c.lshafts_intensity = lerp(a.lshafts_intensity, b.lshafts_intensity, f);
    c.sun_sprite_color = lerp4(a.sun_sprite_color, b.sun_sprite_color, f);
    c.sun_sprite_radius = lerp(a.sun_sprite_radius, b.sun_sprite_radius, f);
    // These colours come out premultiplied and opaque, even at a factor of 0; clouds_color and
    // sun_sprite_color above keep their alpha.
    c.sky_color = blend_colour(a.sky_color, b.sky_color, f);
    c.fog_color = blend_colour(a.fog_color, b.fog_color, f);
    c.fog_color2 = blend_colour(a.fog_color2, b.fog_color2, f);
    c.ambient = blend_colour(a.ambient, b.ambient, f);
    c.hemi_color = blend_colour(a.hemi_color, b.hemi_color, f);
    c.sun_color = blend_colour(a.sun_color, b.sun_color, f);
    c.flares_color = blend_colour(a.flares_color, b.flares_color, f);
    c.lshafts_color = blend_colour(a.lshafts_color, b.lshafts_color, f);
    c.sky_rotation = env_blend_angle(a.sky_rotation, b.sky_rotation, f);
    c.sun_dir = blend_direction(a.sun_dir, b.sun_dir, f);
    c.flares_dir = blend_direction(a.flares_dir, b.flares_dir, f);
}

void cenv_mixer::update(u32 now, const _vector& camera, float view_distance)
{
    if (pending) {
        // Starts from what is shown now, so a request that arrives in the middle of a blend does
        // not jump back to a preset.
        source = current;
        source_name = target_name;
        start = now;
        target = *pending;
        target_name = pending->name;
        // The extra millisecond keeps the window from being empty when pending_ms is 0. With now
        // 5000 and pending_ms 2000 it runs from 5000 to 7001, and the halfway switch comes at
        // 6001.
        end = now + u32(pending_ms) + 1;
        pending = nullptr;
        pending_ms = 0;
    }
    const float f = factor(now, start, end);
    const float n = std::sqrt(flares_dir.x * flares_dir.x + flares_dir.y * flares_dir.y + flares_dir.z * flares_dir.z);
    // A direction of no length gives a zero vector instead of a division by zero.
    const float s = n > 0 ? 1 / n : 0;
    flare_direction = {-flares_dir.x * s, -flares_dir.y * s, -flares_dir.z * s, 0};
    // The flare sits against the light's travel, at 95% of the view distance: light along +z and a
    // view of 1000 put it 950 behind the camera on z.
    const float reach = 0.95f * view_distance;
    flare_position = {camera.x - flares_dir.x * reach, camera.y - flares_dir.y * reach,
                      camera.z - flares_dir.z * reach, 1};
    // weight still holds the previous update's factor, so this fires once as the blend passes the
    // middle, even if one long step goes from 0 to 1. Storing the new weight earlier would stop it
    // from firing.
    if (weight < 0.5f && f >= 0.5f)
        switch_textures();
    blend(f);
    // With fog_distance 450, a fog_nearplane of 1 gives 0 and 0.2 gives 0.8 x 0.85 x 450 = 306;
    // fog_far is 445.5 in both cases.
    fog_near = (1 - current.fog_nearplane) * 0.85f * current.fog_distance;
    fog_far = 0.99f * current.fog_distance;
    sun_dir = env_direction(current.sun_dir);
    flares_dir = env_direction(current.flares_dir);
    flare_color = {current.flares_color.x, current.flares_color.y, current.flares_color.z, 1};
    flare_placed = true;
    weight = f;
    updated = true;
}

void cenv_mixer::place_flare()
{
    // Before the first update there is no worked-out place, and the flare keeps the one it has.
    if (!flare || !flare_placed)
        return;
    flare->direction = flare_direction;
    flare->position = flare_position;
    flare->color = flare_color;
}

void cenv_mixer::load_dynamic(u_archive& in, env_handle_manager& library, u32 now)
{
    const str_shared name0 = in.r_str(0, "desc_0");
    const str_shared name1 = in.r_str(0, "desc_1");
    const s32 time0 = in.r_s32(0, "desc_time_0");
    const s32 time1 = in.r_s32(0, "desc_time_1");
    const float saved_weight = in.r_fp32(0, "weight");
    const str_shared next = in.r_str(0, "next_desc");
    const s32 next_ms = in.r_s32(0, "next_time");
    // All seven fields are read before anything is assigned, so a failed archive leaves the mixer
    // as it was.
    if (in.failed())
        return;
    if (const env_handle_def::ptr from = saved_preset(library, name0)) {
        source = *from;
        source_name = from->name;
        current = *from;
    }
    // The times are signed offsets from the moment of saving, so the blend resumes at the same
    // point on a different clock: -1500 loaded at 200000 gives a start of 198500.
    start = now + u32(time0);
    if (const env_handle_def::ptr to = saved_preset(library, name1)) {
        target = *to;
        target_name = to->name;
    }
    end = now + u32(time1);
    // The finite test comes first because clamp would let a NaN through.
    weight = std::isfinite(saved_weight) ? std::clamp(saved_weight, 0.0f, 1.0f) : 0.0f;
    if (next.size() > 0)
        if (const env_handle_def::ptr waiting = saved_preset(library, next))
            pending = waiting;
    // update converts this to unsigned, where -1 would become a blend of about 49 days.
    pending_ms = std::max<s32>(next_ms, 0);
}

// With start 10000, end 12001 and now 11000 the offsets are -1000 and 1001. The callback is not
// saved.
void cenv_mixer::save_dynamic(u_archive& out, u32 now) const
{
    out.w_str(0, "desc_0", "stringz", source_name);
    out.w_str(0, "desc_1", "stringz", target_name);
    out.w_s32(0, "desc_time_0", "s32", s32(start - now));
    out.w_s32(0, "desc_time_1", "s32", s32(end - now));
    out.w_fp32(0, "weight", "fp32", weight);
    out.w_str(0, "next_desc", "stringz", pending ? pending->name : str_shared::empty);
    out.w_s32(0, "next_time", "s32", pending ? pending_ms : 0);
}
