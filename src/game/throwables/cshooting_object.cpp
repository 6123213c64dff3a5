#include "game/throwables/cshooting_object.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/throwables/bullet_server.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Rates are kept as seconds per shot: 60 / rate (0 gives an infinite
// interval, and saves back as 0).
float interval_of(float rate) { return 60.0f / rate; }

} // namespace

void cshooting_object::static_params::load(u_archive& in, u16)
{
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
    out.w_fp32(0, "noobtube_rpm", "fp32", interval_of(noobtube_interval));
    out.w_fp32(0, "noobgun_rpm", "fp32", interval_of(noobgun_interval));
    out.w_bool(0, "one_shot_weapon", "bool", one_shot_weapon);
}

cshooting_object::cshooting_object() { random.seed = urandom::game.draw(); }

const cshooting_object::static_params& cshooting_object::shooting_params() const
{
    static const static_params none;
    return m_params ? *m_params : none;
}

cshooting_object::fire_base cshooting_object::find_fire_base_params(bool survival) const
{
    const shooting_weapon_data& data = weapon_data();
    fire_base out;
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
    const float values[8] = {bullet.fire_distance,   bullet.fire_distance,   bullet.fire_distance, bullet.power_falloff,
                             bullet.impulse_falloff, bullet.head_coef, rps(),                 bullet.power};
    for (int i = 0; i < 8; ++i)
        out[i] = values[i];
}

void cshooting_object::on_create_model(uskeleton::skeleton* skeleton, bool need_fire_bones, const char* name)
{
    fire_bone = shell_bone = 0xFFFF;
    const uskeleton::skeleton_value* definition =
        skeleton && skeleton->model ? skeleton->model->skeleton.get() : nullptr;
    if (!need_fire_bones || !definition)
        return;
    fire_bone = definition->attp_id(shooting_params().fire_bone);
    shell_bone = definition->attp_id(shooting_params().shell_bone);
    if (fire_bone == 0xFFFF && shooting_params().fire_bone.size())
        rlog("~ %s: the model has no fire locator \"%s\"", name ? name : "?", shooting_params().fire_bone.c_str());
}

void cshooting_object::stop_flame_particles()
{
    if (flame)
        flame->on_stop_flame_particles();
}

const str_shared& cshooting_object::flame_particles_hud() const
{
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
    start_free_particles(shot_particles(), particles_xform(), {last_shot_pos.x, last_shot_pos.y, last_shot_pos.z, 1},
                         last_shot_dir);
}

void cshooting_object::start_free_particles(const str_shared& name, const _matrix& m, const _vector& pos,
                                            const _vec3<float>& velocity)
{
    if (!g_level || !name.size())
        return;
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
    if (dx * dx + dy * dy + dz * dz > params.shell_occlusion_distance_sq)
        return;
    start_free_particles(params.shell_particles, shell_xform(), pos, parent_vel());
}

void cshooting_object::update_so(u32 dt)
{
    const shooting_weapon_data& data = weapon_data();
    const float decayed = dispersion - float(dt) * dispersion_dec() / 1000.0f;
    dispersion = std::max(std::min(decayed, data.dispersion_max), data.dispersion_min);
}

namespace {

_vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length_of(const _vec3<float>& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// `v` scaled to unit length; `v` itself when its length is below 1e-7.
_vec3<float> unit_or_same(const _vec3<float>& v)
{
    const float length = length_of(v);
    return length < 1e-7f ? v : _vec3<float>{v.x / length, v.y / length, v.z / length};
}

bool finite(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

void cshooting_object::fire_bullet(const _vec3<float>& pos, const _vec3<float>& dir, float angle,
                                   const ccartridge& cartridge, const weapon_params& params,
                                   const gtl::weak_ptr<uobject>& initiator, const gtl::weak_ptr<uobject>& weapon,
                                   bool aiming, bool silent)
{
    const float z = 2 * random.f() - 1;
    const float phi = 2 * 3.14159265f * random.f();
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    const float k = std::tan(angle) * random.f();
    const _vec3<float> scattered =
        unit_or_same({dir.x + k * r * std::cos(phi), dir.y + k * r * std::sin(phi), dir.z + k * z});
    do_fire_bullet(pos, finite(scattered) ? scattered : dir, cartridge, params, initiator, weapon, aiming, silent);
}

void cshooting_object::fire_bullet(const _vector& start, const _vector& direction, const _vector& right, float angle,
                                   const ccartridge& cartridge, const weapon_params& shot,
                                   const gtl::weak_ptr<uobject>& initiator, const gtl::weak_ptr<uobject>& weapon,
                                   bool aiming, int silent, bool)
{
    const _vec3<float> dir = {direction.x, direction.y, direction.z};
    const _vec3<float> up = unit_or_same(cross(dir, {right.x, right.y, right.z}));
    const _vec3<float> side = unit_or_same(cross(up, dir));
    const axis_dispersion& axes = shooting_params().axis_disp;
    const float u = random.f(), d = random.f();
    const float a = std::clamp(axes.up_axis * u - axes.down_axis * d, -1.0f, 1.0f) * angle;
    const float r = random.f(), l = random.f();
    const float b = std::clamp(axes.right_axis * r - axes.left_axis * l, -1.0f, 1.0f) * angle;
    const _vec3<float> scattered = {dir.x + up.x * a + side.x * b, dir.y + up.y * a + side.y * b,
                                    dir.z + up.z * a + side.z * b};
    const _vec3<float> out = length_of(scattered) < 1e-7f ? dir : unit_or_same(scattered);
    do_fire_bullet({start.x, start.y, start.z}, finite(out) ? out : dir, cartridge, shot, initiator, weapon, aiming,
                   silent != 0);
}

void cshooting_object::do_fire_bullet(const _vec3<float>& pos, const _vec3<float>& dir, const ccartridge& cartridge,
                                      const weapon_params& params, const gtl::weak_ptr<uobject>& initiator,
                                      const gtl::weak_ptr<uobject>& weapon, bool aiming, bool silent)
{
    const fire_base base = find_fire_base_params(net_core::net_survival_mode());
    const float step = aiming ? base.inc * base.aim : base.inc;
    dispersion = std::max(std::min(dispersion + step, base.max), base.min);
    last_shot_pos = pos;
    last_shot_dir = dir;
    bullet_server* server = g_level ? g_level->bullets : nullptr;
    if (!server)
        return;
    const uobject* shooter = initiator.get();
    const bool players = shooter == g_level->player();
    server->add_bullet(pos, dir, params, cartridge, initiator, weapon, silent ? 1 : 0, players ? 0 : 1);
}
