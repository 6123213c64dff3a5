#pragma once
// arahind: the monster that shrinks from light. Lit by a real light or a
// script's fake one it climbs a ladder of light states (its task,
// arahind_scripted_task.h); a weak arahind takes seven times the damage;
// its first hit on the player poisons. Script triggers hear of all of it
// through the listener interface.
//
//   body._construct();                       // an arahind_brain_unit
//   body.listeners.push_back(&trigger);      // trigger_arahind_state links
//
// Game thread, like the graph and the hits.

#include "core/containers/u_vector.h"
#include "game/monsters/monster.h"

class arahind_brain_unit;

// The script trigger's side; the arahind holds plain pointers: a listener
// leaves the list before it goes.
class arahind_listener {
public:
    virtual ~arahind_listener() = default;
    virtual void weak_beg() = 0;
    virtual void weak_end() = 0;
    virtual void light_beg(int fake) = 0;
    virtual void light_end(int fake) = 0;
    virtual void lay_beg() = 0;
    virtual void lay_end() = 0;
    virtual void poison_hit() = 0;
};

class arahind : public monster {
public:
    static constexpr u32 light_states = 6;
    // A weak arahind's hits count this many times.
    static constexpr float weak_damage_mul = 7.0f;

    // The monster's record, then the arahind's: its signals and the time
    // each light state lasts. A stored timeout list of another length
    // than six is damage: one "!G" line, all six 0.
    struct static_params : monster::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        str_shared weak_signal;
        str_shared lay_event;
        float obstacle_radius = 0;
        u32 intensity_timeouts[light_states] = {};
    };

    u_vector16<arahind_listener*> listeners;
    u16 move_yaw_param = 0xFFFF;
    bool fake_lit = false;
    bool lit = false;

    arahind* dcast_arahind() override { return this; }
    // An arahind_brain_unit unless it has a brain, then the monster's.
    iconstructable* _construct() override;
    arahind_brain_unit* arahind_brain() const;
    const static_params* arahind_params() const;

    // The monster's level data, then the skeleton's "move_yaw" parameter
    // looked up (0xFFFF without one), unlit.
    void load_dynamic(u_archive& in, u16 version) override;
    // The monster's state, then "_flags" (bit 0 fake_lit, bit 1 lit).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // Its flinches play the damage-handling preset's deltas.
    bool use_dhp_deltas() const override { return true; }
    // Its own death motions: "arahind_die_cover" dying in its hide cover,
    // "arahind_die_crit" lying, "arahind_die_moving" running straight
    // (faster than 6 m/s, |move_yaw| under 0.25); else the body's.
    void play_die_spec_request(str_shared& name, const hit_info& h) const override;
    // The "move_yaw" parameter's value now (0 without the parameter or an
    // animation graph).
    float move_yaw() const;

    // A weak arahind's hit counts seven times.
    bool hit(hit_info& h) override;
    // Its hit on the level's player poisons the first time.
    void on_hit_enemy(const base_npc* enemy, const hit_info& h) override;
    // "weak_signal" makes it weak, "lay_event" lays it down (both only
    // while its light task runs); others go to the monster.
    void on_signal(const str_shared& signal) override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // A lying arahind plays its hits by the lying preset.
    u32 damage_handle_preset_id() const override;
    // Its first hit on the player while the poison is present poisons.
    void poison_player_hit();
    void tell(void (arahind_listener::*what)());
    void tell(void (arahind_listener::*what)(int), int fake);
};
