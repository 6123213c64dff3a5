#pragma once
// Triggers on the player's revival and surroundings, each in the list of
// the object that reports its event while it is on:
//
//   trigger_revive  "triggers/revive": a resurrect trigger
//       (npc/vs_trigger_resurrect.h) whose targets are players: each joins
//       the player's die-end list, and "Event" fires when that player's
//       death ends; while any revive trigger stays listed the dying player
//       waits (cplayer::die_end), and once none is left it dies for good at
//       its next update. A player neither alive nor dying is not linked.
//   trigger_player_on_map  "triggers/player on ai map": "Begin" when the
//       level's player comes onto the AI map, "End" when it leaves it (its
//       brain's state bit 4); told by the player's AI-map changes and asked
//       by "check"
//   trigger_object_is_close  "triggers/object_is_close": the watcher (the
//       first "target" object, else the level's player) watches every
//       "object" entity; "in" when one comes closer than "distance", "out"
//       when it goes beyond it; the first report after linking tells the
//       side it is on (none exactly at the distance). "check" tells the
//       side of every object now
//   trigger_mouse_interest  "triggers/mouse interest": the "entity" tells
//       "Begin" when the menu cursor's interest in it starts, "End" when it
//       ends (its first trigger only); the entity reads "interest_time"
//       from its first trigger
//   trigger_property_player  "triggers/engine/property_bit": bit "idx" of
//       the property "prop_id" of each "target" human: "true" when a change
//       sets it, "false" when one clears it; "check" says where it stands
//       (nothing for a bit past 31 or a property the game's table lacks)
//
// Level data after trigger_abstract's "active": the object-is-close
// trigger's "distance" (fp32; kept squared, the default square 0.001;
// written back as read, or as the square's root once that changed); the
// mouse-interest trigger's "entity" (entity link) and "interest_time" (u32,
// 0). Damaged data, or a distance that is not a finite number, keeps the
// defaults with one "!G" line. Save data: the trigger base's (with
// trigger_abstract_oe's "allow_end" for the revive and AI-map triggers,
// read and left: their outputs are their kind's, as the links count them).
//
// Every trigger here keeps the objects whose lists it entered, so that its
// unlink and its destructor leave exactly those still alive.
//
// Threads: the thread that runs the graph (the game thread), as the
// reports.

#include <limits>

#include "core/memory/intrusive_ptr.h"
#include "objects/base/cplayer.h"
#include "objects/base/u_link.h"
#include "objects/vs/entity_triggers.h"
#include "vs_blocks/npc/vs_trigger_resurrect.h"
#include "vs_blocks/triggers/player/vs_player_triggers.h"
#include "vs_blocks/triggers/vs_prop_triggers.h"

class centity;

namespace vs {

class trigger_revive final : public trigger_resurrect, public cplayer::die_end_listener {
public:
    trigger_revive() { fixed_end = true; }
    trigger_revive(const trigger_revive& other) : trigger_resurrect(other), cplayer::die_end_listener() {}
    ~trigger_revive() override { withdraw_all(); }

    // A player joins its die-end list once; other bodies are not linked.
    void link_npc(base_npc& npc) override;
    void unlink_npc(base_npc& npc) override;
    // True without a player or for one that is not dying.
    bool too_late(base_npc& npc) override;
    // The first output ("Event" or "Begin") while on.
    void on_player_die_end(cplayer& player) override;
};

class trigger_player_on_map final : public trigger_abstract_oe, public itrigger_player_on_map {
public:
    pin_input check{this, on<&trigger_player_on_map::on_check>{}};

    trigger_player_on_map() { allow_end = fixed_end = true; }
    trigger_player_on_map(const trigger_player_on_map& other) : trigger_abstract_oe(other), itrigger_player_on_map() {}

    void enumerate_input_pins(input_enumerator each) override;
    using trigger_abstract_oe::begin;
    using trigger_abstract_oe::end;
    void begin() override { trigger_abstract_oe::begin({}); }
    void end() override { trigger_abstract_oe::end({}); }
    // "End" when the player's brain has left the map (state bit 4), else
    // "Begin"; nothing without a player.
    void check_state() override;
    void on_check() { check_state(); }
    // The level's player's list.
    void link() override;
    void unlink() override { itrigger_player_on_map::leave(); }
};

class trigger_object_is_close final : public trigger_abstract, public itrigger_object_is_close {
public:
    static constexpr float default_distance_sq = 0.001f;

    pin_input check{this, on<&trigger_object_is_close::on_check>{}};
    target_ref object;
    pin_output came_in, went_out;
    target_ref target;
    float threshold_sq = default_distance_sq;
    // The "distance" as stored (NaN before any was read).
    float stored_distance = std::numeric_limits<float>::quiet_NaN();

    trigger_object_is_close() = default;
    trigger_object_is_close(const trigger_object_is_close& other);
    ~trigger_object_is_close() override { unlink(); }

    void enumerate_input_pins(input_enumerator each) override;
    // "object", "in", "out", "target".
    void enumerate_output_pins(output_enumerator each) override;
    float distance_sq() const override { return threshold_sq; }
    void check_object(float previous_sq, float current_sq) override;
    // While on: the watcher watches each "object" entity.
    void link() override;
    // Every watch of this trigger leaves its watcher.
    void unlink() override;
    void on_check();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    centity* watcher() const;

    gtl::weak_ptr<uobject> m_watcher;
};

class trigger_mouse_interest final : public trigger_abstract, public itrigger_mouse_interest {
public:
    pin_output ended;
    u_link entity;
    u32 interest_time = 0;
    // Between "Begin" and "End".
    bool interested = false;

    trigger_mouse_interest() = default;
    trigger_mouse_interest(const trigger_mouse_interest& other);
    ~trigger_mouse_interest() override { unlink(); }

    // "Begin", "End".
    void enumerate_output_pins(output_enumerator each) override;
    void begin() override;
    void end() override;
    u32 timer() const override { return interest_time; }
    // While on: the entity's mouse-interest list.
    void link() override;
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    gtl::weak_ptr<uobject> m_listened;
};

class trigger_property_player final : public net_prop_bit_trigger {
public:
    pin_input check{this, on<&trigger_property_player::on_check>{}};
    pin_output bit_set, bit_clear;

    trigger_property_player() = default;
    trigger_property_player(const trigger_property_player& other) = default;
    ~trigger_property_player() override { withdraw_all(); }

    void enumerate_input_pins(input_enumerator each) override;
    // "target", "true", "false".
    void enumerate_output_pins(output_enumerator each) override;
    void on_changed(s32 old_value, s32 new_value) override;
    void on_check();
};

} // namespace vs
