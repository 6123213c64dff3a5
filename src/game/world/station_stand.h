#pragma once
// station_stand: a station that a script turns about its vertical axis (a
// turnable stand or mount). The script's stand mode calls vs_left and
// vs_right with a speed (degrees a second) and a ramp time, and vs_idle
// when a side is let go; the angle ("yaw", degrees in (-180, 180]) drives
// the animation parameter "kulemet_yaw" on the stand, its hands and its
// NPC, and the stand plays its "kulemet_yaw" sequence in a channel of its
// own. Mounting and leaving are the station's.
//
// Level data: the station's, then "yaw" (fp32). The turning is not saved.
//
// Threads: the game thread (the script and the stand's update).

#include "game/world/station.h"

class station_stand : public station {
public:
    static constexpr u32 no_channel = 0xFFFFFFFF;
    enum turn_t : u8 { turn_idle = 0, turn_left = 1, turn_right = 2 };

    station_stand* dcast_station_stand() override { return this; }

    void update_state(u32 dt) override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;

    // Start turning left (the angle grows) or right at `speed`; with a
    // ramp time the speed grows from 0 to it over that many milliseconds.
    void vs_left(float speed, u32 accel_time_ms);
    void vs_right(float speed, u32 accel_time_ms);
    // A side is let go: (false, true) left, (true, false) right. The stand
    // turns to the other side while that is held, else stops (a ramped
    // turn starts from rest next time).
    void vs_idle(bool right_released, bool left_released);

    float yaw = 0;
    u32 yaw_channel = no_channel;
    float target_speed = 0;
    float turn_speed = 0;
    u32 accel_time = 0;
    float accel_step = 0;
    u8 turn = turn_idle;
    bool left_held = false;
    bool right_held = false;

private:
    void start_turn(turn_t side, float speed, u32 accel_time_ms);
};
