// A skeleton instance in the real engine: an object of the running demo
// level takes an instance of the demo model, plays "walk" through the object
// model, and the engine's frames update it through the entity scheduler on
// task-pool workers; its bones follow the motion's keys, the committed
// skinning matrices are m2b followed by the bones, and the manager's leak
// report names the model while the object still holds it and nothing once
// it is let go.

#include <gtest/gtest.h>

#include <vector>

#include "animation/bone_math.h"
#include "animation/cskeleton.h"
#include "animation/direct_player.h"
#include "animation/skeleton_manager_impl.h"
#include "../animation_fixtures.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/objects/uobject.h"
#include "vEdiroz/objects/play_motion.h"

namespace {

class skeleton_demo : public support::demo_engine<&support::write_packed_demo_content> {};

// The demo level's effect: an entity, registered, without a model while the
// renderer makes none.
uobject* demo_effect()
{
    return g_entities->e_find(str_shared("demo_effect")).get();
}

void expect_near(const matrix_43T& a, const matrix_43T& b, const char* what)
{
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r)
            EXPECT_NEAR(a.m[c][r], b.m[c][r], 1e-4f) << what << " [" << c << "][" << r << "]";
}

TEST_F(skeleton_demo, an_object_walks_through_the_scheduler)
{
    console()->execute_deferred("map 000");
    ASSERT_TRUE(support::frames_until([] { return support::level_running() && g_level->frames > 3; }, 20000))
        << "the demo level did not start";
    uobject* object = demo_effect();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->model, nullptr);

    object->model = new animation_test::demo_body_model;
    object->on_create_model();
    cskeleton* instance = static_cast<cskeleton*>(object->skeleton());
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->is_animated(), nullptr) << "the object made its player";
    uskeleton::skeleton_value& definition = *instance->model->skeleton;
    const uskeleton::motion_id walk = definition.motions->find(str_shared("walk"));
    ASSERT_NE(object->play_motion_ex(walk, 0xFFFF, 0, 0, vs::looped_as_motion, {}, 0), nullptr);
    object->apply_update_type();
    EXPECT_EQ(instance->mode & uskeleton::skeleton::mode_update_mask, uskeleton::skeleton::mode_scheduled);

    // Frames until the walk has played a while and the bones of an update
    // are there; each frame's bones are computed before its commit.
    const direct_player& player = *static_cast<direct_player*>(instance->is_animated());
    ASSERT_TRUE(support::frames_until(
        [&] { return player.motion_count() == 1 && player.motion_at(0)->amount >= 1.0f && instance->time() != cskeleton::no_stamp; },
        20000));
    g_entities->wait_for_ser();

    // The bones of the last update, from the keys of the walk's time then
    // (the player does not advance between an update and its bones).
    const uskeleton::blend& b = *player.motion_at(0);
    uskeleton::bone_key keys[cskeleton::max_bones];
    for (u32 i = 0; i < instance->bone_count(); ++i)
        keys[i] = instance->bind_keys()[i];
    const uskeleton::motion* m = resident_motion(definition, walk);
    ASSERT_NE(m, nullptr);
    uskeleton::calc_motion(keys, b.time, *m);
    for (u16 bone : {u16(0), u16(3), u16(6)}) {
        const uskeleton::bone_def& def = definition.bones[bone];
        matrix_43T expected = uskeleton::local_43T(quat_normalised(keys[bone].q), keys[bone].t);
        if (def.parent_id != uskeleton::no_id)
            expected = uskeleton::mul_43T(expected, instance->bones()[def.parent_id].model);
        expect_near(instance->bones()[bone].model, expected, "a bone of walk");
    }
    instance->commit_renderstate();
    for (u32 bone = 0; bone < instance->bone_count(); ++bone)
        expect_near(instance->bones()[bone].render,
                    uskeleton::mul_43T(definition.bones[bone].m2b, instance->bones()[bone].model), "skin");

    {
        support::log_capture log;
        skeletons().clean(false);
        EXPECT_TRUE(log.has("model leaked: demo_body : 2")) << "the object holds it";
    }
    object->on_delete_model();
    object->apply_update_type();
    support::frames(2);
    {
        support::log_capture log;
        skeletons().clean(false);
        EXPECT_FALSE(log.has("leaked")) << "let go: dropped without a report";
    }
}

} // namespace
