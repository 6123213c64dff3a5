// The script part interpreter of the base brain.

#include <algorithm>
#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/brain/brain_local.h"
#include "ai/look/look_angles.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/script_selector_task.h"
#include "ai/weapon_queries.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

using namespace brain_local;

namespace {

using variant = uskeleton::variant_t<6u>;

bool is_u32(const variant& v)
{
    return v.kind() == uskeleton::variant_u32;
}

// Gives a reference to one of the static names, so it stays valid after the call and callers may
// hold it. A name outside the list gives str_shared::empty, so a new action must be added both to
// the statics and to the array.
const str_shared& action_name(const char* name)
{
    static const str_shared reset("reset"), do_not_disturb("do_not_disturb"), range("range_attack"),
        melee("melee_attack"), special("special_attack"), jumpback("jumpback");
    const str_shared* all[] = {&reset, &do_not_disturb, &range, &melee, &special, &jumpback};
    for (const str_shared* one : all)
        if (*one == str_shared(name))
            return *one;
    return str_shared::empty;
}

} // namespace

// ---- reporting and chaining -------------------------------------------------------

int base_brain_unit::on_part_completed(base_task& task, bool ok)
{
    // The task is told first, and the 1 returned afterwards means to the interpreter that this
    // part is over. Callers return this value directly so that an outcome is reported once.
    task.on_part_completed(task, ok);
    return 1;
}

// Returns 1 just like completion: the interpreter only learns that the part has ended, and the
// failure itself reaches the task through the call.
int base_brain_unit::on_part_failed(base_task& task, const char* reason)
{
    task.on_part_failed(task, reason);
    return 1;
}

int base_brain_unit::chain_part_start(base_task& task, const ai_script_part& part)
{
    return task.part_start(part);
}

int base_brain_unit::chain_part_run(base_task& task, const ai_script_part& part)
{
    return task.part_run(part);
}

// Builds a part on the spot and starts it through the task instead of this brain's own part_start,
// so the task gets to handle it first. The part is local and ends with the call.
int base_brain_unit::chain_part_start(base_task& task, ai::parts code, u32 value, const str_shared& text)
{
    ai_script_part part;
    part.code = code;
    part._data_0 = variant::uint32(value);
    part._data_1 = variant::string(text);
    return task.part_start(part);
}

// ---- the action system's answers and the weapon -----------------------------------

void base_brain_unit::target_action_request(const str_shared& name, int a, int b)
{
    // The name is kept because part_run_attack later compares the current action with it. Actions
    // requested through cur_action alone do not change what that test looks for.
    target_action = name;
    cur_action(name, a, b, 0);
}

// The test is by name only: the request counts as finished once the current action carries the
// requested name. An action already current under that name therefore passes at once.
bool base_brain_unit::action_finished(const str_shared& name) const
{
    return current_action.name == name;
}

// A brain without a body, or a body without a running action graph, can request nothing and gets
// false.
bool base_brain_unit::can_action(const str_shared& name, int flags) const
{
    const base_npc* npc = body();
    const scripted_control* graph = npc ? npc->runner() : nullptr;
    return graph && graph->can_request(name, flags);
}

bool base_brain_unit::part_run_attack() const
{
    return action_finished(target_action);
}

bool base_brain_unit::part_weapon_reload()
{
    uobject* item = owner() ? owner()->active_child(0) : nullptr;
    // The ammo preconditions are cleared only after the weapon accepts the reload. On a refusal
    // they stay set, and the caller fails the part.
    if (!item || !g_ai_weapons || !g_ai_weapons->reload(*item))
        return false;
    preconds.reset(ai::precond_low_ammo);
    preconds.reset(ai::precond_no_ammo);
    return true;
}

// ---- part_start -------------------------------------------------------------------

int base_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    // The families are asked in turn, and the first answer of 0 or more ends the search; 0 counts
    // as owned and still running. A code claimed by two families would go to the earlier one.
    if (const int done = part_start_move(task, part); done >= 0)
        return done;
    if (const int done = part_start_cover(task, part); done >= 0)
        return done;
    if (const int done = part_start_wait(task, part); done >= 0)
        return done;
    if (const int done = part_start_control(task, part); done >= 0)
        return done;
    if (const int done = part_start_action(task, part); done >= 0)
        return done;
    const int done = part_start_weapon(task, part);
    // A code that no family owns is left running, not failed. In part_run such a code then falls
    // to the default case and completes.
    return done >= 0 ? done : 0;
}

// Each family answers -1 for a code it does not own.
int base_brain_unit::part_start_wait(base_task& task, const ai_script_part& part)
{
    (void)task;
    u32 ms = 0;
    switch (part.code) {
    case ai::part_wait:
    case ai::part_wait_face_enemy:
        ms = u32_of(part._data_0);
        // An upper bound counts only if it is a u32 above the lower one, which also keeps the
        // divisor from being zero. With 1000 and 3000 the wait is 1000 plus a draw of 0 to 1999,
        // so 3000 itself is never reached.
        if (is_u32(part._data_1) && part._data_1.as_u32() > ms)
            ms += shared_draw() % (part._data_1.as_u32() - ms);
        break;
    case ai::part_wait_face_enemy_random:
    case ai::part_wait_random: {
        const u32 range = u32_of(part._data_0);
        // The draw runs from 0 up to one less than the range. A range of 0 gives no wait and
        // avoids the division by zero.
        ms = range ? shared_draw() % range : 0;
        break;
    }
    case ai::part_wait_pvs:
    case ai::part_wait_indefinite:
    case ai::part_wait_for_turning:
    case ai::part_wait_for_action_start:
    case ai::part_wait_for_action_finish:
        // These waits end on a condition or not at all, so they leave wait_timer and the priority
        // untouched.
        return 0;
    default:
        return -1;
    }
    // The deadline and the priority call get the same duration, so both cover the same wait.
    // part_run compares wait_timer with now_ms, the clock used here.
    wait_timer = ai::deadline(now_ms(), ms);
    uprise_priority_ai(ms);
    return 0;
}

int base_brain_unit::part_start_control(base_task& task, const ai_script_part& part)
{
    const u32 value = u32_of(part._data_0);
    switch (part.code) {
    case ai::part_set_scr:
        // The value is checked before it is cast to a script, so only a code above scr_none's
        // exclusion and below script_count reaches the selector.
        if (value == ai::scr_none || value >= ai::script_count)
            return on_part_failed(task, "ai::part_set_scr : script not found");
        // A task that is not a script selector ignores the value, yet the part still completes, so
        // the script goes on.
        if (script_selector_task* selector = task.is_script_selector_task())
            selector->commit_scr(ai::scripts(value));
        break;
    case ai::part_clear_fail_scr:
        if (script_selector_task* selector = task.is_script_selector_task())
            selector->clear_fail_scr();
        break;
    case ai::part_precond_set:
        preconds.set(value);
        break;
    case ai::part_precond_clear:
        preconds.reset(value);
        break;
    case ai::part_mem_set:
        // The value is a mask: flags 5 with value 2 become 7, and part_mem_clear with value 4 then
        // leaves 3.
        script_flags |= value;
        break;
    case ai::part_mem_clear:
        script_flags &= ~value;
        break;
    case ai::part_set_inner_state:
        // Only the low 8 bits of the value reach the inner state, so 0x101 sets bit 0 alone.
        inner_state |= u8(value);
        break;
    case ai::part_clear_inner_state:
        inner_state &= u8(~value);
        break;
    case ai::part_call_callback:
        // The callback is queued here, not called. A part whose data is not a callback queues
        // nothing and still completes.
        if (part._data_0.kind() == uskeleton::variant_callback)
            (void)callbacks.push_back(part._data_0.as_callback());
        break;
    case ai::part_enable_turn_on_place:
    case ai::part_store_threat_reactorigin_in_saveposition:
    case ai::part_face_ideal:
    case ai::part_face_reasonable:
    case ai::part_face_path:
    case ai::part_face_cover:
    case ai::part_face_saveposition:
    case ai::part_scary_end:
    case ai::part_scary_lookup_end:
    case ai::part_scary_danger_end:
    case ai::part_set_cover_route_mode:
        break;
    default:
        return -1;
    }
    return on_part_completed(task, false);
}

int base_brain_unit::part_start_action(base_task& task, const ai_script_part& part)
{
    const str_shared& reset = action_name("reset");
    switch (part.code) {
    case ai::part_announce_attack:
        play_attack_sound();
        return on_part_completed(task, false);
    case ai::part_play_sound:
        voice.play(part._data_0.string(), false, false, false, 1.0f);
        return on_part_completed(task, false);
    case ai::part_danger_activity:
        if (uobject* self = owner())
            self->danger_activity(u8(u32_of(part._data_0)), 0, 0);
        return on_part_completed(task, false);
    case ai::part_set_face_alert_action:
    case ai::part_target_action:
        if (part.code == ai::part_set_face_alert_action)
            face_alert_action = part._data_0.string();
        // A reset goes straight to cur_action and leaves target_action as it was, so reset does
        // not become the action that attacks are compared with. Either way the part runs on until
        // action_started is true.
        if (part._data_0.string() == reset)
            cur_action(reset, 0, 0, 0);
        else
            target_action_request(part._data_0.string(), 0, 0);
        return 0;
    case ai::part_set_target_action:
        target_action_request(part._data_0.string(), 0, 0);
        return on_part_completed(task, false);
    case ai::part_range_attack:
    case ai::part_melee_attack: {
        const str_shared& name = action_name(part.code == ai::part_range_attack ? "range_attack" : "melee_attack");
        // If this attack is already the current action, part_run_attack would take the new request
        // as finished at once. Resetting first makes the attack play again.
        if (current_action.name == name)
            cur_action(reset, 0, 0, 0);
        target_action_request(name, 0, 0);
        return 0;
    }
    case ai::part_special_attack: {
        const str_shared& name = action_name("special_attack");
        if (current_action.name == name)
            cur_action(reset, 0, 0, 0);
        target_action_request(name, 0, 0);
        // The timer sets how long attacks are repeated, not how long one lasts. With a range of
        // 2000 it lies 0 to 1999 ms ahead; with 0 it is due at once, so one finished attack
        // completes the part.
        const u32 range = u32_of(part._data_0);
        action_timer = ai::deadline(now_ms(), range ? urandom::game.draw() % range : 0);
        return 0;
    }
    case ai::part_set_action:
        cur_action(part._data_0.string(), 1, 1, 0);
        // A nonzero _data_1 turns the part into a timed one. Without it part_run waits until the
        // action is current, so action_timer is left alone.
        if (u32_of(part._data_1) != 0)
            action_timer = ai::deadline(now_ms(), part._data_1.as_u32());
        return 0;
    case ai::part_script_action:
        return part_start_script_action(task, part);
    case ai::part_melee_jump_back:
        return part_start_jump_back(task, part);
    default:
        return -1;
    }
}

int base_brain_unit::part_start_script_action(base_task& task, const ai_script_part& part)
{
    const uobject* self = owner();
    if (!self || !body())
        return on_part_failed(task, "object is not NPC");
    // The bodies' motion player comes with the animation layer: no motion
    // can play yet.
    if (part._data_0.kind() == uskeleton::variant_string)
        rlog("!G cannot play motion [%s] for [%s]", part._data_0.string().c_str(), self->name().c_str());
    else
        rlog("!G cannot play motion [%d] for [%s]", int(part._data_0.as_u32() & 0xFFFF), self->name().c_str());
    return on_part_failed(task, "invalid parameter");
}

// Decides whether the body jumps back from a close enemy. Each unmet condition completes the part
// without a jump instead of failing it, so the script carries on; a jump is made by chaining
// part_set_scr.
int base_brain_unit::part_start_jump_back(base_task& task, const ai_script_part& part)
{
    const sighted_object* foe = m_view.at(m_view.enemy);
    const uobject* self = owner();
    const u32 flag = u32_of(part._data_0);
    // With flag 0 the chain must be at least 2 hits long. Other flags skip that test, and flag 1
    // later allows the jump only inside the dodge time.
    if (!enemy.get() || !foe || !self || (flag == 0 && melee_chain <= 1) || !body() ||
        !has_action(action_name("jumpback")))
        return on_part_completed(task, false);
    const float dx = foe->position.x - self->xform.c.x, dz = foe->position.z - self->xform.c.z;
    const float flat = std::sqrt(dx * dx + dz * dz);
    const float fx = self->xform.k.x, fz = self->xform.k.z, fl = std::sqrt(fx * fx + fz * fz);
    // The enemy must be within 3 metres on the flat and roughly ahead, the cosine being at least
    // 0.7. An enemy 2 ahead and 2 aside gives 0.707 and passes; 2 ahead and 2.1 aside gives 0.69
    // and does not. The zero tests come first because both lengths are divisors.
    if (flat > 3 || flat == 0 || fl == 0 || (dx * fx + dz * fz) / (flat * fl) < 0.7f)
        return on_part_completed(task, false);
    const u32 time = now_ms();
    // A value of 0 means no dodge is due. Before the time given, the jump is certain and no chance
    // is drawn.
    if (melee_need_dodge != 0 && time < melee_need_dodge)
        return chain_part_start(task, ai::part_set_scr, ai::scr_melee_jump_back, str_shared());
    if (flag == 1)
        return on_part_completed(task, false);
    // The chance grows with the chain: 2 hits give 0.2, 3 give 0.5, 4 give 0.8, and longer chains
    // stay at 0.8.
    float p = 0.2f + 0.3f * float(u32(melee_chain - 2));
    p = p < 0.2f ? 0.2f : (p > 0.8f ? 0.8f : p);
    const float r = float(urandom::game.draw()) / 32767.0f;
    if (r <= p)
        return chain_part_start(task, ai::part_set_scr, ai::scr_melee_jump_back, str_shared());
    return on_part_completed(task, false);
}

int base_brain_unit::part_start_weapon(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_weapon_fire:
    case ai::part_weapon_idle: {
        uobject* item = owner() ? owner()->active_child(0) : nullptr;
        // Firing and idling are the same call with the trigger flag true or false. Without an
        // active item or weapon interface nothing is called, and the part completes all the same.
        if (item && g_ai_weapons)
            (void)g_ai_weapons->fire(*item, part.code == ai::part_weapon_fire, fire_order{});
        return on_part_completed(task, false);
    }
    case ai::part_weapon_reload:
        if (!part_weapon_reload())
            return on_part_failed(task, "active item is empty OR object does not support force recharge");
        return on_part_completed(task, false);
    case ai::part_face_target:
        if (!target.get())
            return on_part_failed(task, "ai::part_face_target: no target");
        return 0;
    case ai::part_face_lastposition:
        return 0;
    default:
        return -1;
    }
}

// ---- part_run ---------------------------------------------------------------------

int base_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    // Movement and cover parts are run by their own families first. A code they turn down with -1
    // reaches the switch, where break means complete and only an explicit return 0 keeps waiting.
    if (const int done = part_run_move(task, part); done >= 0)
        return done;
    if (const int done = part_run_cover(task, part); done >= 0)
        return done;
    const u32 time = now_ms();
    switch (part.code) {
    case ai::part_wait:
    case ai::part_wait_random:
        if (time < wait_timer)
            return 0;
        break;
    case ai::part_wait_pvs:
        if (!part_pvs_reached(time))
            return 0;
        break;
    case ai::part_wait_indefinite:
        return 0;
    case ai::part_wait_for_action_finish:
        if (!action_finished(part._data_0.string()))
            return 0;
        uprise_priority_script();
        break;
    case ai::part_target_action:
    case ai::part_set_face_alert_action:
    case ai::part_wait_for_action_start:
        if (!action_started())
            return 0;
        break;
    case ai::part_range_attack:
    case ai::part_melee_attack:
        if (!part_run_attack())
            return 0;
        break;
    case ai::part_special_attack:
        return part_run_special_attack(task, time);
    case ai::part_set_action:
        // With a time in _data_1 the timer alone decides, even if the action is current sooner.
        // Without one the part waits for the named action.
        if (u32_of(part._data_1) != 0 ? time < action_timer : !action_finished(part._data_0.string()))
            return 0;
        break;
    default:
        break;
    }
    return on_part_completed(task, false);
}

// True if the enemy is in view now, or if memory holds it with a record at most 14999 ms old:
// 14999 passes, 15000 does not. With no enemy or with memory not complete, only the precondition
// can make it true.
bool base_brain_unit::part_pvs_reached(u32 time) const
{
    if (preconds.test(ai::precond_in_pvs))
        return true;
    const sighted_object* foe = m_view.at(m_view.enemy);
    if (!enemy.get() || !foe || !memory.complete())
        return false;
    const memory_space::memory_info& info = memory.memory_object(foe->identity);
    return info.remembered() && time - info.level_time <= 14999;
}

int base_brain_unit::part_run_special_attack(base_task& task, u32 time)
{
    // The timer is looked at only between attacks, so one under way is never cut short. Before the
    // deadline a finished attack is reset and requested again, as in part_start_action.
    if (!part_run_attack())
        return 0;
    if (time >= action_timer)
        return on_part_completed(task, false);
    const str_shared& name = action_name("special_attack");
    if (current_action.name == name)
        cur_action(action_name("reset"), 0, 0, 0);
    target_action_request(name, 0, 0);
    return 0;
}

// ---- the face-look-target part ----

bool base_brain_unit::facing_look_target() const
{
    const uobject* target = look.look_target().get();
    return look.mode == 3 && target && target->is_alive();
}

int base_brain_unit::face_look_target_start(base_task& task)
{
    uobject* self = owner();
    if (!facing_look_target() || !self)
        return on_part_completed(task, false);
    // The ignore-angle timer runs on engine time, not on now_ms, so both the comparison and the
    // new deadline use this value.
    const u32 now = engine.timing().engine_time();
    _vec3<float> angles = {0, 0, 0};
    self->dir_angles(angles);
    const _vector& to = look.view_target;
    const float yaw = look_angles::yaw_of(to.x - self->xform.c.x, to.z - self->xform.c.z);
    const float off = std::fabs(look_angles::difference(yaw, angles.y));
    // A target within 45 degrees is left to the head while the script's
    // ignore-angle time runs.
    if (off < 0.785398f && now < look.ignore_angle_timer)
        return on_part_completed(task, false);
    // A timeout of 0 stands for one hour. Taking the later of the two deadlines means a new start
    // never shortens a time already running.
    const u32 timeout = look.ignore_angle_timeout ? look.ignore_angle_timeout : 3600000u;
    look.ignore_angle_timer = std::max(look.ignore_angle_timer, ai::deadline(now, timeout));
    // The first step is taken at once, so a body that already faces the target completes the part
    // in its start.
    return face_look_target_step(task);
}

int base_brain_unit::face_look_target_step(base_task& task)
{
    // If the look target is lost or dies during the turn, the part does not fail: the turn is
    // stopped and the part completes.
    if (facing_look_target()) {
        const _vector& to = look.view_target;
        if (!target_yaw_update({to.x, to.y, to.z}, "ai::part_face_look_target"))
            return 0;
    }
    stop_turning();
    return on_part_completed(task, false);
}
