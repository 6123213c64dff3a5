/*
 * Runs motions on a simple body by two routes and hands the body to physics at death. Loading
 * makes the shell kinematic and, when there is a skeleton, creates the direct player and binds the
 * mixer; unloading and model deletion undo the last two. Script motions carrying the channel flag
 * go to the mixer, the rest to the entity's own handling.
 */
#include "objects/kinds/ragdoll.h"

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "objects/vs/object_actions.h"
#include "physics/shells/physics_shell.h"

namespace {

// Removes a detached channel motion at once.
constexpr float ragdoll_detach_fade = 1001.0f;

} // namespace

void ragdoll::unbind_mixer()
{
    on_skeleton_adv(nullptr, nullptr);
}

void ragdoll::update_state(u32 dt)
{
    centity::update_state(dt);
    animated_channeled::update_state();
}

void ragdoll::unload_dynamic()
{
    centity::unload_dynamic();
    destroy_animated();
    unbind_mixer();
}

void ragdoll::load_dynamic(u_archive& in, u16 version)
{
    centity::load_dynamic(in, version);
    if (physics_shell)
        physics_shell->kinematic(true);
    if (uskeleton::skeleton* control = skeleton()) {
        create_animated(model);
        on_skeleton_adv(sequence, control);
    }
}

void ragdoll::load_active(u_archive& in, u16 version)
{
    centity::load_active(in, version);
    animated_channeled::load_active(in, version);
}

void ragdoll::save_active(u_archive& out)
{
    centity::save_active(out);
    animated_channeled::save_active(out);
}

void ragdoll::on_delete_model()
{
    destroy_animated();
    unbind_mixer();
    centity::on_delete_model();
}

bool ragdoll::die(const hit_info& h)
{
    // The base class may refuse the death, and then motions and shell stay as they are. Otherwise
    // the motions are faded before the shell turns dynamic.
    if (!centity::die(h))
        return false;
    delete_rootmover();
    if (uskeleton::skeleton* control = skeleton())
        if (animated_control* player = control->is_animated())
            player->fade_motion(1, 0xFFFF, 1001.0f, 0, 0);
    if (physics_shell)
        physics_shell->kinematic(false);
    return true;
}

int ragdoll::ready_sequence(const str_shared& name)
{
    const int seq = find_seq(name);
    // The sign test comes first because a negative result cast to u32 would become a huge index.
    if (seq >= 0 && !player()->sequence(u32(seq)).ready)
        player()->make_ready(u32(seq));
    return seq;
}

void ragdoll::vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback)
{
    if (!action)
        return;
    if (!(action->flags & channel_play)) {
        // This only logs: the motion is still passed on for a dead body.
        if (!(health > 0))
            rlog("#!trying to play motion on dead SIMPLE [%s][%s]", name().c_str(), action->animation.c_str());
        centity::vs_play_motion(action, callback);
        return;
    }
    const int seq = ready_sequence(action->animation);
    if (seq < 0)
        return;
    const uskeleton::anim_sequence& record = player()->sequence(u32(seq));
    bool looping = record.looped;
    // The action can override the record both ways: force_looped turns looping on,
    // looped_as_motion keeps the record's choice, and any other value turns it off.
    if (action->looped() == vs::force_looped)
        looping = true;
    else if (action->looped() != vs::looped_as_motion)
        looping = false;
    add_channel(u32(seq), looping ? 0 : 1, record.delta ? 1 : 0, script_mark, callback);
}

void ragdoll::vs_play_motion_detach(const vs::iaction_play_motion* action)
{
    if (!action)
        return;
    if (!(action->flags & channel_play)) {
        centity::vs_play_motion_detach(action);
        return;
    }
    // Uses find_seq and not ready_sequence, since a sequence need not be made ready just to be
    // removed.
    const int seq = find_seq(action->animation);
    if (seq < 0)
        return;
    if (const int ch = find_channel(u32(seq)); ch >= 0)
        remove_channel(u32(ch), ragdoll_detach_fade);
}
