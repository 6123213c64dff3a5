/*
 * Hands a centity's body over from animation to physics. Loading makes the physics shell kinematic
 * and sets up the animated side; a death accepted by centity fades the motion and turns kinematic
 * off. Motion requests flagged channel_play are dropped, and the others go on to centity.
 */
#include "vEdiroz/objects/ragdoll.h"

#include "animation/animated_control.h"
#include "animation/cskeleton.h"
#include "core/log/log.h"
#include "physics/physics_shell.h"
#include "vs_blocks/object_actions.h"

void ragdoll::unload_dynamic()
{
    centity::unload_dynamic();
    destroy_animated();
}

void ragdoll::load_dynamic(u_archive& in, u16 version)
{
    centity::load_dynamic(in, version);
    if (physics_shell)
        physics_shell->kinematic(true);
    if (skeleton())
        create_animated(model);
}

void ragdoll::on_delete_model()
{
    // The opposite order to unload_dynamic: the animated side goes before the base handles the
    // loss of the model.
    destroy_animated();
    centity::on_delete_model();
}

bool ragdoll::die(const hit_info& h)
{
    // When centity does not accept the death, the motion, the root mover and the shell stay
    // untouched.
    if (!centity::die(h))
        return false;
    delete_rootmover();
    if (cskeleton* control = skeleton())
        if (animated_control* player = control->is_animated())
            player->fade_motion(1, 0xFFFF, 1001.0f, 0, 0);
    if (physics_shell)
        physics_shell->kinematic(false);
    return true;
}

void ragdoll::vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback)
{
    if (!action || action->flags & channel_play)
        return;
    // Written as a negation so that a NaN health also counts as dead. This only logs; the motion
    // is still passed on.
    if (!(health > 0))
        rlog("#!trying to play motion on dead SIMPLE [%s][%s]", name().c_str(), action->animation.c_str());
    centity::vs_play_motion(action, callback);
}

void ragdoll::vs_play_motion_detach(const vs::iaction_play_motion* action)
{
    if (!action || action->flags & channel_play)
        return;
    centity::vs_play_motion_detach(action);
}
