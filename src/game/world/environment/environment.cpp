// The game's environment: its effects and library, the game frame's step,
// the renderer's copy and state, and its saved record.

#include "game/world/environment/environment.h"

#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "uRender/effects/env_effect.h"
#include "uRender/effects/env_lightning.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u32 effect_sun = 0;
constexpr u32 effect_lightning = 1;

// Takes the pointer by reference so that it is null afterwards: a second unload finds nothing to
// destroy, and a later load makes the effect anew.
void destroy_effect(env_effect_base*& effect)
{
    if (!effect)
        return;
    effect->_destruct();
    delete effect;
    effect = nullptr;
}

u32 now() { return engine.timing().engine_time(); }

void copy3(float* out, const float* in)
{
    out[0] = in[0], out[1] = in[1], out[2] = in[2];
}

void copy4(float* out, const _vec4<float>& in)
{
    out[0] = in.x, out[1] = in.y, out[2] = in.z, out[3] = in.w;
}

// The renderer's directions point towards the light.
void toward(float* out, const _vector& travel)
{
    out[0] = -travel.x, out[1] = -travel.y, out[2] = -travel.z;
}

// The lightning's colour triple as an opaque colour.
void opaque(float* out, const float* rgb)
{
    copy3(out, rgb);
    out[3] = 1;
}

void read_lightning_params(cenv_effect_lightning& lightning)
{
    char path[] = "content\\scripts\\environment_lightning.bin";
    const gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(path);
    u_archive_ptr in = chunk && chunk->size() > 0 ? create_u_archive_stream(chunk) : nullptr;
    if (!in) {
        rlog("! environment: \"%s\" is missing; the lightning keeps its defaults", path);
        return;
    }
    lightning.load(*in);
}

} // namespace

// The renderer's side keeps the address of a member, so this object must stay in place while it is
// installed; the deleted copy operations belong to that rule.
cenvironment::cenvironment() { urender::set_scene_environment(&m_scene); }

cenvironment::~cenvironment()
{
    cenvironment::unload();
    // Only our own state is withdrawn. If another environment has installed its state since,
    // clearing the pointer would take that one away.
    if (urender::scene_environment() == &m_scene)
        urender::set_scene_environment(nullptr);
}

// ---- life ------------------------------------------------------------------------------

bool world_object_position(const gtl::weak_ptr<uobject>& object, _vector& position)
{
    // Asked on each call, since the object may be destroyed while a stroke still refers to it.
    // When it is gone, position is left as it was.
    const uobject* alive = object.get();
    if (!alive)
        return false;
    position = {alive->xform.c.x, alive->xform.c.y, alive->xform.c.z, 1};
    return true;
}

void cenvironment::load()
{
    // An effect is made only when there is none yet and the renderer exists. A repeated load
    // therefore keeps the effects, and without a renderer they stay null, which the other methods
    // check for.
    if (!m_lightning && g_render)
        m_lightning = g_render->create_env_effect(effect_lightning);
    if (!m_sun && g_render)
        m_sun = g_render->create_env_effect(effect_sun);
    if (cenv_effect_lightning* lightning = lightning_effect()) {
        read_lightning_params(*lightning);
        lightning->set_object_position(&world_object_position);
    }
    m_library.load_all();
    const env_handle_def::ptr first = m_library.first();
    if (!first) {
        rlog("! environment: no presets in \"%s\"; the renderer gets no sky, fog or sun",
             m_library.folder().c_str());
        return;
    }
    m_mixer.append(first, 0, true, serializable_callback(), now());
}

void cenvironment::unload()
{
    m_library.clear();
    destroy_effect(m_sun);
    destroy_effect(m_lightning);
    // The flares' descriptions go next: no flare of ours may outlive them.
    m_mixer.invalidate();
    // on_serial copies only a mixer that has both names, so after this reset it would leave the
    // old preset in m_render. The copy is therefore made here by hand.
    m_render = m_mixer;
}

void cenvironment::invalidate() { m_mixer.invalidate(); }

cenv_effect_lightning* cenvironment::lightning_effect() const
{
    return m_lightning ? m_lightning->dcast_eff_lightning() : nullptr;
}

cenv_effect_sun* cenvironment::sun_effect() const { return m_sun ? m_sun->dcast_eff_sun() : nullptr; }

// ---- requests ------------------------------------------------------------------------

bool cenvironment::desc_exist(const str_shared& name) const
{
    return m_library.find(name) != nullptr;
}

void cenvironment::set_desc(const str_shared& name, float seconds, bool immediate, const serializable_callback& done)
{
    set_desc(m_library.find(name), seconds, immediate, done);
}

void cenvironment::set_desc(const env_handle_def::ptr& preset, float seconds, bool immediate,
                            const serializable_callback& done)
{
    m_mixer.append(preset, seconds, immediate, done, now());
}

// Slot 0 is the cube the blend leaves, slot 1 the one it goes to. With {A, B} held, setting C for
// 2000 ms at time 10000 gives {B, C}, running from 10000 to 12000; A is dropped even if its own
// blend had not ended.
void cenvironment::set_color_cube(const str_shared& name, u32 ms)
{
    const bool both_empty = m_cube[0].size() == 0 && m_cube[1].size() == 0;
    m_cube[0] = m_cube[1];
    m_cube_start = now();
    m_cube[1] = name;
    m_cube_end = m_cube_start + ms;
    if (g_render)
        g_render->set_color_cube(name, ms);
    // The first cube has nothing to blend from, so it fills both slots; color_cube_blend, which
    // wants two names, then answers true at once. The test was made before the shift, as slot 1 is
    // overwritten by then.
    if (both_empty) {
        m_cube[0] = name;
        if (g_render)
            g_render->set_color_cube(name, ms);
    }
    // on_serial may run before the next on_frame works the factor out again, and would otherwise
    // publish the old blend's factor.
    m_cube_factor = 0;
}

bool cenvironment::color_cube_blend(str_shared& first, str_shared& second, u32& end) const
{
    first = m_cube[0];
    second = m_cube[1];
    end = m_cube_end;
    return first.size() > 0 && second.size() > 0;
}

// Only the names are emptied. That is enough to make color_cube_blend answer false and to have the
// next set_color_cube treated as the first one.
void cenvironment::clear_color_cube()
{
    m_cube[0] = str_shared();
    m_cube[1] = str_shared();
}

ienvironment::blend_state cenvironment::blend_status() const
{
    return {m_mixer.source_name, m_mixer.target_name, m_mixer.weight, m_mixer.end};
}

bool cenvironment::stroke_lightning(const gtl::intrusive_ptr<urender::model>& model, const coloranim* color_anim,
                                    const _matrix& xform, float seconds)
{
    cenv_effect_lightning* lightning = lightning_effect();
    return lightning && lightning->append_lightning(model, color_anim, xform, seconds);
}

bool cenvironment::stroke_lightning(const gtl::intrusive_ptr<urender::model>& model, const coloranim* color_anim,
                                    float seconds, float length, const gtl::weak_ptr<uobject>& first,
                                    const gtl::weak_ptr<uobject>& second)
{
    cenv_effect_lightning* lightning = lightning_effect();
    return lightning && lightning->append_lightning(model, color_anim, seconds, length, first, second);
}

// ---- frames ---------------------------------------------------------------------------

void cenvironment::on_frame()
{
    // Without a level or a preset nothing below moves, the view distance included.
    if (!g_level || m_mixer.source_name.size() == 0 || m_mixer.target_name.size() == 0)
        return;
    const u32 time = now();
    m_cube_factor = cenv_mixer::factor(time, m_cube_start, m_cube_end);
    const _vector& camera = engine.camera().position;
    // The mixer goes first because both effects read its results for this frame: the lightning its
    // lightning part, the sun the current preset and flares_dir. The view distance drifts last, so
    // the mixer has used the value from before the move.
    m_mixer.update(time, camera, r_view_distance);
    if (cenv_effect_lightning* lightning = lightning_effect())
        lightning->on_frame(time, camera, m_mixer.lightning);
    if (cenv_effect_sun* sun = sun_effect()) {
        const env_handle_desc& c = m_mixer.current;
        sun->on_frame(c.sun_shader, m_mixer.flares_dir, c.sun_sprite_color, c.sun_sprite_radius);
    }
    move_view_distance();
}

// Drifts r_view_distance towards its target at a constant rate: from 1.0 to a target of 1.5, a
// speed of 0.5 and a delta of 0.1 make a step of 0.05, so the frame ends at 1.05. A speed of 0
// means that no drift is under way.
void cenvironment::move_view_distance()
{
    if (r_view_distance_speed == 0 || r_view_distance == r_view_distance_target)
        return;
    const float d = r_view_distance_target - r_view_distance;
    const float step = r_view_distance_speed * engine.timing().delta();
    // A step longer than the remaining distance would overshoot and swing about the target, so the
    // last one lands on it exactly.
    if (std::fabs(d) < 1e-7f || step > std::fabs(d))
        r_view_distance = r_view_distance_target;
    else
        r_view_distance += d > 0 ? step : -step;
    if (std::fabs(r_view_distance_target - r_view_distance) < 1e-5f)
        r_view_distance_speed = 0;
}

void cenvironment::on_serial()
{
    // Comes before the copy, so that the renderer's mixer gets this frame's flare placement too.
    m_mixer.place_flare();
    if (m_mixer.source_name.size() > 0 && m_mixer.target_name.size() > 0)
        m_render = m_mixer;
    // Held only for the fill: whoever reads the state under the same lock sees the values of one
    // whole frame. If the mixer had no names, the last copied preset is filled in again.
    threading::scoped_lock<threading::mutex> hold(urender::scene_environment_lock());
    env_fill_scene(m_render, m_cube_factor, m_scene);
}

void env_fill_scene(const cenv_mixer& m, float cube_factor, urender::environment_state& s)
{
    // The colours and numbers of c are already blended, while the sky textures go over as a source
    // and target pair, with environment_blend as the weight between them.
    const env_handle_desc& c = m.current;
    copy4(s.sky_color, c.sky_color);
    copy4(s.fog_color, c.fog_color);
    copy4(s.fog_color2, c.fog_color2);
    s.fog_skygradient = c.fog_skygradient;
    s.fog_height = c.fog_height;
    s.fog_baseheight = c.fog_baseheight;
    s.fog_density = c.fog_density;
    s.wind_direction = c.wind_direction;
    s.wind_speed = c.wind_speed;
    copy4(s.ambient, c.ambient);
    copy4(s.sun_color, c.sun_color);
    s.sky_rotation = c.sky_rotation;
    copy4(s.hemi_color, c.hemi_color);
    s.hemi_spec = c.hemi_spec;
    s.override_active = m.lightning.active;
    copy3(s.override_sky, m.lightning.sky);
    opaque(s.override_sun, m.lightning.sun);
    toward(s.override_sun_dir, m.lightning.direction);
    opaque(s.override_fog, m.lightning.fog);
    opaque(s.override_hemi, m.lightning.hemi);
    // The same range is written again to fog_start and fog_end below; the two pairs must stay
    // equal.
    s.fade_start = m.fog_near;
    s.fade_end = m.fog_far;
    s.environment_blend = m.weight;
    s.colorgrade_blend = cube_factor;
    s.ssr_factor = c.ssr_factor;
    s.sun_shadowrange = c.sun_shadowrange;
    s.sun_scurve = c.sun_scurve;
    s.clouds_scale = c.clouds_scale;
    s.clouds_speed = c.clouds_speed;
    toward(s.sun_dir, m.sun_dir);
    toward(s.flares_dir, m.flares_dir);
    toward(s.lightning_dir, m.lightning.direction);
    s.lightning = m.lightning.active;
    s.valid = m.updated;
    s.sky_texture[0] = m.source.sky_texture;
    s.sky_texture[1] = m.target.sky_texture;
    s.sky_hdr_light_texture[0] = m.source.sky_hdr_light_texture;
    s.sky_hdr_light_texture[1] = m.target.sky_hdr_light_texture;
    s.clouds_texture = c.clouds_texture;
    copy4(s.clouds_color, c.clouds_color);
    s.light_lod = c.light_lod;
    s.fog_start = m.fog_near;
    s.fog_end = m.fog_far;
}

void cenvironment::render_sun()
{
    if (m_sun)
        m_sun->render();
}

void cenvironment::render_lightning()
{
    if (m_lightning)
        m_lightning->render();
}

// ---- the saved record ------------------------------------------------------------------

void cenvironment::load_dynamic(u_archive& in)
{
    // The saved times are offsets from the moment of saving, because engine time differs between
    // runs. A blend ending at 52000 and saved at 50000 is stored as 2000; loaded at 3000, it ends
    // at 5000.
    const u32 time = now();
    m_mixer.load_dynamic(in, m_library, time);
    const str_shared cube0 = archive_fields::r_reference(in, 0, "color_cube0", "choose");
    const str_shared cube1 = archive_fields::r_reference(in, 0, "color_cube1", "choose");
    const s32 cube_time0 = in.r_s32(0, "color_cube_time0");
    const s32 cube_time1 = in.r_s32(0, "color_cube_time1");
    // The cube's fields are read into locals first, so a failed archive leaves the cube's names
    // and times as they were.
    if (in.failed())
        return;
    m_cube[0] = cube0;
    m_cube[1] = cube1;
    m_cube_start = time + u32(cube_time0);
    m_cube_end = time + u32(cube_time1);
}

void cenvironment::save_dynamic(u_archive& out) const
{
    const u32 time = now();
    m_mixer.save_dynamic(out, time);
    out.w_str(0, "color_cube0", "choose", m_cube[0]);
    out.w_str(0, "color_cube1", "choose", m_cube[1]);
    // The difference is unsigned and wraps, and the cast makes it signed again: a start 1000 ms in
    // the past is stored as -1000. Adding it back in load_dynamic wraps the same way and gives
    // time - 1000.
    out.w_s32(0, "color_cube_time0", "s32", s32(m_cube_start - time));
    out.w_s32(0, "color_cube_time1", "s32", s32(m_cube_end - time));
}
