// The lurker's script parts: its lair (taking, locking, changing), the
// lookout, the climb-out path, and the two turns (retreat, turn back).
// Every failure reports a text of its own; the script's fail script then
// takes over.
#include <cmath>

#include "ai/scripts/ai_script.h"
#include "core/log/log.h"
#include "game/monsters/lurker/lurker.h"
#include "game/monsters/lurker/lurker_brain_unit.h"
#include "game/monsters/lurker/lurker_covers.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float two_pi = 6.28318530717959f;
constexpr u32 set_cover_reserve = 1000;

u32 now_ms()
{
    return engine.timing().engine_time();
}

// atan2(x, z), 0 for the zero direction.
float yaw_of(float x, float z)
{
    return x == 0 && z == 0 ? 0.0f : std::atan2(x, z);
}

// The name is built once, on first use. start_turn requests the action by it and part_run waits on
// it, so both must keep using the same name or a turn would not be seen to end.
const str_shared& retreat_action()
{
    static const str_shared name("retreat");
    return name;
}

} // namespace

// Signed horizontal turn in degrees, in [-180, 180); height is ignored. Each yaw lies in [-pi,
// pi], so the difference is at most two pi either way and one correction is enough: a target at
// yaw 170 with the body facing -170 gives 340, which becomes -20.
float lurker_brain_unit::turn_angle(const _vector& from, const _vector& forward, const _vector& target)
{
    float d = yaw_of(target.x - from.x, target.z - from.z) - yaw_of(forward.x, forward.z);
    if (d >= pi)
        d -= two_pi;
    if (d < -pi)
        d += two_pi;
    return d * 180.0f / pi;
}

float lurker_brain_unit::turn_angle_to(const _vector& target) const
{
    // Without a body the result is 0, the same as already facing the target.
    const lurker* body = object();
    return body ? turn_angle(body->xform.c, body->xform.k, target) : 0.0f;
}

// Common start of both turn parts. The yaw written is relative to the present facing, not a world
// heading, and turn_wait stays 1 until part_run sees the action finished.
void lurker_brain_unit::start_turn(float degrees)
{
    animation.clear_goal(1, 1);
    turn_wait = 1;
    target_action_request(retreat_action(), 0, 0);
    write_float(param_retreat_yaw, degrees);
}

// ---- part start ------------------------------------------------------------------------------------

int lurker_brain_unit::part_chase_path(base_task& task, const ai_script_part& part)
{
    // The enemy test comes first, so that mark_as_unreachable below is reached only while there is
    // a live enemy. The common path part runs just for an accessible one; otherwise the part fails
    // without starting a search.
    if (!live_enemy())
        return on_part_failed(task, "part_get_chase_path_to_enemy: no enemy - no route");
    if (enemy_is_accessible())
        return monster_brain_unit::part_start(task, part);
    rlog("~create path to enemy failed!!");
    mark_as_unreachable(enemy);
    return on_part_failed(task, "lurker part_get_chase_path_to_enemy: no route to enemy");
}

int lurker_brain_unit::part_lookout_start(base_task& task)
{
    // Tested before any timer is set, so a lookout that should already stop completes within this
    // call.
    if (stop_lookout())
        return on_part_completed(task, false);
    const lurker* body = object();
    const u32 timeout = body ? body->lurker_params().lookout_timeout : 0;
    // A random wait from 0 to timeout - 1: with a timeout of 3000, a draw of 7500 waits 1500. The
    // test for zero keeps the modulo from dividing by zero; no body or a zero timeout means no
    // wait.
    const u32 wait = timeout ? shared_draw() % timeout : 0;
    uprise_priority_ai(wait);
    wait_timer = ai::deadline(now_ms(), wait);
    // The part stays open here; part_run completes it once the deadline is reached or
    // stop_lookout() turns true, whichever comes first.
    return 0;
}

int lurker_brain_unit::part_set_lair(base_task& task)
{
    const gtl::weak_ptr<ucover::cover>& current = cover();
    const ucover::cover* item = current.get();
    if (!item)
        return on_part_failed(task, "no current cover");
    // Both refusals stand before the unlock, so a failed part leaves the old lair and its lock as
    // they were.
    if (item->pe_index == ucover::cover::no_id)
        return on_part_failed(task, "lurker's lair is red cover");
    // The lock belongs to the lair being left, so it is released before `lair` is overwritten. The
    // new lair is not locked here; that takes part_lock_lair.
    if (lair_locker.locked())
        lair_locker.unlock(lair_locker.reuse_delay);
    lair = current;
    return on_part_completed(task, false);
}

int lurker_brain_unit::part_lock_lair(base_task& task, const ai_script_part& part)
{
    if (!has_lair())
        return on_part_failed(task, "no lair");
    // An empty argument and 0 both mean unlock, any other number means lock. The kind is tested
    // first so that a number is read only from a filled value.
    const bool lock = part._data_0.kind() != uskeleton::variant_empty && part._data_0.as_u32() != 0;
    if (lock)
        (void)lair_locker.lock(lair, gtl::weak_ptr<uobject>(owner()), 0, true);
    else
        lair_locker.unlock(lair_locker.reuse_delay);
    return on_part_completed(task, false);
}

// Moves the current cover, not `lair`: the chosen cover is set and locked here, and part_set_lair
// has to run afterwards to make it the lair.
int lurker_brain_unit::part_change_lair(base_task& task)
{
    ucover::cover* home = lair.get();
    if (!home)
        return on_part_failed(task, "no lair");
    ucover::cover* next = ucover_manager->choose_cover(owner(), home->group0, lurker_covers::lair);
    // When the manager offers no other lair the present one is set instead, so the part can still
    // complete without a move.
    set_cover(gtl::weak_ptr<ucover::cover>(next ? next : home), set_cover_reserve, 0);
    if (lock_cover(0))
        return on_part_completed(task, false);
    (void)clear_cover(0);
    return on_part_failed(task, "next lair is locked");
}

int lurker_brain_unit::part_climb_out_path(base_task& task, const ai_script_part& part)
{
    if (!has_lair())
        return on_part_failed(task, "no lair");
    // The argument must hold a pointer to an ai_cover_evaluator, since the cast does not check the
    // type. Any other kind of value is treated as no evaluator.
    ai_cover_evaluator* ev = part._data_0.kind() == uskeleton::variant_pointer
                                 ? static_cast<ai_cover_evaluator*>(part._data_0.as_pointer())
                                 : nullptr;
    if (!ev)
        return on_part_failed(task, "no evaluator");
    const gtl::weak_ptr<ucover::cover> found = find_cover(ev, {});
    if (!found.get())
        return on_part_failed(task, "no free way from lair");
    set_cover(found, set_cover_reserve, 0);
    // From here the outcome is that of the chained path part, whose result is returned as this
    // part's own; the cover has to be set before it starts.
    return chain_part_start(task, ai::part_get_path_to_cover, 0, str_shared());
}

// Prepares the trip from the lair to a lookout and back. Both links are looked up and checked
// before set_params, so a failure stores nothing.
int lurker_brain_unit::part_set_lookout(base_task& task)
{
    if (!has_lair())
        return on_part_failed(task, "no lair - no lookout");
    gtl::weak_ptr<ucover::cover> lookout;
    const str_shared out_anim = find_anim(lair, ucover::e_cover_type(lurker_covers::lookout), lookout);
    if (!lookout.get())
        return on_part_failed(task, "failed to find cover link [lair] => [lookout]");
    gtl::weak_ptr<ucover::cover> back;
    const str_shared back_anim = find_anim(lookout, ucover::e_cover_type(lurker_covers::lair), back);
    if (!back.get())
        return on_part_failed(task, "failed to find cover link [lookout] => [lair]");
    // The reverse search looks for a cover of the lair type, which need not be the same one: lair
    // A to lookout L and then to lair B is refused, as the lurker would come back to a lair it
    // does not hold.
    if (back.get() != lair.get())
        return on_part_failed(task, "cover link [lookout] => [lair] points to unknown lair");
    // The covers are passed lair first, then lookout; the animations are passed in the matching
    // order, the way back first, then the way out.
    set_params(back, lookout, back_anim, out_anim);
    return on_part_completed(task, false);
}

int lurker_brain_unit::part_retreat(base_task& task)
{
    const ucover::cover* item = cover().get();
    if (!item)
        return on_part_failed(task, "no cover");
    const float degrees = turn_angle_to(item->position);
    // The sign is dropped, so left and right turns share one limit. A cover inside it fails the
    // part, while part_turn_back counts the same case as already done.
    if (std::fabs(degrees) < turn_limit)
        return on_part_failed(task, "yaw < 90");
    start_turn(degrees);
    return 1;
}

int lurker_brain_unit::part_turn_back(base_task& task)
{
    uobject* foe = live_enemy();
    if (!foe)
        return on_part_failed(task, "no enemy");
    _vector at, forward;
    // Only the position is used; `forward` is there because enemy_place fills both.
    enemy_place(*foe, at, forward);
    const float degrees = turn_angle_to(at);
    if (std::fabs(degrees) < turn_limit)
        return on_part_completed(task, false);
    start_turn(degrees);
    return 1;
}

int lurker_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_get_chase_path_to_enemy:
        return part_chase_path(task, part);
    case ai::part_lurker_lookout:
        return part_lookout_start(task);
    case ai::part_lurker_set_lair:
        return part_set_lair(task);
    case ai::part_lurker_lock_lair:
        return part_lock_lair(task, part);
    case ai::part_lurker_change_lair:
        return part_change_lair(task);
    case ai::part_lurker_climb_out_path:
        return part_climb_out_path(task, part);
    case ai::part_lurker_set_lookout:
        return part_set_lookout(task);
    case ai::part_lurker_retreat:
        return part_retreat(task);
    case ai::part_lurker_turn_back:
        return part_turn_back(task);
    case ai::part_melee_attack: {
        // A bite is noticed by comparing the counter around the common melee part. on_kick()
        // therefore runs at most once for each start: a counter going from 4 to 6 still gives one
        // call.
        const u32 before = bites.load(std::memory_order_relaxed);
        const int done = monster_brain_unit::part_start(task, part);
        if (bites.load(std::memory_order_relaxed) != before)
            on_kick();
        return done;
    }
    case ai::part_mem_set:
    case ai::part_mem_clear: {
        const int done = monster_brain_unit::part_start(task, part);
        // Taken after the common part has run, so the copy reflects any change that part made to
        // script_flags; taken before, it would keep the old safety bit.
        in_safety_copy.store((script_flags & lurker::safety_flag) != 0, std::memory_order_relaxed);
        return done;
    }
    default:
        return monster_brain_unit::part_start(task, part);
    }
}

// ---- part run --------------------------------------------------------------------------------------

int lurker_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_lurker_retreat:
    case ai::part_lurker_turn_back:
        // Both turns play the same action, so one test serves them. turn_wait is cleared only
        // after it passes, before the part completes.
        if (!is_action_finished(retreat_action()))
            return 0;
        turn_wait = 0;
        return on_part_completed(task, false);
    case ai::part_lurker_lookout:
        if (now_ms() >= wait_timer || stop_lookout())
            return on_part_completed(task, false);
        return 0;
    default:
        return monster_brain_unit::part_run(task, part);
    }
}
