#pragma once
// The plain NPC bodies that the monster kinds' managers make beside the
// monsters: the woman (also the kid's and the stripped woman's class), the
// dark child and the anomaly. They are simple bodies with no
// monster part; they differ only in the movement controller their physics
// part is made with and, for the woman and the dark child, in carrying no
// additional physics shell. The rat has its own brain (game/monsters/rat.h).
//
// Threads: the thread that updates the body, as for the simple body.

#include "game/npc/simple.h"
#include "u_character/mov_control.h"

class woman : public simple {
public:
    u32 physics_type() const override { return mov_control::type_human; }
    bool need_add_shell() const override { return false; }
};

class darkchild : public woman {};

class anomaly : public simple {
public:
    u32 physics_type() const override { return mov_control::type_small; }
};
