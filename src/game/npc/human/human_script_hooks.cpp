// What level scripts ask of a human beyond the body's hooks (human.h,
// "what level scripts ask"): the forced cover and its release before every
// scripted movement, the animated action, the grenade throw and the
// property changes.
//
// Game thread; the brain's cover and scripts change under the body's
// owner-thread lock.
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "core/log/log.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/npc_script_local.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/npc_commands.h"
#include "vEdiroz/level/igame_level.h"

using namespace npc_script;

namespace {

// Null means either no brain or a brain of another kind, and callers treat both alike.
human_brain_unit* human_brain_of(human& body)
{
    base_brain_unit* brain = body.base_brains();
    return brain ? brain->is_human_brains() : nullptr;
}

const char* debug_name_of(const gtl::weak_ptr<ucover::cover>& cover)
{
    const ucover::cover* item = cover.get();
    const str_shared& name = item ? item->debug_name() : str_shared::empty;
    return name.size() ? name.c_str() : "null";
}

// The scripted movements take the body away from a forced cover.
void release_forced_cover(human& body)
{
    // An empty cover with set 0 skips the mismatch check in force_cover, so whichever cover is
    // held gets released.
    if (human_brain_of(body))
        body.force_cover({}, 0, {});
}

} // namespace

void human::force_cover(const gtl::weak_ptr<ucover::cover>& cover, int set, const serializable_callback& on_reached)
{
    // A dead human is handled like one without a human brain: the call returns without touching
    // the cover or the callback.
    human_brain_unit* brain = health > 0 ? human_brain_of(*this) : nullptr;
    if (!brain)
        return;
    const threading::owner_spin_lock::holder hold(body_lock);
    const ucover::cover* forced = brain->force_cover.get();
    if (set) {
        // Forcing the cover already held changes nothing, and the new on_reached is dropped in
        // favour of the one given first.
        if (forced && forced == cover.get())
            return;
        // A different cover already held is only logged; the new one still replaces it below.
        if (forced)
            rlog("!G set VS cover[%s]: NPC [%s] has already had one [%s]", debug_name_of(cover), name().c_str(),
                 debug_name_of(brain->force_cover));
        brain->set_force_cover(cover, on_reached);
        return;
    }
    // A named cover can clear only itself: with A held, a request to clear B is logged and A
    // stays. An empty or expired pointer passes this test and clears whatever is held.
    if (cover.get() && cover.get() != forced) {
        rlog("!G cannot clear VS cover[%s]: NPC [%s] has different one [%s]", debug_name_of(cover), name().c_str(),
             forced ? debug_name_of(brain->force_cover) : "empty");
        return;
    }
    brain->set_force_cover({}, on_reached);
}

bool human::vs_play_path(vs::iaction_play_path* action, const serializable_vs_callback& on_end)
{
    // The release takes body_lock and gives it back before the base call starts, so the base
    // movement begins with the cover already gone and without this lock held.
    release_forced_cover(*this);
    return base_npc::vs_play_path(action, on_end);
}

void human::vs_play_cover_path(const vs::iaction_play_cover_path* action, const serializable_vs_callback& on_failed,
                               const serializable_vs_callback& on_done, const gtl::weak_ptr<ucover::cover>& from,
                               const gtl::weak_ptr<ucover::cover>& to)
{
    release_forced_cover(*this);
    base_npc::vs_play_cover_path(action, on_failed, on_done, from, to);
}

int human::vs_play_cover_path_ex(const vs::iaction_play_cover_path* action, const serializable_vs_callback& on_failed,
                                 const serializable_vs_callback& on_done, const gtl::weak_ptr<ucover::cover>& from,
                                 const gtl::weak_ptr<ucover::cover>& to)
{
    release_forced_cover(*this);
    return base_npc::vs_play_cover_path_ex(action, on_failed, on_done, from, to);
}

void human::vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback)
{
    release_forced_cover(*this);
    base_npc::vs_play_motion(action, callback);
}

void human::vs_check_threat(const vs::action_check_threat* action, const serializable_vs_callback& callback)
{
    release_forced_cover(*this);
    base_npc::vs_check_threat(action, callback);
}

namespace {

// One level's scripted pilot stands where its go-to would send it: its
// success is told at once and it keeps its forced cover.
bool stays_for_the_level(const human& body, const vs::iaction_goto_target& action)
{
    const vs::goto_target_params& p = action.params;
    // Two forms count as a request to stay: a positive not_going_range, or no turn first together
    // with a negative target_range and both types at 255.
    const bool stay_request = p.not_going_range > 0 || (!p.turn_first && p.target_range < 0 &&
                                                         p.movement_type == 255 && p.arrival_type == 255);
    const uobject* target = action.entity().get();
    if (!stay_request || !target || !g_level)
        return false;
    // Squares are compared, so with a range of 3 a target 2 away passes (4 < 9) and one exactly 3
    // away does not. A range of 0 never passes.
    if (squared_distance(target->xform.c, body.xform.c) >= p.not_going_range * p.not_going_range)
        return false;
    return g_level->name() == str_shared("l04_plane") && body.name() == str_shared("rizev");
}

} // namespace

void human::vs_goto_target(const vs::iaction_goto_target* action, const serializable_vs_callback& on_success,
                           const serializable_vs_callback& on_failed)
{
    // A null action leaves brain null, which skips both the stay test and the release and goes
    // straight to the base call.
    if (human_brain_unit* brain = action ? human_brain_of(*this) : nullptr) {
        // This test must come before the release below, or the human that stays would lose its
        // forced cover. Its success goes into the brain's callback list rather than being called
        // from here, and on_failed is not used.
        if (stays_for_the_level(*this, *action)) {
            (void)brain->callbacks.push_back(on_success);
            return;
        }
        force_cover({}, 0, {});
    }
    base_npc::vs_goto_target(action, on_success, on_failed);
}

// ---- the animated action ----

namespace {

// Indexed by the action number of vs_action. Entry 0 keeps the numbering in step, since vs_action
// returns on index 0 before it reads the table.
const char* const human_action_requests[] = {"vs_action_none", "vs_attack_knee"};

void set_action_angle(human& body, float angle)
{
    const uskeleton::skeleton* control = body.skeleton();
    const uskeleton::skeleton_value* definition = control && control->model ? control->model->skeleton.get() : nullptr;
    // The graph parameter takes degrees while the script gives radians: 1.5708 is stored as about
    // 90.
    anim_params params(definition, body.graph_values());
    (void)params.set_param(params.param_index(str_shared("vs_action_angle")), angle * 180.0f / 3.14159265f);
}

} // namespace

void human::vs_action(u8 index, float angle, const serializable_vs_callback& done)
{
    class scripted_task* task = scripted_task_of(*this);
    // Leaving here does not tell done, so a script waiting on it gets no answer for index 0 or
    // without a scripted task.
    if (!task || index == 0)
        return;
    set_action_angle(*this, angle);
    const threading::owner_spin_lock::holder hold(body_lock);
    // vs_weapon_change builds its parts in the same action_script, so a weapon change and an
    // animated action cannot both be pending.
    ai_script& acting = fresh_script(action_script);
    ai_script_parts& parts = acting.parts;
    (void)parts.add(ai::part_stop_moving, 0);
    // The table has two entries, so index 1 gives "vs_attack_knee"; a larger index adds a blank
    // request instead of reading past the end.
    const bool known = index < std::size(human_action_requests);
    (void)parts.add(ai::part_set_action, str_shared(known ? human_action_requests[index] : ""));
    // Parts are added in running order: done comes after the action request and before the
    // indefinite wait, since a part placed behind that wait would not get its turn.
    add_callback(parts, ai::part_call_callback, done);
    (void)parts.add(ai::part_wait_indefinite, 0);
    task->cur_scr(&acting);
    uprise_priority_script("human::vs_action");
}

// ---- the weapon change ----

namespace {

// Looks at the link ids alone, so a link counts even while its object is not resolved;
// vs_weapon_change asks for the objects themselves.
bool both_weapons_linked(const human& body)
{
    constexpr u16 none = uobject_link_base::no_id;
    return body.ranged_weapon.id() != none && body.close_ranged_weapon.id() != none;
}

} // namespace

void human::vs_allow_weapon_change(int allow)
{
    // A nonzero allow is not enough: with either weapon link missing, changing stays disabled.
    weapon_change_disabled = allow == 0 || !both_weapons_linked(*this);
}

void human::vs_weapon_change(int to_ranged, const serializable_vs_callback& done)
{
    class scripted_task* task = scripted_task_of(*this);
    if (!task || !ranged_weapon.object().get() || !close_ranged_weapon.object().get())
        return;
    // Slot 16 is the ranged weapon and slot 2 the close-ranged one. When the wanted slot is
    // already active no script is started, and done is queued on the brain if it is set.
    if (active_slot() == (to_ranged ? 16u : 2u)) {
        if (!done.empty())
            (void)base_brains()->callbacks.push_back(done);
        return;
    }
    ai_script& changing = fresh_script(action_script);
    ai_script_parts& parts = changing.parts;
    (void)parts.add(ai::part_stop_moving, 0);
    (void)parts.add(ai::part_set_action, str_shared(to_ranged ? "weapon_change_1_2" : "weapon_change_2_1"));
    add_callback(parts, ai::part_call_callback, done);
    (void)parts.add(ai::part_target_action, str_shared("idle"));
    task->cur_scr(&changing);
    uprise_priority_script("human::vs_weapon_change");
}

// ---- the grenade ----

void human::vs_throw_grenade(const serializable_vs_callback& done, const serializable_vs_callback& failed,
                             const gtl::weak_ptr<uobject>& target)
{
    // Held until the function returns, so the target check and the change of script are one step
    // for other holders of the lock. The failed callback below is also called under it.
    const threading::owner_spin_lock::holder hold(body_lock);
    human_brain_unit* brain = human_brain_of(*this);
    class scripted_task* task = brain ? brain->scripted_task() : nullptr;
    if (!task || !brain->find_grenade_target(weak_value(target))) {
        call_if_set(failed);
        return;
    }
    uobject* viewed = g_level ? g_level->viewed_entity() : nullptr;
    // The two grenade times are cleared only if the viewed entity is a player; the throw goes
    // ahead either way.
    if (cplayer* player = viewed ? viewed->dcast_cplayer() : nullptr)
        player->friend_grenade_time = player->enemy_grenade_time = 0;
    // The current script may still be grenade_script from an earlier throw, so the task lets go of
    // it before it is rebuilt.
    task->cur_scr(nullptr);
    ai_script& throwing = fresh_script(grenade_script);
    throwing._name = str_shared("scr_throw_grenade");
    ai_script_parts& parts = throwing.parts;
    // The failure callback is the first part, so it is in place before any later part can fail.
    add_callback(parts, ai::part_set_scr_failed_callback, failed);
    (void)parts.add(ai::part_notify_grenade_thrown, 0);
    (void)parts.add(ai::part_stop_moving, 1);
    (void)parts.add(ai::part_danger_activity, 22);
    (void)parts.add(ai::part_set_target, weak_value(target), {}, {}, {});
    (void)parts.add(ai::part_monster_turn_to_target);
    (void)parts.add(ai::part_set_action, str_shared("cc_throw_grenade"));
    add_callback(parts, ai::part_call_callback, done);
    task->cur_scr(&throwing);
    brain->uprise_priority_script();
}

// ---- properties ----

void human::vs_property(const vs::action* action, const char* name, u32 bit, s32 value, const str_shared& text,
                        int add)
{
    (void)action, (void)text;
    const str_shared key(name ? name : "");
    const property_data* entry = find_property(key);
    // An unknown name is ignored; this call changes existing properties and does not create them.
    if (!entry)
        return;
    const s32 old_value = entry->value;
    // A nonzero add wins over bit, and bit 0xFFFFFFFF means a plain assignment. Otherwise value
    // sets or clears one bit: from 5, bit 3 with value 1 gives 13, and bit 2 with value 0 gives 1.
    // Bits wrap at 32, so 35 acts as 3.
    s32 changed = value;
    if (add)
        changed = old_value + value;
    else if (bit != 0xFFFFFFFFu)
        changed = value ? s32(u32(old_value) | (1u << (bit % 32))) : s32(u32(old_value) & ~(1u << (bit % 32)));
    (void)set_property(key, changed);
}
