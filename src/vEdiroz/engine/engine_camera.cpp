/*
 * Builds the view of a frame from an eye, a direction and an up vector, and settles the values
 * blended into it. Both commit_view and build_precache_frame set the axes and end in
 * commit_matrices, which derives the view matrix, the view projection and the frustum in that
 * order. Only commit_view rebuilds the projection, so the precache frames reuse the last one.
 * Vectors are rows multiplied from the left, hence view times projection and the translation in
 * the last row.
 */
#include "vEdiroz/engine/engine_camera.h"

#include <cmath>
#include <numbers>

#include "core/math/matrix4.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"

const engine_camera::spp g_ident_spp{};
float r_near_plane = 0.1f;

namespace {

constexpr double pi = std::numbers::pi;
// Below this a weight sum is not divided by.
constexpr float least_weight = 1e-7f;
// The depth of field and sky scale of a view no track sets.
constexpr float default_dof_near = -3000.0f;
constexpr float default_dof_focus = 10.0f;
constexpr float default_dof_far = 3000.0f;
constexpr float default_dof_sky_scale = 0.1f;

_matrix identity_matrix() { return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}; }

float dot3(const _vector& a, const _vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

_vector cross3(const _vector& a, const _vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

// `u` without its part along the unit `d`, at unit length; false when
// nothing is left of it.
bool orthonormal_up(const _vector& u, const _vector& d, _vector& out)
{
    const float along = dot3(u, d);
    const _vector v = {u.x - along * d.x, u.y - along * d.y, u.z - along * d.z, 0};
    const float length = std::sqrt(dot3(v, v));
    // Written as a negated test so that a NaN length fails too, instead of passing into the
    // divisions.
    if (!(length > 1e-6f))
        return false;
    out = {v.x / length, v.y / length, v.z / length, 0};
    return true;
}

// Scales a sum by the reciprocal of its weight when the group contributed
// and the weight is not 0.
void scale_group(u32 flags, u32 group, float weight, float* values, u32 count)
{
    // Without its bit a group keeps its identity values, whereas mean_or replaces them with a
    // default.
    if (!(flags & group) || weight == 0)
        return;
    const float k = 1.0f / weight;
    for (u32 i = 0; i < count; ++i)
        values[i] *= k;
}

// The weighted mean, or the default when the group did not contribute or
// its weight is too small.
float mean_or(bool contributed, float sum, float weight, float fallback)
{
    return contributed && std::fabs(weight) >= least_weight ? sum / weight : fallback;
}

} // namespace

// Run it once per finished sum: the weights are not reset, so a second call divides again. A
// hud_fov sum of 1.8 with weight 2 gives 0.9, then 0.45.
void engine_camera::spp::normalize()
{
    scale_group(flags, group_noise, noise_weight, &noise, 1);
    scale_group(flags, group_color_add, color_add_weight, color_add, 3);
    scale_group(flags, group_color_dot, color_dot_weight, color_dot, 4);
    scale_group(flags, group_color_mul, color_mul_weight, color_mul, 3);
    hud_fov = mean_or(flags & group_hud_fov, hud_fov, hud_fov_weight, 1.0f);
    const bool dof = flags & group_dof;
    dof_near = mean_or(dof, dof_near, dof_near_weight, default_dof_near);
    dof_focus = mean_or(dof, dof_focus, dof_focus_weight, default_dof_focus);
    dof_far = mean_or(dof, dof_far, dof_far_weight, default_dof_far);
    dof_sky_scale = mean_or(flags & group_dof_sky, dof_sky_scale, dof_sky_scale_weight, default_dof_sky_scale);
}

engine_camera::engine_camera()
    : view_matrix(identity_matrix()), projection(identity_matrix()), view_projection(identity_matrix()),
      fov(r_base_fov)
{
}

void engine_camera::approach_step(float step)
{
    // A step of 0.3 moves the current amount by at most 0.1, so going from 0 to 1 takes steps
    // adding up to about 3. A gap within the limit lands exactly on the target, which lets the
    // amount reach 0 despite the floor below.
    const float limit = step / 3.0f;
    if (gasmask_target > gasmask_current) {
        if (gasmask_target - gasmask_current <= limit)
            gasmask_current = gasmask_target;
        else
            gasmask_current += limit;
    } else if (gasmask_target < gasmask_current) {
        if (gasmask_current - gasmask_target <= limit)
            gasmask_current = gasmask_target;
        else
            gasmask_current = std::fmax(gasmask_current - limit, min_value_gasmask);
    }
    // Uses the amount just moved, and takes a tenth per call whatever the step, so its speed
    // follows the call rate.
    gasmask_smoothed += (gasmask_current - gasmask_smoothed) * 0.1f;
}

void engine_camera::commit_view(const _vector& eye, const _vector& dir, const _vector& new_up)
{
    _vector u;
    // The previous up is made perpendicular to the new direction before it is reused.
    if (!orthonormal_up(new_up, dir, u) && !orthonormal_up(up, dir, u))
        u = up;
    position = eye;
    direction = dir;
    up = u;
    right = cross3(u, dir);
    const float t = std::tan(fov * float(pi) / 180.0f * 0.5f);
    // Maps depth to 0 at the near plane and 1 at the far plane after the division by w, which is
    // the view-space z. With 0.1 and 100, q is about 1.001. The far distance must exceed the near
    // plane.
    const float q = far_distance / (far_distance - r_near_plane);
    projection = {{1.0f / (t * aspect), 0, 0, 0}, {0, 1.0f / t, 0, 0}, {0, 0, q, 1}, {0, 0, -r_near_plane * q, 0}};
    commit_matrices();
}

void engine_camera::commit_view_matrix()
{
    const _vector& r = right;
    const _vector& u = up;
    const _vector& d = direction;
    // The inverse of the camera's placement, valid only while the axes are orthonormal. With the
    // eye at z = 5 looking along +z, the origin gets a view depth of -5.
    view_matrix = {{r.x, u.x, d.x, 0},
                   {r.y, u.y, d.y, 0},
                   {r.z, u.z, d.z, 0},
                   {-dot3(r, position), -dot3(u, position), -dot3(d, position), 1}};
}

void engine_camera::commit_matrices()
{
    commit_view_matrix();
    view_projection = matrix4::mul(view_matrix, projection);
    view.count = 0;
    view.do_construct_from_matrix44(view_projection, 0x3F);
    view._finalize();
}

void engine_camera::build_precache_frame()
{
    const u32 step = engine.warmup[0].load(std::memory_order_relaxed);
    const u32 steps = engine.warmup[1].load(std::memory_order_relaxed);
    if (step == 1 || step == 2) {
        direction = {0, 1, 0, 0};
        // The usual up would be parallel to this direction and give a zero right axis.
        up = {1, 0, 0, 0};
    } else {
        // With two steps or fewer there is no turn to divide: look ahead.
        const float a = steps > 2 ? float(double(s64(step) - 2) / double(steps - 2) * 2.0 * pi) : 0.0f;
        // With 10 steps, step 10 is a full turn, step 6 half a turn and step 3 an eighth. The
        // signed cast above keeps step 0 from wrapping round.
        const float s = std::sin(a), c = std::cos(a);
        const float length = std::sqrt(s * s + c * c);
        direction = {s / length, 0, c / length, 0};
        up = {0, 1, 0, 0};
    }
    right = cross3(up, direction);
    commit_matrices();
}
