#pragma once
// An instance of the tools' small procedural body (skeleton_writer.h:
// proc_body) in packed content, with the engine time moved by hand, for
// the procedural pass tests.

#include <gtest/gtest.h>

#include <cmath>

#include "../animation_fixtures.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/procedural/procedural_bones.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "core/math/quat_math.h"
#include "models/skeleton_writer.h"
#include "animation/manager/skeleton_manager.h"
#include "support/test_clock.h"

namespace procedural_test {


inline constexpr u16 root = 0, upper_arm = 1, forearm = 2, twist = 3, twist_tip = 4, twist_end = 5, tail = 6,
              tail_tip = 7;

inline void expect_near(const matrix_43T& a, const matrix_43T& b, const char* what, float eps = 1e-5f)
{
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r)
            EXPECT_NEAR(a.m[c][r], b.m[c][r], eps) << what << " [" << c << "][" << r << "]";
}

inline _quat about_x(float radians)
{
    return {std::sin(radians / 2), 0, 0, std::cos(radians / 2)};
}

class proc_body_instance : public animation_test::packed_content {
protected:
    proc_body_instance()
    {
        std::vector<vfx::content_file> files;
        for (auto& [path, data] : vfx::proc_body_files())
            files.push_back({path, data});
        pack(files);
        skeletons().clean(true);
        uskeleton::control_params params;
        params.flags = 1;
        made = skeletons().create_control(str_shared("proc_body"), {}, &params);
        instance = static_cast<cskeleton*>(made);
        clock.advance(10);
        saved = procedural::g_dynamic_settings;
    }
    ~proc_body_instance() override
    {
        procedural::g_dynamic_settings = saved;
        skeletons().destroy_control(made);
        skeletons().clean(true);
    }

    uskeleton::skeleton_value& definition() { return *instance->model->skeleton; }
    // The bind pose, then the forearm turned by the Euler angle x of
    // `degrees` (a positive x tilts the forward axis down, a negative turn
    // about +x).
    void pose_forearm(float degrees)
    {
        instance->calc_bones(&instance->bone_defs()[root]);
        set_local(forearm, about_x(-degrees * 3.1415927f / 180));
    }
    // The bind pose with the root turned about x: the whole body turns.
    void pose_root(float radians)
    {
        set_local(root, about_x(radians));
        const u8* order = instance->bone_order();
        for (u32 n = 1; n < instance->bone_count(); ++n)
            set_local(order[n], instance->bone_defs()[order[n]].q);
    }
    void set_local(u16 bone, const _quat& q)
    {
        const uskeleton::bone_def* def = &instance->bone_defs()[bone];
        instance->bone_apply(def, &instance->bones()[bone], q, def->t);
    }
    // The model transform of `bone` from a local key under its parent's
    // current transform.
    matrix_43T under_parent(u16 bone, const _quat& q, const _vector& t)
    {
        const u16 parent = definition().bones[bone].parent_id;
        return uskeleton::mul_43T(uskeleton::local_43T(quat_normalised(q), t), instance->bones()[parent].model);
    }
    // The twister's key of the twist bone at `seconds`, as players sample.
    uskeleton::bone_key twister_at(float seconds)
    {
        uskeleton::bone_key keys[128];
        const uskeleton::motion* m = resident_motion(definition(), definition().motions->find(str_shared("twist")));
        EXPECT_NE(m, nullptr);
        if (m)
            uskeleton::calc_motion(keys, seconds, *m);
        return keys[twist];
    }

    level_test::manual_clock clock;
    uskeleton::skeleton* made = nullptr;
    cskeleton* instance = nullptr;
    procedural::dynamic_settings saved;
};

} // namespace procedural_test
