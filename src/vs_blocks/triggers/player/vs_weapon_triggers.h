#pragma once
// Triggers on the weapons and the purse of the player (or, for the is-fire
// trigger, of any body), each in its listener list while it is on
// (vs_player_triggers.h):
//
//   trigger_is_fire  "triggers/is fire": "Event" when the body shoots a
//       weapon whose kind and fire mode its flags let through (the weapon
//       decides, weapon::check_triggered), or throws a dynamite with
//       "enabled_dynamite". It hears the first "Target" object as a body,
//       else the level's player; its two kind masks are made on link and
//       cleared on unlink
//   trigger_low_ammo  "triggers/low ammo": "Event" after a shot that leaves
//       the magazine at or below its low mark; with "once", only on the
//       shot that reaches the mark
//   trigger_ammo_absent  "triggers/ammo absent": "Ammo present" when more
//       than "min_ammo_count" cartridges of the active weapon's ammunition
//       are carried (with "loaded", counting those in the weapon), else
//       "Ammo absent"; told by the player's ammunition check, and on
//       "check", which says "No weapon" without a magazine weapon in hand
//   trigger_money  "triggers/money": a pick-up of money (an amount with its
//       top bit set) says "Bill out" while the player's money is at least
//       "bill_money"; any other amount is a spend summed into
//       "current_spend_money", "Spend out" once the sum reaches
//       "spend_money"; "check" compares the money with "money_check" (0:
//       no check) and says "Money check ok" or "Money check fail"
//   trigger_pneumo  "triggers/pneumo": a pneumatic weapon pumped ("Event")
//       or put away ("Pneumo Hide"), the charge gun pumped ("Railgun"), and
//       on "check" or when a charge gun was taken, whether the first
//       primary slot holds one ("Railgun Inside :)" / "Railgun Outside :)")
//
// Level data after trigger_abstract's "active": the is-fire trigger's
// "primary_<kind>" and "secondary_<kind>" (bool, true) for each of the 25
// weapon kinds, each pair in a section named after its kind, then
// "enabled_dynamite", "enabled_launcher", "enabled_shotgun" (bool, false);
// the low-ammunition trigger's "once" (bool, false); the ammunition
// trigger's "min_ammo_count" (u16, 0) and "loaded" (bool, true); the money
// trigger's "bill_money", "spend_money" (u32, 100), "current_bill_money",
// "current_spend_money", "money_check" (u32, 0), "bill_signalled",
// "spend_signalled" (bool, false). Damaged data keeps the defaults with
// one "!G" line. Save data: the trigger base's.
//
// Threads: the thread that runs the graph (the game thread), as the
// bodies' and the player's reports.

#include <array>

#include "core/memory/intrusive_ptr.h"
#include "objects/base/cplayer.h"
#include "vs_blocks/triggers/player/vs_player_triggers.h"

class base_npc;

namespace vs {

class trigger_is_fire final : public trigger_abstract, public itrigger_is_fire {
public:
    static constexpr u32 weapon_kinds = 25;

    // The body to hear; empty for the level's player.
    target_ref target;
    std::array<bool, weapon_kinds> primary, secondary;
    bool dynamite = false, launcher = false, shotgun = false;

    trigger_is_fire();
    trigger_is_fire(const trigger_is_fire& other);

    // "Event", "Target".
    void enumerate_output_pins(output_enumerator each) override;
    void trigger() override { fire_while_on(event); }
    u32 enabled_weapons_primary() const override { return m_primary_mask; }
    u32 enabled_weapons_secondary() const override { return m_secondary_mask; }
    bool enabled_dynamite() const override { return dynamite; }
    bool enabled_launcher() const override { return launcher; }
    bool enabled_shotgun() const override { return shotgun; }
    // Adds the kinds' bits to the masks (a second link adds the same) and
    // joins the body's list.
    void link() override;
    // Leaves the list; both masks 0.
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The weapon kinds' names, in the weapons' token order.
    static const char* const kind_names[weapon_kinds];

private:
    base_npc* heard() const;

    u32 m_primary_mask = 0, m_secondary_mask = 0;
};

class trigger_low_ammo final : public player_list_trigger<itrigger_low_ammo, &player_trigger_lists::low_ammo> {
public:
    bool once_only = false;

    void trigger() override { fire_while_on(event); }
    bool once() const override { return once_only; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_ammo_absent final : public player_list_trigger<itrigger_ammo_absent, &player_trigger_lists::ammo_absent> {
public:
    pin_input check{this, on<&trigger_ammo_absent::on_check>{}};
    pin_output absent, present, no_weapon;
    u16 min_ammo_count = 0;
    bool loaded = true;

    void enumerate_input_pins(input_enumerator each) override;
    // "Ammo absent", "Ammo present", "No weapon".
    void enumerate_output_pins(output_enumerator each) override;
    void trigger(u32 carried, u32 loaded_count) override;
    void on_check();
    // None without a level.
    cplayer* heard() const override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_money final : public player_list_trigger<itrigger_money, &player_trigger_lists::money> {
public:
    static constexpr u32 pick_up_bit = 0x80000000u;

    pin_input check{this, on<&trigger_money::on_check>{}};
    pin_output bill_out, spend_out, check_ok, check_fail;
    u32 bill_money = 100, spend_money = 100;
    // Stored and written back; no output waits on them.
    u32 current_bill_money = 0;
    u32 current_spend_money = 0;
    u32 money_check = 0;
    bool bill_signalled = false, spend_signalled = false;

    void enumerate_input_pins(input_enumerator each) override;
    // "Bill out", "Spend out", "Money check ok", "Money check fail".
    void enumerate_output_pins(output_enumerator each) override;
    void trigger(u32 amount) override;
    void on_check();
    // None without a level.
    cplayer* heard() const override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

// The player's pneumatic-weapon list is the player's own vector: the
// trigger keeps the player it joined so that it leaves that one's list,
// also from its destructor.
class trigger_pneumo final : public trigger_abstract, public cplayer::pneumo_listener {
public:
    pin_input check{this, on<&trigger_pneumo::on_check>{}};
    pin_output railgun, railgun_inside, railgun_outside, hidden;

    trigger_pneumo() = default;
    trigger_pneumo(const trigger_pneumo& other);
    ~trigger_pneumo() override;

    void enumerate_input_pins(input_enumerator each) override;
    // "Event", "Railgun", "Railgun Inside :)", "Railgun Outside :)",
    // "Pneumo Hide".
    void enumerate_output_pins(output_enumerator each) override;
    void trigger() override { fire_while_on(event); }
    void on_hide_weapon() override { fire_while_on(hidden); }
    void railgun_check() override { fire_while_on(railgun); }
    void check_subj() override;
    void on_check() { check_subj(); }
    void link() override;
    void unlink() override;

private:
    gtl::weak_ptr<uobject> m_joined;
};

} // namespace vs
