/*
 * Drives an NPC while it enters, holds, fights from and leaves a combat cover, and a second task
 * that brings it there. Animation signals and the brain set state bits and the held cover;
 * update_task_preconds turns cover and aim angles into preconditions; select_script and
 * trans_script read those to pick a script, whose parts then run through part_start and part_run.
 * The brain's state_bits, preconds and committed cover are shared by these steps, so preconditions
 * must be refreshed before a script is chosen. The selected pose and fire_back tie aiming, action
 * names and posture together.
 */
#include "ai/tasks/cover_task.h"

#include <cstdio>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "ai/ai_animation.h"
#include "ai/ai_brain_unit.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/tasks/human_tasks.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "core/threading/owner_spin_lock.h"
#include "objects/base/base_npc.h"
#include "objects/base/human.h"
#include "objects/base/npc_name_tables.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr u8 mental_scary = 30, mental_alert = 40, mental_danger = 50;
// How long after the last shot an NPC counts as firing (ms), and how
// recent an enemy's shot scares it.
constexpr u32 shot_recent_ms = 2000, scare_shot_ms = 9999;
// The danger activities of the attack wait: holding fire, firing.
constexpr u8 activity_hold = 49, activity_fire = 7;

u32 cover_clock()
{
    return engine.timing().engine_time();
}

void put(ai::preconds& set, ai::precond bit, bool on)
{
    // Writes the bit both ways, so a condition that has ended is cleared on the next update and
    // doesn't linger from an earlier one.
    if (on)
        set.set(bit);
    else
        set.reset(bit);
}

// The index of `name` in the shared action names; none past the table.
u32 action_index(const str_shared& name)
{
    const auto* names = actions();
    for (u32 i = 0; i < names->name_count; ++i)
        if (names->at(i) == name)
            return i;
    // The count doubles as the not-found result, so callers compare with name_count before using
    // the index, as save_network does.
    return names->name_count;
}

// The result is squared, so limits must be squared too: the test against 9 in part_start means 3
// units.
float distance2(const _vector& a, const _vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Gives null for a missing object, a dead one or one that isn't human, so callers need a single
// test.
const human* as_human(const gtl::weak_ptr<uobject>& object)
{
    uobject* o = object.get();
    return o && o->is_alive() ? o->dcast_human() : nullptr;
}

// A stamp later than `now` gives 0 instead of wrapping to a huge u32. With now at 5000, a stamp of
// 3000 gives 2000 and a stamp of 5200 gives 0, which reads as just happened.
u32 age(u32 now, u32 then)
{
    return now >= then ? now - then : 0;
}

// Takes degrees and returns radians, so deg(45) is about 0.785. The pose windows and cover_angles
// both pass through it, which keeps their comparisons in one unit.
constexpr float deg(float d)
{
    return d * 0.017453292f;
}

// The order is a contract: the index is the pose number, the bit in the cover's pose mask and the
// row in combat_pose_params. Reordering one without the others would pair a name with the wrong
// window.
const char* const pose_sides[cover_task::pose_count] = {"sit_left",  "sit_right", "stand_left",
                                                        "stand_right", "up_left", "up_right"};
// Indexed by the action number that a script part carries in its first data value, so the order
// must follow the action constants.
const char* const action_names[cover_task::action_count] = {"idle",   "reload", "lookout",
                                                            "attack", "throw",  "idle_force"};

// The rising poses idle, reload and idle_force crouched: their inside side.
const char* inside_side(u32 pose)
{
    return pose == cover_task::up_left ? "sit_left" : pose == cover_task::up_right ? "sit_right" : pose_sides[pose];
}

bool outside_action(u32 action)
{
    return action == cover_task::act_lookout || action == cover_task::act_attack;
}

// Builds the names once for each pose and action pair, so later lookups index a table and don't
// format text. `request` holds the action to play, `posture` the body posture that goes with it.
struct name_tables {
    str_shared request[cover_task::pose_count][cover_task::action_count];
    str_shared posture[cover_task::pose_count][cover_task::action_count];

    name_tables()
    {
        char text[64];
        for (u32 p = 0; p < cover_task::pose_count; ++p)
            for (u32 a = 0; a < cover_task::action_count; ++a) {
                // Throwing keeps the rising side in its request, though its posture below counts
                // as inside. For up_left this gives "throw_up_left" with "inside_sit_left", while
                // reload gives "reload_sit_left" with "inside_sit_left" and attack gives
                // "attack_up_left" with "outside_up_left".
                const char* side = outside_action(a) || a == cover_task::act_throw ? pose_sides[p] : inside_side(p);
                std::snprintf(text, sizeof text, "%s_%s", action_names[a], side);
                request[p][a] = str_shared(text);
                std::snprintf(text, sizeof text, "%s_%s", outside_action(a) ? "outside" : "inside",
                              outside_action(a) ? pose_sides[p] : inside_side(p));
                posture[p][a] = str_shared(text);
            }
    }
};

const name_tables& names()
{
    // Built on the first call, not at program start, and the language makes that first
    // construction happen once even when threads race to it.
    static const name_tables built;
    return built;
}

// Both ends belong to the range, so an angle exactly on a window's edge still fits.
bool inside(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

} // namespace

// ---- the tables -------------------------------------------------------------

const cover_task::pose_window& cover_task::combat_pose_params(u32 pose)
{
    // Each row holds the yaw range, the pitch range and whether the pose may fire back; the two
    // rising poses may not. The extra closing row answers for an index past the poses, so callers
    // can ask about an unset pose without a range test of their own.
    static const pose_window windows[pose_count + 1] = {
        {deg(-85), deg(45), deg(-35), deg(40), true}, {deg(-45), deg(85), deg(-35), deg(40), true},
        {deg(-85), deg(45), deg(-45), deg(45), true}, {deg(-45), deg(85), deg(-45), deg(45), true},
        {deg(-60), deg(60), deg(-40), deg(45), false}, {deg(-60), deg(60), deg(-40), deg(45), false},
        {0, 0, 0, 0, false},
    };
    return windows[pose < pose_count ? pose : pose_count];
}

const str_shared& cover_task::combat_pose_request(u32 pose, u32 action)
{
    // The action number can come straight from script data, so both indices are checked here and
    // an unknown pair gives the empty name.
    return pose < pose_count && action < action_count ? names().request[pose][action] : str_shared::empty;
}

const str_shared& cover_task::combat_pose_param(u32 pose, u32 action)
{
    return pose < pose_count && action < action_count ? names().posture[pose][action] : str_shared::empty;
}

u32 cover_task::pose_by_request(const str_shared& name)
{
    // Rising poses share their idle, reload and idle_force names with the crouched pose of the
    // same side. The lowest pose wins, so "reload_sit_left" gives sit_left and not up_left.
    for (u32 p = 0; p < pose_count; ++p)
        for (u32 a = 0; a < action_count; ++a)
            if (names().request[p][a] == name)
                return p;
    return pose_none;
}

// ---- poses ------------------------------------------------------------------

u32 cover_task::pose_mask() const
{
    // The record's first byte after the cover id: one bit per pose point.
    return m_hc_cover ? u32(m_hc_cover->body[0] & 0x3F) : 0;
}

void cover_task::cover_angles(float& yaw, float& pitch) const
{
    // The driver's parameters hold degrees.
    static const str_shared yaw_name(ai_animation::param_names[ai_animation::p_cover_to_enemy_yaw]),
        pitch_name(ai_animation::param_names[ai_animation::p_cover_to_enemy_pitch]);
    // Zeroed first so that a missing brain still leaves defined angles. Yaw 0 and pitch 0 lie
    // inside each pose's window, so that case reads as a target straight ahead.
    yaw = pitch = 0;
    const base_brain_unit* brain = brains();
    if (!brain)
        return;
    const ai_animation& a = brain->animation;
    yaw = deg(a.param(a.param_index(yaw_name), 0));
    pitch = deg(a.param(a.param_index(pitch_name), 0));
}

u32 cover_task::update_combat_pose(int fitting_only, int fire_back_only) const
{
    if (!m_hc_cover)
        return pose_none;
    float yaw = 0, pitch = 0;
    cover_angles(yaw, pitch);
    return draw_pose(pose_mask(), yaw, pitch, fitting_only, fire_back_only);
}

// A pose is available when its mask bit is set and, under fire_back_only, its window allows firing
// back. It is fitting when both angles also lie in the window. Fitting poses are preferred; the
// available ones serve as a fallback unless fitting_only is set. An empty list gives pose_none.
u32 cover_task::draw_pose(u32 mask, float yaw, float pitch, int fitting_only, int fire_back_only)
{
    u32 available = 0, fitting = 0;
    for (u32 p = 0; p < pose_count; ++p) {
        if (!(mask & (1u << p)))
            continue;
        const pose_window& w = combat_pose_params(p);
        if (fire_back_only && !w.fire_back)
            continue;
        available |= 1u << p;
        if (inside(yaw, w.yaw_min, w.yaw_max) && inside(pitch, w.pitch_min, w.pitch_max))
            fitting |= 1u << p;
    }
    if (available == 0) {
        if (!fire_back_only)
            return pose_none;
        available = mask & (1u << up_left) ? 1u << sit_left : mask & (1u << up_right) ? 1u << sit_right : 0;
    }
    const u32 list = fitting_only || fitting ? fitting : available;
    const u32 count = u32(__builtin_popcount(list));
    if (count == 0)
        return pose_none;
    // r reaches `count` for the draw 32767: the last pose then.
    const float r = float(urandom::game.draw()) / 32767.0f * float(count);
    // Returns the first listed pose whose rank reaches r. With two poses, a draw of 8000 makes r
    // about 0.49 and picks the first, while 20000 makes it about 1.22 and picks the second. A draw
    // of 0 picks the first as well.
    u32 running = 0, last = pose_none;
    for (u32 p = 0; p < pose_count; ++p) {
        if (!(list & (1u << p)))
            continue;
        last = p;
        if (float(++running) >= r)
            return p;
    }
    return last;
}

u32 cover_task::choose_action_pose()
{
    u32 p = selected_pose;
    // This read may come before the range test because combat_pose_params maps an unset pose to
    // its closing row, where firing back is false.
    const bool back_allowed = combat_pose_params(p).fire_back;
    if (p >= pose_count)
        p = update_combat_pose(0, int(fire_back));
    else if (!back_allowed && fire_back)
        p = update_combat_pose(0, 1);
    else if (back_allowed && !fire_back)
        p = update_combat_pose(0, 0);
    else if (!fire_back && !(pose_mask() & (1u << p)))
        p = update_combat_pose(0, 0);
    // Stored even when the draw found nothing, so the next call draws again. The result can
    // therefore be pose_none, which start_cover_action turns into a failed part.
    selected_pose = p;
    return p;
}

bool cover_task::should_fire_back() const
{
    if (!m_hc_cover)
        return false;
    float yaw = 0, pitch = 0;
    cover_angles(yaw, pitch);
    return fires_back(yaw);
}

bool cover_task::is_attacking() const
{
    const base_brain_unit* brain = brains();
    if (!brain)
        return false;
    // Compares the brain's current action with the attack request of each pose. Attack names keep
    // the rising sides, so none of them is shared between two poses.
    for (u32 p = 0; p < pose_count; ++p)
        if (brain->current_action.name == combat_pose_request(p, act_attack))
            return true;
    return false;
}

void cover_task::invalidate_selected_pose()
{
    // A pose chosen for firing back is kept as long as it can still attack; otherwise the pose is
    // dropped and choose_action_pose draws a new one.
    const base_brain_unit* brain = brains();
    if (fire_back == 0 || (brain && brain->preconds.test(ai::precond_cover_pose_cannot_attack_enemy)))
        selected_pose = pose_none;
}

// ---- the cover --------------------------------------------------------------

bool cover_task::cover(const gtl::weak_ptr<ucover::cover>& c, const ucover::human_combat_cover* hc, int commit)
{
    // The combat record alone decides whether anything changes. With the same record the call
    // returns false and leaves the held cover and the committed cover as they were, and
    // commit_cover relies on that result to know if the pose must go.
    if (hc == m_hc_cover)
        return false;
    uobject* body = object();
    base_brain_unit* brain = brains();
    const auto install = [&] {
        // Without `commit` just the task's own pair changes. A committed cover that already equals
        // the new one is left alone, so the animation parameters aren't reset for nothing.
        if (commit && brain && brain->animation.committed_cover.get() != c.get()) {
            ai_animation& a = brain->animation;
            const ucover::cover* committed = a.committed_cover.get();
            const ucover::cover* next = c.get();
            if (committed && next) {
                ground::pos end;
                // With a cover already committed, the animation moves over only if the new one is
                // nearer to the body and the direction check passes. Otherwise the task holds the
                // new cover and the animation the old one, which cover_changed reports and
                // select_script answers with an exit.
                if (body && distance2(committed->position, body->xform.c) > distance2(next->position, body->xform.c) &&
                    a.try_check_direction(next->position, end, 0, 0))
                    a.committed_cover = c;
            } else {
                // Reached when exactly one of the two covers is null, that is on a first commit or
                // a release. The cover parameters are reset before the switch so they don't carry
                // over from the previous state, and a release also ends a pending entry.
                a.cover_params(0, 0, 0, FLT_MAX, FLT_MAX, FLT_MAX);
                a.committed_cover = c;
                if (!next)
                    brain->state_bits &= ~mem_entering;
            }
        }
        m_cover = c;
        m_hc_cover = hc;
    };
    // The cover and its record must change together, so both are written under the body's lock and
    // another holder of that lock can't see one cover paired with another's record. Without a body
    // there is no lock to take.
    auto* lock = body ? static_cast<threading::owner_spin_lock*>(body->game_shared_lock()) : nullptr;
    if (lock) {
        threading::owner_spin_lock::holder hold(*lock);
        install();
    } else {
        install();
    }
    return true;
}

bool cover_task::commit_cover(int unused)
{
    (void)unused;
    base_brain_unit* brain = brains();
    if (!brain || !brain->cover_hcc)
        return false;
    // The pose is dropped only if the record really changed, and a pose that is firing back and
    // can still attack survives the change. The method returns true even when nothing changed, as
    // long as the brain has a cover record.
    if (cover(brain->cover(), brain->cover_hcc, 1) &&
        (fire_back == 0 || brain->preconds.test(ai::precond_cover_pose_cannot_attack_enemy)))
        selected_pose = pose_none;
    return true;
}

void cover_task::clear_cover()
{
    enter_time = 0;
    if (base_brain_unit* brain = brains())
        brain->state_bits &= ~mem_entering;
    cover({}, nullptr, 0);
}

bool cover_task::cover_changed() const
{
    const base_brain_unit* brain = brains();
    if (!m_hc_cover || !brain)
        return false;
    // Differs if either the brain chose another record or the animation is committed to another
    // cover. A task holding no record reports no change.
    return m_hc_cover != brain->cover_hcc || m_cover.get() != brain->animation.committed_cover.get();
}

// ---- the signals ------------------------------------------------------------

void cover_task::on_signal_entering_cover()
{
    static const str_shared pose_name(ai_animation::param_names[ai_animation::p_cover_pose]);
    base_brain_unit* brain = brains();
    if (!brain || (brain->state_bits & mem_in_cover) || !m_hc_cover || !m_cover.get())
        return;
    // Blocks the ambush in trans_script for the first second of the entry. An enter_time of 0
    // means no entry is timed, and it also keeps the ambush off.
    enter_time = ai::deadline(cover_clock(), 1000);
    const ai_animation& a = brain->animation;
    // The animation stores the pose as a float, so 0.5 is added before truncation to round it: 1.9
    // becomes 2.4 and then pose 2. Values outside the poses, or a missing parameter, become
    // pose_none.
    const float pose = a.param(a.param_index(pose_name), float(pose_none)) + 0.5f;
    selected_pose = pose >= 0 && pose < float(pose_none) ? u32(pose) : u32(pose_none);
    // From here select_script picks among the entry scripts until the completed signal replaces
    // this bit with mem_in_cover. The reselect request and the priority raise follow the bit, so
    // the new choice sees it.
    brain->state_bits |= mem_entering;
    brain->inner_state |= base_brain_unit::inner_reselect;
    brain->uprise_priority_ai(0);
}

void cover_task::on_signal_entering_cover_completed()
{
    if (base_brain_unit* brain = brains())
        brain->state_bits = (brain->state_bits & ~mem_entering) | mem_in_cover;
    if (m_host)
        m_host->on_enter_cover();
}

void cover_task::on_signal_exiting_cover()
{
    // Only the entry bit goes here; mem_in_cover stays until the exit animation reports
    // completion, because the body is still at the cover.
    enter_time = 0;
    if (base_brain_unit* brain = brains())
        brain->state_bits &= ~mem_entering;
    cover({}, nullptr, 0);
}

void cover_task::on_signal_exiting_cover_completed()
{
    if (base_brain_unit* brain = brains()) {
        brain->uprise_priority_ai(0);
        brain->state_bits &= ~mem_in_cover;
    }
    if (base_npc* body = object() ? object()->dcast_base_npc() : nullptr)
        body->on_cover_leave();
}

// ---- activity ---------------------------------------------------------------

int cover_task::can_be_active(int restricted, int dead) const
{
    (void)restricted;
    const base_brain_unit* brain = brains();
    if (dead || !brain)
        return 0;
    // A forced cover outranks the preconditions but not death. Otherwise the task needs the combat
    // cover bit and a body that is entering or already in cover; the way there belongs to
    // cover_combat_task.
    if (brain->state_bits & mem_forced)
        return 1;
    return brain->preconds.test(ai::precond_combat_cover) && (brain->state_bits & (mem_entering | mem_in_cover)) ? 1
                                                                                                                : 0;
}

void cover_task::arm_lookout_cooldown(u32 now)
{
    lookout_time = ai::deadline(now, band_wait(lookout_cooldown_min, lookout_cooldown_max));
}

void cover_task::on_activate()
{
    script_selector_task::on_activate();
    base_brain_unit* brain = brains();
    if (!brain)
        return;
    // A scare left from an earlier activation would make select_script begin with a wait, so it is
    // dropped first.
    brain->preconds.reset(ai::precond_cover_scared);
    if (brain->mental_state == mental_danger)
        if (ai_brain_unit* ai = brain->is_ai_brains())
            ai->force_danger("GOTO COVER");
    const u32 now = cover_clock();
    arm_lookout_cooldown(now);
    enter_time = ai::deadline(now, 1000);
}

void cover_task::on_deactivate(int reason)
{
    script_selector_task::on_deactivate(reason);
    if (base_brain_unit* brain = brains()) {
        // Both bits go, whatever stage was reached, so the next activation can't mistake an
        // abandoned entry for a held cover. The cover is released and the weapon held for the same
        // reason.
        brain->state_bits &= ~(mem_in_cover | mem_entering);
        brain->look.look_mode(0, "cover_task::on_deactivate");
    }
    enter_time = 0;
    cover({}, nullptr, 0);
    if (m_host)
        m_host->hold_fire();
}

// ---- preconditions ----------------------------------------------------------

void cover_task::update_task_preconds(u32 time)
{
    (void)time;
    base_brain_unit* brain = brains();
    if (!brain)
        return;
    // Recalculation is skipped during an entry and runs before the comparison below, so a cover
    // changed by the host already shows in the bits of this update.
    if (!(brain->state_bits & mem_entering) && brain->cover_hcc && m_hc_cover && m_host)
        (void)m_host->recalc_cover();
    ai::preconds& p = brain->preconds;
    // Holding no record counts as unchanged, so a task without a cover never raises the changed
    // bits here.
    const bool same = !m_hc_cover || (m_hc_cover == brain->cover_hcc &&
                                      brain->animation.committed_cover.get() == brain->cover().get());
    put(p, ai::precond_cover_changed, !same);
    put(p, ai::precond_cover_changed_due_danger, !same && p.test(ai::precond_danger_nearby));
    update_aim_preconds(*brain);
}

void cover_task::update_aim_preconds(base_brain_unit& brain)
{
    ai::preconds& p = brain.preconds;
    // Kept so that write_fire_back can touch the animation parameter only when the value flips.
    const u32 previous = fire_back;
    const bool live_enemy = brain.enemy.get() && brain.enemy.get()->is_alive();
    float yaw = 0, pitch = 0;
    cover_angles(yaw, pitch);
    const aim_verdict v = judge_aim(pose_mask(), m_hc_cover != nullptr, live_enemy || brain.has_threat,
                                    selected_pose, yaw, pitch, fire_back);
    fire_back = v.fire_back;
    put(p, ai::precond_cover_pose_cannot_attack_enemy, v.pose_cannot_attack);
    put(p, ai::precond_cover_cannot_attack_enemy, v.cannot_attack);
    write_fire_back(previous);
}

cover_task::aim_verdict cover_task::judge_aim(u32 mask, bool has_hc, bool has_target, u32 selected, float yaw,
                                              float pitch, u32 fire_back)
{
    // Without a target or a selected pose there is nothing to judge: both bits come out false and
    // fire_back keeps its old value.
    aim_verdict v{fire_back, false, false};
    if (!has_target || selected >= pose_count)
        return v;
    const auto holds = [&](u32 pose) {
        const pose_window& w = combat_pose_params(pose);
        return inside(yaw, w.yaw_min, w.yaw_max) && inside(pitch, w.pitch_min, w.pitch_max);
    };
    if (holds(selected)) {
        v.fire_back = 0;
        return v;
    }
    // The selected pose misses the target, but another pose of this cover may reach it. With
    // sit_left selected, yaw 60 and pitch 0 degrees, the window ends at 45; if the mask has
    // sit_right, which reaches 85, only the pose is ruled out, and select_script clears it for a
    // new draw.
    v.pose_cannot_attack = true;
    for (u32 pose = 0; pose < pose_count; ++pose)
        if (has_hc && (mask & (1u << pose)) && holds(pose))
            return v;
    if (!has_hc) {
        v.fire_back = 0;
        v.cannot_attack = true;
        return v;
    }
    // No pose of the cover reaches the target, so firing back is what remains. If the yaw doesn't
    // allow it, the whole cover is ruled out. If it does, a selected pose that may fire back
    // becomes usable again, while a rising pose stays ruled out until choose_action_pose replaces
    // it.
    v.fire_back = fires_back(yaw) ? 1 : 0;
    if (!v.fire_back)
        v.cannot_attack = true;
    else if (combat_pose_params(selected).fire_back)
        v.pose_cannot_attack = false;
    return v;
}

void cover_task::write_fire_back(u32 previous)
{
    const base_brain_unit* brain = brains();
    // An index of 0xFFFF means load_dynamic found no such parameter for this NPC.
    if (fire_back == previous || !brain || fire_back_param == 0xFFFF)
        return;
    // The animation checks the index against the skeleton's list.
    (void)const_cast<base_brain_unit*>(brain)->animation.set_param(fire_back_param, fire_back ? 1.0f : 0.0f);
}

void cover_task::preserve_preconds(const ai::preconds& src, ai::preconds& dst) const
{
    script_selector_task::preserve_preconds(src, dst);
    // These bits survive when the set is rebuilt: the two aim verdicts stay in force, and a scare
    // raised by a running part still reaches select_script, which consumes it.
    for (ai::precond bit : {ai::precond_cover_cannot_attack_enemy, ai::precond_cover_pose_cannot_attack_enemy,
                            ai::precond_cover_scared})
        if (src.test(bit))
            dst.set(bit);
}

// ---- combat decisions -------------------------------------------------------

bool cover_task::enemy_aims_at_me(u32 max_shot_age) const
{
    const base_brain_unit* brain = brains();
    const uobject* body = object();
    const human* enemy = brain ? as_human(brain->enemy) : nullptr;
    if (!enemy || !body)
        return false;
    // An age limit of 0xFFFFFFFF switches the shot test off, so ambush asks only about the aim,
    // while scared also needs a shot within the last 9999 ms.
    if (max_shot_age != 0xFFFFFFFF && age(cover_clock(), enemy->last_shot_time) > max_shot_age)
        return false;
    _vector from, dir;
    enemy->fire_params(from, dir);
    // The direction starts at the enemy position the brain holds, not at the one fire_params
    // returns, so an outdated position shifts the angle.
    const _vec3<float> at = brain->enemy_pos;
    _vector to_me = {body->xform.c.x - at.x, body->xform.c.y - at.y, body->xform.c.z - at.z, 0};
    const float len = std::sqrt(to_me.x * to_me.x + to_me.y * to_me.y + to_me.z * to_me.z);
    const float dir_len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // Coinciding positions or a zero direction would divide by zero below, and they count as not
    // aimed at.
    if (len <= 0 || dir_len <= 0)
        return false;
    // Dividing by both lengths leaves the cosine of the angle between the aim and the line to this
    // body: 1 is a direct aim, 0 a right angle. A higher aimed_at_dot thus means a narrower cone.
    const float dot = (dir.x * to_me.x + dir.y * to_me.y + dir.z * to_me.z) / (len * dir_len);
    return dot >= aimed_at_dot;
}

bool cover_task::can_throw_grenade() const
{
    const base_brain_unit* brain = brains();
    // The conditions run left to right, so the search for a grenade target is reached only when
    // the NPC is in cover, sees the enemy and the host allows a throw.
    return brain && m_host && (brain->state_bits & mem_in_cover) && brain->preconds.test(ai::precond_see_enemy) &&
           m_host->can_throw_grenade() && m_host->find_grenade_target(m_cover);
}

bool cover_task::ambush() const
{
    // The combat action is requested last, after the permission and the aim have passed, so a
    // failed test never triggers it. scared follows the same order.
    return m_host && m_host->combat_action_allowed(2) && enemy_aims_at_me(0xFFFFFFFF) && m_host->combat_action(2);
}

bool cover_task::scared() const
{
    const ai::scripts running = current_scr();
    if (!m_host || !m_host->combat_action_allowed(1) ||
        (running != ai::scr_cover_lookout && running != ai::scr_cover_attack) || !enemy_aims_at_me(scare_shot_ms) ||
        !m_host->combat_action(1))
        return false;
    // Leaves the reason for the next choice: the calling part ends, and select_script turns this
    // bit into one cover wait.
    if (base_brain_unit* brain = brains())
        brain->preconds.set(ai::precond_cover_scared);
    return true;
}

// ---- the script's choice ----------------------------------------------------

ai::scripts cover_task::select_script()
{
    // The first matching test wins, so the order is the priority: forced idle, a scare, the entry,
    // getting to the cover, leaving a changed one, wounds, grenades, reloading, and only then
    // fighting or looking out. Moving a test changes behaviour even if its condition stays the
    // same.
    base_brain_unit* brain = brains();
    if (!brain)
        return ai::scr_none;
    ai::preconds& p = brain->preconds;
    const bool wounded = m_host && m_host->wounded();
    const u8 mental = brain->mental_state;
    if (brain->state_bits & mem_forced)
        return ai::scr_cover_idle_force;
    if (p.test(ai::precond_cover_scared)) {
        // Cleared as it is read, so one scare gives one wait and the choice after that is a normal
        // one.
        p.reset(ai::precond_cover_scared);
        return ai::scr_cover_wait;
    }
    if (brain->state_bits & mem_entering) {
        if (wounded)
            return ai::scr_wounded_idle;
        if (p.test(ai::precond_no_ammo))
            return ai::scr_cover_enter_cover_reload;
        if (mental == mental_scary || mental == mental_alert || p.test(ai::precond_combat_cover_restricted))
            return ai::scr_cover_wait_for_exit;
        return ai::scr_cover_enter_cover;
    }
    // Waypoints still on the path mean the body hasn't finished moving, so the flag alone doesn't
    // count as having arrived.
    if (!(brain->state_bits & mem_in_cover) || !m_cover.get() || brain->animation.path_manager.waypoints.size() != 0)
        return ai::scr_cover_goto_cover;
    // Leaving needs somewhere to go: either the brain already has a cover or the host finds one
    // now. If neither holds, the NPC goes on using the cover it has.
    if (cover_changed() && (brain->cover().get() || (m_host && m_host->recalc_cover())))
        return ai::scr_cover_exit_cover;
    if (wounded)
        return ai::scr_wounded_idle;
    if (can_throw_grenade())
        return ai::scr_cover_throw_grenade;
    if (p.test(ai::precond_low_ammo))
        return ai::scr_cover_reload;
    if (p.test(ai::precond_combat_cover_restricted) || p.test(ai::precond_cover_cannot_attack_enemy))
        return ai::scr_cover_wait;
    if (p.test(ai::precond_cover_pose_cannot_attack_enemy)) {
        // Drops the pose along with choosing idle, so the idle's cover action draws one that suits
        // the present angles.
        selected_pose = pose_none;
        return ai::scr_cover_idle;
    }
    const u32 now = cover_clock();
    if ((mental == mental_scary || mental == mental_alert) && brain->has_threat) {
        const memory_space::memory_info threat = brain->memory.memory_threat(brain->threat);
        // A recent threat is attacked even outside the danger state. With a timeout of 4000, a
        // threat levelled 3000 ms ago is attacked, while one from 5000 ms ago falls through to the
        // lookout logic.
        if (age(now, threat.level_time) < aim_while_lookout_timeout)
            return p.test(ai::precond_cover_changed) ? ai::scr_cover_wait_for_exit : ai::scr_cover_attack;
    }
    if (mental == mental_danger) {
        const human* me = object() ? object()->dcast_human() : nullptr;
        // An attack without a shot for more than 2000 ms gives way to one idle; since the running
        // script is then no longer the attack, the following choice attacks again. A body that
        // isn't human always counts as quiet.
        const bool quiet = !me || age(now, me->last_shot_time) > shot_recent_ms;
        return current_scr() == ai::scr_cover_attack && quiet ? ai::scr_cover_idle : ai::scr_cover_attack;
    }
    if (now < lookout_time)
        return ai::scr_cover_idle;
    // Rearmed before the lookout begins, so the cooldown runs from the decision and not from the
    // end of the script.
    arm_lookout_cooldown(now);
    return ai::scr_cover_lookout;
}

ai::scripts cover_task::trans_script(ai::scripts requested) const
{
    const base_brain_unit* brain = brains();
    if (!brain)
        return requested;
    const ai::preconds& p = brain->preconds;
    // A plain change ends idling, waiting and looking out, but reloads, throws and attacks are
    // given up only if danger is near as well.
    const bool changed = p.test(ai::precond_cover_changed), danger = p.test(ai::precond_cover_changed_due_danger);
    switch (requested) {
    case ai::scr_cover_idle:
    case ai::scr_cover_wait:
    case ai::scr_cover_lookout:
        return changed ? ai::scr_cover_wait_for_exit : requested;
    case ai::scr_cover_reload:
    case ai::scr_cover_throw_grenade:
        return danger ? ai::scr_cover_wait_for_exit : requested;
    case ai::scr_cover_attack:
        // Tested before the pose and danger checks, so an ambush can replace the attack even when
        // the cover has changed. It needs a timed entry whose first second has passed.
        if (enter_time != 0 && cover_clock() >= enter_time && ambush())
            return ai::scr_cover_ambush;
        if (p.test(ai::precond_cover_pose_cannot_attack_enemy) && !danger)
            return ai::scr_cover_wait;
        return danger ? ai::scr_cover_wait_for_exit : requested;
    default:
        return requested;
    }
}

// ---- parts ------------------------------------------------------------------

int cover_task::part_start(const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_wait:
        // A duration of 0xFFFFFFFF marks an open-ended wait. The base timer isn't started for it,
        // and part_run decides its end.
        if (part._data_0.kind() != uskeleton::variant_empty && part._data_0.as_u32() == 0xFFFFFFFF)
            return 0;
        (void)script_selector_task::part_start(part);
        return 0;
    case ai::part_store_lastposition: {
        const ucover::cover* held = m_cover.get();
        const uobject* body = object();
        base_brain_unit* brain = brains();
        // Within 3 units of the held cover, the cover's own position and node are stored in place
        // of the body's, so the remembered spot is the exact cover point. Farther away, or without
        // a cover, the base stores it.
        if (!m_hc_cover || !held || !body || !brain || distance2(held->position, body->xform.c) >= 9)
            return script_selector_task::part_start(part);
        brain->last_position = {held->position.x, held->position.y, held->position.z};
        brain->last_node = held->node();
        on_part_completed(*this, false);
        return 0;
    }
    case ai::part_attack_wait:
        // Runs as an ordinary wait whose length is drawn anew for each attack, between lookout_min
        // and lookout_max.
        return chain_part_start(ai::part_wait, band_wait(lookout_min, lookout_max));
    case ai::part_exit_cover:
        if (m_hc_cover)
            if (base_brain_unit* brain = brains())
                brain->state_bits &= ~mem_in_cover;
        return 0;
    case ai::part_cover_action:
        return start_cover_action(part);
    default:
        return script_selector_task::part_start(part);
    }
}

int cover_task::start_cover_action(const ai_script_part& part)
{
    // Cleared before the checks, so a failed start doesn't leave the previous action's name for
    // save_network to send.
    cur_request = {};
    if (!m_hc_cover) {
        on_part_failed(*this, "cannot select HC pose (no cover)");
        return 1;
    }
    const u32 pose = choose_action_pose();
    if (pose >= pose_count) {
        on_part_failed(*this, "cannot select HC pose");
        return 1;
    }
    // The pose picks the side and the script the action, for example pose up_right with attack
    // gives "attack_up_right". The name is kept because save_network sends it while this part is
    // current.
    cur_request = combat_pose_request(pose, part._data_0.as_u32());
    return chain_part_start(ai::part_target_action, value::string(cur_request), value(), value());
}

int cover_task::part_run(const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_wait:
        // Checked ahead of the timer, so an enemy's aim can cut short a wait in the lookout or
        // attack script.
        if (scared()) {
            on_part_completed(*this, false);
            return 1;
        }
        if (part._data_0.kind() == uskeleton::variant_empty || part._data_0.as_u32() != 0xFFFFFFFF)
            return script_selector_task::part_run(part);
        // The open-ended wait lasts while the player's grenade is out and the NPC isn't firing
        // back; otherwise it ends on its first run.
        if (!(m_host && m_host->player_grenade_thrown() && fire_back == 0))
            on_part_completed(*this, false);
        return 0;
    case ai::part_run_path_for_meters:
        if (const base_brain_unit* brain = brains(); brain && brain->animation.animmove_mode != 0)
            return 0;
        return script_selector_task::part_run(part);
    case ai::part_attack_wait:
        return run_attack_wait();
    case ai::part_exit_cover:
        if (const base_brain_unit* brain = brains(); !brain || !(brain->state_bits & mem_in_cover))
            on_part_completed(*this, false);
        return 0;
    case ai::part_cover_action:
        return run_cover_action(part);
    default:
        return script_selector_task::part_run(part);
    }
}

int cover_task::run_attack_wait()
{
    uobject* body = object();
    const bool wounded = m_host && m_host->wounded();
    if (!m_host || !m_host->fire_now()) {
        const int result = chain_part_run(ai::part_wait, 0);
        if (body && !wounded)
            body->danger_activity(activity_hold, 0, 0);
        const human* me = body ? body->dcast_human() : nullptr;
        const u32 now = cover_clock();
        // Both ages must exceed 2000 ms, so a part that starts long after the last shot still gets
        // its time. Started at 10000 with the last shot at 10500, it ends here after 12500 at the
        // earliest, though the chained wait can end it sooner.
        if ((!me || age(now, me->last_shot_time) > shot_recent_ms) && age(now, part_start_time()) > shot_recent_ms) {
            on_part_completed(*this, false);
            return 1;
        }
        return result;
    }
    // Only the firing branch checks for a scare directly; the branch above reaches the same check
    // through the chained wait.
    if (scared()) {
        on_part_completed(*this, false);
        return 1;
    }
    if (body && !wounded)
        body->danger_activity(activity_fire, 0, 0);
    return 0;
}

int cover_task::run_cover_action(const ai_script_part& part)
{
    base_brain_unit* brain = brains();
    if (!m_hc_cover || !brain) {
        on_part_failed(*this, "cannot select HC pose (no cover)");
        return 1;
    }
    const u32 action = part._data_0.as_u32();
    // The posture is refreshed on each run once the action has started, because the enemy's angles
    // may have changed the pose meanwhile.
    if (brain->action_started()) {
        const u32 pose = choose_action_pose();
        const bool crouched = pose == sit_left || pose == sit_right || pose == up_left || pose == up_right;
        const bool in = action == act_idle || action == act_reload || action == act_idle_force;
        brain->animation.body_posture(crouched, in, combat_pose_param(pose, action));
    }
    // A throw ends when the host's grenade target is empty, not when the action reports its start,
    // so the part covers the whole throw.
    const bool done = current_scr() == ai::scr_cover_throw_grenade ? (!m_host || m_host->grenade_target_empty())
                                                                   : brain->is_action_started1();
    if (done) {
        on_part_completed(*this, false);
        return 1;
    }
    // The task, the animation and the brain must agree on the cover for the action to go on.
    if (m_cover.get() == brain->animation.committed_cover.get() && m_cover.get() == brain->cover().get())
        return 0;
    // Set before the failure is reported, so the failure handling can find the script to continue
    // with: a move to the brain's new cover, or a plain exit if it has none.
    fail_scr_id = brain->cover().get() ? ai::scr_cover_exit_cover : ai::scr_cover_exit;
    on_part_failed(*this, "cover changed");
    return 1;
}

// ---- network ----------------------------------------------------------------

void cover_task::save_network(ai::state_data& state) const
{
    script_selector_task::save_network(state);
    // Bits 13 to 20 of the word hold the part code. The top 16 bits are used for the action index
    // only in a cover action, so for other parts they stay as the base wrote them.
    if (((state.word >> 13) & 0xFF) != ai::part_cover_action)
        return;
    const u32 index = action_index(cur_request);
    // An unknown name leaves the word unchanged. Otherwise the top 16 bits are cleared before the
    // index is merged in; without that, old bits would mix with the new index.
    if (index < actions()->name_count)
        state.word = (state.word & ~(u64(0xFFFF) << 48)) | u64(index) << 48;
}

void cover_task::client_update(u32 delta, const ai::state_data& state, float a, float b)
{
    (void)a, (void)b;
    base_brain_unit* brain = brains();
    // The host gets the state first, and a nonzero answer means it has dealt with it. The weapon
    // update sits between the two questions, so it still runs when the parts are handled there.
    if (!m_host || !brain || m_host->client_update_types(state))
        return;
    m_host->client_update_weapon(delta, state);
    if (m_host->client_update_parts(state))
        return;
    // Reads back the layout of save_network: 8 bits of part code from bit 13, then 5 bits of
    // counter from bit 21. A counter equal to the brain's brings no new action, so a repeated
    // state doesn't restart the animation.
    const u32 code = u32(state.word >> 13) & 0xFF, counter = u32(state.word >> 21) & 0x1F;
    if (code != ai::part_cover_action || counter == brain->part_counter)
        return;
    const u32 index = u32(state.word >> 48) & 0xFFFF;
    // An index past the table names no action: nothing changes.
    if (index >= actions()->name_count)
        return;
    const str_shared& name = actions()->at(index);
    brain->cur_action(name, 0, 1, 0);
    // The reload isn't sent separately; the client derives it from the action's name, so reload
    // actions must keep that word in theirs.
    if (std::strstr(name.c_str(), "reload"))
        m_host->weapon_reload();
}

// ---- level and active data --------------------------------------------------

u32 cover_task::band_wait(u32 min, u32 max)
{
    // Accepts the bounds in either order and leaves out the upper one. With 2000 and 5000, a draw
    // of 7000 gives 2000 + 7000 % 3000 = 3000. Equal bounds are returned directly, since the
    // remainder would divide by zero.
    const u32 lo = min < max ? min : max, hi = min < max ? max : min;
    const u32 draw = urandom::game.draw();
    return hi == lo ? lo : lo + draw % (hi - lo);
}

void cover_task::set_params(u32 seen_timeout, u32 a, u32 b, u32 c, u32 d, u32 aim_timeout)
{
    enemy_seen_timeout = seen_timeout;
    // Each pair is sorted, and an equal pair is widened by one: 3000 and 3000 become 3000 and
    // 3001, while 5000 and 2000 become 2000 and 5000.
    lookout_min = a < b ? a : b;
    lookout_max = a == b ? a + 1 : (a > b ? a : b);
    lookout_cooldown_min = c < d ? c : d;
    lookout_cooldown_max = c == d ? c + 1 : (c > d ? c : d);
    aim_while_lookout_timeout = aim_timeout;
}

void cover_task::load_dynamic(u_archive& in)
{
    static const str_shared fire_back_name("cover_fire_back");
    enemy_seen_timeout = in.r_u32(0, "enemy_seen_timeout");
    lookout_min = in.r_u32(0, "lookout_min");
    lookout_max = in.r_u32(0, "lookout_max");
    aim_while_lookout_timeout = in.r_u32(0, "aim_while_lookout_timeout");
    lookout_cooldown_min = in.r_u32(0, "lookout_cooldown_min");
    lookout_cooldown_max = in.r_u32(0, "lookout_cooldown_max");
    const base_brain_unit* brain = brains();
    // The lookup needs the brain's animation, so without a brain the parameter stays at 0xFFFF and
    // write_fire_back does nothing.
    const u32 index = brain ? brain->animation.param_index(fire_back_name) : 0xFFFF;
    fire_back_param = index < 0xFFFF ? u16(index) : u16(0xFFFF);
    m_cover = {};
    m_hc_cover = nullptr;
}

void cover_task::save_dynamic(u_archive& out)
{
    // The fields must be written in the order load_dynamic reads them; the aim timeout comes
    // before the cooldown pair.
    out.w_u32(0, "enemy_seen_timeout", "u32", enemy_seen_timeout);
    out.w_u32(0, "lookout_min", "u32", lookout_min);
    out.w_u32(0, "lookout_max", "u32", lookout_max);
    out.w_u32(0, "aim_while_lookout_timeout", "u32", aim_while_lookout_timeout);
    out.w_u32(0, "lookout_cooldown_min", "u32", lookout_cooldown_min);
    out.w_u32(0, "lookout_cooldown_max", "u32", lookout_cooldown_max);
    // Evened after the save, held inside the u32 range.
    if (lookout_min != 0xFFFFFFFF && lookout_max < lookout_min + 1)
        lookout_max = lookout_min + 1;
    if (lookout_max != 0 && lookout_min > lookout_max - 1)
        lookout_min = lookout_max - 1;
}

void cover_task::save_active(u_archive& out, uobject* body)
{
    script_selector_task::save_active(out, body);
    const ucover::cover* held = m_cover.get();
    // A cover is saved by its id, as a pointer means nothing in another session; no_id stands for
    // none.
    out.w_u16(0, "_cover", "u16", held ? ucover_link_base::id_of(*held) : ucover_link_base::no_id);
    out.w_u8(0, "_selected_pose", "u8", u8(selected_pose));
}

void cover_task::load_active(u_archive& in, uobject* body, u16 version)
{
    script_selector_task::load_active(in, body, version);
    const u16 id = in.r_u16(0, "_cover");
    const u8 pose = in.r_u8(0, "_selected_pose");
    // A saved number past pose_none is read as no pose, so the pose tables and masks never see it
    // as a selection.
    selected_pose = pose <= pose_none ? u32(pose) : u32(pose_none);
    // Both are cleared before the id is examined, so each early return leaves the task without a
    // cover.
    m_cover = {};
    m_hc_cover = nullptr;
    if (id == ucover_link_base::no_id)
        return;
    if (!ucover_manager || id >= ucover_manager->covers.size()) {
        rlog("! cover task of [%s]: saved cover %u lies past the level's covers, read as none",
             body ? body->name().c_str() : "", id);
        return;
    }
    m_cover = ucover_link_base::link(id, nullptr);
    const ucover::cover* held = m_cover.get();
    // The combat record isn't saved; it is looked up again from the linked cover.
    if (held)
        (void)ucover_manager->find_corresponding_hcc(*held, m_hc_cover);
}

// ---- cover_combat_task ------------------------------------------------------

int cover_combat_task::can_be_active(int restricted, int dead) const
{
    const base_brain_unit* brain = brains();
    if (restricted || dead || !brain)
        return 0;
    // Gives way as soon as the cover task can run, so this task handles the approach and the other
    // one the stay.
    if (m_cover_task && m_cover_task->can_be_active(restricted, dead))
        return 0;
    return brain->preconds.test(ai::precond_combat_cover) ? 1 : 0;
}

ai::scripts cover_combat_task::select_script()
{
    base_brain_unit* brain = brains();
    if (!brain)
        return ai::scr_combat_goto_cover;
    const bool live_enemy = brain->enemy.get() && brain->enemy.get()->is_alive();
    // A live enemy, or no threat at all, means the normal approach; the threat's age matters only
    // when a threat is all there is.
    if (live_enemy || !brain->has_threat)
        return ai::scr_combat_goto_cover;
    const u32 now = cover_clock();
    const memory_space::memory_info threat = brain->memory.memory_threat(brain->threat);
    // A level time in the future counts as fresh.
    if (now > threat.level_time && now - threat.level_time > 5000)
        return ai::scr_combat_walkto_cover;
    const bool alive = threat.life_state == memory_space::object_data::alive;
    // The scared movement is for an approach the NPC chose itself, as a forced cover rules it out.
    // The threat must be alive or first noticed no more than 4999 ms ago.
    if (m_host && !m_host->has_forced_cover() && m_host->scared_by_threats() &&
        (alive || age(now, threat.first_time) <= 4999))
        brain->animation.scared(1);
    return ai::scr_combat_goto_cover;
}

void cover_combat_task::on_activate()
{
    wait_for_movement = 0;
    script_selector_task::on_activate();
    base_brain_unit* brain = brains();
    if (brain && brain->mental_state == mental_danger)
        if (ai_brain_unit* ai = brain->is_ai_brains())
            base_combat_task::on_activate(*ai);
}

void cover_combat_task::on_deactivate(int reason)
{
    script_selector_task::on_deactivate(reason);
    base_brain_unit* brain = brains();
    // Unlike the activation, this doesn't ask for the danger state, because the mental state may
    // have changed while the task ran.
    if (brain)
        if (ai_brain_unit* ai = brain->is_ai_brains())
            base_combat_task::on_deactivate(*ai);
    if (m_host)
        m_host->hold_fire();
    if (brain) {
        brain->look.look_mode(0, "cover_combat_task::on_deactivate");
        // The scared movement set by select_script would otherwise outlast the approach.
        brain->animation.scared(0);
    }
}

int cover_combat_task::part_start(const ai_script_part& part)
{
    // Only a flag is raised on top of the base part; on_activate and a cover change during the
    // movement lower it again.
    if (part.code == ai::part_wait_for_movement)
        wait_for_movement = 1;
    return script_selector_task::part_start(part);
}

int cover_combat_task::part_run(const ai_script_part& part)
{
    base_brain_unit* brain = brains();
    if (part.code != ai::part_wait_for_movement || !brain)
        return script_selector_task::part_run(part);
    if (approach_task* approach = brain->approach_task())
        approach->on_cover_action(cover_clock());
    const ucover::cover* selected = brain->cover().get();
    const ai_path_manager& path = brain->animation.path_manager;
    const ucover::cover* goal = path.target1.cover().get();
    // If the brain has selected another cover than the one the path leads to, the run is given up
    // for the cover-change script. A jump in progress delays this until its script is empty, so
    // the body isn't redirected in mid-jump.
    if (selected && goal && selected != goal && brain->animation.jump_script.size() == 0) {
        wait_for_movement = 0;
        brain->animation.scared(0);
        fail_scr_id = ai::scr_combat_change_cover_ex;
        on_part_failed(*this, "cover has changed");
        return 1;
    }
    return script_selector_task::part_run(part);
}
