#pragma once
// rat: the small harmless creature of the levels. It is no monster: a
// simple body (game/npc/simple.h) with its own simple brain, so it runs
// only the simple brain's tasks (the script a visual script gives it, a
// patrol path, or nothing). It differs in its idle noise (it breathes), in
// its movement controller (the small one, 5), in not being forced into
// the AI's view, in turning its body at most half a turn a second, and in
// never pushing the player aside.
//
// Threads: the thread that updates the body, as for the simple body.

#include "game/npc/simple.h"
#include "game/npc/simple_brain_unit.h"
#include "u_character/mov_control.h"

class rat_brain_unit final : public simple_brain_unit {
public:
    ~rat_brain_unit() override;

    // Breathes ("breath_0" at full volume) when nothing else plays; the
    // loudness arguments are not used.
    void on_alive_noise(float level, float t1, float t2, float t3, float t4) override;
    float max_body_ang_vel(float speed) const override { return (void)speed, max_turn_rate; }
    bool can_push_player() const override { return false; }

    static constexpr float max_turn_rate = 3.14159265f;
};

class rat : public simple {
public:
    // Takes a rat brain before the simple body would make its own.
    iconstructable* _construct() override;
    u32 physics_type() const override { return mov_control::type_small; }
    void alive_noise(float health) override;
    bool force_visible_for_ai() const override { return false; }
};
