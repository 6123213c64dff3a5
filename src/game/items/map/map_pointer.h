#pragma once
// map_pointer: the angle of the pointer drawn on the player's map, which
// turns toward the level's way point as seen from the view camera. The map
// smooths it each frame with angle_lerp_var and hands the view model the
// angle in degrees of a 16-bit binary angle (65,536 steps a turn), the
// animation parameter "pointer".
//
// Threads: any; pure functions.

#include "core/types.h"

namespace map_pointer {

// atan2(x, z): the heading of a direction on the ground, 0 for none.
float heading(float x, float z);
// The way point's heading less the camera's, within -pi to pi.
float target_angle(float camera_x, float camera_z, float way_x, float way_z);
// The angle within -pi to pi.
float wrapped(float angle);
// The angle as a 16-bit binary angle, in radians from 0 to 2 pi.
float quantised(float angle);
// Moves `current` toward `target` the shorter way, faster the farther it
// is: (|d| (max_speed - min_speed) / range + min_speed) dt radians, never
// past the target; the result is quantised, within -pi to pi and within
// `range` of the target.
float angle_lerp_var(float current, float target, float min_speed, float max_speed, float range, float dt);
// The "pointer" parameter: the quantised angle in degrees, 0 to 360.
float degrees(float angle);

} // namespace map_pointer
