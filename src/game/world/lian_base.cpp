/*
 * Joins two parts, the animated entity and the add shell, by forwarding each load, save, update
 * and unload to both. The entity part goes first every time, so the add shell works on what the
 * entity has just produced or read.
 */
#include "game/world/lian_base.h"

#include "animation/skeleton/skeleton.h"

void lian_base::static_params::load(u_archive& in, u16 version)
{
    centity::static_params::load(in, version);
    monster.load(in, version);
}

void lian_base::static_params::save(u_archive& out) const
{
    centity::static_params::save(out);
    monster.save(out);
}

void lian_base::on_load_static_data()
{
    anim_entity::on_load_static_data();
    // The add shell keeps a pointer into the class record, not a copy, so the record must outlive
    // its use there.
    if (params)
        m_add_shell.params = &static_cast<const static_params*>(params)->monster;
}

void lian_base::update_xform(u32 dt, _matrix& out)
{
    anim_entity::update_xform(dt, out);
    m_add_shell.update_add_shell(dt, out);
}

void lian_base::load_dynamic(u_archive& in, u16 version)
{
    anim_entity::load_dynamic(in, version);
    // Reads in the order save_dynamic writes, entity then add shell; changing one side alone would
    // misread the stream.
    m_add_shell.load_dynamic(in, this);
    destroy_physics_shell();
}

void lian_base::save_dynamic(u_archive& out)
{
    anim_entity::save_dynamic(out);
    m_add_shell.save_dynamic(out);
}

void lian_base::unload_dynamic()
{
    anim_entity::unload_dynamic();
    m_add_shell.unload_dynamic();
}

void lian_base::collision_hit_params(u16 bone, float& power, float& impulse) const
{
    m_add_shell.collision_hit_params(bone, power, impulse);
}

void lian_base::write_param(const str_shared& name, float value)
{
    const uskeleton::skeleton* bones = model ? skeleton() : nullptr;
    const uskeleton::skeleton_value* def = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    uskeleton::param_values& values = sequence_params();
    // Definitions and values are matched by index, so the loop stops at the shorter of the two;
    // without a model or skeleton it does not run.
    for (u32 i = 0; def && i < def->params.size() && i < values.size(); ++i)
        if (def->params[i].name == name) {
            values[i] = uskeleton::variant::number(value);
            return;
        }
}
