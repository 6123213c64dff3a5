#pragma once
// simple: the lightest NPC body ("SIMPLE", "DUMMY_NPC"), for extras and
// scripted figures that need a body, animation and script control but no
// combat. Its brain is a simple_brain_unit (game/npc/simple_brain_unit.h),
// made in _construct unless the body has one already. Its physics type is
// the monsters' (3): once its level data is read, a living body's capsule
// joins the physics world, so that zones, hits and queries meet it. Its
// network layer is net_npc's (game/npc/net_npc.h).
//
// Threads: the thread that updates the body.

#include "game/npc/net_npc.h"

class simple : public net_npc<base_npc> {
public:
    iconstructable* _construct() override;
    u32 physics_type() const override { return mov_control::type_monster; }
    void load_dynamic(u_archive& in, u16 version) override;
};
