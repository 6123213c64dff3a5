#include "game/throwables/cshooting_object.h"

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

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
