/*
 * Ties the arahind's body to its brain: signals, animation events and hits arrive here, and the
 * light state kept by the brain decides how the body takes damage and dies. Each override handles
 * its own case first or adjusts the input, then leaves the rest to monster. The brain is looked up
 * anew on each use and may be null, in which case the monster's behaviour applies. Listeners are
 * told through the two tell() methods.
 */
#include "game/monsters/arahind/arahind.h"

#include <cmath>
#include <memory>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/monsters/arahind/arahind_brain_unit.h"
#include "animation/motion/time_tag.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/level/igame_level.h"

void arahind::static_params::load(u_archive& in, u16 version)
{
    monster::static_params::load(in, version);
    weak_signal = in.r_str(0, "weak_signal");
    lay_event = in.r_str(0, "lay_event");
    obstacle_radius = in.r_fp32(0, "obstacle_radius");
    // The words go into a local array first, so a list of five never gets partly into the record.
    u32 read[light_states] = {};
    const u32 count = in.r_u32_words(0, "intensity_timeouts", read, light_states);
    if (count != light_states) {
        rlog("!G arahind record: %u light timeouts instead of %u, all 0", count, light_states);
        // This leaves the whole method, so a field read after the timeouts would be skipped as
        // well.
        return;
    }
    for (u32 i = 0; i < light_states; ++i)
        intensity_timeouts[i] = read[i];
}

void arahind::static_params::save(u_archive& out) const
{
    monster::static_params::save(out);
    out.w_str(0, "weak_signal", "stringz", weak_signal);
    out.w_str(0, "lay_event", "stringz", lay_event);
    out.w_fp32(0, "obstacle_radius", "fp32", obstacle_radius);
    out.w_u32_words(0, "intensity_timeouts", "u32_array", intensity_timeouts, light_states);
}

iconstructable* arahind::_construct()
{
    // The brain has to be in place before the monster's construction runs. One that was set
    // earlier is kept, whatever its kind.
    if (!brain_link())
        brain(std::make_unique<arahind_brain_unit>());
    return monster::_construct();
}

arahind_brain_unit* arahind::arahind_brain() const
{
    // Null comes back without a brain, and also for a brain of another kind, so callers test the
    // result.
    const base_brain_unit* unit = base_brains();
    const monster_brain_unit* brain = unit ? unit->is_monster_brains() : nullptr;
    return brain ? const_cast<monster_brain_unit*>(brain)->is_arahind_brain_unit() : nullptr;
}

const arahind::static_params* arahind::arahind_params() const
{
    // An unchecked cast: params must point to an arahind record or be null.
    return static_cast<const static_params*>(params);
}

bool arahind::hit(hit_info& h)
{
    const arahind_brain_unit* brain = arahind_brain();
    // The scaling comes before the monster's handling and is written into the caller's hit_info: a
    // power of 10 goes on as 70.
    if (brain && brain->light().weak)
        h.power *= weak_damage_mul;
    return monster::hit(h);
}

void arahind::on_hit_enemy(const base_npc* enemy, const hit_info& h)
{
    monster::on_hit_enemy(enemy, h);
    const uobject* player = g_level ? g_level->player() : nullptr;
    // Both sides are compared as uobject pointers, so it is the identity of the object that
    // counts.
    if (player && static_cast<const uobject*>(enemy) == player)
        poison_player_hit();
}

void arahind::on_signal(const str_shared& signal)
{
    const static_params* record = arahind_params();
    arahind_brain_unit* brain = arahind_brain();
    // An empty name in the record matches nothing. A matched signal stops here and does not reach
    // the monster.
    if (record && brain && record->weak_signal.size() != 0 && signal == record->weak_signal) {
        brain->weak(true);
        return;
    }
    monster::on_signal(signal);
}

void arahind::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const static_params* record = arahind_params();
    arahind_brain_unit* brain = arahind_brain();
    // The same rule as for the weak signal: a matched tag is used up, and without a record or
    // brain it goes to the monster.
    if (record && brain && record->lay_event.size() != 0 && tag.name == record->lay_event) {
        brain->lay(true);
        return;
    }
    monster::on_event(tag, time, late);
}

void arahind::load_dynamic(u_archive& in, u16 version)
{
    monster::load_dynamic(in, version);
    static const str_shared move_yaw_name("move_yaw");
    move_yaw_param = anim_param_index(move_yaw_name);
    // Cleared for a fresh level; load_active must come later to restore the saved marks.
    lit = fake_lit = false;
}

void arahind::load_active(u_archive& in, u16 version)
{
    monster::load_active(in, version);
    const u8 bits = in.r_bool8(0, "_flags");
    // The marks are set directly, so no listener is told about light during a load. A stored 3
    // means both are on.
    fake_lit = (bits & 1) != 0;
    lit = (bits & 2) != 0;
}

void arahind::save_active(u_archive& out)
{
    monster::save_active(out);
    out.w_bool8_bits(0, "_flags", "bool8", u8((fake_lit ? 1 : 0) | (lit ? 2 : 0)));
}

float arahind::move_yaw() const
{
    // The graph's values are the body's own; reading them changes nothing.
    const scripted_control::params& values = const_cast<arahind*>(this)->graph_values();
    // The missing-parameter index 0xFFFF is caught by the size test, so it must stay ahead of the
    // indexing.
    if (!runner() || move_yaw_param >= values.size())
        return 0;
    return values[move_yaw_param].fp32();
}

void arahind::play_die_spec_request(str_shared& name, const hit_info& h) const
{
    static const str_shared die_cover("arahind_die_cover"), die_crit("arahind_die_crit"),
        die_moving("arahind_die_moving");
    constexpr float running_speed2 = 36.0f, straight_yaw = 0.25f;
    const arahind_brain_unit* brain = arahind_brain();
    const _vec3<float> v = lin_vel();
    // The order is the priority: dying in the hide cover wins over lying, and lying over running.
    // Speed is compared squared, with vertical motion included: (5, 0, 4) gives 41, above 36, and
    // (4, 0, 4) gives 32, which is too slow. Without the parameter move_yaw() is 0, so speed alone
    // decides.
    if (brain && brain->die_in_hide_cover())
        name = die_cover;
    else if (brain && brain->light().lay)
        name = die_crit;
    else if (v.x * v.x + v.y * v.y + v.z * v.z > running_speed2 && std::fabs(move_yaw()) < straight_yaw)
        name = die_moving;
    else
        monster::play_die_spec_request(name, h);
}

u32 arahind::damage_handle_preset_id() const
{
    constexpr u32 lying_preset = 6;
    const arahind_brain_unit* brain = arahind_brain();
    return brain && brain->light().lay ? lying_preset : monster::damage_handle_preset_id();
}

void arahind::poison_player_hit()
{
    arahind_brain_unit* brain = arahind_brain();
    if (!brain || !brain->poison_present)
        return;
    // Cleared before the listeners are told, so a hit caused by one of them cannot poison again.
    // It is used up even when nobody listens.
    brain->poison_present = false;
    tell(&arahind_listener::poison_hit);
}

// A listener that leaves during the round is still called from the copy, so it must stay alive
// until the round ends; one that joins waits for the next.
void arahind::tell(void (arahind_listener::*what)())
{
    // Over a copy: a listener may leave the list while told.
    const u_vector16<arahind_listener*> told = listeners;
    for (arahind_listener* listener : told)
        (listener->*what)();
}

// Serves light_beg and light_end, the two listener calls that take an argument, over a copy as
// above.
void arahind::tell(void (arahind_listener::*what)(int), int fake)
{
    const u_vector16<arahind_listener*> told = listeners;
    for (arahind_listener* listener : told)
        (listener->*what)(fake);
}
