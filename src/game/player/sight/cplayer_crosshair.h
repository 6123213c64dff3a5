#pragma once
// The crosshair's ray picks: a main ray along the view on the calling
// thread and four offset rays a little off it as task-pool jobs; the
// nearest live creature among them is the crosshair target. Also the factor
// that pulls the first-person weapon in near a wall, and the console
// variables of the pickup and crosshair.
//
// Threads: crosshair_cast runs on the player's update thread; its four
// offset records live on that thread's stack and are written only by their
// job until the job's last step (the atomic pending count), and the caller
// returns only once the count is 0. The jobs share the read-only query and
// nothing else; each copies the ray cache, and only the main ray's cache
// goes back to the caller.

#include <atomic>

#include "core/threading/taskpool.h"
#include "physics/world/ray_front.h"

// "g_enable_lins", "g_enable_auto_lins", "g_disable_hud_fov_coll" (0 or 1)
// and "player_cross_angle" (degrees, 0.3 to 10); none is saved.
extern s32 g_enable_lins;
extern s32 g_enable_auto_lins;
extern s32 g_disable_hud_fov_coll;
extern float player_cross_angle;
void player_register_pickup_settings();

// The far view distance is capped to this for the crosshair (m).
inline constexpr float crosshair_max_range = 150.0f;

// The wall pull-in factor of one frame (0.4 to 1): `range_smooth` follows
// the crosshair distance (at most 1.2) at 10 times the frame time a second;
// `last` is the last frame's factor.
float crosshair_pull_in(float& range_smooth, float crosshair_distance, float last, float dt);

// One ray of the crosshair: the query, its cache copy, the object to
// ignore and what it hit. As a job it decreases `pending` as its last step.
struct crp_task_io {
    uspatial::ray_defs ray;
    uspatial::ray_cache cache;
    gtl::weak_ptr<uobject> skip;
    uspatial::rq_result result;
    bool hit = false;
    std::atomic<u32>* pending = nullptr;

    void execute();
};

// The crosshair rays from `origin` at head pitch and yaw (radians): index
// 0 the main ray, with offsets 1 to 4 at pitch + and - `cross_angle`
// degrees, then yaw + and -. The main ray runs here with `cache`, which
// it updates; the offset rays run on the pool (urgent) while this thread
// helps it, and the call returns once all of them ended. Without offsets
// only index 0 is written.
void crosshair_cast(threading::taskpool& pool, const _vec3<float>& origin, float pitch, float yaw, float range,
                    u32 options, bool offsets, float cross_angle, uspatial::ray_cache& cache,
                    const gtl::weak_ptr<uobject>& skip, crp_task_io out[5]);

// The offset rays are cast only while the HUD drew the crosshair in this
// engine frame or the one before (`hud_frame` is its last; frame numbers
// wrap).
bool crosshair_hud_current(u32 engine_frame, u32 hud_frame);

// The crosshair point of a hit at `point` on `owner`: a remote player's own
// stored position when the hit lies within 0.3 m of that player's head (the
// network core's record of it), else the point.
_vector crosshair_net_point(const uobject* owner, const _vector& point);

// The ray direction of a head pitch and yaw: (cos p sin y, -sin p, cos p cos y).
_vec3<float> crosshair_direction(float pitch, float yaw);
