#include "game/monsters/arahind/arahind.h"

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
    u32 read[light_states] = {};
    const u32 count = in.r_u32_words(0, "intensity_timeouts", read, light_states);
    if (count != light_states) {
        rlog("!G arahind record: %u light timeouts instead of %u, all 0", count, light_states);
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
    if (!brain_link())
        brain(std::make_unique<arahind_brain_unit>());
    return monster::_construct();
}

arahind_brain_unit* arahind::arahind_brain() const
{
    const base_brain_unit* unit = base_brains();
    const monster_brain_unit* brain = unit ? unit->is_monster_brains() : nullptr;
    return brain ? const_cast<monster_brain_unit*>(brain)->is_arahind_brain_unit() : nullptr;
}

const arahind::static_params* arahind::arahind_params() const
{
    return static_cast<const static_params*>(params);
}

bool arahind::hit(hit_info& h)
{
    const arahind_brain_unit* brain = arahind_brain();
    if (brain && brain->light().weak)
        h.power *= weak_damage_mul;
    return monster::hit(h);
}

void arahind::on_hit_enemy(const base_npc* enemy, const hit_info& h)
{
    monster::on_hit_enemy(enemy, h);
    const uobject* player = g_level ? g_level->player() : nullptr;
    if (player && static_cast<const uobject*>(enemy) == player)
        poison_player_hit();
}

void arahind::on_signal(const str_shared& signal)
{
    const static_params* record = arahind_params();
    arahind_brain_unit* brain = arahind_brain();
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
    if (record && brain && record->lay_event.size() != 0 && tag.name == record->lay_event) {
        brain->lay(true);
        return;
    }
    monster::on_event(tag, time, late);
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
    brain->poison_present = false;
    tell(&arahind_listener::poison_hit);
}

void arahind::tell(void (arahind_listener::*what)())
{
    // Over a copy: a listener may leave the list while told.
    const u_vector16<arahind_listener*> told = listeners;
    for (arahind_listener* listener : told)
        (listener->*what)();
}

void arahind::tell(void (arahind_listener::*what)(int), int fake)
{
    const u_vector16<arahind_listener*> told = listeners;
    for (arahind_listener* listener : told)
        (listener->*what)(fake);
}
