#pragma once
// Helpers the physics shell's and element's files share: conversions
// between the game's vectors and the physics layer's, the owner's skeleton
// as the skeleton library's instance, and the few matrix operations of the
// bone coupling. Plain functions on values; any thread.

#include "animation/skeleton/cskeleton.h"
#include "core/math/matrix.h"
#include "core/math/object_math.h"
#include "physics/px/px.h"
#include "physics/world/nx_desc.h"
#include "physics/world/physics_owner.h"
#include "uRender/backend/device/matrix4.h"

inline px::vec3 shell_px(const _vec3<float>& v) { return {v.x, v.y, v.z}; }
inline _vec3<float> shell_vec(const px::vec3& v) { return {v.x, v.y, v.z}; }
inline _vec3<float> position_of(const _matrix& m) { return {m.c.x, m.c.y, m.c.z}; }

// The owner's skeleton instance; null without owner, model or skeleton.
inline cskeleton* skeleton_of(const uphysics::iphysics_owner* owner)
{
    uskeleton::skeleton* control = owner ? owner->owner_skeleton() : nullptr;
    return control ? control->is_cskeleton() : nullptr;
}

// The bone's current model-space transform; identity for a bone the
// skeleton does not have.
inline _matrix bone_model_xform(cskeleton& skeleton, u16 bone)
{
    if (bone >= skeleton.bone_count() || !skeleton.bones())
        return m4f_identity;
    return urender::from_43T(skeleton.bones()[bone].model);
}

// The inverse of a transform whose fourth column is (0, 0, 0, 1).
inline _matrix inverse_xform(const _matrix& m)
{
    _matrix in = m;
    in.i.w = in.j.w = in.k.w = 0;
    in.c.w = 1;
    return urender::inverse(in);
}

// Whether two transforms agree within `tolerance` in every component of
// their three axes and position.
inline bool same_pose(const _matrix& a, const _matrix& b, float tolerance)
{
    const _vector* ra = &a.i;
    const _vector* rb = &b.i;
    for (int r = 0; r < 4; ++r)
        if (std::fabs(ra[r].x - rb[r].x) > tolerance || std::fabs(ra[r].y - rb[r].y) > tolerance ||
            std::fabs(ra[r].z - rb[r].z) > tolerance)
            return false;
    return true;
}

// The owner's world transform without its scale.
inline _matrix owner_unit_xform(const uphysics::iphysics_owner* owner)
{
    return owner ? object_math::unit_axes_of(owner->owner_xform()) : m4f_identity;
}
