#pragma once
// The surface processor of one movement controller: it turns the contact
// normals of the controller's sweeps into a smoothed surface normal, and
// runs the sliding state of the body on steep ground (while it slides its
// velocity is bent along the slide; after a slide, walking back against it
// is held off for a while).
//
// Threads: none of its own; the movement controller calls it while it
// moves its body, under its own lock.

#include "core/math/vector.h"
#include "core/types.h"

enum cctt_sliding_state : u32 {
    sliding_none = 0,
    // After a slide: walking back up is held off.
    sliding_hold = 1,
    sliding_active = 2,
};

class surface_processor {
public:
    // Everything zero, the surface normal straight up.
    void reset();
    // Collects a contact normal while the normal is being collected.
    void add_normal(const _vec3<float>& n);
    // The body moved by `amount`.
    void update_offset(float amount);
    // Publishes the average of the last three periods' normals; a period
    // ends once the body has moved more than 0.06 after a publication.
    void update_normal();
    // Updates the sliding state for a request (sliding_none or
    // sliding_active) and may rewrite `velocity`. The clock is the engine's
    // game time.
    void update_sliding(cctt_sliding_state request, const _vec3<float>& slide, float speed, _vec3<float>& velocity,
                        float gravity_scale, const _vec3<float>& unused, int timed);
    // The same at the game time `now` (milliseconds).
    void update_sliding_at(u32 now, cctt_sliding_state request, const _vec3<float>& slide, float speed,
                           _vec3<float>& velocity, float gravity_scale, int timed);

    _vec3<float> slide_vector{0, 0, 0};
    u32 state_time = 0;
    cctt_sliding_state sliding_state = sliding_none;
    _vec3<float> normal_history[2] = {{0, 0, 0}, {0, 0, 0}};
    _vec3<float> normal_sum{0, 0, 0};
    float travelled = 0;
    _vec3<float> surface_normal{0, 1, 0};
    // 0 collecting, 1 published (waiting for movement).
    u32 normal_state = 0;
    // Set by the movement controller when the body lands.
    u8 landing_flag = 0;

private:
    void slide_velocity(u32 elapsed, const _vec3<float>& slide, float speed, _vec3<float>& velocity,
                        float gravity_scale, int timed) const;
};

// Whether `v` points steeply down: more than about 69 degrees below the
// horizontal (its y below -2.6 times its horizontal length).
bool is_slope2down(const _vec3<float>& v);
