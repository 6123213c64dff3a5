#pragma once
// woman: the body of the unarmed civilians ("WOMAN", "WOMAN_STRIP" and the
// children, "KID"): a simple body without inventory, weapons or combat,
// walking as a human does (movement controller 1) and never taking the
// additional physics shell. It thinks with woman_brain_unit
// (woman_brain_unit.h): scripts, patrol paths or nothing, its body turning
// at most pi rad/s. The brain is made before the body's own construction
// step, so that the step meets it; a kind built on the woman (the dark
// child) gives its own brain first. A brain of another kind set before is
// refused with one "!G" line and replaced: the woman's code reads its brain
// as a woman's.
//
// Signals reach the body first, then the brain's motor.
//
// Threads: the thread that updates the body.

#include "game/npc/simple.h"
#include "u_character/mov_control.h"

class woman_brain_unit;

class woman : public simple {
public:
    iconstructable* _construct() override;
    u32 physics_type() const override { return mov_control::type_human; }
    bool need_add_shell() const override { return false; }
    void on_signal(const str_shared& signal) override;

    // The body's brain as a woman's; null without one.
    woman_brain_unit* woman_brain() const;

protected:
    // Keeps a woman's brain set before; makes one otherwise (a brain of
    // another kind is logged and replaced).
    void make_woman_brain();
};
