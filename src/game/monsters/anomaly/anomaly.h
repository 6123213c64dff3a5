#pragma once
// anomaly: the simplest creature ("ANOMALY"), a network NPC body without
// any monster part (movement controller 5, the small bodies') whose only
// behaviour is noticing threats. Its brain (anomaly_brain_unit.h) is made
// before the body's own construction step. It keeps no class record,
// level data or save state of its own.
//
// Threads: the thread that updates the body.

#include "game/npc/simple.h"
#include "u_character/mov_control.h"

class anomaly : public simple {
public:
    iconstructable* _construct() override;
    u32 physics_type() const override { return mov_control::type_small; }
};
