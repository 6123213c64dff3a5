/*
 * Turns the stand by adding its speed to a yaw in degrees at each update and handing the result to
 * the station's animation parameter. The script's calls only record side, speed and ramp;
 * update_state does the moving, so a new turn shows at the next update. The held flags let vs_idle
 * fall back to the other side.
 */
#include "game/world/station_stand.h"

#include "core/archive/u_archive.h"

namespace {

constexpr float stand_pi = 3.1415927f;
const char* const stand_yaw_name = "kulemet_yaw";

} // namespace

void station_stand::start_turn(turn_t side, float speed, u32 accel_time_ms)
{
    turn = side;
    (side == turn_left ? left_held : right_held) = true;
    target_speed = speed;
    accel_time = accel_time_ms;
    // Speed gained per millisecond: 30 degrees a second over 1500 ms gives 0.02, so a 16 ms update
    // adds 0.32.
    accel_step = accel_time_ms != 0 ? speed / float(accel_time_ms) : 0;
    turn_speed = accel_time_ms != 0 ? 0 : speed;
}

void station_stand::vs_left(float speed, u32 accel_time_ms) { start_turn(turn_left, speed, accel_time_ms); }

void station_stand::vs_right(float speed, u32 accel_time_ms) { start_turn(turn_right, speed, accel_time_ms); }

void station_stand::vs_idle(bool right_released, bool left_released)
{
    if (!right_released && left_released) {
        left_held = false;
        // The fallback keeps the target, ramp and current speed of the last start_turn, whichever
        // side that was for.
        if (right_held) {
            turn = turn_right;
            return;
        }
    } else if (right_released && !left_released) {
        right_held = false;
        if (left_held) {
            turn = turn_left;
            return;
        }
    }
    turn = turn_idle;
    if (accel_time != 0)
        turn_speed = 0;
}

void station_stand::update_state(u32 dt)
{
    station::update_state(dt);
    if (turn != turn_left && turn != turn_right && !active)
        return;
    if (accel_time != 0) {
        // The speed may pass the target by one step; the next update
        // brings it back.
        if (target_speed > turn_speed)
            turn_speed += accel_step * float(dt);
        else if (turn_speed > target_speed)
            turn_speed = target_speed;
    }
    const float seconds = float(dt) / 1000.0f;
    if (turn == turn_left)
        yaw += seconds * turn_speed;
    else if (turn == turn_right)
        yaw -= seconds * turn_speed;
    // The wrapping works in radians, hence the conversions: 190 degrees comes back as -170.
    yaw = angle_normalize_precise_signed(yaw * stand_pi / 180) * 180 / stand_pi;
    drezina_anim_param(str_shared(stand_yaw_name), yaw);
}

void station_stand::unload_dynamic()
{
    station::unload_dynamic();
    // Forgetting the index keeps a second unload from removing the channel again.
    if (yaw_channel != no_channel) {
        remove_channel(yaw_channel, 100);
        yaw_channel = no_channel;
    }
}

void station_stand::load_dynamic(u_archive& in, u16 version)
{
    station::load_dynamic(in, version);
    yaw = in.r_fp32(0, "yaw");
    yaw_channel = add_action_channel(str_shared(stand_yaw_name));
    turn = turn_idle;
    left_held = right_held = false;
}

void station_stand::save_dynamic(u_archive& out)
{
    station::save_dynamic(out);
    out.w_fp32(0, "yaw", "fp32", yaw);
}
