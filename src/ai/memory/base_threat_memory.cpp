// The threat memory's game side: threat types, the threat state machine
// with its timers and counters, and the saved state.

#include <algorithm>

#include "ai/memory/memory_managers.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// Grades (0 to 4) to threat types.
constexpr int table_l[5] = {0, 1, 2, 3, 3};
// The steepest of the three tables: grade 1 already gives type 3 here, but type 1 in table_l and
// table_m.
constexpr int table_h[5] = {0, 3, 3, 4, 4};
// Differs from table_l only in the top grades, where 3 and 4 give type 4 instead of 3.
constexpr int table_m[5] = {0, 1, 2, 4, 4};

// Grades outside the table are pulled to its ends: -1 reads entry 0 and 7 reads entry 4.
int graded(const int (&table)[5], int g)
{
    return table[g < 0 ? 0 : (g > 4 ? 4 : g)];
}

// now + x, or all ones when that passes 32 bits.
u32 sat(u32 now, u32 x)
{
    // The sum is made in 64 bits because a wrapped deadline would be a small number and already
    // past: 0xFFFFFFF0 + 0x20 becomes 0xFFFFFFFF, not 0x10.
    const u64 v = u64(now) + x;
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(v);
}

// Of the states used here, 10 and 20 fall inside the band; 0, 30 and 40 do not.
bool light_alert_band(int s)
{
    return s >= 1 && s <= 29;
}

// These are the values step_state can assign. A new state must be added here too, or load_active
// will refuse it.
bool known_state(u32 s)
{
    return s == 0 || s == 10 || s == 20 || s == 30 || s == 40;
}

} // namespace

void base_threat_memory_manager::construct(memory_manager* memory)
{
    threat_memory_manager::construct(memory);
    clear_state();
}

// Empties the records as well as the state machine, whereas reset_state leaves the records alone.
// Neither touches survival_mode.
void base_threat_memory_manager::clear_state()
{
    clear();
    reset_state();
}

void base_threat_memory_manager::reset_state()
{
    disturb_time = none;
    state = 0;
    // Zero means a timer is not running; step_state starts a wait only when it finds 0.
    la_free_timer = la_alert_timer = a_free_timer = 0;
    sounds_count = vision_value = sound_value = 0;
}

bool base_threat_memory_manager::useful(const memory_space::object_data& key,
                                        const memory_space::memory_info& info) const
{
    // A record of threat type 0 is refused, which also keeps on_vision and on_sound from counting
    // it.
    return threat_memory_manager::useful(key, info) && threat_type(info) != 0;
}

float base_threat_memory_manager::evaluate(const memory_space::object_data& key,
                                           const memory_space::memory_info& info) const
{
    // A higher type gives a lower value: type 4 takes off 4000 and type 1 takes off 1000, so the
    // type decides unless the base values differ by 1000 or more.
    return threat_memory_manager::evaluate(key, info) - 1000.0f * float(threat_type(info));
}

void base_threat_memory_manager::on_changed(const memory_space::object_data* old_key,
                                            const memory_space::object_data* new_key)
{
    if (brain)
        brain->on_threat_changed(old_key, new_key);
}

// ---- threat types ------------------------------------------------------------------

int base_threat_memory_manager::threat_type(const memory_space::memory_info& info) const
{
    if (!info.remembered())
        return 0;
    // For an object that is not an NPC all four flags stay false, so it can count by sight only
    // through its attack data, and by sound only for the sound types that need no enemy.
    bool dead = false, alive = false, enemy = false, friend_ = false;
    uobject* object = info.object.get();
    const uobject* self = owner();
    if (object && object->dcast_base_npc()) {
        dead = info.life_state == memory_space::object_data::dead;
        alive = info.life_state == memory_space::object_data::alive;
        enemy = self && self->is_enemy(object);
        friend_ = self && self->is_friend(object);
    }
    // The strongest sense wins and nothing is added up: visual 2, sound 3 and hit 0 give 3.
    return std::max({visual_threat_type(info, dead, alive, enemy, friend_), sound_threat_type(info, enemy),
                     hit_threat_type(info, enemy)});
}

int base_threat_memory_manager::visual_threat_type(const memory_space::memory_info& info, bool dead, bool alive,
                                                   bool enemy, bool friend_) const
{
    uobject* object = info.object.get();
    const visual_memory_manager* visual = memory() ? memory()->visual_memory() : nullptr;
    if (!info.visual || !object || !visual)
        return 0;
    memory_space::visible_data data;
    bool has_data = false;
    if (visual->threats) {
        // The record is copied while the list is locked, and the lock is released before
        // border_type runs. Keeping the pointer instead would mean reading the record outside the
        // lock.
        threading::scoped_lock hold(visual->threats->lock);
        if (const memory_space::visible_object* r = visual->threat(info)) {
            data = *r;
            has_data = true;
        }
    }
    // With no threat record found, border_type gets null and grades from the object alone.
    const int g = visual->border_type(info.object, has_data ? &data : nullptr);
    // A dead friend weighs more than a living enemy at the same low grade: grade 1 gives type 3
    // here and type 1 below.
    if (dead && friend_)
        return graded(table_h, g);
    if (alive && enemy)
        return graded(table_l, g);
    gtl::weak_ptr<uobject> attacker;
    u32 until = 0;
    const uobject* self = owner();
    // Covers what neither case above took, such as an object under attack by, or belonging to, an
    // enemy of the owner. The data holds up to and including the moment `until`.
    if (object->attack_data(attacker, until) && attacker.get() && self && self->is_enemy(attacker.get()) &&
        until >= memory_now())
        return graded(table_h, g);
    return 0;
}

int base_threat_memory_manager::sound_threat_type(const memory_space::memory_info& info, bool enemy) const
{
    const sound_memory_manager* sound = memory() ? memory()->sound_memory() : nullptr;
    if (!info.sound || !sound)
        return 0;
    u32 type = 0, grade = 0;
    bool found = false;
    if (sound->threat_list) {
        threading::scoped_lock hold(sound->threat_list->lock);
        if (const memory_space::sound_object* r = sound->threat(info)) {
            found = true;
            type = r->type;
            // The masks hold one bit per squad member, so the same shared record can be graded
            // differently by each. The highest mask with this member's bit wins: a bit in both
            // alert and disturb gives 3.
            const u32 m = sound->member_mask;
            grade = (r->danger_mask & m) ? 4 : (r->alert_mask & m) ? 3 : (r->light_alert_mask & m) ? 2
                                                                   : (r->disturb_mask & m) ? 1 : 0;
        }
    }
    // The sound flag may outlast the record in the threat list; an enemy then still counts as type
    // 1.
    if (!found)
        return enemy ? 1 : 0;
    const int g = int(grade);
    // Types 1 and 5 count only from an enemy, and type 0 not at all. At grade 2, type 1 from an
    // enemy gives 2, while a type handled by the default gives 3 whoever made it.
    switch (type) {
    case 0: return 0;
    case 1: return enemy ? graded(table_l, g) : 0;
    case 2: return graded(table_l, g);
    case 3: return graded(table_m, g);
    case 5: return enemy ? graded(table_m, g) : 0;
    default: return graded(table_h, g);
    }
}

int base_threat_memory_manager::hit_threat_type(const memory_space::memory_info& info, bool enemy) const
{
    // A hit by an enemy is the top type whatever the other senses say, which lets step_state go
    // straight to 40.
    return info.hit && enemy ? 4 : 0;
}

// ---- the threat state --------------------------------------------------------------

void base_threat_memory_manager::update(unsigned delta)
{
    threat_memory_manager::update(delta);
    // Runs after the base update, so that selected() is read as that update left it.
    step_state(memory_now());
}

// Works in numbered steps: 3 runs the light-alert timers, 4 routes, 5 runs the alert timers, 6
// checks the sound count and 7 skips the rest. The later checks read the local s, so each step
// that changes state sets s too. Nothing in this method lowers state 40.
void base_threat_memory_manager::step_state(u32 now)
{
    const record* sel = selected();
    const bool has = sel != nullptr;
    const int old = state;
    const bool allowed = !brain || brain->free_state_allowed();
    int s = state;
    int step = 0;
    // The threat type can only raise the state here. Type 1 met in state 30 falls to the last
    // branch, and only the timers can bring the state down.
    const int t = has ? threat_type(sel->info) : 0;
    if (t == 1 && state < 10) {
        state = s = 10, step = 3;
    } else if (t == 2 && state < 20) {
        state = s = 20, step = 3;
    } else if (t == 3 && state < 30) {
        state = s = 30, step = 5;
    } else if (t == 4 && state < 40) {
        state = s = 40, step = 7;
    } else {
        step = light_alert_band(s) ? 3 : 4;
    }
    if (step == 3) {
        step = 4;
        if (has) {
            // While a threat is selected, the way back to free is pushed ahead on each update, and
            // the alert deadline is set once and left to run. With la_alert_time 5000, a threat
            // held from 1000 raises the state to 30 at 6000.
            la_free_timer = std::max(la_free_timer, sat(now, la_free_inertia_time));
            if (la_alert_timer == 0)
                la_alert_timer = sat(now, la_alert_time);
            if (now >= la_alert_timer)
                state = s = 30, step = 5;
        } else {
            // The mirror case: with no threat the alert deadline keeps moving ahead, so a threat
            // that returns has to last the full la_alert_time again.
            la_alert_timer = std::max(la_alert_timer, sat(now, la_alert_time));
            if (la_free_timer == 0)
                la_free_timer = sat(now, la_free_inertia_time);
            if (now >= la_free_timer) {
                // The alert timer is zeroed because the next light alert starts its wait only from
                // 0. Where the brain forbids the free state, the current state stays and is tried
                // again on the next update.
                if (allowed)
                    state = s = 0, la_alert_timer = 0, step = 7;
                else
                    s = state;
            }
        }
    }
    if (step == 4)
        step = s == 30 ? 5 : 6;
    if (step == 5) {
        step = 7;
        if (has) {
            // Each update with a threat renews the wait, so alert ends a_free_inertia_time after
            // the threat was last selected.
            a_free_timer = std::max(a_free_timer, sat(now, a_free_inertia_time));
            s = 30;
        } else {
            // A timer at 0 was not started while a threat was selected, so the full wait begins
            // now instead of counting as over.
            if (a_free_timer == 0)
                a_free_timer = sat(now, a_free_inertia_time);
            if (now < a_free_timer)
                s = 30;
            else if (allowed)
                state = s = 0;
            else
                s = state, step = 6;
        }
    }
    if (step == 6) {
        s = state;
        // Enough sounds alone lift 10 to 20: with max_sounds_count 3, the third counted sound does
        // it on the next update.
        if (s == 10 && sounds_count >= max_sounds_count)
            state = s = 20;
    }
    // Entering the light-alert band starts its counters.
    if (old != 10 && old != 20 && (s == 10 || s == 20)) {
        sounds_count = vision_value = sound_value = 0;
        // The sound and vision periods below are measured from this moment. Going from 10 to 20
        // does not restart them, since the old state was already in the band.
        disturb_time = now;
    }
    bool raised = false;
    if (light_alert_band(s)) {
        // A disturb_time ahead of now counts as no time elapsed; a plain unsigned subtraction
        // would wrap to a huge value and satisfy both periods.
        const u32 e = now > disturb_time ? now - disturb_time : 0;
        if ((e >= sound_period && sound_value >= sound_count) || (e >= vision_period() && vision_value >= vision_time()))
            state = 30, raised = true;
    }
    if (!raised && s > 39)
        return;
    if (brain) {
        // A living current enemy overrides whatever the steps decided, even a state just dropped
        // to free.
        const gtl::weak_ptr<uobject> foe = brain->current_enemy();
        if (foe.get() && foe.get()->is_alive())
            state = 40;
    }
}

bool base_threat_memory_manager::on_vision(const memory_space::visible_object& v)
{
    memory_space::memory_info info;
    memory_space::copy_record(info, v);
    info.visual = true;
    // Only the sense being reported is flagged, so useful() judges the threat by sight alone and
    // not by an earlier sound or hit.
    info.sound = info.hit = false;
    if (!useful(v, info))
        return false;
    // Sums watched time in milliseconds, not sightings: three calls in frames of 16 ms add 48.
    // step_state compares the sum with vision_time().
    vision_value += engine.timing().delta_ms();
    return true;
}

bool base_threat_memory_manager::on_sound(const memory_space::sound_object& s)
{
    memory_space::memory_info info;
    memory_space::copy_record(info, s);
    info.sound = true;
    info.visual = info.hit = false;
    if (!useful(s, info))
        return false;
    // The two counters rise together but serve different limits: sounds_count lifts 10 to 20, and
    // sound_value lifts the light-alert band to 30.
    ++sounds_count;
    ++sound_value;
    return true;
}

// ---- saved state -------------------------------------------------------------------

void base_threat_memory_manager::load_dynamic(u_archive& in)
{
    // Only the tuning values are read here; the running timers, counters and state belong to
    // load_active.
    la_free_inertia_time = in.r_u32(0, "la_free_inertia_time");
    max_sounds_count = in.r_u32(0, "max_sounds_count");
    la_alert_time = in.r_u32(0, "la_alert_time");
    vision_time_ms = in.r_u32(0, "vision_time");
    vision_period_ms = in.r_u32(0, "vision_period");
    survival_vision_time = in.r_u32(0, "survival_vision_time");
    survival_vision_period = in.r_u32(0, "survival_vision_period");
    sound_count = in.r_u32(0, "sound_count");
    sound_period = in.r_u32(0, "sound_period");
    a_free_inertia_time = in.r_u32(0, "a_free_inertia_time");
}

void base_threat_memory_manager::save_dynamic(u_archive& out) const
{
    // The keys must stay the same as those in load_dynamic.
    out.w_u32(0, "la_free_inertia_time", "u32", la_free_inertia_time);
    out.w_u32(0, "max_sounds_count", "u32", max_sounds_count);
    out.w_u32(0, "la_alert_time", "u32", la_alert_time);
    out.w_u32(0, "vision_time", "u32", vision_time_ms);
    out.w_u32(0, "vision_period", "u32", vision_period_ms);
    out.w_u32(0, "survival_vision_time", "u32", survival_vision_time);
    out.w_u32(0, "survival_vision_period", "u32", survival_vision_period);
    out.w_u32(0, "sound_count", "u32", sound_count);
    out.w_u32(0, "sound_period", "u32", sound_period);
    out.w_u32(0, "a_free_inertia_time", "u32", a_free_inertia_time);
}

namespace {

// A timer as saved: 0 not running; one saved past its deadline is due at
// once (as it was: not 0, which would start its wait anew).
void load_state_timer(u_archive& in, const char* name, u32 now, u32& timer)
{
    const u32 stored = in.r_u32(0, name);
    timer = 0;
    // At time 0 the timer becomes 1, because 0 would mean it is not running.
    if (stored == archive_fields::never)
        timer = now != 0 ? now : 1;
    else
        decode_timer(stored, now, timer);
}

} // namespace

void base_threat_memory_manager::load_active(u_archive& in, u32 now)
{
    load_state_timer(in, "_la_free_timer", now, la_free_timer);
    load_state_timer(in, "_la_alert_timer", now, la_alert_timer);
    load_state_timer(in, "_a_free_timer", now, a_free_timer);
    sounds_count = in.r_u32(0, "_sounds_count");
    vision_value = in.r_u32(0, "_vision_value");
    sound_value = in.r_u32(0, "_sound_value");
    disturb_time = load_time(in, "_disturb_time", now);
    const u32 saved = in.r_u8(0, "_mental_state");
    survival_mode = in.r_bool(0, "_survival_mode");
    // Tested after the last read, so a failure in any of the fields above is caught. A saved 25 is
    // refused, as step_state has no such state. survival_mode keeps the value just read even then.
    if (in.failed() || !known_state(saved)) {
        rlog("! threat memory: saved state %u is not a threat state; the NPC starts free", saved);
        clear_state();
        return;
    }
    // A free state is cleared once more, so timers and counters stored beside it do not survive
    // the load.
    state = int(saved);
    if (state == 0)
        clear_state();
}

void base_threat_memory_manager::save_active(u_archive& out, u32 now) const
{
    // A free state is saved as its load resets it: the timers and counters
    // a past alert left behind would not come back.
    const bool free = state == 0;
    save_timer(out, "_la_free_timer", free ? 0 : la_free_timer, now);
    save_timer(out, "_la_alert_timer", free ? 0 : la_alert_timer, now);
    save_timer(out, "_a_free_timer", free ? 0 : a_free_timer, now);
    out.w_u32(0, "_sounds_count", "u32", free ? 0 : sounds_count);
    out.w_u32(0, "_vision_value", "u32", free ? 0 : vision_value);
    out.w_u32(0, "_sound_value", "u32", free ? 0 : sound_value);
    save_time(out, "_disturb_time", free ? none : disturb_time, now);
    // States go no higher than 40, so the cast to eight bits loses nothing.
    out.w_u8(0, "_mental_state", "u8", u8(state));
    out.w_bool(0, "_survival_mode", "bool", survival_mode);
}
