#pragma once
// Triggers on the player's hand equipment, each in the player's list of its
// kind while it is on (vs_player_triggers.h), each with a "check" input
// (third) that asks at once; the torch trigger is vs_player_triggers.h's.
//
//   trigger_gasmask  "triggers/gasmask": with "trigger_on_wear" set,
//       "Begin" as the mask starts going on and "Event" when it is on; with
//       it clear, the same for taking it off. Check: "Event" by whether the
//       mask is worn whole now. Outputs "Event", "Target", "Begin"; the
//       first "Target" object, when a player, is the one heard, else (none
//       linked) the level's player
//   trigger_nightvision  "triggers/nightvision": "Event" as night vision
//       goes on (or, "trigger_on_wear" clear, off); check: the same by the
//       inventory's state, only with a device
//   trigger_charger  "triggers/charger": the voltage crossing "min" and
//       "max": "<= min" falling onto or below min, "> min" rising above it,
//       "<= max" rising onto or above max, "> max" falling below it (the
//       pair's names are the stored graphs'); check: every charger trigger
//       of the player hears 0 -> charge and 1 -> charge, so each answers
//       where the charge stands
//   trigger_out_of_filters  "triggers/out of filters": "Event" once when the
//       watched filter time (the mask's alone with "filter", else the stock
//       and the mask together) counts down onto "border_time" exactly;
//       check: "Event" when "filter" is set and the mask's time stands on
//       the border
//
// Level data after the base's "active": "trigger_on_wear" (bool, true) for
// the gas-mask and night-vision triggers; "min", "max" (fp32, 0 and 1) for
// the charger's; "border_time" (u32, 0), "filter" (bool, false) for the
// filters'. Damaged data, or a bound that is not a number, keeps the
// defaults with one "!G" line. Save data after the base's: the filters
// trigger's "_last_time" (u32; all ones, as at the start, for no time
// seen yet) and "_filter_time" (u32).
//
// Threads: the thread that runs the graph (the game thread), as the
// player's reports.

#include "vs_blocks/triggers/player/vs_player_triggers.h"

namespace vs {

class trigger_gasmask final : public player_list_trigger<itrigger_gasmask, &player_trigger_lists::gasmask> {
public:
    pin_input check{this, on<&trigger_gasmask::on_check>{}};
    // Names the player to hear; never signalled.
    target_ref target;
    pin_output begin;
    bool trigger_on_wear = true;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void trigger_begin(int value) override;
    void trigger(int value) override;
    void on_check();
    cplayer* heard() const override { return heard_player(target); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_nightvision final : public player_list_trigger<itrigger_nightvision, &player_trigger_lists::nightvision> {
public:
    pin_input check{this, on<&trigger_nightvision::on_check>{}};
    bool trigger_on_wear = true;

    void enumerate_input_pins(input_enumerator each) override;
    void trigger(int value) override;
    void on_check();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_charger final : public player_list_trigger<itrigger_charger, &player_trigger_lists::charger> {
public:
    pin_input check{this, on<&trigger_charger::on_check>{}};
    pin_output at_or_below_min;
    pin_output above_min;
    pin_output reached_max;
    pin_output left_max;
    float min = 0.0f;
    float max = 1.0f;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void trigger(float old_voltage, float new_voltage) override;
    void on_check();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_out_of_filters final
    : public player_list_trigger<itrigger_out_of_filters, &player_trigger_lists::out_of_filters> {
public:
    static constexpr u32 no_time = 0xFFFFFFFF;

    pin_input check{this, on<&trigger_out_of_filters::on_check>{}};
    u32 border_time = 0;
    // Watch the worn mask's time alone.
    bool filter = false;
    u32 last_time = no_time;
    u32 filter_time = 0;

    void enumerate_input_pins(input_enumerator each) override;
    void trigger(u32 filters_time, u32 mask_time) override;
    void on_check();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

} // namespace vs
