#pragma once
// woman_brain_unit: the woman's brain (woman.h), the simple brain (scripts,
// a patrol path, or nothing) that also lets its look manager run and turn
// the head (capability bits 10 and 11, as every AI brain), hands the body's
// signals to its motor, and turns the body at most pi rad/s whatever its
// animation state asks.
//
// Threads: the thread that updates its body.

#include "game/npc/simple_brain_unit.h"

class darkchild_brain_unit;

class woman_brain_unit : public simple_brain_unit {
public:
    static constexpr float max_turn_rate = 3.1415927f;

    woman_brain_unit* is_woman_brains() override { return this; }
    // Null here; the dark child's brain answers itself.
    virtual darkchild_brain_unit* is_darkchild_brains() { return nullptr; }

    void construct(uobject* owner, ground::holder* holder) override;
    void on_signal(const str_shared& signal) override;
    float max_body_ang_vel(float speed) const override { return (void)speed, max_turn_rate; }
};
