#include "game/throwables/cshooting_object.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/throwables/bullet_server.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "vEdiroz/level/igame_level.h"

void cshooting_object::static_params::load(u_archive& in, u16)
{
    particles.load(in);
    light.load(in);
    weapon.load(in);
    one_shot_weapon = in.r_bool(0, "one_shot_weapon");
    fire_bone = in.r_str(0, "fire_bone");
    shell_bone = in.r_str(0, "shell_bone");
}

void cshooting_object::static_params::save(u_archive& out) const
{
    particles.save(out);
    light.save(out);
    weapon.save(out);
    out.w_bool(0, "one_shot_weapon", "bool", one_shot_weapon);
    out.w_str(0, "fire_bone", "stringz", fire_bone);
    out.w_str(0, "shell_bone", "stringz", shell_bone);
}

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

void cshooting_object::find_fire_params(float (&out)[8], bool survival) const
{
    const fire_base base = find_fire_base_params(survival);
    const float values[8] = {base.base, base.min, base.max, base.move, base.aim, base.lh, base.inc, weapon_data().rpm};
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

void cshooting_object::fire_bullet(const _vec3<float>& pos, const _vec3<float>& dir, float angle,
                                   const ccartridge& cartridge, const weapon_params& params,
                                   const gtl::weak_ptr<uobject>& initiator, const gtl::weak_ptr<uobject>& weapon,
                                   bool aiming, bool silent)
{
    const float z = 2 * random.f() - 1;
    const float phi = 2 * 3.14159265f * random.f();
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    const float k = std::tan(angle) * random.f();
    _vec3<float> scattered = {dir.x + k * r * std::cos(phi), dir.y + k * r * std::sin(phi), dir.z + k * z};
    const float length =
        std::sqrt(scattered.x * scattered.x + scattered.y * scattered.y + scattered.z * scattered.z);
    if (length > 0)
        scattered = {scattered.x / length, scattered.y / length, scattered.z / length};
    do_fire_bullet(pos, scattered, cartridge, params, initiator, weapon, aiming, silent);
}

void cshooting_object::fire_bullet(const _vector& start, const _vector& direction, const _vector&, float,
                                   const ccartridge& cartridge, const weapon_params& shot,
                                   const gtl::weak_ptr<uobject>& initiator, const gtl::weak_ptr<uobject>& weapon,
                                   bool aiming, int silent, bool)
{
    _vec3<float> dir = {direction.x, direction.y, direction.z};
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (length >= 1e-7f)
        dir = {dir.x / length, dir.y / length, dir.z / length};
    do_fire_bullet({start.x, start.y, start.z}, dir, cartridge, shot, initiator, weapon, aiming, silent != 0);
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
