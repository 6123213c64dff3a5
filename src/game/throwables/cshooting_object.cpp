/*
 * Fires bullets for an object that shoots and runs what goes with a shot: spread, flame, smoke,
 * shells and the flash light. Settings come from the loaded record and from weapon_data, while the
 * owner says where the muzzle is through current_fire_point and its like. Both fire_bullet
 * overloads scatter a direction and meet in do_fire_bullet, which widens the dispersion, remembers
 * the shot and hands it to the bullet server. Starting an effect is only half of it: update_so
 * must keep running with the elapsed milliseconds to fade the light, move the flame and shrink the
 * dispersion.
 */
#include "game/throwables/cshooting_object.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/coloranim.h"
#include "core/math/matrix4.h"
#include "core/math/object_math.h"
#include "game/throwables/bullets/bullet_server.h"
#include "network/net_core.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "objects/scheduler/entity_scheduler.h"
#include "particles/particle_effect.h"
#include "uRender/front/server.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Rates are kept as seconds per shot: 60 / rate (0 gives an infinite
// interval, and saves back as 0).
float interval_of(float rate) { return 60.0f / rate; }

// on_get_shot_params hands out the record's fifteen words from the power on
// and the flag word after them, in the bullet server's block.
static_assert(offsetof(weapon_params, material) == 13 * 4 && offsetof(weapon_params, hit_type) == 14 * 4 &&
              offsetof(weapon_params, extra) == 15 * 4);

} // namespace

void cshooting_object::static_params::load(u_archive& in, u16)
{
    // An archive without this section leaves the four spread limits as they were.
    if (auto section = in.do_r_section(0, "axis_disp")) {
        axis_disp.left_axis = section->r_fp32(0, "left_axis");
        axis_disp.up_axis = section->r_fp32(0, "up_axis");
        axis_disp.right_axis = section->r_fp32(0, "right_axis");
        axis_disp.down_axis = section->r_fp32(0, "down_axis");
    }
    particles.load(in);
    light.load(in);
    weapon.load(in);
    min_radius = in.r_fp32(0, "min_radius");
    max_radius = in.r_fp32(0, "max_radius");
    fire_bone = in.r_str(0, "fire_bone");
    shell_bone = in.r_str(0, "shell_bone");
    light_point = in.r_vec3f(0, "light_point");
    shell_particles = r_particles(in, "shell_particles");
    shell_occlusion_distance = in.r_fp32(0, "shell_occlusion_distance");
    // Derived here and not saved; on_shell_drop compares squared distances with it and needs no
    // square root.
    shell_occlusion_distance_sq = shell_occlusion_distance * shell_occlusion_distance;
    shell_drop = in.r_bool(0, "shell_drop");
    noobtube_interval = interval_of(in.r_fp32(0, "noobtube_rpm"));
    noobgun_interval = interval_of(in.r_fp32(0, "noobgun_rpm"));
    one_shot_weapon = in.r_bool(0, "one_shot_weapon");
}

void cshooting_object::static_params::save(u_archive& out) const
{
    // In place (the static-data layout) the section is the record itself;
    // a chunked archive gets the chunk its load reads.
    if (auto section = out.do_w_section(0, "axis_disp", "section")) {
        section->w_fp32(0, "left_axis", "fp32", axis_disp.left_axis);
        section->w_fp32(0, "up_axis", "fp32", axis_disp.up_axis);
        section->w_fp32(0, "right_axis", "fp32", axis_disp.right_axis);
        section->w_fp32(0, "down_axis", "fp32", axis_disp.down_axis);
    }
    particles.save(out);
    light.save(out);
    weapon.save(out);
    out.w_fp32(0, "min_radius", "fp32", min_radius);
    out.w_fp32(0, "max_radius", "fp32", max_radius);
    out.w_str(0, "fire_bone", "stringz", fire_bone);
    out.w_str(0, "shell_bone", "stringz", shell_bone);
    out.w_vec3f(0, "light_point", "vec3f", light_point);
    w_particles(out, "shell_particles", shell_particles);
    out.w_fp32(0, "shell_occlusion_distance", "fp32", shell_occlusion_distance);
    out.w_bool(0, "shell_drop", "bool", shell_drop);
    // interval_of undoes itself: 600 shots a minute are loaded as 0.1 s, and 60 / 0.1 writes 600
    // again.
    out.w_fp32(0, "noobtube_rpm", "fp32", interval_of(noobtube_interval));
    out.w_fp32(0, "noobgun_rpm", "fp32", interval_of(noobgun_interval));
    out.w_bool(0, "one_shot_weapon", "bool", one_shot_weapon);
}

// Each object draws its scatter from a random stream of its own, seeded once from the game's
// generator.
cshooting_object::cshooting_object() { random.seed = urandom::game.draw(); }

const cshooting_object::static_params& cshooting_object::shooting_params() const
{
    // An object without a record shares this default one, so callers can use the result without a
    // null test.
    static const static_params none;
    return m_params ? *m_params : none;
}

cshooting_object::fire_base cshooting_object::find_fire_base_params() const
{
    const shooting_weapon_data& data = weapon_data();
    const bool survival = net_core::net_survival_mode();
    fire_base out;
    // Survival mode scales only the base and the aim factor; the limits and the other factors stay
    // as the weapon data gives them.
    out.base = data.dispersion_base * (survival ? data.dispersion_base_surv : 1.0f);
    out.min = data.dispersion_min;
    out.max = one_shot_weapon() ? data.dispersion_max_npc : data.dispersion_max;
    out.move = data.dispersion_move_factor;
    out.aim = data.dispersion_aim * (survival ? data.dispersion_aim_surv : 1.0f);
    out.lh = data.dispersion_lh;
    out.inc = data.dispersion_inc;
    return out;
}

void cshooting_object::find_fire_params(float (&out)[8]) const
{
    const weapon_params& bullet = weapon_data().bullet;
    // Callers find the values by position, so the order must stay: slots 0 to 2 repeat the fire
    // distance, and slot 6 is the rate from rps(), not a bullet field.
    const float values[8] = {bullet.fire_distance,   bullet.fire_distance,   bullet.fire_distance, bullet.power_falloff,
                             bullet.impulse_falloff, bullet.head_coef, rps(),                 bullet.power};
    for (int i = 0; i < 8; ++i)
        out[i] = values[i];
}

void cshooting_object::on_create_model(uskeleton::skeleton* skeleton, bool need_fire_bones, const char* name)
{
    // Reset before the early return, so that a changed or missing model cannot leave bone ids of
    // the previous skeleton behind.
    fire_bone = shell_bone = 0xFFFF;
    const uskeleton::skeleton_value* definition =
        skeleton && skeleton->model ? skeleton->model->skeleton.get() : nullptr;
    if (!need_fire_bones || !definition)
        return;
    fire_bone = definition->attp_id(shooting_params().fire_bone);
    shell_bone = definition->attp_id(shooting_params().shell_bone);
    // Only a fire bone that is named but not found is reported; an empty name is a valid choice,
    // and a missing shell bone stays silent.
    if (fire_bone == 0xFFFF && shooting_params().fire_bone.size())
        rlog("~ %s: the model has no fire locator \"%s\"", name ? name : "?", shooting_params().fire_bone.c_str());
}

// ---- the muzzle flame ------------------------------------------------------------------------

namespace {

constexpr float flame_view_radius = 5.0f;

rparticles::effect* control_of(const gtl::intrusive_ptr<urender::model>& model)
{
    return model ? model->p_control() : nullptr;
}

} // namespace

void cshooting_object::start_flame_particles()
{
    // A listener that answers "replaced" every time restarts the flame
    // once, not without end.
    for (int round = 0; round < 2; ++round) {
        const str_shared& name = flame_particles();
        if (!name.size())
            return;
        const _vector at = current_fire_point(1);
        // A flame whose sphere of radius 5 around the fire point lies outside the view is not
        // started at all.
        if (!engine.camera().view.overlap_sphere({{at.x, at.y, at.z}, flame_view_radius}))
            return;
        // Without a listener the flame is a model in the world. With one, the listener gets the
        // HUD name, and a true answer runs the loop again, which asks for the name and the
        // listener afresh.
        if (!flame) {
            start_world_flame(name);
            return;
        }
        if (!flame->on_start_flame_particles(flame_particles_hud()))
            return;
    }
}

void cshooting_object::start_world_flame(const str_shared& name)
{
    rparticles::effect* control = control_of(flame_model);
    // A looped flame that is still playing carries on, so quick fire does not restart it at each
    // shot. This test precedes the one for the name, so a new name takes effect only after the
    // looped effect has ended.
    if (control && control->looped() && control->playing())
        return;
    if (!flame_model || !(flame_model->name() == name)) {
        flame_model = g_render->model_create_particles(name);
        control = control_of(flame_model);
    }
    if (!control)
        return;
    // Needed for a rewound effect as well, although only play takes the emitter: the call also
    // refreshes flame_xform, which update_renderable hands to the renderer.
    const matrix_43T emitter = place_flame();
    if (control->playing())
        control->rewind();
    else
        control->play(emitter, {0, 0, 0}, 1, 1);
}

matrix_43T cshooting_object::place_flame()
{
    // The muzzle transform goes to exactly one of two places. Restricted parts stay in local space
    // and flame_xform carries them; otherwise the emitter carries it and flame_xform is the
    // identity. Using both would apply the transform twice.
    _matrix barrel = particles_xform();
    barrel.c = current_fire_point(1);
    barrel.c.w = 1;
    if (flame_parts_restricted()) {
        flame_xform = barrel;
        return matrix4::to_43T(matrix4::identity());
    }
    flame_xform = matrix4::identity();
    return matrix4::to_43T(barrel);
}

void cshooting_object::update_flame_particles(u32 dt)
{
    if (flame)
        flame->on_update_flame_particles(dt);
    rparticles::effect* control = control_of(flame_model);
    if (!control || !control->playing())
        return;
    // Moves the emitter to the muzzle again, since the object may have moved or turned since the
    // last step.
    control->move(place_flame(), {0, 0, 0}, {1, 1, 1});
    control->update(0);
}

void cshooting_object::stop_flame_particles()
{
    if (rparticles::effect* control = control_of(flame_model))
        control->stop(1);
    if (flame)
        flame->on_stop_flame_particles();
}

void cshooting_object::update_renderable(uscheduler_spu::renderstate& state) const
{
    rparticles::effect* control = control_of(flame_model);
    // The state is given the address of the flame_xform member, hence the cast in a const method.
    // An effect that is not playing adds nothing.
    if (control && control->playing())
        (void)state.add(const_cast<_matrix*>(&flame_xform), flame_model);
}

const str_shared& cshooting_object::flame_particles_hud() const
{
    // A weapon without a HUD effect of its own uses the world effect in the hands too.
    const str_shared& hud = particles_data().flame_particles_hud;
    return hud.size() ? hud : flame_particles();
}

const str_shared& cshooting_object::smoke_particles_hud() const
{
    const str_shared& hud = particles_data().smoke_particles_hud;
    return hud.size() ? hud : smoke_particles();
}

void cshooting_object::start_smoke_particles()
{
    const str_shared& name = so_hud_item() ? smoke_particles_hud() : smoke_particles();
    start_free_particles(name, particles_xform(), current_fire_point(1), parent_vel());
}

void cshooting_object::start_shot_particles()
{
    // Uses the position and direction that do_fire_bullet stored, so it must come after the shot.
    // The direction also serves as the particles' velocity.
    start_free_particles(shot_particles(), particles_xform(), {last_shot_pos.x, last_shot_pos.y, last_shot_pos.z, 1},
                         last_shot_dir);
}

void cshooting_object::start_free_particles(const str_shared& name, const _matrix& m, const _vector& pos,
                                            const _vec3<float>& velocity)
{
    if (!g_level || !name.size())
        return;
    // Only the axes of m are used; its position is replaced by pos.
    _matrix where = m;
    where.c = {pos.x, pos.y, pos.z, 1};
    g_level->play_particles(matrix4::to_43T(where), velocity, name, {}, str_shared::empty, 0);
}

void cshooting_object::on_shell_drop(const _vector& pos)
{
    const static_params& params = shooting_params();
    if (!need_drop_shell() || !params.shell_particles.size())
        return;
    const _vector& eye = engine.camera().position;
    const float dx = pos.x - eye.x, dy = pos.y - eye.y, dz = pos.z - eye.z;
    // Shells beyond the limit from the camera are not shown. With a limit of 20, an offset of (12,
    // 0, 16) gives 144 + 256 = 400, which is not above 400, so the shell still appears.
    if (dx * dx + dy * dy + dz * dz > params.shell_occlusion_distance_sq)
        return;
    start_free_particles(params.shell_particles, shell_xform(), pos, parent_vel());
}

namespace {

_vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// `v` scaled to unit length; `v` itself when its length is below 1e-7.
_vec3<float> unit_or_same(const _vec3<float>& v)
{
    const float length = object_math::length_of(v);
    return length < 1e-7f ? v : _vec3<float>{v.x / length, v.y / length, v.z / length};
}

bool finite(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// ---- the muzzle light ------------------------------------------------------------------------

const str_shared& cshooting_object::select_light_color_anim() const
{
    // The select_light functions share one rule: the weapon's own value wins, and an empty name or
    // a negative number means that the record's value is taken.
    const str_shared& own = light_data().light_coloranim;
    return own.size() ? own : shooting_params().light.light_coloranim;
}

float cshooting_object::select_light_cone() const
{
    const float own = light_data().light_cone;
    return own < 0 ? shooting_params().light.light_cone : own;
}

const str_shared& cshooting_object::select_light_proj() const
{
    const str_shared& own = light_data().light_proj;
    return own.size() ? own : shooting_params().light.light_proj;
}

float cshooting_object::select_light_var_range() const
{
    const float own = light_data().light_var_range;
    return own < 0 ? shooting_params().light.light_var_range : own;
}

float cshooting_object::select_light_base_range() const
{
    const float own = light_data().light_range;
    return own < 0 ? shooting_params().light.light_range : own;
}

float cshooting_object::select_light_var_color() const
{
    const float own = light_data().light_var_color;
    return own < 0 ? shooting_params().light.light_var_color : own;
}

_vec4<float> cshooting_object::select_light_base_color() const
{
    const _vec4<float>& own = light_data().light_color;
    // One negative component of x, y or z rejects the whole colour, including w, so the two
    // sources are never mixed.
    return own.x < 0 || own.y < 0 || own.z < 0 ? shooting_params().light.light_color : own;
}

float cshooting_object::cur_light_lifetime() const
{
    // An animation of 34 ms or less would leave nothing (or wrap): it gets
    // the floor of a flash without one.
    const float seconds =
        color_anim ? (float(color_anim->length) - 34.0f) / 1000.0f : light_data().light_time;
    // An animation of 534 ms gives 0.5 s, while one of 20 ms gives -0.014 and is raised to 0.001.
    // The floor also keeps light_update from dividing by zero.
    return std::max(seconds, 0.001f);
}

void cshooting_object::light_create()
{
    light = g_render->create_light();
    // Cleared before the light is tested, so that after a failed creation cur_light_lifetime uses
    // light_time and not an old animation.
    color_anim = nullptr;
    if (!light)
        return;
    const str_shared& anim = select_light_color_anim();
    color_anim = anim.size() ? canim_lib->get_animation(anim) : nullptr;
    light->notify_change();
    urender::light_data& data = light->data;
    data.color_anim = color_anim;
    data.color_anim_start = 0;
    // The light is made switched off, with its type taken from the weapon's data; light_start sets
    // the enabled bit.
    data.flags = (data.flags & ~(urender::light_flags::type_mask | urender::light_flags::enabled)) |
                 (light_data().light_type & urender::light_flags::type_mask) | urender::light_flags::mul_by_ao;
    data.cone = select_light_cone();
    data.texture = select_light_proj();
}

void cshooting_object::light_off()
{
    if (!light)
        return;
    urender::light_data& data = light->data;
    // The argument says whether the enabled bit is about to flip, so it must be worked out before
    // the flags change. light_start does the same for the other direction.
    light->notify_change((data.flags & urender::light_flags::enabled) != 0);
    data.color_anim = nullptr;
    data.flags &= ~urender::light_flags::enabled;
}

void cshooting_object::light_start()
{
    if (!light)
        light_create();
    const u32 frame = engine.frame();
    // Several shots in one frame share a single flash; without this each would draw a new colour
    // and range.
    if (frame == light_frame)
        return;
    light_frame = frame;
    light_time_left = cur_light_lifetime();
    light_first_step = true;
    const _vec4<float> base = select_light_base_color();
    const float v = select_light_var_color();
    const float u1 = urandom::game.unit(), u2 = urandom::game.unit(), u3 = urandom::game.unit();
    // Each channel is shifted by its own draw within plus or minus v and then multiplied by w. For
    // a base of 0.8, v of 0.1, a draw of 0.75 and w of 2: (0.8 + 0.15 - 0.1) * 2 = 1.7.
    light_color = {(base.x + 2 * u1 * v - v) * base.w, (base.y + 2 * u2 * v - v) * base.w,
                   (base.z + 2 * u3 * v - v) * base.w, base.w};
    const float w = select_light_var_range();
    // Shifted in the same way: a base of 5, a variation of 1 and a draw of 0.25 give 4.5.
    light_range = select_light_base_range() + 2 * urandom::game.unit() * w - w;
    // The lifetime has a floor of 0.001, so it is the range that normally decides here: a flash of
    // no reach is switched off and not enabled.
    if (std::fabs(light_time_left) < 1e-7f || std::fabs(light_range) < 1e-7f) {
        light_off();
        return;
    }
    if (!light)
        return;
    urender::light_data& data = light->data;
    light->notify_change((data.flags & urender::light_flags::enabled) == 0);
    data.flags |= urender::light_flags::enabled;
    // A step of 0 ms places and colours the light at once at full strength, and leaves
    // light_first_step set for the first step with real time.
    light_update(0);
}

void cshooting_object::light_update(u32 dt)
{
    // Nothing to do once the flash has run out or before one has started.
    if (light_time_left <= 0)
        return;
    light_time_left -= float(dt) / 1000.0f;
    // The step right after a start, in the frame the flash began, keeps at
    // least half of it: a frame longer than the flash (a few frames a
    // second) would otherwise put it out before it is ever drawn.
    if (light_first_step && dt != 0) {
        light_first_step = false;
        // With a lifetime of 0.1 s and a frame of 250 ms the time left falls to -0.15 and is
        // raised to 0.05, so the flash is drawn at half strength.
        light_time_left = std::max(light_time_left, cur_light_lifetime() / 2);
    }
    if (light_time_left <= 0) {
        light_off();
        return;
    }
    if (!light)
        return;
    // Falls from 1 at the start towards 0 and drives the position, the colour and the range alike.
    const float k = light_time_left / cur_light_lifetime();
    const _vector p = current_fire_point(1);
    const _vector fire = current_fire_direction(1);
    const _vec3<float> d = {fire.x, fire.y, fire.z};
    urender::light_data& data = light->data;
    light->notify_change();
    // A direction of zero length or not finite would place the light at
    // NaN: it keeps its last placement.
    if (finite(d) && object_math::length_of(d) >= 1e-7f) {
        // The light slides back along the barrel: half of d ahead of the fire point at k = 1, on
        // it at k = 0.5, and behind it after that.
        data.position = {p.x + (k - 0.5f) * d.x, p.y + (k - 0.5f) * d.y, p.z + (k - 0.5f) * d.z};
        data.direction = unit_or_same(d);
        // Using the larger of x and y keeps n above zero for a nonzero direction. For d = (0, 0,
        // 1) the x branch gives n = 1, a perpendicular of (-1, 0, 0) and an axis of (0, 1, 0).
        const bool x_major = std::fabs(d.x) >= std::fabs(d.y);
        const float n = x_major ? std::sqrt(d.x * d.x + d.z * d.z) : std::sqrt(d.y * d.y + d.z * d.z);
        const _vec3<float> perpendicular =
            x_major ? _vec3<float>{-d.z / n, 0, d.x / n} : _vec3<float>{0, d.z / n, -d.y / n};
        const _vec3<float> right = cross(perpendicular, d);
        // A cross product that vanishes has no direction, so the axis keeps its previous value.
        if (right.x * right.x + right.y * right.y + right.z * right.z > 1.1754944e-38f)
            data.axis = unit_or_same(right);
    }
    data.shadow_clarity = 0.1f;
    data.color = {light_color.x * k, light_color.y * k, light_color.z * k, light_color.w * k};
    data.range = urender::light_range_of(data.type(), data.near_plane, light_range * k);
}

void cshooting_object::light_stop() { light_off(); }

void cshooting_object::light_destroy()
{
    // The light is switched off, with its notice of the change, while the handle still exists. The
    // time below zero then makes light_update return at once until the next start.
    light_stop();
    light.reset();
    light_time_left = -0.0000001f;
}

void cshooting_object::update_so(u32 dt)
{
    light_update(dt);
    update_flame_particles(dt);
    const shooting_weapon_data& data = weapon_data();
    // dispersion_dec is a rate per second: at 2, a step of 50 ms takes off 0.1. The lower limit is
    // applied last and so wins if the two limits cross.
    const float decayed = dispersion - float(dt) * dispersion_dec() / 1000.0f;
    dispersion = std::max(std::min(decayed, data.dispersion_max), data.dispersion_min);
}


void cshooting_object::fire_bullet(const _vec3<float>& pos, const _vec3<float>& dir, float angle,
                                   const ccartridge& cartridge, const weapon_params& params,
                                   const gtl::weak_ptr<uobject>& initiator, const gtl::weak_ptr<uobject>& weapon,
                                   bool aiming, bool silent, bool notify)
{
    // z and phi choose a point on the unit sphere, which is then scaled by a random part of
    // tan(angle). An angle of 0.1 moves a unit direction by about 0.1003 at most, if the draws lie
    // between 0 and 1.
    const float z = 2 * random.f() - 1;
    const float phi = 2 * 3.14159265f * random.f();
    // Rounding could push 1 - z * z just below zero, and the square root would then be NaN.
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    const float k = std::tan(angle) * random.f();
    const _vec3<float> scattered =
        unit_or_same({dir.x + k * r * std::cos(phi), dir.y + k * r * std::sin(phi), dir.z + k * z});
    do_fire_bullet(pos, finite(scattered) ? scattered : dir, cartridge, params, initiator, weapon, aiming, silent,
                   notify);
}

void cshooting_object::fire_bullet(const _vector& start, const _vector& direction, const _vector& right, float angle,
                                   const ccartridge& cartridge, const weapon_params& shot,
                                   const gtl::weak_ptr<uobject>& initiator, const gtl::weak_ptr<uobject>& weapon,
                                   bool aiming, int silent, bool notify)
{
    const _vec3<float> dir = {direction.x, direction.y, direction.z};
    // Builds two axes across the direction. The side axis is computed again from up, so it is
    // perpendicular to dir even if the given right is not.
    const _vec3<float> up = unit_or_same(cross(dir, {right.x, right.y, right.z}));
    const _vec3<float> side = unit_or_same(cross(up, dir));
    const axis_dispersion& axes = shooting_params().axis_disp;
    const float u = random.f(), d = random.f();
    // Up and down have separate limits and draws, and their difference decides. With limits 1 and
    // 0.5 and draws 0.8 and 0.4 it is 0.8 - 0.2 = 0.6, which at an angle of 0.5 gives 0.3. The
    // clamp keeps the offset within the angle whatever the limits are.
    const float a = std::clamp(axes.up_axis * u - axes.down_axis * d, -1.0f, 1.0f) * angle;
    const float r = random.f(), l = random.f();
    const float b = std::clamp(axes.right_axis * r - axes.left_axis * l, -1.0f, 1.0f) * angle;
    const _vec3<float> scattered = {dir.x + up.x * a + side.x * b, dir.y + up.y * a + side.y * b,
                                    dir.z + up.z * a + side.z * b};
    // If the offsets cancel the direction out there is nothing to normalise, and the bullet flies
    // along the unscattered one.
    const _vec3<float> out = object_math::length_of(scattered) < 1e-7f ? dir : unit_or_same(scattered);
    do_fire_bullet({start.x, start.y, start.z}, finite(out) ? out : dir, cartridge, shot, initiator, weapon, aiming,
                   silent != 0, notify);
}

void cshooting_object::do_fire_bullet(const _vec3<float>& pos, const _vec3<float>& dir, const ccartridge& cartridge,
                                      const weapon_params& params, const gtl::weak_ptr<uobject>& initiator,
                                      const gtl::weak_ptr<uobject>& weapon, bool aiming, bool silent, bool notify)
{
    const fire_base base = find_fire_base_params();
    // The step widens the spread for later shots; this bullet's direction was already scattered by
    // the caller. When aiming, an increment of 0.2 with an aim factor of 0.5 adds 0.1.
    const float step = aiming ? base.inc * base.aim : base.inc;
    dispersion = std::max(std::min(dispersion + step, base.max), base.min);
    // Stored even when no bullet server exists, so start_shot_particles still has its place and
    // direction.
    last_shot_pos = pos;
    last_shot_dir = dir;
    if (bullet_server* server = g_level ? g_level->bullets : nullptr) {
        const bool players = initiator.get() == g_level->player();
        // The last argument is 0 for shots by the level's player and 1 for the others.
        server->add_bullet(pos, dir, params, cartridge, initiator, weapon, silent ? 1 : 0, players ? 0 : 1);
    }
    if (notify)
        fire_notify(weapon, initiator);
}

void cshooting_object::fire_notify(const gtl::weak_ptr<uobject>& weapon, const gtl::weak_ptr<uobject>& owner) const
{
    uobject* shooter = owner.get();
    base_npc* body = shooter ? shooter->dcast_base_npc() : nullptr;
    // Only a shooter that is a base_npc is told. A weapon that has gone does not stop the notice;
    // it is passed on as null.
    if (!body)
        return;
    uobject* gun = weapon.get();
    body->notify_is_fire(gun ? gun->dcast_weapon() : nullptr, nullptr);
}
