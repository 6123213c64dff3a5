// Leading the player to a goal and following a leader.
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Stops, gets a path to the goal and walks it. If no path is found, scr_lead_player_fail holds the
// leader in place; a follower who lags or is lost interrupts the walk, so another script can be
// chosen.
const ai_script* gen_scr_lead_player()
{
    return build_once(scr_lead_player, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        // Has to stand before the path request, the step whose failure it is there to catch.
        script.parts.add(part_set_fail_scr, scr_lead_player_fail);
        script.parts.add(part_get_path_to_lead_goal, 0);
        script.parts.add(part_lead_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 0);
        set_all(script._interrupts, {precond_lead_follower_lagging, precond_lead_follower_lost});
    });
}

// Waits idle after a failed lead. The one listed interrupt is the follower moving from its mark,
// so the leader does not retry at once from an unchanged situation.
const ai_script* gen_scr_lead_player_fail()
{
    return build_once(scr_lead_player_fail, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_set_action, actions()->idle);
        script.parts.add(part_lead_retrieve_wait, 0);
        set_all(script._interrupts, {precond_lead_follower_moved_from_mark});
    });
}

// Gives a lagging follower time to catch up before the leader goes back for it. The fixed 5000 ms
// and the random wait add up, so scr_lead_retrieve is set after five seconds at the earliest, and
// sooner changes come through the interrupts.
const ai_script* gen_scr_lead_pause()
{
    return build_once(scr_lead_pause, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_set_action, actions()->idle);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_lead_face_follower, 0);
        script.parts.add(part_wait, 5000);
        script.parts.add(part_wait_random, 5000);
        script.parts.add(part_set_scr, scr_lead_retrieve);
        // A follower who no longer lags ends the pause as well, so the leader does not turn back
        // for one who has caught up.
        set_all(script._interrupts, {precond_lead_follower_very_close, precond_lead_follower_moving_towards_me,
                                     precond_lead_follower_not_lagging, precond_lead_follower_lost});
    });
}

namespace {

// A leader going back for its follower (`move`: to range, or walking),
// then waiting for it.
void add_lead_retrieve(ai_script& script, parts move)
{
    script.parts.add(part_stop_moving, 1);
    script.parts.add(part_lead_get_path_to_follower, 0);
    script.parts.add(move, 0);
    script.parts.add(part_stop_moving, 0);
    script.parts.add(part_set_scr, scr_lead_retrieve_wait);
    set_all(script._interrupts, {precond_hear_combat, precond_enemy_appear, precond_lead_follower_very_close,
                                 precond_lead_follower_moving_towards_me});
}

} // namespace

// Uses part_lead_move_to_range, which may end the trip within range of the follower instead of at
// the path's end.
const ai_script* gen_scr_lead_retrieve()
{
    return build_once(scr_lead_retrieve, [](ai_script& script) { add_lead_retrieve(script, part_lead_move_to_range); });
}

// Walks the path with part_lead_walk_path, the same part that scr_lead_player uses on the way to
// the goal.
const ai_script* gen_scr_lead_retrieve_force()
{
    return build_once(scr_lead_retrieve_force,
                      [](ai_script& script) { add_lead_retrieve(script, part_lead_walk_path); });
}

// Follows both retrieve scripts. It keeps their four interrupts and adds three: the follower
// lagging, moving from its mark, or lost. These matter now that the leader stands still and has to
// notice when the follower goes off again.
const ai_script* gen_scr_lead_retrieve_wait()
{
    return build_once(scr_lead_retrieve_wait, [](ai_script& script) {
        script.parts.add(part_set_action, actions()->idle);
        script.parts.add(part_lead_retrieve_wait, 0);
        set_all(script._interrupts, {precond_hear_combat, precond_enemy_appear, precond_lead_follower_very_close,
                                     precond_lead_follower_moving_towards_me, precond_lead_follower_lagging,
                                     precond_lead_follower_moved_from_mark, precond_lead_follower_lost});
    });
}

const ai_script* gen_scr_lead_succeed()
{
    return build_once(scr_lead_succeed, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_lead_succeed, 0);
    });
}

// Ends the leading only after the movement has come to rest: part_stop_leading stands behind the
// wait for movement. With no interrupt list, no condition is named that could skip that last step.
const ai_script* gen_scr_lead_soft_stop()
{
    return build_once(scr_lead_soft_stop, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_leading, 1);
    });
}

// Turns to the goal before part_lead_arrive, so the arrival is reported by a leader who already
// faces it. The wait that follows has no end and is left when the lead succeeds or the follower
// lags or is lost.
const ai_script* gen_scr_lead_await_success()
{
    return build_once(scr_lead_await_success, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_lead_face_goal, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
        script.parts.add(part_lead_arrive, 0);
        script.parts.add(part_wait_indefinite, 0);
        set_all(script._interrupts, {precond_lead_follower_lagging, precond_lead_success, precond_lead_follower_lost});
    });
}

// Goes to a wait point, stands for half a second and then gives its signal. The one interrupt, a
// follower very close, can also end the walk there, in which case the signal is not given.
const ai_script* gen_scr_lead_wait_for_follower()
{
    return build_once(scr_lead_wait_for_follower, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_lead_get_path_to_waitpoint, 0);
        script.parts.add(part_lead_walk_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait, 500);
        script.parts.add(part_lead_signal_wait, 0);
        set_all(script._interrupts, {precond_lead_follower_very_close});
    });
}

// Waits on the spot, without a path to a wait point. Its two waits come to 500 + 2000 = 2500 ms,
// plus the time for the turn to the follower between them.
const ai_script* gen_scr_lead_wait_for_follower_idle()
{
    return build_once(scr_lead_wait_for_follower_idle, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait, 500);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_lead_face_follower, 0);
        script.parts.add(part_set_action, actions()->idle);
        script.parts.add(part_wait, 2000);
        set_all(script._interrupts, {precond_lead_follower_very_close});
    });
}

// A plain wait of one second, with no stop and no interrupts: it leaves the leader's movement and
// action as they were.
const ai_script* gen_scr_lead_wait()
{
    return build_once(scr_lead_wait, [](ai_script& script) { script.parts.add(part_wait, 1000); });
}

// Stops and passes on to scr_lead_player. It lists the same two interrupts as that script, so a
// follower who lags or is lost is noticed before the lead begins, too.
const ai_script* gen_scr_lead_speak_then_lead()
{
    return build_once(scr_lead_speak_then_lead, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_set_scr, scr_lead_player);
        set_all(script._interrupts, {precond_lead_follower_lagging, precond_lead_follower_lost});
    });
}

// Goes to the leader and then sets scr_target_face. Only precond_provoked interrupts it, so a
// leader who moves on during the walk does not break it; scr_follow_get_close does react to that.
const ai_script* gen_scr_follow()
{
    return build_once(scr_follow, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_follow_get_path_to_leader, 0);
        script.parts.add(part_follow_move_to_leader, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_target_face);
        set_all(script._interrupts, {precond_provoked});
    });
}

// Runs to a wait point near the leader. The mark is taken before the run starts, so that the
// interrupt for a leader moved from the mark is judged against a fresh one and not one left from
// an earlier wait.
const ai_script* gen_scr_follow_wait()
{
    return build_once(scr_follow_wait, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_set_fail_scr, scr_follow_wait_fail);
        // Set before the path request, so the tolerance already holds when the path is made.
        script.parts.add(part_set_tolerance_distance, 4);
        script.parts.add(part_follow_get_path_to_waitpoint, 0);
        script.parts.add(part_follow_mark, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_follow_arrive_at_waitpoint, 0);
        set_all(script._interrupts, {precond_provoked, precond_follow_leader_moved_from_mark});
    });
}

// A single delay of 1000 ms. It spaces out the tries when no wait point can be reached, instead of
// searching again at once.
const ai_script* gen_scr_follow_wait_fail()
{
    return build_once(scr_follow_wait_fail, [](ai_script& script) { script.parts.add(part_follow_delay, 1000); });
}

const ai_script* gen_scr_follow_idle_stand()
{
    return build_once(scr_follow_idle_stand, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_follow_delay, 2500);
        script.parts.add(part_wait, 2500);
        script.parts.add(part_follow_face_leader, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_follow_delay, 3000);
        script.parts.add(part_wait, 3000);
        set_all(script._interrupts,
                {precond_smell, precond_provoked, precond_idle_interrupt, precond_follow_leader_moved_from_mark,
                 precond_follow_delay_expired, precond_follow_waitpoint_found});
    });
}

// Turns to the leader and passes on to scr_follow_idle_stand. The leader moving does not interrupt
// this short turn, but it does interrupt the stand that follows.
const ai_script* gen_scr_follow_face_leader()
{
    return build_once(scr_follow_face_leader, [](ai_script& script) {
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_follow_face_leader, 0);
        script.parts.add(part_target_action, actions()->idle);
        script.parts.add(part_set_scr, scr_follow_idle_stand);
        set_all(script._interrupts, {precond_provoked});
    });
}

// Counterpart of scr_lead_soft_stop for a follower: part_follow_completed waits until the movement
// is over, so the follow is not closed while the monster still moves.
const ai_script* gen_scr_follow_soft_stop()
{
    return build_once(scr_follow_soft_stop, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_follow_completed, 0);
    });
}

// Fall-back of scr_follow_move_away_end. It repeats the same stop, turn and delay but names no
// fail script, so a second failure does not lead back into the pair.
const ai_script* gen_scr_follow_move_away_fail()
{
    return build_once(scr_follow_move_away_fail, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_follow_face_leader, 0);
        script.parts.add(part_follow_delay, 2000);
    });
}

const ai_script* gen_scr_follow_move_away_end()
{
    return build_once(scr_follow_move_away_end, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_follow_move_away_fail);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_follow_face_leader, 0);
        script.parts.add(part_follow_delay, 2000);
    });
}

// Differs from scr_follow in two places: part_follow_move_to_leader gets 1 instead of 0, and a
// leader moved from the mark interrupts the walk, so a path to the old place is given up.
const ai_script* gen_scr_follow_get_close()
{
    return build_once(scr_follow_get_close, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_follow_get_path_to_leader, 0);
        script.parts.add(part_follow_move_to_leader, 1);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_set_scr, scr_target_face);
        set_all(script._interrupts, {precond_provoked, precond_follow_leader_moved_from_mark});
    });
}

} // namespace ai::library
