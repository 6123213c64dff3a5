/*
 * Averages contact normals over short stretches of travel and runs a timed state machine that
 * rewrites velocity on steep slopes. add_normal and update_offset feed update_normal, which
 * alternates between publishing an average and waiting for movement. update_sliding_at keeps the
 * last slide direction so that it can judge later movement against it. The two halves meet in
 * slide_velocity, which builds its axes from the last published surface_normal.
 */
#include "u_character/surface_processor.h"

#include <algorithm>
#include <cmath>

#include "physics/px/px_math.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The smallest normal float: sums shorter than this are not normalised.
constexpr float smallest_normal = 1.1754944e-38f;
// Movement that ends a sampling period.
constexpr float period_travel = 0.06f;
constexpr u32 hold_ms = 1000;
constexpr u32 timed_slide_ms = 149;

px::vec3 to_px(const _vec3<float>& v)
{
    return {v.x, v.y, v.z};
}

_vec3<float> from_px(const px::vec3& v)
{
    return {v.x, v.y, v.z};
}

} // namespace

bool is_slope2down(const _vec3<float>& v)
{
    if (v.x * v.x + v.y * v.y + v.z * v.z < 1e-5f)
        return false;
    // The floor keeps a vertical vector from dividing by zero: (0, -1, 0) gives about -1e7 and
    // counts as steep, while (0.5, -0.8, 0) gives -1.6 and does not.
    const float side = std::max(std::sqrt(v.x * v.x + v.z * v.z), 1e-7f);
    return v.y / side < -2.6f;
}

void surface_processor::reset()
{
    *this = surface_processor{};
    surface_normal = {0, 1, 0};
}

void surface_processor::add_normal(const _vec3<float>& n)
{
    // Normals that arrive between a publication and the end of its period are dropped.
    if (normal_state != 0)
        return;
    normal_sum = {normal_sum.x + n.x, normal_sum.y + n.y, normal_sum.z + n.z};
}

void surface_processor::update_offset(float amount)
{
    travelled += amount;
}

void surface_processor::update_normal()
{
    if (normal_state == 1) {
        if (travelled <= period_travel)
            return;
        // normal_sum was normalised when published, so each period weighs the same in the average
        // however many contacts it had.
        normal_history[0] = normal_history[1];
        normal_history[1] = normal_sum;
        travelled = 0;
        // Later periods start from straight up, so a single contact normal of (1, 0, 0) averages
        // to about (0.71, 0.71, 0).
        normal_sum = {0, 1, 0};
        normal_state = 0;
        return;
    }
    px::vec3 sum = to_px(normal_sum);
    if (px::dot(sum, sum) > smallest_normal)
        normal_sum = from_px(px::normalized(sum));
    const px::vec3 total = to_px(normal_history[0]) + to_px(normal_history[1]) + to_px(normal_sum);
    const float length = px::length(total);
    surface_normal = length > 0.001f && length > smallest_normal ? from_px(total * (1 / length))
                                                                 : _vec3<float>{0, 1, 0};
    travelled = 0;
    normal_state = 1;
}

void surface_processor::update_sliding(cctt_sliding_state request, const _vec3<float>& slide, float speed,
                                       _vec3<float>& velocity, float gravity_scale, const _vec3<float>&, int timed)
{
    update_sliding_at(engine.timing().engine_time(), request, slide, speed, velocity, gravity_scale, timed);
}

void surface_processor::update_sliding_at(u32 now, cctt_sliding_state request, const _vec3<float>& slide,
                                          float speed, _vec3<float>& velocity, float gravity_scale, int timed)
{
    // Taken before state_time changes; unsigned subtraction stays right when the clock wraps.
    const u32 elapsed = now - state_time;
    if (request == sliding_active) {
        if (sliding_state != sliding_active) {
            state_time = now;
            sliding_state = sliding_active;
        }
        slide_vector = slide;
        slide_velocity(elapsed, slide, speed, velocity, gravity_scale, timed);
        return;
    }
    if (sliding_state == sliding_none)
        return;
    const bool pushes_back =
        is_slope2down(slide_vector) && velocity.x * slide_vector.x + velocity.z * slide_vector.z < 0;
    if (pushes_back && sliding_state == sliding_active) {
        state_time = now;
        sliding_state = sliding_hold;
        velocity.x = velocity.z = 0;
        return;
    }
    // A hold begun at 5000 still stops the body at 5999 and ends at 6000, or earlier on the first
    // call that no longer pushes back. Vertical velocity is kept.
    if (pushes_back && elapsed < hold_ms) {
        velocity.x = velocity.z = 0;
        return;
    }
    state_time = now;
    sliding_state = sliding_none;
    slide_vector = {0, 0, 0};
}

// While sliding: a timed slide, once it has lasted, runs down the slide
// faster the steeper it is; otherwise the velocity is re-expressed in the
// slide's frame with its part along the slide kept between 0 and 1.
void surface_processor::slide_velocity(u32 elapsed, const _vec3<float>& slide, float speed, _vec3<float>& velocity,
                                       float gravity_scale, int timed) const
{
    const px::vec3 s = to_px(slide), v = to_px(velocity);
    if (timed && elapsed > timed_slide_ms) {
        velocity = from_px(s * (-speed * s.y * gravity_scale));
        return;
    }
    const px::vec3 t = px::normalized(px::cross(s, to_px(surface_normal)));
    const px::vec3 b = px::cross(s, t);
    // The projections assume a slide of unit length. A speed of 5 along it becomes 1 and -2
    // becomes 0, while the parts across it pass unchanged.
    velocity = from_px(s * std::clamp(px::dot(v, s), 0.0f, 1.0f) + t * px::dot(v, t) + b * px::dot(v, b));
}
