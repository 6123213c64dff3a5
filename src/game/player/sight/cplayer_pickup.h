#pragma once
// The pickup: which object in front of the player is the nearest thing to
// use or take, and whether an NPC stands close in front. The player's
// update (cplayer::pickup_update) queues one job a frame on the task pool
// (cplayer::pickup_update_mt): a frustum query collects the candidates,
// looks for the NPC in front and feeds the vision tracker; the update then
// scores the tracked objects, changes the nearest item after a 5 ms timer,
// handles the friend idle of the weapon and the HUD's use icon.
//
// Threads: player_pickup's job inputs (`job_view` ...) are written by the
// player's update only while no job runs (it waits out the last one
// first) and read by the job; the job's results (the tracked records and
// the NPC in front) are handed over under the vision tracker's lock. The
// other fields belong to the player's update. A player withdraws and waits
// for its job before it is unloaded or destroyed (cplayer::pickup_stop).

#include "core/containers/u_hvector.h"
#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/threading/taskpool.h"
#include "game/player/sight/cplayer_lean.h"
#include "ai/vision/feel_vision.h"
#include "physics/world/ray_front.h"

class cplayer;

// A candidate of the frustum query and its aim point.
struct pickup_filter {
    struct object {
        _vector point = {0, 0, 0, 1};
        uobject* object = nullptr;
        float distance = 0;
        float cosine = 0;
    };
    // The point of the view ray (origin, unit direction) nearest to the
    // centre of the ellipsoid inscribed in the object's box (grown by 1 mm),
    // moved onto the ellipsoid when it lies outside. False for a point at
    // the eye (closer than 1e-7) or not in front of it.
    static bool filter(const uobject& candidate, const _vec3<float>& origin, const _vec3<float>& direction,
                       object& out);
};

// The angle weight of a candidate: ((0.70710677 - (1 - c)) / 0.70710677),
// at least 0, squared, plus 0.001, for the cosine c clamped to -1..1.
float pickup_weight(float cosine);

// The view ray against a box in the space of `xform`: the entry distance
// (negative when the origin is inside) when the ray meets it ahead.
bool pickup_ray_box(const _matrix& xform, const _aabb3& box, const _vec3<float>& origin,
                    const _vec3<float>& direction, float& entry);

// The frustum of a view: opening `angle_degrees` both ways, from `near` to
// `depth`, in the view of `view_matrix`.
void pickup_frustum_of(const _matrix& view_matrix, float angle_degrees, float near, float depth, frustum& out);

// The running best of a scoring pass, and what it chooses: the holder of
// the newest best that is held (an item hanging on another object offers
// that object), else the newest best that is not held.
struct pickup_choice {
    uobject* best = nullptr;
    float score = 0;
    bool secondary = false;
    uobject* holder = nullptr;
    uobject* direct = nullptr;
    // The holder choice while it lives, else the direct one.
    uobject* chosen() const;
};

// The object that offers `item` in its place: the holder (the parent) of an
// inventory item with the held mark, when the holder is no inventory item
// or bears the mark too; null otherwise.
uobject* pickup_holder_of(const uobject& item);

// The NPC in front of the view ray, if `candidate` is a live NPC body that
// is no player: an enemy of the player sets `front.enemy_near`; a hit of
// its box nearer than the enemy distance (with the enemy flag) or the
// friend distance makes it the result (with `flag` set the enemy case
// clears the result instead).
void pickup_process_npc(const cplayer& player, uobject& candidate, const _vec3<float>& origin,
                        const _vec3<float>& direction, int flag, float friend_distance, float enemy_distance,
                        feel::vision::front& front);

struct player_pickup {
    // Nearest-item change.
    enum change_state : u8 { idle, change_pending, change_due };
    // The candidate list of one pass, held inline up to 256.
    using candidate_list = u_hvector<pickup_filter::object, 256>;

    feel::vision vision;
    // The update's copy of the tracked records.
    u_vector<feel::vision::record> tracked;
    u8 nearest_state = idle;
    bool nearest_secondary = false;
    // The previous best point and object, for the angle hysteresis.
    _vector prev_best_point = {0, 0, 0, 1};
    gtl::weak_ptr<uobject> prev_best;
    // Switches the friend handling off (the friend-idle flag itself is the
    // player's weapon_lowered_for_friend).
    bool friend_idle_lock = false;
    bool use_icon_shown = false;

    // The update's view, for the hysteresis.
    _vec3<float> view_origin = {0, 0, 0};
    _vec3<float> view_direction = {0, 0, 1};

    // The job's inputs: the view it collects in (no frustum: `job_view_set`
    // false) and its owner's NPC distances.
    frustum job_view;
    bool job_view_set = false;
    _vec3<float> job_origin = {0, 0, 0};
    _vec3<float> job_direction = {0, 0, 1};
    float feel_friend_distance = 0;
    float feel_enemy_distance = 0;
    // The queued or running job; the owner withdraws or waits for it.
    threading::job_count jobs;

    // The crosshair's: the main ray's cache, its hit point (FLT_MAX in all
    // four without a hit), the object under it, the smoothed distance of
    // the pull-in factor, the distance shown and whether an enemy is under
    // the crosshair.
    uspatial::ray_cache crosshair_cache;
    _vector crosshair_point = {0, 0, 0, 0};
    gtl::weak_ptr<uobject> crosshair_target;
    float range_smooth = 0;
    float crosshair_distance = 0;
    bool enemy_under_crosshair = false;

    // The lean probes' state between frames.
    player_lean lean;
};
