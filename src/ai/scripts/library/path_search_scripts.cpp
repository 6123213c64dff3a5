// Howling, playing patrol paths and searching in a group.
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

// Covers howling, following a given patrol path and the group search. A patrol starts afresh or
// continues through the same helper, and its failures go to one fail script that reports and
// waits. The search scripts move a member along a search path, to its leader or to a waiting
// point, and scr_search_wait fills the pauses. Heavy damage interrupts the howl, the two patrol
// scripts and the search scripts.
const ai_script* gen_scr_play_howl()
{
    return build_once(scr_play_howl, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_set_action, actions()->howl);
        // As an exit part this also runs when heavy damage cuts the howl off, so the howl is ended
        // in both cases.
        script.parts.add_on_exit(part_howl_end, 0);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

namespace {

// Playing a patrol path from its start to its end.
void add_patrol_path(ai_script& script)
{
    // Each part feeds the next: the start has to be found before the path can be fetched, and the
    // path fetched before it can be followed.
    script.parts.add(part_find_patrol_start, 0);
    script.parts.add(part_get_patrol_path, 0);
    script.parts.add(part_patrol_follow_path, 0);
    script.parts.add(part_wait_for_movement, 0);
    script.parts.add(part_face_path, 0);
    script.parts.add(part_stop_moving, 2);
    // Reported last, after the movement has ended and the monster has turned and stopped. A
    // failure earlier in the sequence leads to the fail script and skips this report.
    script.parts.add(part_patrol_path_completed, 1);
}

} // namespace

// Begins the patrol from a standstill.
const ai_script* gen_scr_play_path()
{
    return build_once(scr_play_path, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_play_path_fail);
        script.parts.add(part_stop_moving, 0);
        add_patrol_path(script);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// The same patrol without the stop in front, so a movement already under way is not halted first.
const ai_script* gen_scr_play_path_continue()
{
    return build_once(scr_play_path_continue, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_play_path_fail);
        add_patrol_path(script);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// Names itself as its own fail script, so a failure in here stays in here. Where the callback does
// not choose another script, the wait keeps the failure from being reported again at once.
const ai_script* gen_scr_play_path_fail()
{
    return build_once(scr_play_path_fail, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_play_path_fail);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_patrol_fail_callback, 0);
        script.parts.add(part_wait, 1000);
    });
}

// Lets the current movement come to its end and then reports the path as completed with the same
// argument as a full run. No interrupts are listed.
const ai_script* gen_scr_soft_stop_play_path()
{
    return build_once(scr_soft_stop_play_path, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_patrol_path_completed, 1);
    });
}

// One leg of the search: turn to the group's threat, follow the search path, then look around on
// the spot. It ends by selecting scr_search_wait.
const ai_script* gen_scr_search_play_path()
{
    return build_once(scr_search_play_path, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_group_threat, 0);
        script.parts.add(part_danger_activity, 5);
        script.parts.add(part_get_search_path, 0);
        script.parts.add(part_follow_search_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_target_action, actions()->alert_nervous);
        // The two calls form a pair, first 0 and then 1, and scr_search_walkaround repeats them in
        // the same order.
        script.parts.add(part_search_wait, 0);
        script.parts.add(part_search_wait, 1);
        script.parts.add(part_set_scr, scr_search_wait);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// Follows the leader with its own path and movement parts. There is no wait for the movement at
// the end, unlike in scr_search_move_to_leader.
const ai_script* gen_scr_search_follow()
{
    return build_once(scr_search_follow, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_follow_get_path_to_leader, 0);
        script.parts.add(part_follow_move_to_leader, 0);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// Goes to the waiting point at a run, with the general run and wait parts.
const ai_script* gen_scr_search_move_to_leader()
{
    return build_once(scr_search_move_to_leader, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_follow_get_path_to_waitpoint, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

// A pause that can be ended early: precond_idle_interrupt is listed here and in none of the other
// search scripts.
const ai_script* gen_scr_search_wait()
{
    return build_once(scr_search_wait, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_target_action, actions()->alert_nervous);
        script.parts.add(part_wait, 2000);
        set_all(script._interrupts, {precond_heavy_damage, precond_idle_interrupt});
    });
}

// A lighter search leg. It skips the turn to the threat and the danger part and takes a walkaround
// path, but follows it with the same part as the full search. It selects no next script.
const ai_script* gen_scr_search_walkaround()
{
    return build_once(scr_search_walkaround, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_get_walkaround_path, 0);
        script.parts.add(part_follow_search_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_target_action, actions()->alert_nervous);
        script.parts.add(part_search_wait, 0);
        script.parts.add(part_search_wait, 1);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

} // namespace ai::library
