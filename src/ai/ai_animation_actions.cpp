// The locomotion driver's requests to the body's animation graph: the
// current action, single motions through a graph parameter, motions added
// on top, and cover motions.

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"

namespace {

const str_shared& default_part_name()
{
    // Built on the first call and kept for the rest of the run, which is what makes returning a
    // reference valid.
    static const str_shared name("default");
    return name;
}

} // namespace

// A dying body still counts, a dead one that has finished dying does not. Callers use npc and its
// runner() without a further null test once this returns true.
bool ai_animation::body_animates() const
{
    return npc && (npc->is_alive() || npc->is_dying()) && npc->runner();
}

int ai_animation::cur_action(const str_shared& action, int force, int arg)
{
    (void)arg;
    if (!body_animates())
        return 0;
    scripted& part = *npc;
    // Without force, repeating the tracked action reports success and sends nothing, so a caller
    // may ask for the same action on every tick.
    if (!force && part.tracked_request() == action)
        return 1;
    static const str_shared move_action("move");
    // This happens before the request, so the path is affected even when the graph then refuses
    // the action.
    if (action != move_action && !automove)
        ignore_stopping_path();
    const int taken = part.request(action, true);
    if (motor)
        motor->update_yaw_speed();
    return taken ? 1 : 0;
}

// No body or no tracked request counts as started, and likewise as finished below, so a caller
// waiting on these has nothing to hang on.
bool ai_animation::is_action_started0() const
{
    return !npc || npc->tracked_request().size() == 0 || npc->begin0();
}

bool ai_animation::is_action_started1() const
{
    return !npc || npc->tracked_request().size() == 0 || npc->begin1();
}

bool ai_animation::is_action_finished() const
{
    return !npc || npc->tracked_request().size() == 0 || npc->ended();
}

// The result can still be no_param, with fallback set too, when the graph lacks the default
// parameter; callers must test for it.
u32 ai_animation::motion_param(const str_shared& param, int fallback) const
{
    const anim_params view = graph();
    u32 index = view.param_index(param);
    if (index != anim_params::no_param || !fallback)
        return index;
    rlog("~G invalid parameter name, trying default [%s][%s]", param.c_str(), body_name());
    return view.param_index(default_part_name());
}

int ai_animation::play_motion(uskeleton::motion_id id, int check, const str_shared& param, int no_action,
                              vs::eforce_looped looped, float speed, int value, int fallback, float time)
{
    // 0xFFFF is the id that a failed lookup by name gives. With check at zero it goes on to the
    // graph like any other id.
    if (check && id == 0xFFFF)
        return 0;
    if (!body_animates() || !m_values)
        return 0;
    const u32 index = motion_param(param, fallback);
    if (index == anim_params::no_param)
        return 0;
    anim_params view = graph();
    // Both casts keep only the low byte, so a value of 257 arrives as 1.
    if (!view.set_motion(index, id, u8(looped), u8(value), speed))
        return 0;
    // With no_action set only the parameter changes: there is no rewind and no request to the
    // brain, whatever time says. add_delta relies on this to leave the current action running.
    if (no_action)
        return 1;
    // A motion played from its start: the graph does not catch up on the
    // time before it.
    if (time >= 0)
        npc->runner()->rewind();
    static const str_shared undisturbed("do_not_disturb");
    // The brain's answer is dropped, so a result of 1 means that the motion was set in the graph,
    // not that the request was taken.
    brain.cur_action(undisturbed, 1, 1, 0);
    return 1;
}

int ai_animation::play_motion(const str_shared& name, const str_shared& param, int no_action,
                              vs::eforce_looped looped, float speed, int value, int fallback, float time)
{
    const uskeleton::skeleton_value* found = definition();
    if (!found)
        return 0;
    return play_motion(found->motion_id_ex(name, nullptr), 1, param, no_action, looped, speed, value, fallback,
                       time);
}

int ai_animation::add_delta(const str_shared& motion, const str_shared& param, const str_shared& detached,
                            vs::eforce_looped looped)
{
    // Fallback is 0 here, so an unknown parameter fails instead of overwriting the motion in the
    // default one.
    if (!play_motion(motion, param, 1, looped, -1.0f, 0, 0, -1.0f))
        return 0;
    if (detached.size() != 0)
        (void)npc->detached_request(detached);
    return 1;
}

int ai_animation::play_cover_motion(const str_shared& name, float speed, u16 cover_pose)
{
    const uskeleton::skeleton_value* found = definition();
    if (!found)
        return 0;
    // The plain lookup goes first; the extended one is tried only when it finds nothing. If both
    // fail, the id stays 0xFFFF and play_motion returns 0.
    uskeleton::motion_id id = found->find_motion(name);
    if (id == 0xFFFF)
        id = found->motion_id_ex(name, nullptr);
    // Only the low byte of the pose is passed on: 0x0102 becomes 2. The negative time skips the
    // rewind.
    return play_motion(id, 1, default_part_name(), 0, vs::looped_as_motion, speed, int(cover_pose & 0xFF), 0,
                       -1.0f);
}
