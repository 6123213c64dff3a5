/*
 * Computes the force and torque a field applies at a point q moving with velocity u, one evaluate
 * per kernel type. The linear and movement-control kernels work from a stored description, which
 * update copies into another kernel; the attractor, tornado and rotator read the owner's record
 * afresh on each call, so a changed record acts at once. Kernels with an owner give zero force and
 * torque when the owner or its record is gone. Linear evaluations also share and advance one
 * random state.
 */
#include "physics/force_fields/nx_ff_kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/math/constants.h"

#include "physics/force_fields/force_field.h"

// One sequence serves every linear kernel, so the noise a body gets depends on how many
// evaluations ran before it; the same order of evaluations from the same seed repeats the same
// noise.
u32 mNpLinearKernelRnd = 42;

namespace {


// The ring frame of toroidal coordinates: the distance m from the ring of
// radius R (in the local xz plane around y) and the frame e1 (away from
// the ring), e2 (along it), e3. A point on the ring, or on the ring's
// axis, where no direction is defined, gets a zero frame: its force is
// zero, never 0/0.
struct torus_frame {
    px::vec3 e1, e2, e3;
    float m = 0;
};

// With ring 1 and q = (5, 3, 0), the nearest ring point is (1, 0, 0), so m = 5, e1 = (0.8, 0.6,
// 0), e2 = (0, 0, 1) and e3 = (0.6, -0.8, 0).
torus_frame torus_frame_at(const px::vec3& q, float ring)
{
    torus_frame f;
    const float s2 = q.x * q.x + q.z * q.z;
    if (s2 < 1e-8f)
        return f;
    const float s = std::sqrt(s2);
    const float a = q.x / s, b = q.z / s;
    const px::vec3 g{q.x - a * ring, q.y, q.z - b * ring};
    const float g2 = px::dot(g, g);
    if (g2 < 1e-8f)
        return f;
    f.m = std::sqrt(g2);
    f.e1 = g * (1 / f.m);
    f.e2 = {-b, 0, a};
    f.e3 = {f.e1.y * a, -(a * f.e1.x + b * f.e1.z), f.e1.y * b};
    return f;
}

// One component's noise factor, in [1 - noise, 1 + noise].
float noise_factor(u32 state, float noise)
{
    // Multiplying by 65537 spreads the low 16 bits over the full 32-bit range: 0 gives 1 - noise
    // and 0xFFFF gives 1 + noise.
    return (float(state & 0xFFFF) * 65537.0f / 2147483648.0f - 1) * noise + 1;
}

void apply_noise(px::vec3& f, const px::vec3& noise)
{
    u32 state = mNpLinearKernelRnd = mNpLinearKernelRnd * 2147001325u + 715136305u;
    float* components[3] = {&f.x, &f.y, &f.z};
    const float amplitudes[3] = {noise.x, noise.y, noise.z};
    for (u32 i = 0; i < 3; ++i) {
        // A skipped component does not shift the state, so with noise (0, a, b) y draws bits 0-15
        // and z draws bits 8-23. Moving the shift above this test would change the noise of every
        // such field.
        if (std::bit_cast<u32>(amplitudes[i]) == 0)
            continue;
        *components[i] *= noise_factor(state, amplitudes[i]);
        if (i < 2)
            state >>= 8;
    }
}

// The falloff at the position difference `d`; its length is taken only
// when there is a falloff.
float falloff(const NxForceFieldLinearKernelDesc& desc, const px::vec3& d)
{
    const px::vec3& l = desc.falloffLinear;
    const px::vec3& q = desc.falloffQuadratic;
    if (px::dot(l, l) + px::dot(q, q) == 0)
        return 1;
    const float r = px::length(d);
    // The coefficients are summed over the axes, not applied per axis: a linear sum of 0.5 at
    // distance 2 halves the force.
    return 1 / (1 + (l.x + l.y + l.z) * r + (q.x + q.y + q.z) * r * r);
}

// The point of the segment from a to b nearest to p.
px::vec3 nearest_on_segment(const px::vec3& p, const px::vec3& a, const px::vec3& b)
{
    const px::vec3 ab = b - a;
    const float len2 = px::dot(ab, ab);
    // A segment of no length yields its start point instead of dividing by zero.
    const float t = len2 > 0 ? std::clamp(px::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
    return a + ab * t;
}

template <class K>
void copy_if_changed(const K& self, NxForceFieldKernel& other)
{
    // The cast below relies on the type check, and equal counters mean there is nothing new to
    // copy. The copy goes from self into other.
    if (other.change_counter == self.change_counter || other.getType() != self.getType() ||
        other.userData != self.userData)
        return;
    static_cast<K&>(other) = self;
}

} // namespace

// ---- the linear kernel ----

bool NxForceFieldLinearKernel::evaluate(px::vec3& force, px::vec3& torque, const px::vec3& q,
                                        const px::vec3& u) const
{
    // Spherical and cylindrical input is used as given, with the unused axes of d left at zero.
    // Only toroidal input arrives in local Cartesian axes, so its velocity is projected onto the
    // ring frame here and its force is turned back at the end.
    px::vec3 d, w = u;
    torus_frame frame;
    switch (coordinates) {
    case NX_FFC_SPHERICAL:
        d = {desc.positionTarget.x - q.x, 0, 0};
        break;
    case NX_FFC_CYLINDRICAL:
        d = {desc.positionTarget.x - q.x, desc.positionTarget.y - q.y, 0};
        break;
    case NX_FFC_TOROIDAL:
        frame = torus_frame_at(q, desc.torusRadius);
        d = {desc.positionTarget.x - frame.m, 0, 0};
        w = {px::dot(u, frame.e1), px::dot(u, frame.e2), px::dot(u, frame.e3)};
        break;
    default:
        d = desc.positionTarget - q;
        break;
    }
    px::vec3 f = desc.constant;
    if (!desc.velocityMultiplier.is_zero())
        f += desc.velocityMultiplier * (desc.velocityTarget - w);
    if (!desc.positionMultiplier.is_zero())
        f += desc.positionMultiplier * d;
    // Noise scales each component in the kernel's own coordinates, so it has to come before the
    // toroidal force is turned back. Being a factor, it leaves a zero component at zero.
    apply_noise(f, desc.noise);
    f = f * falloff(desc, d);
    if (coordinates == NX_FFC_TOROIDAL)
        f = frame.e1 * f.x + frame.e2 * f.y + frame.e3 * f.z;
    force = f;
    torque = {};
    return true;
}

void NxForceFieldLinearKernel::update(NxForceFieldKernel& other) const { copy_if_changed(*this, other); }

// The kernel comes from new and is not registered with the scene here, so the caller has to see to
// its release.
NxForceFieldLinearKernel* nx_ff_create_lkernel(px::scene& scene, const NxForceFieldLinearKernelDesc& desc)
{
    (void)scene;
    return new NxForceFieldLinearKernel(desc);
}

// ---- the kernels of the system's own ----

void nx_own_kernel::update(NxForceFieldKernel& other) const { copy_if_changed(*this, other); }

bool NxForceFieldKernelWakeUp::evaluate(px::vec3& force, px::vec3& torque, const px::vec3&, const px::vec3&) const
{
    force = {};
    torque = {};
    return true;
}

bool NxForceFieldKernelDirectionalAnim::evaluate(px::vec3& force, px::vec3& torque, const px::vec3&,
                                                 const px::vec3& u) const
{
    torque = {};
    const directional_anim_force_field* field = owner ? owner->is_directional_anim_force_field() : nullptr;
    if (!field || !owner->_data()) {
        force = {};
        return true;
    }
    const _vec4<float>& t = field->target();
    // t.w is the gain: target (10, 0, 0) with gain 2 pushes a body moving at (4, 0, 0) by (12, 0,
    // 0). The target starts with gain 0, so nothing is pushed before the first animation step.
    force = (px::vec3{t.x, t.y, t.z} - u) * t.w;
    return true;
}

// Steers the velocity toward speed params[1] in the direction of the attracting point, with gain
// params[0]. The pull does not grow with distance: a sphere centred at the origin, speed 5 and
// gain 3 give a resting body at (2, 0, 0) a force of (-15, 0, 0).
px::vec3 NxForceFieldKernelTemplateAttractor::eval(const force_field_data& data, const px::vec3& q, const px::vec3& u)
{
    px::vec3 at;
    if (!data.shapes.empty()) {
        const force_field_data::shape_def& s = data.shapes[0];
        if (s.kind == force_field_data::shape_sphere) {
            at = {s.center.x, s.center.y, s.center.z};
        } else if (s.kind == force_field_data::shape_box) {
            at = {s.pose.c.x, s.pose.c.y, s.pose.c.z};
        } else if (s.kind == force_field_data::shape_capsule) {
            // A capsule attracts to its whole y axis, caps included. With height 4 and radius 1
            // the segment ends at y = -3 and 3, so a point at y = 2 is drawn straight sideways.
            const float w = s.height / 2 + s.radius;
            at = nearest_on_segment(q, {0, -w, 0}, {0, w, 0});
        }
    }
    px::vec3 d = at - q;
    const float d2 = px::dot(d, d);
    // At the attracting point there is no direction to normalise; what remains is practically only
    // the damping of u.
    if (d2 > std::numeric_limits<float>::min())
        d = d * (1 / std::sqrt(d2));
    return (d * data.params[1] - u) * data.params[0];
}

bool NxForceFieldKernelAttractor::evaluate(px::vec3& force, px::vec3& torque, const px::vec3& q,
                                           const px::vec3& u) const
{
    torque = {};
    // The field is simulated under its writer lock, which is not re-entrant, so kernels must use
    // the unlocked _data() and never the owner's locking operations.
    const force_field_data* data = owner ? owner->_data() : nullptr;
    force = data ? NxForceFieldKernelTemplateAttractor::eval(*data, q, u) : px::vec3{};
    return true;
}

px::vec3 NxForceFieldKernelTemplateAdvTornado::eval(const force_field_data& data, const px::vec3& q,
                                                    const px::vec3& u)
{
    if (data.shapes.empty())
        return {};
    const float h = data.shapes[0].height, r = data.shapes[0].radius;
    const float y = q.y;
    // A band of no height holds nothing (its t would be 0/0).
    if (!(h > 0) || y < -h / 2 || y > h / 2)
        return {};
    const float* p = data.params;
    const float t = (y + h / 2) / h;
    const float top = r / 2;
    // The x target widens linearly from p[5] * r / 2 at the bottom to r / 2 at the top: r = 4 and
    // p[5] = 0.5 give 1, 1.5 at mid-height, then 2. The x term is a spring on position, while y
    // and z steer velocity.
    const float target = t * top + (1 - t) * p[5] * top;
    return {(target - q.x) * p[1], (p[4] - u.y) * p[2], (p[3] - u.z) * p[0]};
}

bool NxForceFieldKernelAdvTornado::evaluate(px::vec3& force, px::vec3& torque, const px::vec3& q,
                                            const px::vec3& u) const
{
    torque = {};
    const force_field_data* data = owner ? owner->_data() : nullptr;
    force = data ? NxForceFieldKernelTemplateAdvTornado::eval(*data, q, u) : px::vec3{};
    return true;
}

bool NxForceFieldKernelRotator::evaluate(px::vec3& force, px::vec3& torque, const px::vec3&, const px::vec3&) const
{
    force = {};
    const force_field_data* data = owner ? owner->_data() : nullptr;
    torque = data ? px::vec3{data->rotation_power.x, data->rotation_power.y, data->rotation_power.z} : px::vec3{};
    return true;
}

px::vec3 NxForceFieldKernelTemplateMovControl::_eval(const NxForceFieldLinearKernelDesc& desc,
                                                     const px::vec3& velocity)
{
    px::vec3 f = desc.constant;
    if (!desc.velocityMultiplier.is_zero())
        f += desc.velocityMultiplier * (desc.velocityTarget - velocity);
    return f;
}

// Only the speed along the outward direction n counts. With target 5, gain 2, no constant and an
// outward speed of 1, f.x is 8; an unrotated field at n = (0.6, 0.8, 0) then pushes by (4.8, 0,
// 0).
px::vec3 NxForceFieldKernelTemplateMovControl::eval(const NxForceFieldLinearKernelDesc& desc,
                                                    const px::quat& field_rotation, const px::vec3& q,
                                                    const px::vec3& u)
{
    const float q2 = px::dot(q, q);
    const float r = q2 > 1e-8f ? std::sqrt(q2) : 0;
    const px::vec3 n = q2 > 1e-8f ? q * (1 / r) : px::vec3{};
    const px::vec3 f = _eval(desc, {px::dot(n, u), 0, 0});
    px::vec3 h = px::rotate(field_rotation, n);
    // Flattening happens after the field's rotation is applied, so the push has no vertical part
    // however the field is tilted. h is not renormalised: the push fades toward the vertical and
    // vanishes straight above or below the centre.
    h.y = 0;
    return px::rotate_inv(field_rotation, h) * f.x;
}

bool NxForceFieldKernelMovControl::evaluate(px::vec3& force, px::vec3& torque, const px::vec3& q,
                                            const px::vec3& u) const
{
    torque = {};
    // The first field supplies the rotation even though the push itself comes from desc; the
    // record is only checked for presence.
    const NxForceField* field = owner ? owner->first_field() : nullptr;
    if (!field || !owner->_data()) {
        force = {};
        return true;
    }
    force = NxForceFieldKernelTemplateMovControl::eval(desc, field->getPose().q, q, u);
    return true;
}

void NxForceFieldKernelMovControl::update(NxForceFieldKernel& other) const { copy_if_changed(*this, other); }
