// The scripted throw of a hand grenade: a script action or an NPC's brain
// names an entity or a cover, the grenade leaves the hand as every throw
// does, and once it is free of the holder it is carried there along the
// record's motion instead of flying by physics. A grenade set to blow on
// touch blows when the motion ends.

#include "ai/cover/ucover.h"
#include "game/throwables/grenades/dynamite.h"
#include "objects/motion/play_motion.h"
#include "physics/shells/physics_shell.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

const str_shared& default_part()
{
    static const str_shared part("default");
    return part;
}

// The height of the target's place: the entity's or the cover's.
float target_height(const uskeleton::variant& target)
{
    if (target.kind() == uskeleton::variant_entity)
        return target.entity().get()->xform.c.y;
    return target.cover().get()->position.y;
}

} // namespace

bool dynamite::has_vs_target() const
{
    switch (vs_target.kind()) {
    case uskeleton::variant_entity: {
        const uobject* o = vs_target.entity().get();
        return o && o->is_alive();
    }
    case uskeleton::variant_cover:
        return vs_target.cover().get() != nullptr;
    default:
        return false;
    }
}

int dynamite::vs_throw_me(const uskeleton::variant& target)
{
    uskeleton::variant previous = vs_target;
    vs_target = target;
    if (!has_vs_target()) {
        vs_target = previous;
        return 0;
    }
    const _vector& at = xform.c;
    throw_xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.x, at.y, at.z, 1}};
    (void)throw_dynamite(0, 1, 0);
    return 1;
}

void dynamite::on_vs_throw()
{
    if (exploded || !has_vs_target())
        return;
    // The motion moves only a kinematic body; the body changes over on the
    // physics step, so the flight starts a millisecond later.
    if (cphysics_shell* body = shell(); body && !body->read_flag(cphysics_base::phf_kinematic)) {
        body->kinematic(true);
        engine.timing().queue().add(on_vs_throw_cb(), now_ms() + 1);
        return;
    }
    force_transform(throw_xform, 0);
    const static_params& r = record();
    const bool up = target_height(vs_target) - xform.c.y > r.motion_up;
    play_motion_data data;
    data.animation = up ? r.motion_5m_up : r.motion_5m;
    data.bone_part = default_part();
    data.force_looped = vs::force_not_looped;
    play_motion_params how;
    how.callback = on_vs_land_cb();
    how.ideal_target = vs_target;
    how.ideal_flags[0] = how.ideal_flags[1] = how.ideal_flags[2] = 1;
    (void)play_motion(data, how);
}

void dynamite::on_vs_land()
{
    if (exploded)
        return;
    // The up motion is faded by the plain one's name, as it was asked to.
    fade_motion(record().motion_5m, default_part());
    if (cphysics_shell* body = shell())
        body->kinematic(false);
    if (explode_on_touch() && (in(e_attack_0) || in(e_attack_1))) {
        expl_normal = {0, 1, 0};
        explode_time(0);
    }
}

bool dynamite::check_vs_start()
{
    if (!has_vs_target())
        return false;
    on_vs_throw();
    return true;
}

void dynamite::on_after_detach(const object_ref& up, const parent_context& context)
{
    weapon::on_after_detach(up, context);
    if (has_vs_target())
        on_vs_throw();
}

bool dynamite::kinematic_on_detach() const { return has_vs_target() || weapon::kinematic_on_detach(); }
