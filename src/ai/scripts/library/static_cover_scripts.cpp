// Static combat at a fixed post and combat from cover.
#include "ai/scripts/library/script_builder.h"
#include "objects/base/npc_name_tables.h"

namespace ai::library {

namespace {

// The static idle, with and without ammunition alike but for their sets.
void add_static_idle(ai_script& script)
{
    // Only parts are queued here; both callers add their own interrupts afterwards. A change to
    // this sequence therefore alters the idle with ammunition and the one without.
    script.parts.add(part_face_none, 0);
    script.parts.add(part_stop_moving, 0);
    script.parts.add(part_wait_for_movement, 0);
    script.parts.add(part_play_sound, sounds()->sc_idle);
    script.parts.add(part_danger_activity, 6);
    script.parts.add(part_set_target_action, actions()->static_idle);
    script.parts.add(part_static_idle, 0);
}

} // namespace

const ai_script* gen_scr_static_idle()
{
    // The sight condition is what separates the two idles. Here precond_have_enemy_los is in the
    // plain set, so gaining a line to the enemy ends the idle.
    return build_once(scr_static_idle, [](ai_script& script) {
        add_static_idle(script);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_have_enemy_los, precond_not_facing_attack, precond_combat_need_return,
                 precond_combat_need_turn, precond_heavy_damage, precond_player_pushing, precond_give_way});
    });
}

const ai_script* gen_scr_static_idle_noammo()
{
    return build_once(scr_static_idle_noammo, [](ai_script& script) {
        add_static_idle(script);
        set_all(script._interrupts,
                {precond_enemy_appear, precond_not_facing_attack, precond_combat_need_return, precond_combat_need_turn,
                 precond_heavy_damage, precond_player_pushing, precond_give_way});
        // With no ammunition the sight condition moves to the negated set: losing the line to the
        // enemy ends this idle, while having it does not. Keep it out of the plain set above, or
        // the script would be interrupted in either case.
        set_all(script._neg_interrupts, {precond_have_enemy_los});
    });
}

const ai_script* gen_scr_static_attack()
{
    return build_once(scr_static_attack, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_danger_activity, 7);
        script.parts.add(part_set_target_action, actions()->static_idle);
        script.parts.add(part_static_attack, 0);
        // The weapon goes idle through an exit part, so this also happens when an interrupt ends
        // the attack, for example when the ammunition runs out or the enemy dies.
        script.parts.add_on_exit(part_weapon_idle, 0);
        set_all(script._interrupts, {precond_enemy_dead, precond_combat_need_return, precond_no_ammo,
                                     precond_heavy_damage, precond_player_pushing, precond_give_way});
        // The mirror of scr_static_idle: that script ends once there is a line to the enemy, this
        // one ends once there is none.
        set_all(script._neg_interrupts, {precond_have_enemy_los});
    });
}

const ai_script* gen_scr_static_reload()
{
    return build_once(scr_static_reload, [](ai_script& script) {
        // The argument 1 here is undone by the same part with 0 on exit. Because the reset is an
        // exit part, heavy damage during the reload does not leave the setting behind.
        script.parts.add(part_face_none, 1);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_play_sound, sounds()->sc_reload);
        script.parts.add(part_danger_activity, 15);
        script.parts.add(part_static_reload, 0);
        script.parts.add(part_weapon_reload, 0);
        // The next script is named last, after the reload part, and it is the plain static idle,
        // not scr_static_idle_noammo, since the weapon has just been loaded.
        script.parts.add(part_set_scr, scr_static_idle);
        script.parts.add_on_exit(part_face_none, 0);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_static_reload_delta()
{
    // Runs the same sequence as scr_static_reload but without the pair of part_face_none steps, so
    // facing is left as it was. A change to the common steps belongs in both builders.
    return build_once(scr_static_reload_delta, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_play_sound, sounds()->sc_reload);
        script.parts.add(part_danger_activity, 15);
        script.parts.add(part_static_reload, 0);
        script.parts.add(part_weapon_reload, 0);
        script.parts.add(part_set_scr, scr_static_idle);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_static_return()
{
    return build_once(scr_static_return, [](ai_script& script) {
        script.parts.add(part_face_none, 0);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_static_find_return_path, 0);
        script.parts.add(part_run_path, 0);
        // Queued between starting the run and waiting for it to finish, so the attack part comes
        // up while the character is still on the way back to the post.
        script.parts.add(part_static_attack, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add_on_exit(part_weapon_idle, 0);
        // precond_combat_need_return, which ends the static idle and the static attack, is missing
        // here on purpose of order: the need still holds while the character is returning, and
        // listing it would break off the very script that answers it.
        set_all(script._interrupts, {precond_no_ammo, precond_heavy_damage});
    });
}

const ai_script* gen_scr_static_turn()
{
    return build_once(scr_static_turn, [](ai_script& script) {
        script.parts.add(part_wait_for_turning, 0);
        script.parts.add(part_face_ideal, 0);
        set_all(script._interrupts, {precond_have_enemy_los, precond_heavy_damage});
        // The negated set makes the script end as soon as no turn is needed any more; the same
        // condition in the plain set of the static idle is what ends that idle when a turn becomes
        // necessary.
        set_all(script._neg_interrupts, {precond_combat_need_turn});
    });
}

namespace {

// Going to a combat cover, running or walking (`move`).
void add_goto_combat_cover(ai_script& script, parts move)
{
    // Named before the search, lock and path steps, so a failure in one of them already has a
    // script to go to. That script, scr_combat_change_cover, pauses and then starts
    // scr_combat_goto_cover, which makes another attempt.
    script.parts.add(part_set_fail_scr, scr_combat_change_cover);
    script.parts.add(part_stop_moving, 1);
    script.parts.add(part_danger_activity, 8);
    script.parts.add(part_find_lock_combat_cover, 0);
    script.parts.add(part_get_path_to_cover, 0);
    // The caller's part must follow the path obtained one step earlier and accept 0 as its
    // argument, as part_run_path and part_walk_path do here.
    script.parts.add(move, 0);
    script.parts.add(part_wait_for_movement, 0);
    script.parts.add(part_stop_moving, 1);
    script.parts.add(part_wait, 1);
    script.parts.add(part_invalidate_hc_pose, 0);
    script.parts.add(part_mem_set, 64);
}

} // namespace

const ai_script* gen_scr_combat_goto_cover()
{
    return build_once(scr_combat_goto_cover, [](ai_script& script) {
        add_goto_combat_cover(script, part_run_path);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_combat_walkto_cover()
{
    return build_once(scr_combat_walkto_cover, [](ai_script& script) {
        // Only the first attempt walks. On failure the shared steps lead to
        // scr_combat_change_cover, which goes on to scr_combat_goto_cover, so the retry runs.
        add_goto_combat_cover(script, part_walk_path);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_combat_change_cover_ex()
{
    return build_once(scr_combat_change_cover_ex, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_combat_change_cover);
        // No part here finds or locks a cover, unlike in add_goto_combat_cover, so the path step
        // depends on a cover having been chosen earlier.
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_mem_set, 64);
        script.parts.add(part_set_scr, scr_cover_idle);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_combat_change_cover()
{
    return build_once(scr_combat_change_cover, [](ai_script& script) {
        // The fail script and the final script are the same, so this script leads back to
        // scr_combat_goto_cover whether or not its steps succeed. Together the two form a retry
        // loop, and the wait of 50 keeps it from spinning without a pause.
        script.parts.add(part_set_fail_scr, scr_combat_goto_cover);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_wait, 50);
        script.parts.add(part_set_scr, scr_combat_goto_cover);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_cover_goto_cover()
{
    return build_once(scr_cover_goto_cover, [](ai_script& script) {
        // Differs from scr_combat_change_cover_ex in stopping first and in naming no fail script.
        // Both set the same memory value, 64, on arrival and hand over to scr_cover_idle.
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_run_path, 0);
        script.parts.add(part_wait_for_movement, 0);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_mem_set, 64);
        script.parts.add(part_set_scr, scr_cover_idle);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_cover_enter_cover()
{
    return build_once(scr_cover_enter_cover, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_cover_action, 0);
        // Entering cover leads straight to the attack from cover, not to the cover idle.
        script.parts.add(part_set_scr, scr_cover_attack);
        set_all(script._interrupts, {precond_combat_common, precond_heavy_damage});
    });
}

namespace {

// The way out of a cover: three metres run, then back to the cover idle.
void add_cover_exit_run(ai_script& script)
{
    // The position is stored before the run starts, so it is the place being left. The caller must
    // already have queued a path step, as the run has no path of its own.
    script.parts.add(part_store_lastposition, 0);
    script.parts.add(part_run_path_for_meters, 0, 3);
    script.parts.add(part_exit_cover, 0);
    script.parts.add(part_wait_for_movement, 0);
    script.parts.add(part_set_scr, scr_cover_idle);
}

} // namespace

const ai_script* gen_scr_cover_exit_cover()
{
    return build_once(scr_cover_exit_cover, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_cover_attack);
        script.parts.add(part_get_path_to_cover, 0);
        script.parts.add(part_danger_activity, 9);
        add_cover_exit_run(script);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_cover_exit()
{
    return build_once(scr_cover_exit, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_cover_attack);
        // Uses a random node where scr_cover_exit_cover uses a path to a cover; from there on both
        // share the same run. If no path is found, the character goes to scr_cover_attack.
        script.parts.add(part_get_path_to_random_node, 3000);
        add_cover_exit_run(script);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_cover_idle()
{
    return build_once(scr_cover_idle, [](ai_script& script) {
        // On failure scr_cover_idle_woc waits 200 and returns here, so an idle that keeps failing
        // alternates between the two scripts with a pause each time.
        script.parts.add(part_set_fail_scr, scr_cover_idle_woc);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_cover_action, 0);
        set_all(script._interrupts, {precond_combat_common, precond_heavy_damage, precond_cover_changed});
    });
}

const ai_script* gen_scr_cover_idle_force()
{
    return build_once(scr_cover_idle_force, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_cover_idle_woc);
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_cover_action, 5);
        // The memory value is cleared on exit, so it does not outlast the forced idle. After a
        // failure the way leads through scr_cover_idle_woc to the ordinary scr_cover_idle, so the
        // forced form is not repeated.
        script.parts.add_on_exit(part_mem_clear, 128);
    });
}

const ai_script* gen_scr_cover_idle_woc()
{
    return build_once(scr_cover_idle_woc, [](ai_script& script) {
        script.parts.add(part_set_fail_scr, scr_cover_idle);
        script.parts.add(part_wait, 200);
        script.parts.add(part_set_scr, scr_cover_idle);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_cover_wait_for_exit()
{
    return build_once(scr_cover_wait_for_exit, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_cover_action, 0);
        script.parts.add(part_wait, 500);
        set_all(script._interrupts, {precond_heavy_damage});
    });
}

const ai_script* gen_scr_cover_wait()
{
    return build_once(scr_cover_wait, [](ai_script& script) {
        script.parts.add(part_stop_moving, 0);
        script.parts.add(part_cover_action, 0);
        script.parts.add(part_wait, 3000, 5000);
        // Closes a chain: scr_cover_lookout ends in this script, and this one ends in
        // scr_cover_idle. Seeing an enemy interrupts the lookout but is not among the interrupts
        // here.
        script.parts.add(part_set_scr, scr_cover_idle);
        set_all(script._interrupts, {precond_low_ammo, precond_heavy_damage, precond_cover_changed});
    });
}

const ai_script* gen_scr_cover_lookout()
{
    return build_once(scr_cover_lookout, [](ai_script& script) {
        script.parts.add(part_danger_activity, 10);
        script.parts.add(part_cover_action, 2);
        script.parts.add(part_wait, 3000, 5000);
        // Reached only when the lookout's wait runs to its end; an interrupt during the wait skips
        // it, since it is not an exit part.
        script.parts.add(part_invalidate_hc_pose, 0);
        script.parts.add(part_set_scr, scr_cover_wait);
        set_all(script._interrupts,
                {precond_see_enemy, precond_combat_common, precond_low_ammo, precond_heavy_damage,
                 precond_cover_changed, precond_cover_cannot_attack_enemy, precond_cover_pose_cannot_attack_enemy});
    });
}

const ai_script* gen_scr_cover_reload()
{
    return build_once(scr_cover_reload, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_danger_activity, 15);
        // The cover action comes before the reload, so the character takes its place in cover
        // first. Both cover reload scripts pass 1 here, while the lookout passes 2 and the attack
        // 3.
        script.parts.add(part_cover_action, 1);
        script.parts.add(part_weapon_reload, 0);
        script.parts.add(part_wait, 1);
        set_all(script._interrupts, {precond_heavy_damage, precond_cover_changed_due_danger});
    });
}

const ai_script* gen_scr_cover_enter_cover_reload()
{
    return build_once(scr_cover_enter_cover_reload, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_danger_activity, 15);
        script.parts.add(part_cover_action, 1);
        script.parts.add(part_weapon_reload, 0);
        // Unlike scr_cover_reload, this one gives way to precond_combat_common but does not react
        // to a cover changed by danger.
        set_all(script._interrupts, {precond_combat_common, precond_heavy_damage});
    });
}

const ai_script* gen_scr_cover_attack()
{
    return build_once(scr_cover_attack, [](ai_script& script) {
        script.parts.add(part_cover_action, 3);
        script.parts.add(part_attack_wait, 5000, 10000);
        script.parts.add(part_invalidate_hc_pose, 0);
        // As an exit part it idles the weapon after an interrupt too, whereas the pose step above
        // runs only once the attack wait has finished.
        script.parts.add_on_exit(part_weapon_idle, 0);
        set_all(script._interrupts, {precond_combat_common, precond_no_ammo, precond_heavy_damage,
                                     precond_cover_changed, precond_cover_cannot_attack_enemy,
                                     precond_cover_pose_cannot_attack_enemy, precond_cover_changed_due_danger});
    });
}

const ai_script* gen_scr_cover_ambush()
{
    return build_once(scr_cover_ambush, [](ai_script& script) {
        script.parts.add(part_set_action, actions()->cca_ambush_cover);
        script.parts.add(part_exit_cover, 0);
        script.parts.add(part_wait_for_movement, 0);
    });
}

const ai_script* gen_scr_cover_throw_grenade()
{
    return build_once(scr_cover_throw_grenade, [](ai_script& script) {
        // The notification is queued ahead of the stop and the throw itself, so it goes out even
        // if a later step fails.
        script.parts.add(part_notify_grenade_thrown, 0);
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_danger_activity, 22);
        script.parts.add(part_cover_action, 4);
    });
}

const ai_script* gen_scr_cover_hide_from_grenade()
{
    return build_once(scr_cover_hide_from_grenade, [](ai_script& script) {
        script.parts.add(part_stop_moving, 1);
        script.parts.add(part_danger_activity, 21);
        script.parts.add(part_cover_action, 0);
        // This is the largest 32-bit value, and the script sets no interrupts of its own, so the
        // pose step after it comes only when the wait itself is over.
        script.parts.add(part_wait, 0xFFFFFFFFu);
        script.parts.add(part_invalidate_hc_pose, 0);
    });
}

} // namespace ai::library
