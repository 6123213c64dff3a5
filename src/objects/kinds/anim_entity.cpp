#include "objects/kinds/anim_entity.h"

#include "uRender/models/model.h"

void anim_entity::update_state(u32 dt)
{
    centity::update_state(dt);
    animated_planned::update_state();
}

void anim_entity::load_dynamic(u_archive& in, u16 version)
{
    centity::load_dynamic(in, version);
    create_animated(model);
    on_skeleton_adv(sequence, model ? model->control() : nullptr);
}

void anim_entity::unload_dynamic()
{
    centity::unload_dynamic();
    destroy_animated();
    on_skeleton_adv(nullptr, nullptr);
}

// The player goes with the model: the mixin lets go of it too, so that no
// later update reaches a deleted player.
void anim_entity::on_delete_model()
{
    destroy_animated();
    on_skeleton_adv(nullptr, nullptr);
    centity::on_delete_model();
}

void anim_entity::load_active(u_archive& in, u16 version)
{
    centity::load_active(in, version);
    animated_planned::load_active(in, version);
}

void anim_entity::save_active(u_archive& out)
{
    centity::save_active(out);
    animated_planned::save_active(out);
}

u32 anim_entity::update_type() const
{
    return centity::update_type() | update_sequences;
}
