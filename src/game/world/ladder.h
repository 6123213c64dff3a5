#pragma once
// ladder: a ladder of the level, a restrictor whose zone a player stands
// in to climb it. Only what the player asks of it so far: the climbing
// speed, the flag that stops climbing by commands, putting a player on it,
// the keys of the player on it and the view's angles along it. Its own
// level data, motion and zone hooks come with the world objects' ladder;
// tests derive from it to answer.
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
    virtual bool player_to_ladder(cplayer& player);
    // The keys of the player on it; true when taken.
    virtual bool action(int action, u32 flags, int key)
    {
        (void)action, (void)flags, (void)key;
        return false;
    }
    // The view's angles along the ladder while moving, and for its lock.
    virtual void get_move_angles(float& pitch, float& yaw) const { pitch = yaw = 0; }
    virtual void get_lock_angles(float& pitch, float& yaw) const { pitch = yaw = 0; }

    // Metres per second up or down.
    float ladder_speed = 1.0f;
    // Set: the player's commands do not climb it.
    bool blocks_climbing = false;
    // Set in its level data: the player keeps its weapons on it.
    bool custom_civil_mode = false;
};
