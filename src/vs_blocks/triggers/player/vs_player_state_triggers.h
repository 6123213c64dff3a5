#pragma once
// Triggers on simple states of the player, each in the player's list of
// its kind while it is on (vs_player_triggers.h), most with a "check"
// input (third, after "activate" and "deactivate") that asks at once:
//
//   trigger_milestone  "triggers/is milestone": "No Fire" / "Is Fire" as
//       the lighter burns or the map comes out; check: the player's
//       milestone flag
//   trigger_god_mode  "triggers/is god mode": check only: "God mode" /
//       "Normal mode" by the player's debug flags
//   trigger_active_item  "triggers/active item": check only: "Yes" when the
//       item in the hands is of the kind "weapon_type", else "No"
//   trigger_player_busy  "triggers/is player busy": "busy!" / "free!" as the
//       hands get busy and free; check: the inventory's busy test, then
//       (while on) "ui enabled" / "ui disabled" by the HUD
//   trigger_weapon_taking  "triggers/weapon taking": "Weapons", "Fast Slot",
//       "Ammo" as the taken items complete a slot group; check: "Weapons"
//       when the weapon slots hold it now
//   trigger_gasmask_clear  "triggers/gasmask clear": "Yes" / "No" as the
//       mask is wiped; check: always "No"
//   trigger_medkit, trigger_in_flames, trigger_nightvision_added
//       "triggers/medkit", "triggers/in flames", "triggers/nightvision_added":
//       "Event" at a medkit's boost, at burning, at a night-vision device
//       taken; no check
//
// They hear the graph's holder (vs_trigger_cb_holder), the medkit trigger
// always the level's player; a check without a player does nothing. Every
// answer to the player's reports and to a check fires only while the
// trigger is on, except the busy trigger's "busy!" / "free!".
//
// Level data: the base's "active"; the active-item trigger then
// "weapon_type" (u32, all ones: no kind, matching no item); damaged data
// keeps the default with one "!G" line. Save data: the base's. The
// milestone, weapon-taking and gas-mask-clear triggers that load "on" queue
// their check on the game's deferred list ("<class>:on_check"), so their
// outputs follow the loaded state; all six checking triggers withdraw a
// queued check when they go.
//
// Threads: the thread that runs the graph (the game thread), as the
// player's reports.

#include "core/archive/serializable_callback.h"
#include "vs_blocks/triggers/player/vs_player_triggers.h"

namespace vs {

// Queues or withdraws a trigger's check on the game's deferred list.
void queue_check(const serializable_callback& check);
void withdraw_check(const serializable_callback& check);

class trigger_milestone final : public player_list_trigger<itrigger_milestone, &player_trigger_lists::milestone> {
public:
    pin_input check{this, on<&trigger_milestone::on_check>{}};
    pin_output no_fire;
    pin_output is_fire;

    ~trigger_milestone() override { withdraw_check(check_callback()); }
    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void trigger(int value) override { fire_while_on(value != 0 ? is_fire : no_fire); }
    void on_check();
    void load_active(u_archive& in, u16 version) override;
    serializable_callback check_callback();
};

class trigger_god_mode final : public player_list_trigger<itrigger_god_mode, &player_trigger_lists::god_mode> {
public:
    pin_input check{this, on<&trigger_god_mode::on_check>{}};
    pin_output god;
    pin_output normal;

    ~trigger_god_mode() override { withdraw_check(check_callback()); }
    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void trigger(int value) override { fire_while_on(value != 0 ? god : normal); }
    void on_check();
    serializable_callback check_callback();
};

class trigger_active_item final : public player_list_trigger<itrigger_active_item, &player_trigger_lists::active_item> {
public:
    static constexpr u32 no_kind = 0xFFFFFFFF;

    pin_input check{this, on<&trigger_active_item::on_check>{}};
    pin_output yes;
    pin_output no;
    u32 weapon_type = no_kind;

    ~trigger_active_item() override { withdraw_check(check_callback()); }
    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void trigger(int value) override { fire_while_on(value != 0 ? yes : no); }
    void on_check();
    serializable_callback check_callback();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_player_busy final : public player_list_trigger<itrigger_player_busy, &player_trigger_lists::player_busy> {
public:
    pin_input check{this, on<&trigger_player_busy::on_check>{}};
    pin_output busy_now;
    pin_output free_now;
    pin_output ui_disabled;
    pin_output ui_enabled;

    ~trigger_player_busy() override { withdraw_check(check_callback()); }
    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    // At once: the trigger is listed only while it is on.
    void yes() override { busy_now.signal(); }
    void no() override { free_now.signal(); }
    void trigger(int busy) override { busy != 0 ? yes() : no(); }
    void on_check();
    serializable_callback check_callback();
};

class trigger_weapon_taking final
    : public player_list_trigger<itrigger_weapon_taking, &player_trigger_lists::weapon_taking> {
public:
    pin_input check{this, on<&trigger_weapon_taking::on_check>{}};
    pin_output weapons;
    pin_output fast_slot;
    pin_output ammo;

    ~trigger_weapon_taking() override { withdraw_check(check_callback()); }
    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    // Each fires its output for a value other than 0.
    void trigger(int value) override { fire_when(value, weapons); }
    void trigger_fast_weapons(int value) override { fire_when(value, fast_slot); }
    void trigger_ammo_weapons(int value) override { fire_when(value, ammo); }
    void on_check();
    void load_active(u_archive& in, u16 version) override;
    serializable_callback check_callback();

private:
    void fire_when(int value, const pin_output& out) const
    {
        if (value != 0)
            fire_while_on(out);
    }
};

class trigger_gasmask_clear final
    : public player_list_trigger<itrigger_gasmask_clear, &player_trigger_lists::gasmask_clear> {
public:
    pin_input check{this, on<&trigger_gasmask_clear::on_check>{}};
    pin_output yes;
    pin_output no;

    ~trigger_gasmask_clear() override { withdraw_check(check_callback()); }
    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void trigger(int value) override { fire_while_on(value != 0 ? yes : no); }
    void on_check();
    void load_active(u_archive& in, u16 version) override;
    serializable_callback check_callback();
};

class trigger_medkit final : public player_list_trigger<itrigger_medkit, &player_trigger_lists::medkit> {
public:
    void trigger(int value) override
    {
        if (value != 0)
            fire_while_on(event);
    }
    // The level's player, whoever holds the graph.
    cplayer* heard() const override;
};

class trigger_in_flames final : public player_list_trigger<itrigger_in_flames, &player_trigger_lists::in_flames> {
public:
    void trigger() override { fire_while_on(event); }
};

class trigger_nightvision_added final
    : public player_list_trigger<itrigger_nightvision_added, &player_trigger_lists::nightvision_added> {
public:
    void trigger() override { fire_while_on(event); }
};

} // namespace vs
