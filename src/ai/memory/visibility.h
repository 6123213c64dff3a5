#pragma once
// The visibility value of the visual memory: per object and channel (0 the
// object itself, 1 its ghost) a value that rises while the object is seen
// and falls while it is not, in steps per value quantum. Three levels of it
// decide what a brain knows: the threat level makes the object a threat,
// the light-alert level a light alert, the visible level visible (their
// survival variants while survival is on). calc_visibility gives one
// update's change and the cap; not_yet_visible_objects keeps the values
// under their own lock.
//
// Threads: calc_visibility is a pure function of its inputs (the caller
// takes them from its snapshot); a not_yet_visible_objects list is read and
// written only under its `lock` (its holder's memory job and the brain's
// queries).

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class uobject;

// The vision parameters (26 words), in the order the player's class record
// and the level's sets keep them, with their defaults: the view volume
// (range, backward range, field of view), the visibility range's edge and
// centre factors, the distance of instant sight, the value's quantum and
// fall, the luminosity and velocity terms, the pass scheduling, and the
// three levels with their survival-mode variants.
struct vision_parameters {
    float range = 70;
    float bwd_range = 10;
    float fov = 2.0943952f;
    float edge_range_factor = 0.8f;
    float centre_range_factor = 1.0f;
    float full_vis_distance = 1.0f;
    u32 value_quantum = 5;
    float decrease_value = 0.1f;
    float luminocity_factor = 0;
    float velocity_fac = 0.5f;
    float aux_factor = 0.5f;
    float luminocity_fac = 0.25f;
    float min_lum_threshold = 0;
    float min_threshold = 0.1f;
    u32 min_update_time = 0;
    u32 raycast_divisor = 4;
    u32 extra_rays = 1;
    float lum_min_distance = 0.1f;
    float threat_threshold = 5;
    float light_alert_threshold = 20;
    float vis_threshold = 100;
    float surv_lum_min_distance = 0.1f;
    float surv_threat_threshold = 5;
    float surv_light_alert_threshold = 20;
    float surv_vis_threshold = 100;
    u32 survival = 0;
};
static_assert(sizeof(vision_parameters) == 26 * 4, "the 26 vision words");

// The three levels in force.
float threat_level(const vision_parameters& p);
float light_alert_level(const vision_parameters& p);
float visible_level(const vision_parameters& p);

// What one update knows of a seen object: the viewer's position and forward
// axis, the point seen, the object's speed (0 for a ghost), its luminosity
// and whether the channel's visible bit is set.
struct visibility_input {
    _vec3<float> owner_pos = {0, 0, 0};
    _vec3<float> owner_forward = {0, 0, 1};
    _vec3<float> point = {0, 0, 0};
    float speed = 0;
    float luminosity = 1;
    bool in_view = false;
};

struct visibility_step {
    float delta = 0;
    float cap = 0;
};

// The change over dt ms and the cap (the highest level plus 1.5 s of fall).
visibility_step calc_visibility(const vision_parameters& p, const visibility_input& in, u32 dt);

namespace memory_space {

// One value of an object on a channel; `touched` by the current update.
struct not_yet_visible_object {
    gtl::weak_ptr<uobject> object;
    float value = 0;
    u8 touched = 0;
    u8 alt = 0;
};

} // namespace memory_space

class not_yet_visible_objects {
public:
    // The record of (object, channel), appended when `create`; null without.
    // The caller holds `lock`.
    memory_space::not_yet_visible_object* nyv(const gtl::weak_ptr<uobject>& object, u8 channel, bool create);
    bool nyv_value(const uobject* object, u8 channel, float& out);
    // value += delta (created only for a rise); below 0 becomes 0, else the
    // record is touched; then clamped to [0, cap]. 0 without a record.
    float nyv_update_value(const gtl::weak_ptr<uobject>& object, u8 channel, float delta, float cap);
    // The ghost channel's record (made) takes the main channel's value.
    void nyv_copy_to_alt(const gtl::weak_ptr<uobject>& object);
    void nyv_remove_value(const uobject* object, u8 channel);
    // Records of gone objects leave (order kept); the others are untouched.
    void begin_update();

    mutable threading::spin_lock lock;
    u_vector<memory_space::not_yet_visible_object> records;

private:
    static void apply(memory_space::not_yet_visible_object& r, float delta, float cap);
};
