/*
 * Turns ground directions into headings and smooths one angle toward another through 16-bit binary
 * angles. Differences pass through wrapped, so a turn takes the shorter way.
 */
#include "game/items/map/map_pointer.h"

#include <algorithm>
#include <cmath>

namespace map_pointer {

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float binary_per_radian = 10430.378f;
constexpr float radian_per_binary = 9.58738e-5f;
constexpr float still = 1e-7f;

} // namespace

float heading(float x, float z)
{
    return x == 0 && z == 0 ? 0.0f : std::atan2(x, z);
}

float wrapped(float angle)
{
    if (!std::isfinite(angle))
        return 0;
    // The nearest whole turn is taken off: 3.5 becomes about -2.783.
    return std::remainder(angle, 2 * pi);
}

float target_angle(float camera_x, float camera_z, float way_x, float way_z)
{
    return wrapped(heading(way_x, way_z) - heading(camera_x, camera_z));
}

float quantised(float angle)
{
    // Through int first: a negative angle wraps to its turn's upper half.
    const float turns = wrapped(angle) * binary_per_radian;
    // For -1 radian, -10430 wraps to 55106, which gives about 5.283.
    return float(u16(int(turns))) * radian_per_binary;
}

float angle_lerp_var(float current, float target, float min_speed, float max_speed, float range, float dt)
{
    current = wrapped(quantised(current));
    target = wrapped(quantised(target));
    const float d = wrapped(target - current);
    if (std::fabs(d) >= still) {
        const float speed = (std::fabs(d) * (max_speed - min_speed) / range + min_speed) * dt;
        current = wrapped(current + std::copysign(std::min(std::fabs(d), speed), d));
    }
    current = wrapped(quantised(current));
    const float off = wrapped(current - target);
    // A result too far off is pulled to the edge of the range on its own side: with range 0.5, an
    // offset of -0.8 becomes -0.5.
    return std::fabs(off) > range ? wrapped(target + std::copysign(range, off)) : current;
}

float degrees(float angle)
{
    return quantised(angle) * 180.0f / pi;
}

} // namespace map_pointer
