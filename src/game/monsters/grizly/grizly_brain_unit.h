#pragma once
// grizly_brain_unit: the grizly's brain, the monster brain that sets off
// without turning on the spot first while it is in mental state 50
// (danger): a charging bear does not stop to face its way. Like every
// monster brain it accepts no squad brain as its pack's
// (monster_brain_unit::is_valid_group_brain), and it saves nothing of its
// own.
//
//   body.brain(std::make_unique<grizly_brain_unit>());   // grizly::_construct
//
// Threads: the brain's thread (the game thread's frame).

#include "game/monsters/monster_brain_unit.h"

class grizly_brain_unit : public monster_brain_unit {
public:
    bool need_turn_before_move() const override { return mental_state != ai::mental_danger; }
};
