#pragma once
// What the player asks of the world objects it climbs and mans: a station
// (a manned gun or seat the player is attached to) takes the player's keys
// and sticks while manned and gives its aim angles; a mounted gun
// (kulemet) is a station with a crosshair flag; the ladder is
// game/world/ladder.h. Only that interface is here: the objects' records, bodies and motion
// come with their kinds (world_kinds.h still names placeholders), and
// tests derive from these to answer.
//
// Threads: the game thread (the player's input and frame).

#include "objects/kinds/centity.h"
#include "game/world/ladder.h"

class cplayer;

class station : public centity {
public:
    station* dcast_station() override { return this; }

    // The player's key input while manned; true when taken.
    virtual bool action(int action, u32 flags, int key)
    {
        (void)action, (void)flags, (void)key;
        return false;
    }
    // The sticks while manned; true when taken.
    virtual bool action_joy(float move_x, float move_y, float look_x, float look_y)
    {
        (void)move_x, (void)move_y, (void)look_x, (void)look_y;
        return false;
    }
    // The station's aim angles (radians).
    virtual void get_angles(float& pitch, float& yaw) const { pitch = yaw = 0; }

    // The player operates it.
    bool manned = false;
};

class kulemet : public station {
public:
    kulemet* dcast_kulemet() override { return this; }

    // The gun shows a crosshair.
    bool crosshair = false;
};
