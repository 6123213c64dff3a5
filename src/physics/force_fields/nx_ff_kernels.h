#pragma once
// Force-field kernels: what a field (nx_force_field.h) evaluates for each
// object, given its position and velocity in the field's coordinates.
//
// The linear kernel is set entirely by its descriptor (constant, position
// and velocity gains and targets, falloff, noise, a torus radius); the six
// kernels of the system's own read the record of the game field they
// belong to (force_field.h): wake-up (no force: the push only wakes
// bodies), directional animation, attractor, advanced tornado, rotator
// (torque only) and movement control.
//
// Threads: evaluated on the physics side while the owning game field's
// lock is held; that lock also covers every rewrite of a kernel. The noise
// state of the linear kernels is one plain global, shared and unlocked.

#include <xmmintrin.h>

#include "physics/force_fields/nx_force_field.h"

class base_force_field;
struct force_field_data;

// The force field kernels' 3x3 matrix (zero by default; the stream's
// nx_mat33 is identity by default): nine floats by columns, entry k of
// column c is element 3c + k.
struct ff_mat33 {
    float m[9] = {};

    static ff_mat33 diagonal(const px::vec3& d)
    {
        ff_mat33 out;
        out.m[0] = d.x, out.m[4] = d.y, out.m[8] = d.z;
        return out;
    }
    // No entry != 0 (a NaN is not zero), eight entries in two compares.
    bool is_zero() const
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 low = _mm_cmpneq_ps(_mm_loadu_ps(m), zero);
        const __m128 high = _mm_cmpneq_ps(_mm_loadu_ps(m + 4), zero);
        return _mm_movemask_ps(_mm_or_ps(low, high)) == 0 && !(m[8] != 0);
    }
    px::vec3 operator*(const px::vec3& v) const
    {
        return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                m[2] * v.x + m[5] * v.y + m[8] * v.z};
    }
};

struct NxForceFieldLinearKernelDesc {
    px::vec3 constant;
    ff_mat33 positionMultiplier;
    px::vec3 positionTarget;
    ff_mat33 velocityMultiplier;
    px::vec3 velocityTarget;
    float torusRadius = 1;
    px::vec3 falloffLinear;
    px::vec3 falloffQuadratic;
    // Relative amplitude per force component.
    px::vec3 noise;
    const char* name = nullptr;
    void* userData = nullptr;
};

// The noise state shared by every linear kernel (initially 42).
extern u32 mNpLinearKernelRnd;

// Kind tags kept in a kernel's user data.
namespace nx_kernel_tag {
inline constexpr uintptr_t adv_tornado = 3;
inline constexpr uintptr_t attractor = 4;
inline constexpr uintptr_t directional_anim = 5;
inline constexpr uintptr_t linear = 7;
inline constexpr uintptr_t rotator = 8;
inline constexpr uintptr_t wakeup = 9;
} // namespace nx_kernel_tag

class NxForceFieldLinearKernel final : public NxForceFieldKernel {
public:
    explicit NxForceFieldLinearKernel(const NxForceFieldLinearKernelDesc& desc) : desc(desc)
    {
        userData = desc.userData;
    }
    bool evaluate(px::vec3& force, px::vec3& torque, const px::vec3& position,
                  const px::vec3& velocity) const override;
    u32 getType() const override { return 0; }
    void update(NxForceFieldKernel& other) const override;
    void set_coordinates(u32 c) override { coordinates = c; }
    const NxForceFieldLinearKernel* is_linear_kernel() const override { return this; }

    NxForceFieldLinearKernelDesc desc;
    u32 coordinates = NX_FFC_CARTESIAN;
};

NxForceFieldLinearKernel* nx_ff_create_lkernel(px::scene& scene, const NxForceFieldLinearKernelDesc& desc);

// The kernels of the system's own: they read their game field's record;
// without one they give zero force and torque.
class nx_own_kernel : public NxForceFieldKernel {
public:
    nx_own_kernel(base_force_field& owner, uintptr_t tag) : owner(&owner) { userData = reinterpret_cast<void*>(tag); }
    u32 getType() const override { return 1; }
    void update(NxForceFieldKernel& other) const override;

    base_force_field* owner;
};

class NxForceFieldKernelWakeUp final : public nx_own_kernel {
public:
    explicit NxForceFieldKernelWakeUp(base_force_field& owner) : nx_own_kernel(owner, nx_kernel_tag::wakeup) {}
    bool evaluate(px::vec3& force, px::vec3& torque, const px::vec3&, const px::vec3&) const override;
};

class NxForceFieldKernelDirectionalAnim final : public nx_own_kernel {
public:
    explicit NxForceFieldKernelDirectionalAnim(base_force_field& owner)
        : nx_own_kernel(owner, nx_kernel_tag::directional_anim)
    {
    }
    bool evaluate(px::vec3& force, px::vec3& torque, const px::vec3& position,
                  const px::vec3& velocity) const override;
};

class NxForceFieldKernelAttractor final : public nx_own_kernel {
public:
    explicit NxForceFieldKernelAttractor(base_force_field& owner) : nx_own_kernel(owner, nx_kernel_tag::attractor) {}
    bool evaluate(px::vec3& force, px::vec3& torque, const px::vec3& position,
                  const px::vec3& velocity) const override;
};

class NxForceFieldKernelAdvTornado final : public nx_own_kernel {
public:
    explicit NxForceFieldKernelAdvTornado(base_force_field& owner) : nx_own_kernel(owner, nx_kernel_tag::adv_tornado)
    {
    }
    bool evaluate(px::vec3& force, px::vec3& torque, const px::vec3& position,
                  const px::vec3& velocity) const override;
};

class NxForceFieldKernelRotator final : public nx_own_kernel {
public:
    explicit NxForceFieldKernelRotator(base_force_field& owner) : nx_own_kernel(owner, nx_kernel_tag::rotator) {}
    bool evaluate(px::vec3& force, px::vec3& torque, const px::vec3&, const px::vec3&) const override;
};

// A radial push in the horizontal plane, its gain and speed in a copy of
// a linear descriptor.
class NxForceFieldKernelMovControl final : public nx_own_kernel {
public:
    explicit NxForceFieldKernelMovControl(base_force_field& owner) : nx_own_kernel(owner, nx_kernel_tag::linear) {}
    bool evaluate(px::vec3& force, px::vec3& torque, const px::vec3& position,
                  const px::vec3& velocity) const override;
    void update(NxForceFieldKernel& other) const override;

    NxForceFieldLinearKernelDesc desc;
};

// The bodies of the attractor, advanced-tornado and movement-control
// kernels, as plain functions of their inputs.
namespace NxForceFieldKernelTemplateAttractor {
px::vec3 eval(const force_field_data& data, const px::vec3& q, const px::vec3& u);
}
namespace NxForceFieldKernelTemplateAdvTornado {
px::vec3 eval(const force_field_data& data, const px::vec3& q, const px::vec3& u);
}
namespace NxForceFieldKernelTemplateMovControl {
// `field_rotation`: the rotation of the pose of the game field's first
// force field.
px::vec3 eval(const NxForceFieldLinearKernelDesc& desc, const px::quat& field_rotation, const px::vec3& q,
              const px::vec3& u);
// Constant plus the velocity term; no position terms, noise or falloff.
px::vec3 _eval(const NxForceFieldLinearKernelDesc& desc, const px::vec3& velocity);
} // namespace NxForceFieldKernelTemplateMovControl
