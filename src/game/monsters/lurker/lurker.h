#pragma once
// This room holds the lurker, an ambush monster that lives in a lair (a
// cover it sits in hidden), looks out of it, climbs out along the lair's
// links to chase its enemy, and escapes or retreats back to a lair:
//
//   - lurker (here): the body, a monster that dies by its own condition,
//     is "in safety" (its enemies forget it) after it passed an escape
//     cover, and lets its brain unlock the lair when it dies;
//   - lurker_brain_unit: the monster brain with the lair, the lurker
//     preconditions and parts, the climb-out search and the shared
//     blacklist escape evaluator (lurker_covers.h);
//   - lurker_scripted_task: its default task, choosing the lurker scripts;
//   - lurker_group_brain_unit: the squad, which carries one lurker's state
//     (set by a visual script) to every lurker in it.
//
// The body is made by class id ("LURKER"); its _construct gives it its
// brain. Its class record is the monster's, then six fields of its own.
//
// Threads: the thread that updates the body, as for the monster.

#include "game/monsters/monster.h"

class lurker_brain_unit;

class lurker : public monster {
public:
    // The monster's record, then the lurker's six fields (its brain and
    // task read them).
    struct static_params : monster::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        u32 lookout_timeout = 0;
        float change_lair_dist = 0;
        float change_lair_chance = 0;
        float lookback_retreat_chance = 0;
        float second_attack_chance = 0;
        float nolair_attack_chance = 0;
    };
    // The lurkers' state, which a squad shares (lurker_brain_unit::state).
    enum e_state : u32 { hidden = 0, alerted = 1, aggressive = 2 };
    // "hidden", "alerted", "aggressive" by value.
    static const char* const estate_tokens[3];

    // The brain's flag word bit (script_flags) of a lurker in safety; the
    // chase scripts clear it on their way out ("mem_clear 16").
    static constexpr u32 safety_flag = 0x10;
    // The cover type class whose passing puts the lurker in safety.
    static constexpr u8 cover_escape = 3;

    lurker* dcast_lurker() override { return this; }
    bool play_die_condition() const override { return true; }
    iconstructable* _construct() override;
    // The record, or the defaults (all zero) without one.
    const static_params& lurker_params() const;
    lurker_brain_unit* lurker_brain() const;

    // The brain's safety flag (any thread: other brains' memory jobs ask).
    bool in_safety() const override;
    // Passing an escape cover (class 3) sets the safety flag; then the
    // body's behaviour.
    void on_pass_cover(ucover::cover* cover, const ucover::link* link) override;
    // The brain lets its lair go first, then the body dies.
    bool die(const hit_info& h) override;
};
