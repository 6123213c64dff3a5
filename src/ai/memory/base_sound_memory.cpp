// The game side of hearing: the squad's lists, the on/off switch and the
// threshold sets by mental state.

#include "ai/squads/agent_memory.h"
#include "ai/memory/memory_managers.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"

namespace {

constexpr u8 all_selectors = 255;

// The level data's names of each set's four thresholds.
constexpr const char* threshold_keys[base_sound_memory_manager::mood_sets][4] = {
    {"free_disturb_threshold", "free_light_alert_threshold", "free_alert_threshold", "free_danger_threshold"},
    {"alert_disturb_threshold", "alert_light_alert_threshold", "alert_alert_threshold", "alert_danger_threshold"},
    {"danger_disturb_threshold", "danger_light_alert_threshold", "danger_alert_threshold",
     "danger_danger_threshold"},
};

using thresholds = base_sound_memory_manager::thresholds;
// Entry i here must name the same threshold as entry i of each row in threshold_keys, since
// loading, saving and set_vs_params pair them by index alone.
constexpr float thresholds::*threshold_fields[4] = {&thresholds::disturb, &thresholds::light_alert,
                                                     &thresholds::alert, &thresholds::danger};

// State 0 takes the free set, 1 to 39 the alert set and 40 upward the danger set, so 30 still
// hears with alert thresholds.
u8 set_of_state(u8 state)
{
    if (state >= 40)
        return base_sound_memory_manager::danger_set;
    return state == 0 ? base_sound_memory_manager::free_set : base_sound_memory_manager::alert_set;
}

} // namespace

int base_sound_memory_manager::on_sound(const sound_descr& descr, int forced, const str_shared& name, int unused)
{
    // A forced sound gets through even while hearing is switched off.
    if (!sound_enabled && !forced)
        return 0;
    return sound_memory_manager::on_sound(descr, forced, name, unused);
}

base_sound_memory_manager::list* base_sound_memory_manager::create_sounds()
{
    // The list lives in the pool, so managers given the same pool share it; without a pool there
    // is none.
    return pool ? &pool->sound_objects : nullptr;
}

base_sound_memory_manager::list* base_sound_memory_manager::create_threats()
{
    return pool ? &pool->sound_threats : nullptr;
}

bool base_sound_memory_manager::on_alert_sound(const memory_space::sound_object& record)
{
    // Without a threat side the sound counts as not taken.
    return threat_side && threat_side->on_alert_sound(record);
}

bool base_sound_memory_manager::on_danger_sound(const memory_space::sound_object& record)
{
    return threat_side && threat_side->on_danger_sound(record);
}

void base_sound_memory_manager::use(const thresholds& set)
{
    disturb_threshold = set.disturb;
    light_alert_threshold = set.light_alert;
    alert_threshold = set.alert;
    danger_threshold = set.danger;
}

void base_sound_memory_manager::on_mental_state_change(u8 state)
{
    mental_state = state;
    // The set is copied into the thresholds in force, so a later edit of sets has no effect until
    // use() runs again.
    use(sets[set_of_state(state)]);
}

void base_sound_memory_manager::set_vs_params(u8 selector, float disturb, float light_alert, float alert,
                                              float danger)
{
    if (selector == all_selectors || selector >= mood_sets)
        return;
    const float given[] = {disturb, light_alert, alert, danger};
    // A negative value keeps the old threshold, while 0 is a real value: (-1, 0, 5, -1) changes
    // only light_alert and alert.
    for (u32 i = 0; i < 4; ++i)
        if (given[i] >= 0)
            sets[selector].*threshold_fields[i] = given[i];
    // Applies the current state again, so that a change to the set now in use is felt at once.
    on_mental_state_change(mental_state);
}

void base_sound_memory_manager::load_dynamic(u_archive& in)
{
    sound_enabled = in.r_bool(0, "sound_enabled");
    for (u32 s = free_set; s < mood_sets; ++s)
        for (u32 i = 0; i < 4; ++i)
            sets[s].*threshold_fields[i] = in.r_fp32(0, threshold_keys[s][i]);
    // Puts the free set in force without touching mental_state; the next on_mental_state_change
    // chooses by state again.
    use(sets[free_set]);
}

void base_sound_memory_manager::save_dynamic(u_archive& out) const
{
    // Keys and their order mirror load_dynamic, so a change to one belongs in the other.
    out.w_bool(0, "sound_enabled", "bool", sound_enabled);
    for (u32 s = free_set; s < mood_sets; ++s)
        for (u32 i = 0; i < 4; ++i)
            out.w_fp32(0, threshold_keys[s][i], "fp32", sets[s].*threshold_fields[i]);
}
