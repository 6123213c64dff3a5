#pragma once
// arahind_scripted_task: the arahind's light states. While it is lit (a
// script's fake light, or a real one the brain's illumination
// precondition reports with a player in the level) it climbs one state
// each time the state's timeout runs out, up to state 5; unlit it falls
// back to 0, or to 5 (standing up) while it lies. Each change sets
// precond_arahind_state_changed, which runs the change-state script
// between two state scripts:
//
//   0 idle stand, 1 blinded, 2 cover, 3 crit, 4 die, 5 stand up
//
// A state's timer is engine time + its timeout x the fake light's
// coefficient (1 under a real light), in whole ms, held between now and
// the clock's end whatever the coefficient.
//
// The task also holds weak and lying and tells the body's listeners of
// their changes. The arahind's brain embeds it.
//
// Threads: the brain's thread.

#include "game/monsters/monster_scripted_task.h"

class arahind;
class arahind_brain_unit;
struct hit_info;

class arahind_scripted_task : public monster_scripted_task {
public:
    static constexpr u8 top_state = 5;
    // The timer's "past" mark in a save.
    static constexpr u32 timer_past = 0xFFFFFFFF;

    u32 state_timer = 0;
    u8 state = 0;
    u8 state_prev = 0;
    bool weak = false;
    bool lay = false;
    bool fake_lighting = false;
    float fake_lighting_coef = 1.0f;

    // now + ms x coef, truncated, held in [now, 0xFFFFFFFF].
    static u32 timer_after(u32 now, u32 ms, float coef);
    // The script of a light state (the idle stand for 0 and beyond 5).
    static ai::scripts state_script(u8 state);

    const char* debug_info() const override { return "arahind_scripted"; }
    int can_be_active(int controlled, int dead) const override;
    void update_task_preconds(u32 delta) override;
    void preserve_preconds(const ai::preconds& old, ai::preconds& kept) const override;
    ai::scripts select_script() override;
    void on_deactivate(int reason) override;
    using monster_scripted_task::on_deactivate;
    // The change-state part: entering the current state (argument not 0)
    // or leaving the previous one (0), then it completes. The die part
    // (the dying state's script) hits the body with the light's deadly
    // hit, then completes.
    int part_start(const ai_script_part& part) override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;

    // The hide-cover script runs its entering of the cover state (its
    // change-state part with argument 2).
    bool entering_hide_cover() const;
    void clear_data();
    void set_weak(bool w);
    void set_lay(bool l);
    bool is_lighting() const;
    void set_fake_lighting(bool on, float coef);
    float max_movement_speed() const;
    void vs_weak();
    void vs_lay(u32 ms);

    // The light's deadly hit: from the level's player (none without one),
    // power and impulse 100000, no bone, type 3, both directions up, and
    // no hit mark (the arahind's own hit).
    static constexpr float light_death_power = 100000.0f;
    static constexpr u8 light_death_hit_type = 3;
    static hit_info light_death_hit();

    arahind* body() const;
    arahind_brain_unit* arahind_brains() const;

private:
    // The fake light's coefficient while it is on, else 1.
    float lighting_factor() const { return fake_lighting ? fake_lighting_coef : 1.0f; }
    u32 timeout_of(u8 light_state) const;
    void enter_state();
    int die_of_the_light();
    void leave_previous_state();
};
