#pragma once
// The lean probes and the lean decision. While leaning is on, every other
// frame casts a fan of five rays beside the view (or, crouched, every other
// probe above it) to find the edge of a wall near the player; the decision
// then lets the weapon in the hands lean around a found edge and tells the
// scripts. The fans and the decision's geometry are the free functions
// below; the player's operations (cplayer::side_leans_ray_pick,
// up_lean_ray_pick, leans_update, lean_allowed) are in cplayer_lean.cpp.
//
// Angles of the fans are in degrees; a positive fan angle turns the side
// fan to the left and the up fan upwards.
//
// Threads: the player's update thread only.

#include <cfloat>

#include "physics/world/ray_front.h"

// The lean states: none, left, right, up.
enum lean_side : u8 { lean_none = 0, lean_left = 1, lean_right = 2, lean_up = 3 };

// Where cplayer::lean holds each value of the player's lean data (angles
// in degrees, distances in metres).
namespace lean_key {
enum : u32 {
    height_to_wall,
    width_from_corner,
    player_speed_border,
    corner_fix_step,
    wall_out_unlock_angle,
    wall_in_unlock_angle,
    add_height_to_wall,
    add_width_from_corner,
    max_head_angle,
    lock_angle,
};
} // namespace lean_key

// One probe's search for an edge (the side probe's and the up probe's).
struct lean_probe {
    bool corner_found = false;
    // At the edge: the hit points of rays 3 and 4, the eye and the view
    // direction.
    _vec3<float> edge_a = {0, 0, 0};
    _vec3<float> edge_b = {0, 0, 0};
    _vec3<float> eye = {0, 0, 0};
    _vec3<float> view = {0, 0, 1};
    // The fan's widening (degrees), the search step (degrees; 0 until the
    // first probe takes lean_corner_fix_step) and the signed step count.
    float offset = 0;
    float step = 0;
    s32 counter = 0;
};

// The player's lean run-time state that is not saved.
struct player_lean {
    lean_probe side;
    lean_probe up;
    // The last probe's wall distance and whether its middle ray hit.
    float wall_distance = FLT_MAX;
    bool wall_hit = false;
    // Probe or crosshair frame; up or side probe while crouched.
    bool probe_frame = false;
    bool up_toggle = false;
    uspatial::ray_cache cache;
    // The value the body's lean blend approaches (-1 left, 0 upright, 1
    // right), a step each frame.
    float blend_target = 0;
};

// How fast the body's lean blend approaches its target (a second).
inline constexpr float lean_blend_speed = 4.0f;

// The five rays of a fan: lengths (the range for a ray that hit nothing),
// end points and hits.
struct lean_fan {
    float range = 0;
    float distance[5] = {};
    _vec3<float> point[5] = {};
    bool hit[5] = {};
};

// The fan angles of the five rays for the half angle `a` and the lock turn
// `w`: a + w, w - a, (a - 1) + w, w - (a - 1), 0.
void lean_fan_angles(float a, float w, float out[5]);

// Casts the fan from `eye` at head pitch and yaw (radians) with the query
// options of the probe; the side fan turns the yaw, the up fan the pitch.
void lean_cast(const _vec3<float>& eye, float pitch, float yaw, bool up, const float angles[5], float range,
               u32 options, uspatial::ray_cache& cache, const gtl::weak_ptr<uobject>& skip, lean_fan& out);

// The distance from the eye to the wall: the middle ray's length when it
// ran free and longer than the others, else the smaller of it and the
// distance to the line through the end points of rays 3 and 4 (`inner`
// degrees either side of the middle). Rays 3 and 4 ending at one point
// give the middle ray's length.
float lean_wall_distance(const lean_fan& fan, float inner);

// The gap between the end points of two rays 1 degree apart of lengths
// `inner` and `outer`.
float lean_open_gap(float inner, float outer);

// One probe over its cast fan of half angle `a`: the wall distance and hit
// go to `lean`; near a wall an edge is kept, or the fan's widening searches
// on. Returns the side the fan found (the up probe's is always up).
u8 lean_probe_result(lean_probe& probe, player_lean& lean, const lean_fan& fan, bool up, float a,
                     float height_to_wall, float fix_step, const _vec3<float>& eye, const _vec3<float>& view);

// How far the player may lean around a found edge.
struct lean_reach_limits {
    float width = 0;       // lean_width_from_corner (plus its addition)
    float height = 0;      // lean_height_to_wall (plus its addition)
    float out_unlock = 0;  // lean_wall_out_unlock_angle
    float in_unlock = 0;   // lean_wall_in_unlock_angle
};
struct lean_corner {
    bool holds = false;
    // Along the edge line from its edge point, and off the line (m).
    float along = 0;
    float across = 0;
    // 90 degrees less the angle between the view and the edge line.
    float wall_angle = 0;
};

// The decision's test for the eye at `eye` viewing along `view`: the edge
// line runs from `other` to the edge point `edge`. A line of no length, or
// limits of no width, hold no lean.
lean_corner lean_corner_test(const _vec3<float>& edge, const _vec3<float>& other, const _vec3<float>& eye,
                             const _vec3<float>& view, const lean_reach_limits& limits);

// The lean's progress at `along` metres from the edge for the width above
// 0 (the corner test holds only then): (W - a) / W, or with `use_sqr`
// (W² - a²) / W².
float lean_progress(float width, float along, bool use_sqr);

// The head factor: the angle (degrees) between the view stored at the edge
// and the current one, clamped to 0..`max_angle` and divided by it; 1 for
// a largest angle of 0.
float lean_head_factor(const _vec3<float>& stored_view, const _vec3<float>& view, float max_angle);

// The turn of `view` from `stored_view` about the vertical: positive to
// the left (radians).
float lean_view_turn(const _vec3<float>& stored_view, const _vec3<float>& view);
