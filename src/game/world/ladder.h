#pragma once
// ladder: a ladder of the level, a restrictor whose zone a player stands
// in to climb it. Only what the player's movement needs of it so far: the
// climbing speed, the flag that stops climbing by commands, and putting a
// player on it. Its own level data, input, view angles and zone hooks come
// with the world objects' ladder.
//
// Threads: the game thread.

#include "objects/kinds/uobject_restrictor.h"

class cplayer;

class ladder : public uobject_restrictor {
public:
    ladder* dcast_ladder() override { return this; }
    void clear_touching_ents() override {}

    // Puts the player on the ladder: it becomes the player's ladder. True
    // when it did.
    bool player_to_ladder(cplayer& player);

    // Metres per second up or down.
    float ladder_speed = 1.0f;
    // Set: the player's commands do not climb it.
    bool blocks_climbing = false;
};
