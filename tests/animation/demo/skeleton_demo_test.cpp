// A skeleton instance in the real engine: an object of the running demo
// level takes an instance of the demo model, plays "walk" through the object
// model, and the engine's frames update it through the entity scheduler on
// task-pool workers; its bones follow the motion's keys, the committed
// skinning matrices are m2b followed by the bones, and the manager's leak
// report names the model while the object still holds it and nothing once
// it is let go. And a ragdoll's mixer plays the demo body's sequences on two
// channels through the sequence player, after the level's prefetch left no
// motion in flight; a save taken mid-fade loads into another ragdoll and
// saves the same bytes again.

#include <gtest/gtest.h>

#include <vector>

#include "animation/bone_math.h"
#include "animation/cskeleton.h"
#include "animation/direct_player.h"
#include "animation/motions_value.h"
#include "animation/skeleton_manager_impl.h"
#include "animation/skeleton_sequence.h"
#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "core/fs/streaming.h"
#include "../animation_fixtures.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/objects/uobject.h"
#include "vEdiroz/object_kinds/ragdoll.h"
#include "vEdiroz/objects/play_motion.h"
#include "vEdiroz/spawning/clsid.h"
#include "vEdiroz/spawning/object_factory.h"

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
        // The level's own skeletal objects (the statue) keep theirs.
        EXPECT_FALSE(log.has("leaked: demo_body")) << "let go: dropped without a report";
    }
}

// Counts the ends a channel reports.
struct end_counter {
    void on_end() { ++calls; }
    serializable_callback callback() { return serializable_callback::bind<&end_counter::on_end>(this, 0); }
    int calls = 0;
};

// A ragdoll of the demo body, its mixer bound to the model's sequence
// player, outside the level (updated by the test).
struct demo_ragdoll {
    demo_ragdoll()
    {
        const u32 class_id = class_id_of("RAGDOLL"), static_id = 0;
        made = factory_create(&class_id, &static_id);
        object = made ? made->dcast_uobject() : nullptr;
        body = object ? object->dcast_ragdoll() : nullptr;
        if (!body)
            return;
        object->model = new animation_test::demo_body_model;
        object->on_create_model();
        body->create_animated(object->model);
        body->on_skeleton_adv(body->sequence, object->skeleton());
    }
    ~demo_ragdoll()
    {
        if (object)
            object->on_delete_model();
        factory_destroy(made);
    }
    skeleton_sequence& player() const { return *static_cast<skeleton_sequence*>(body->sequence); }
    std::vector<u8> saved() const
    {
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        {
            u_archive_ptr out = create_u_archive_stream(storage, 0);
            body->animated_channeled::save_active(*out);
        }
        return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
    }

    iconstructable* made = nullptr;
    uobject* object = nullptr;
    ragdoll* body = nullptr;
};

TEST_F(skeleton_demo, a_ragdoll_plays_sequences_on_two_channels_and_its_save_loads_back)
{
    if (!support::level_running()) {
        console()->execute_deferred("map 000");
        ASSERT_TRUE(support::frames_until([] { return support::level_running() && g_level->frames > 3; }, 20000));
    }
    // The level's prefetch was awaited: nothing in flight.
    EXPECT_TRUE(g_streamer->empty());
    for (const auto& entry : skeletons().skeletons())
        if (entry.second.skeleton && entry.second.skeleton->motions)
            for (const auto& slot : entry.second.skeleton->motions->motions)
                EXPECT_NE(slot.first, uskeleton::motions_value::in_flight());

    demo_ragdoll first;
    ASSERT_NE(first.body, nullptr);
    ASSERT_NE(first.body->sequence, nullptr) << "the direct player made its sequence player";
    // A pass on this thread (the one that commits) streams what it asks
    // for and frees the rest.
    uskeleton::skeleton_value& definition = *first.object->skeleton()->model->skeleton;
    // (The sequence description asked for its motions as it loaded.)
    skeletons().mpf_begin();
    skeletons().mpf_request(str_shared("demo_body"), str_shared("walk"));
    skeletons().mpf_prefetch(true);
    EXPECT_NE(definition.motions->resident(definition.motions->find(str_shared("walk"))), nullptr);
    EXPECT_EQ(definition.motions->resident(definition.motions->find(str_shared("idle"))), nullptr);

    end_counter idle_end, walk_end;
    const int idle = first.body->add_channel(u32(first.body->find_seq(str_shared("idle"))), 0, 0, 1, idle_end.callback());
    const int walk = first.body->add_channel(u32(first.body->find_seq(str_shared("walk"))), 0, 0, 2, walk_end.callback());
    ASSERT_GE(idle, 0);
    ASSERT_GE(walk, 0);
    const direct_player& motions = *static_cast<direct_player*>(first.object->skeleton()->is_animated());
    ASSERT_TRUE(support::frames_until(
        [&] {
            first.body->animated_channeled::update_state();
            const auto* a = first.body->channels()[u32(idle)].blend;
            const auto* b = first.body->channels()[u32(walk)].blend;
            return a && b && a->amount >= 1.0f && b->amount >= 1.0f;
        },
        2000));
    EXPECT_EQ(motions.motion_count(), 2u) << "idle and walk play, each on its slot";
    EXPECT_EQ(idle_end.calls, 1) << "a looped sequence reports as its motions start";
    EXPECT_EQ(walk_end.calls, 1);

    first.body->remove_channel(u32(walk), 2.0f);
    support::frame();
    first.body->animated_channeled::update_state();
    const uskeleton::sequence_blend* fading = first.player().find_blend_by_seq_idx(u32(first.body->find_seq(str_shared("walk"))));
    ASSERT_NE(fading, nullptr);
    EXPECT_EQ(fading->state, uskeleton::sequence_blend::state_fading_out);
    const std::vector<u8> bytes = first.saved();

    demo_ragdoll second;
    ASSERT_NE(second.body, nullptr);
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
        second.body->animated_channeled::load_active(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    for (u32 i = 0; i < skeleton_sequence::max_blends; ++i) {
        const uskeleton::sequence_blend& a = *first.player().blend_by_idx(i);
        const uskeleton::sequence_blend& b = *second.player().blend_by_idx(i);
        EXPECT_EQ(a.state, b.state) << i;
        EXPECT_EQ(a.seq_idx, b.seq_idx) << i;
        EXPECT_FLOAT_EQ(a.amount, b.amount) << i;
    }
    EXPECT_EQ(second.saved(), bytes) << "saves byte-identically again";

    // The mixer let go of the channel at once; the fade ends by itself and
    // releases the blend with its motion.
    EXPECT_EQ(first.body->channels()[u32(walk)].blend, nullptr);
    const u32 walk_seq = u32(first.body->find_seq(str_shared("walk")));
    ASSERT_TRUE(support::frames_until(
        [&] {
            first.body->animated_channeled::update_state();
            return first.player().find_blend_by_seq_idx(walk_seq) == nullptr;
        },
        2000));
    EXPECT_EQ(motions.motion_count(), 1u);
}

} // namespace
