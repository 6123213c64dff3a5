// Skeleton instances in the real engine: the demo level's effect shows the
// demo body, the renderer's skeletal model, walking from the start; an
// object of the running level takes an instance of the demo model, plays
// "walk" through the object model, and the engine's frames update it
// through the entity scheduler on task-pool workers; its bones follow the
// motion's keys, the committed skinning matrices are m2b followed by the
// bones, the manager's leak report counts the object's hold, and the
// instance goes once it is let go; swap_model keeps the animation on a
// fresh instance and leaves a model of another skeleton its own control.
// And a ragdoll's mixer plays the demo body's sequences on two
// channels through the sequence player, after the level's prefetch left no
// motion in flight; a save taken mid-fade loads into another ragdoll and
// saves the same bytes again. The level's animated-script puppet shows the
// demo body and runs its graph with the level under the entity
// scheduler, its bones those of the keys the graph's evaluator gives: it idles, a request
// reaches walk with its callbacks in order, and on the way back to idle the runner's
// saved state loads back mid-transition and saves the same bytes; so does the puppet's whole record
// taken while its graph lags the clock by a paused step.
// And the demo effect, through the object's play_motion, walks on a loop
// with an additive nod on its partition "upper" (a test motion beside the
// demo body's own): its animation events come in order with their
// lateness, each completion callback runs once, the bones equal a
// double-precision evaluation of the motions' keys, and a save taken while
// the nod fades in loads back to the same pose.
// Root movement: the level's root walker moves by its walk's extracted
// root key while its root bone stays in place, and a walk whose ideal
// move names an entity's locator ends there through the root mover.
// Motions chosen at run time, on the puppet running a graph of the test's
// under the scheduler: a parametric motion cross-fades as its packed
// parameter says (the K table's time, then a derived speed, the outgoing
// walk muted, a copy of the graph giving the same bones), nine gestures
// fill eight channels and the ninth replaces the weakest, a signal
// motion's three signals reach the owner, and a model's pair makes the
// substitution motion play the replacement.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../animation_fixtures.h"
#include "animation/graph/as_register.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/motions/as_gesture_motion.h"
#include "animation/graph/motions/as_param_motion.h"
#include "animation/graph/states/as_state.h"
#include "animation/ik/ik.h"
#include "animation/ik/ik_solver.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/motion/motion_data.h"
#include "animation/motion/motions_value.h"
#include "animation/player/direct_player.h"
#include "animation/player/skeleton_sequence.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"
#include "formats/content_writers.h"
#include "level/level_writer.h"
#include "models/anim_graph_writer.h"
#include "models/motion_writer.h"
#include "formats/package_writer.h"
#include "models/physics_model_writer.h"
#include "models/physics_writers.h"
#include "objects/base/uobject.h"
#include "objects/effects/uobject_effect.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/entity_as.h"
#include "objects/kinds/ragdoll.h"
#include "objects/motion/play_motion.h"
#include "objects/motion/root_mover.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "objects/vs/effect_listeners.h"
#include "sound/sound_manager.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The take-off frame of "walk_ideal", the test's walk that carries its
// root movement (motion flag 0x0100) for an ideal move to bend.
constexpr u16 ideal_take_off = 9;

// The demo content, and beside the demo body's motions the test's additive
// nod "nod_add" and "walk_ideal". No case reads a pixel: the frames draw
// the check configuration's.
bool write_content(const std::string& root)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    return support::write_demo_tree(tree) &&
           vfx::write_file(std::filesystem::path(tree) / "content" / "motions" / "demo" / "nod_add.m2",
                           vfx::motion_file_bytes(vfx::demo_nod_motion())) &&
           vfx::write_file(std::filesystem::path(tree) / "content" / "motions" / "demo" / "walk_ideal.m2",
                           vfx::motion_file_bytes(vfx::demo_root_motion(0x0100, ideal_take_off, 0))) &&
           writer.write_folder(tree) && support::write_check_config(root);
}

class skeleton_demo : public support::demo_engine<&write_content> {};

// The demo level's effect: an entity, registered, showing the demo body,
// which walks from the start.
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

// The count of the model's leak line of a clean(false), 0 without one.
int leaked(const char* model)
{
    support::log_capture log;
    skeletons().clean(false);
    const std::string prefix = std::string("model leaked: ") + model + " : ";
    for (const std::string& line : support::log_capture::lines())
        if (const size_t at = line.find(prefix); at != std::string::npos)
            return std::atoi(line.c_str() + at + prefix.size());
    return 0;
}

void start_demo_level()
{
    ASSERT_TRUE(support::start_demo_level(3)) << "the demo level did not start";
}

// Waits until the instance's player has played its one motion a while and
// the bones of an update are there, then checks them against the motion's
// keys at the motion's time, and the committed skin against them.
void expect_bones_of_the_playing_motion(cskeleton& instance)
{
    const direct_player& player = *static_cast<direct_player*>(instance.is_animated());
    ASSERT_TRUE(support::frames_until(
        [&] {
            return player.motion_count() == 1 && player.motion_at(0)->amount >= 1.0f &&
                   player.motion_at(0)->time > 0.1f && instance.time() != cskeleton::no_stamp;
        },
        20000));
    g_entities->wait_for_ser();

    // The bones of the last update, from the keys of the motion's time then
    // (the player does not advance between an update and its bones).
    uskeleton::skeleton_value& definition = *instance.model->skeleton;
    const uskeleton::blend& b = *player.motion_at(0);
    uskeleton::bone_key keys[cskeleton::max_bones];
    for (u32 i = 0; i < instance.bone_count(); ++i)
        keys[i] = instance.bind_keys()[i];
    const uskeleton::motion* m = resident_motion(definition, b.motion);
    ASSERT_NE(m, nullptr);
    uskeleton::calc_motion(keys, b.time, *m);
    for (u16 bone : {u16(0), u16(3), u16(6)}) {
        const uskeleton::bone_def& def = definition.bones[bone];
        matrix_43T expected = uskeleton::local_43T(quat_normalised(keys[bone].q), keys[bone].t);
        if (def.parent_id != uskeleton::no_id)
            expected = uskeleton::mul_43T(expected, instance.bones()[def.parent_id].model);
        expect_near(instance.bones()[bone].model, expected, "a bone of the motion");
    }
    instance.commit_renderstate();
    for (u32 bone = 0; bone < instance.bone_count(); ++bone)
        expect_near(instance.bones()[bone].render,
                    uskeleton::mul_43T(definition.bones[bone].m2b, instance.bones()[bone].model), "skin");
}

TEST_F(skeleton_demo, the_demo_effect_walks_from_the_start_through_the_scheduler)
{
    start_demo_level();
    uobject* object = demo_effect();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->model, nullptr) << "the renderer made the skeletal model";
    uskeleton::skeleton* bones = object->skeleton();
    ASSERT_NE(bones, nullptr);
    cskeleton* instance = bones->is_cskeleton();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->is_animated(), nullptr) << "the object made its player";
    EXPECT_EQ(instance->owner.get(), object);
    const direct_player& player = *static_cast<direct_player*>(instance->is_animated());
    // In frames of 33 ms: the walk's cycle takes a second of game time.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until([&] { return player.motion_count() == 1; }, 20000))
        << "the start-up motion was played";
    EXPECT_EQ(player.motion_at(0)->motion, instance->model->skeleton->motions->find(str_shared("walk")));
    EXPECT_EQ(player.motion_at(0)->flags & uskeleton::blend::flag_looped, 0) << "one cycle, not looped";
    expect_bones_of_the_playing_motion(*instance);
    ASSERT_TRUE(support::frames_until([&] { return player.at_rest(); }, 20000)) << "the cycle ends";
    EXPECT_FLOAT_EQ(player.motion_at(0)->time, player.motion_at(0)->length) << "its last frame held";
}

// The demo body names the demo actor, whose folder is the demo language's:
// the effect that shows the body gets its facial control.
TEST_F(skeleton_demo, the_demo_effect_gets_the_facial_actor_of_the_demo_language)
{
    start_demo_level();
    uobject* object = demo_effect();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(g_sound->language(), str_shared("us"));
    EXPECT_TRUE(object->try_create_fx());
}

TEST_F(skeleton_demo, an_object_walks_through_the_scheduler)
{
    start_demo_level();
    uobject* object = demo_effect();
    ASSERT_NE(object, nullptr);
    // The level's model goes; the test's own instance of the demo body
    // takes its place.
    object->on_delete_model();
    object->model = nullptr;
    support::frames(2);  // the renderer lets its instance go
    const int before = leaked("demo_body");
    ASSERT_EQ(animation_test::demo_body_model::live.load(), 0);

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
    expect_bones_of_the_playing_motion(*instance);

    EXPECT_GT(leaked("demo_body"), before) << "the object holds it";
    object->on_delete_model();
    object->apply_update_type();
    EXPECT_TRUE(support::frames_until([] { return animation_test::demo_body_model::live.load() == 0; }, 2000))
        << "let go, the instance goes";
}

// swap_model takes the control (player, motions, owner) over to a fresh
// instance of the same model; a model of another skeleton keeps its own
// control, bound to the object, since the skins index their own bones.
TEST_F(skeleton_demo, a_swapped_model_keeps_the_animation_and_another_skeleton_keeps_its_control)
{
    start_demo_level();
    uobject* object = demo_effect();
    ASSERT_NE(object, nullptr);
    object->replace_model(str_shared("demo_body"));
    ASSERT_NE(object->skeleton(), nullptr);
    uskeleton::skeleton* control = object->skeleton();
    const direct_player* player = static_cast<direct_player*>(control->is_animated());
    ASSERT_NE(player, nullptr);
    const uskeleton::motion_id walk = control->model->skeleton->motions->find(str_shared("walk"));
    ASSERT_NE(object->play_motion_ex(walk, 1, 0, 0, vs::looped_as_motion, {}, 0), nullptr);
    const u32 playing = player->motion_count();
    const urender::model* old = object->model.get();

    object->swap_model(str_shared("demo_body"));
    EXPECT_NE(object->model.get(), old) << "a fresh instance";
    EXPECT_EQ(object->skeleton(), control) << "the control went along";
    EXPECT_EQ(control->is_animated(), player);
    EXPECT_EQ(player->motion_count(), playing);
    EXPECT_EQ(control->owner.get(), object);
    support::frames(3);

    {
        support::log_capture log;
        object->swap_model(str_shared(vfx::demo_ragdoll_model));
        EXPECT_TRUE(log.has("no control exchange with 'demo_body', a model of another skeleton"));
    }
    ASSERT_NE(object->skeleton(), nullptr);
    cskeleton* own = object->skeleton()->is_cskeleton();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, control);
    EXPECT_EQ(own->bone_count(), 15u) << "the ragdoll's own skeleton";
    EXPECT_EQ(own->owner.get(), object) << "bound as a new model";
    EXPECT_NE(own->is_animated(), nullptr);
    support::frames(3);  // drawn and updated with its own bones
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
    start_demo_level();
    // The level's prefetch was awaited: no motion of a skeleton is in
    // flight. (The streamer itself may be busy with what the level's frames
    // since its start asked for: the level runs from the earlier cases.)
    for (const auto& entry : skeletons().skeletons()) {
        if (entry.second.skeleton && entry.second.skeleton->motions) {
            for (const auto& slot : entry.second.skeleton->motions->motions) {
                EXPECT_NE(slot.first, uskeleton::motions_value::in_flight());
            }
        }
    }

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
    // In frames of 33 ms: the fades in and out take game time.
    const support::fixed_frame_time steps(33);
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

// ---- the procedural body across the step ----

constexpr u16 proc_root = 0, proc_upper_arm = 1, proc_forearm = 2, proc_twist = 3, proc_tail = 6, proc_foot = 10,
              proc_r_foot = 13;

float degrees_of(float radians)
{
    return radians * 180.0f / 3.1415927f;
}

_quat rotation_of_bone(const matrix_43T& m)
{
    return quat_normalised(ik_impl::rotation_of(uskeleton::matrix_of_43T(m)));
}

// The rotation of `bone` in its parent's frame, from their model transforms.
_quat local_rotation(const cskeleton& instance, u16 bone, u16 parent)
{
    return rotation_of_bone(uskeleton::mul_43T(instance.bones()[bone].model,
                                               uskeleton::inverse_43T(instance.bones()[parent].model)));
}

// The angle between the tail and the root it hangs from (its bind rotation
// is the identity): what the dynamic tail lags behind its animated pose.
float tail_lag(const cskeleton& instance)
{
    const float d = std::fabs(quat_dot(rotation_of_bone(instance.bones()[proc_tail].model),
                                       rotation_of_bone(instance.bones()[proc_root].model)));
    return degrees_of(2 * std::acos(std::min(d, 1.0f)));
}

_vector world_of(const uobject& object, const matrix_43T& bone)
{
    const _vector p = uskeleton::translation_43T(bone);
    const _matrix& m = object.xform;
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + m.c.z, 0};
}

// The level's procedural body stands across the step: the ground rays
// find the step under its left foot and the floor under its right, both
// chains lock there; pushed down, the body climbs back toward the floor
// its feet report, never more than "ikt_clamp_height" an update; the
// forearm's twist bone turns as far about its length as the forearm bends
// (its twister maps 0 to 90 degrees onto a quarter turn); and a turn of the
// body leaves the dynamic tail behind until it settles again.
TEST_F(skeleton_demo, the_procedural_body_locks_its_legs_across_the_step_and_its_bones_follow_their_rules)
{
    start_demo_level();
    uobject* object = g_entities->e_find(str_shared("demo_proc_body")).get();
    ASSERT_NE(object, nullptr);
    entity_as* body = object->dcast_entity_as();
    ASSERT_NE(body, nullptr);
    cskeleton* instance = object->skeleton() ? object->skeleton()->is_cskeleton() : nullptr;
    ASSERT_NE(instance, nullptr) << "the level's body shows the procedural model";
    ASSERT_NE(instance->is_scripted(), nullptr);
    graph_runner& runner = *static_cast<graph_runner*>(instance->is_scripted());
    EXPECT_NE(g_level->controlled_entity(), object) << "the puppet, loaded after it, has the player's control";

    // Both legs locked on the ground the rays found: the left foot on the
    // step's top, the right on the floor.
    const float step_top = vfx::demo_step_centre[1] + vfx::demo_step_half[1];
    auto locked = [&] {
        g_entities->wait_for_ser();
        const ik_targets& goals = runner.ik_goals;
        return goals.size() == 2 && goals[0].captured && goals[1].captured &&
               std::fabs(goals[0].world_position.y - step_top) < 0.002f &&
               std::fabs(goals[1].world_position.y) < 0.002f;
    };
    ASSERT_TRUE(support::frames_until(locked, 20000)) << "the legs did not lock on the step and the floor";
    EXPECT_TRUE(body->has_active_ik());
    const _vector left = world_of(*object, instance->bones()[proc_foot].model);
    const _vector right = world_of(*object, instance->bones()[proc_r_foot].model);
    EXPECT_NEAR(left.y, step_top, 0.012f) << "the left foot stands on the step";
    EXPECT_NEAR(right.y, 0.0f, 0.012f) << "the right foot stands on the floor";
    EXPECT_GT(left.x, vfx::demo_step_centre[0] - vfx::demo_step_half[0]);
    EXPECT_LT(right.x, vfx::demo_step_centre[0] - vfx::demo_step_half[0]);

    // The floor is the middle of what the feet found; pushed down, the
    // body climbs back to it, an update at a time.
    ASSERT_TRUE(support::frames_until([&] { return std::fabs(body->floor() - step_top / 2) < 0.001f; }, 20000))
        << "the floor is " << body->floor();
    object->xform.c.y = 0;
    const float clamp = ik::g_settings.clamp_height;
    float last = 0;
    int rises = 0;
    ASSERT_TRUE(support::frames_until(
        [&] {
            const float y = object->xform.c.y;
            EXPECT_LE(std::fabs(y - last), clamp + 1e-6f) << "one update moves the body at most ikt_clamp_height";
            EXPECT_LE(y, body->floor() + 1e-4f) << "toward the floor, not past it";
            rises += y > last ? 1 : 0;
            last = y;
            return std::fabs(body->floor() - y) < 0.001f;
        },
        20000))
        << "the body did not reach the floor";
    EXPECT_GE(rises, int(step_top / 2 / clamp) - 1) << "it climbed in steps of the clamp";

    // The twist bone takes the key of its twister at the forearm's bend:
    // 0 to 90 degrees across the twister's 30 frames.
    uskeleton::skeleton_value& definition = *instance->model->skeleton;
    const uskeleton::motion* twister = resident_motion(definition, definition.motions->find(str_shared("twist")));
    ASSERT_NE(twister, nullptr);
    for (const float from : {10.0f, 35.0f}) {
        float forearm = 0, twist = 0;
        ASSERT_TRUE(support::frames_until(
            [&] {
                g_entities->wait_for_ser();
                const _quat f = local_rotation(*instance, proc_forearm, proc_upper_arm);
                const _quat t = local_rotation(*instance, proc_twist, proc_forearm);
                forearm = degrees_of(-2 * std::atan2(f.x, f.w));
                twist = degrees_of(2 * std::atan2(t.y, t.w));
                return forearm > from && forearm < from + 15;
            },
            20000));
        uskeleton::bone_key keys[128];
        uskeleton::calc_motion(keys, forearm / 90 * 30 / 30, *twister);
        const _quat& key = keys[proc_twist].q;
        EXPECT_NEAR(twist, degrees_of(2 * std::atan2(key.y, key.w)), 0.2f) << "the twist follows its twister";
        // Its keys climb 3 degrees a frame and play half a frame late, so
        // the twist stays about 1.5 degrees below the bend.
        EXPECT_NEAR(twist, forearm, 2.0f) << "a quarter turn over 90 degrees";
    }

    // A quarter turn: the tail, settled before it, lags behind and then
    // settles again. In frames of 33 ms: the spring's angular correction is
    // weighted once a frame ("add_Q_inertia"), so the game time it takes to
    // settle grows as frames get shorter (some 65 s at a quiet machine's
    // 7 ms frames, more than 20,000 frames on an idle one; 4 s here).
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until(
        [&] {
            g_entities->wait_for_ser();
            return tail_lag(*instance) < 0.5f;
        },
        20000));
    g_entities->wait_for_ser();
    ASSERT_TRUE(runner.request(str_shared("turn"), 0.0f, {}, {}, {}, true, false)) << "the body turns";
    float most = 0;
    ASSERT_TRUE(support::frames_until(
        [&] {
            g_entities->wait_for_ser();
            most = std::max(most, tail_lag(*instance));
            const _quat root = rotation_of_bone(instance->bones()[proc_root].model);
            const bool turned = degrees_of(2 * std::atan2(std::fabs(root.y), std::fabs(root.w))) > 89.5f;
            return turned && most > 5.0f && tail_lag(*instance) < 0.5f;
        },
        20000))
        << "the tail lagged at most " << most << " degrees, and lags " << tail_lag(*instance) << " now";
}

// The callbacks of a request, in the order they came.
struct request_calls {
    void begin0() { calls.emplace_back("begin0"); }
    void begin1() { calls.emplace_back("begin1"); }
    void end() { calls.emplace_back("end"); }
    std::vector<std::string> calls;
};

std::vector<u8> runner_bytes(graph_runner& runner)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        runner.save_active(*out);
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

// The bones the instance's graph gives now, mid-transition.
std::vector<matrix_43T> posed_bones(cskeleton& instance)
{
    instance.control()->calculate_bones({}, {});
    std::vector<matrix_43T> out;
    for (u32 b = 0; b < instance.bone_count(); ++b)
        out.push_back(instance.bones()[b].model);
    return out;
}

// The bones of the instance's last update are those of the keys its graph
// gives: each key (the bind key where the pose has none) written parents
// first. Evaluated again here, the runner's list is the one that update
// prepared (a list lives until the next step).
void expect_bones_of_the_graphs_keys(cskeleton& instance, graph_runner& runner, const char* what)
{
    uskeleton::motion_key keys[128];
    u32 count = 0;
    as::bone_mask mask;
    ASSERT_TRUE(runner.evaluate(keys, count, mask)) << what;
    ASSERT_GT(count, 0u) << what;
    // The pose's keys come in bone index order, one per bone of the mask.
    u32 ranks[128];
    u32 next = 0;
    for (u32 b = 0; b < instance.bone_count(); ++b)
        ranks[b] = mask.test(b) ? next++ : 128;
    ASSERT_EQ(next, count) << what;
    const uskeleton::bone_def* defs = instance.bone_defs();
    std::vector<matrix_43T> expected(instance.bone_count());
    for (u32 n = 0; n < instance.bone_count(); ++n) {
        const u32 b = instance.bone_order()[n];
        const bool posed = ranks[b] < count;
        const _quat q = posed ? keys[ranks[b]].rotation : defs[b].q;
        const _vector t = posed ? keys[ranks[b]].position : defs[b].t;
        expected[b] = uskeleton::local_43T(quat_normalised(q), t);
        if (defs[b].parent_id != uskeleton::no_id)
            expected[b] = uskeleton::mul_43T(expected[b], expected[defs[b].parent_id]);
        expect_near(instance.bones()[b].model, expected[b], what);
    }
}

// The object's whole active record, as a game save writes it.
std::vector<u8> object_bytes(uobject& object)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    engine.serialization = 2;
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        object.save_active(*out);
    }
    engine.serialization = 0;
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

// The animation events an object hears, each with the walk's time (when
// one is given) as it was delivered. They come from the scheduler's workers.
struct event_log final : ianim_event_receiver {
    struct record {
        std::string name;
        float time, late, played;
    };
    void on_event(const str_shared& name, float time, float late) override
    {
        const std::lock_guard<std::mutex> hold(lock);
        records.push_back({name.c_str(), time, late, walk ? walk->time : -1.0f});
    }
    std::vector<record> taken()
    {
        const std::lock_guard<std::mutex> hold(lock);
        return records;
    }

    std::mutex lock;
    const uskeleton::blend* walk = nullptr;
    std::vector<record> records;
};

// A save is built at the start of a game frame, after the clock moved and
// before the objects take the move: a paused frame's step (the platform
// state asks for one at start-up) leaves the graph behind the clock. Its
// record keeps the lag (times are saved as ages), loads back onto the
// object with the same lag and saves the same bytes.
void expect_whole_record_loads_back_behind_the_clock(uobject& puppet, const graph_runner& runner)
{
    const str_shared hold("skeleton_demo");
    engine.push_pause(hold);
    g_entities->wait_for_ser();
    g_engine_step = 7;
    engine.timing().update();  // between game halves, as the frame does
    const u32 lag = engine.timing().engine_time() - runner.time();
    EXPECT_GE(lag, 7u) << "the graph has not taken the step";
    const std::vector<u8> saved = object_bytes(puppet);
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
        engine.serialization = 2;
        puppet.load_active(*in, entities_core::list_version);
        engine.serialization = 0;
        EXPECT_FALSE(in->failed());
    }
    EXPECT_EQ(engine.timing().engine_time() - runner.time(), lag) << "loaded with the same lag";
    EXPECT_EQ(object_bytes(puppet), saved) << "the same record again";
    engine.pop_pause(hold);
}

TEST_F(skeleton_demo, the_puppet_runs_its_graph_in_the_level_and_its_state_saves_mid_transition)
{
    start_demo_level();
    uobject* puppet = g_entities->e_find(str_shared("demo_puppet")).get();
    ASSERT_NE(puppet, nullptr);
    ASSERT_NE(puppet->model, nullptr) << "the puppet shows the demo body";
    cskeleton* instance = puppet->skeleton() ? puppet->skeleton()->is_cskeleton() : nullptr;
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->is_scripted(), nullptr) << "an animated-script entity runs the model's graph";
    // create_scripted makes the graph runner.
    graph_runner& runner = *static_cast<graph_runner*>(instance->is_scripted());

    // The level steps it: it runs, its time follows the engine's and the
    // bones of the idle pose are computed.
    const u32 before = engine.timing().engine_time();
    ASSERT_TRUE(support::frames_until(
        [&] {
            g_entities->wait_for_ser();
            return runner.is_active() && runner.time() > before + 100 && instance->time() != cskeleton::no_stamp;
        },
        20000))
        << "the graph did not run with the level";
    EXPECT_EQ(instance->mode & cskeleton::mode_update_mask, cskeleton::mode_scheduled)
        << "the entity scheduler updates it (mt_update)";
    expect_bones_of_the_graphs_keys(*instance, runner, "a bone of the idle pose");

    request_calls calls;
    const serializable_callback begin0 = serializable_callback::bind<&request_calls::begin0>(&calls, 0);
    const serializable_callback begin1 = serializable_callback::bind<&request_calls::begin1>(&calls, 0);
    const serializable_callback end = serializable_callback::bind<&request_calls::end>(&calls, 0);
    g_entities->wait_for_ser();
    // The walk announces its start to the puppet.
    event_log events;
    ASSERT_TRUE(puppet->dcast_uobject_effect()->add_listener(&events));
    ASSERT_TRUE(runner.request(str_shared("walk"), 0.0f, begin0, begin1, end, true, false)) << "idle reaches walk";
    {
        // In frames of 33 ms: the transition takes a second of game time.
        const support::fixed_frame_time steps(33);
        ASSERT_TRUE(support::frames_until(
            [&] {
                g_entities->wait_for_ser();
                return calls.calls.size() >= 3;
            },
            20000))
            << "the transition to walk did not end";
    }
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"begin0", "begin1", "end"}));
    g_entities->wait_for_ser();
    puppet->dcast_uobject_effect()->remove_listener(&events);
    const std::vector<event_log::record> heard = events.taken();
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const event_log::record& r) { return r.name == "walk"; }),
              1)
        << "the walk announced its start to the puppet once";
    support::frames(2);
    g_entities->wait_for_ser();
    expect_bones_of_the_graphs_keys(*instance, runner, "a bone of the walk");

    // Mid-transition (walk back to idle), the runner's state loads back onto
    // it and saves the same bytes again.
    g_entities->wait_for_ser();
    ASSERT_TRUE(runner.request(str_shared("idle"), 0.0f, {}, {}, {}, false, false)) << "walk reaches idle";
    support::frames(3);
    g_entities->wait_for_ser();
    const std::vector<u8> saved = runner_bytes(runner);
    const std::vector<matrix_43T> posed = posed_bones(*instance);
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
        runner.load_active(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    EXPECT_TRUE(runner.is_active()) << "a sound record leaves the runner running";
    EXPECT_EQ(runner_bytes(runner), saved) << "the same state again";
    const std::vector<matrix_43T> loaded = posed_bones(*instance);
    ASSERT_EQ(loaded.size(), posed.size());
    for (size_t b = 0; b < posed.size(); ++b)
        for (u32 c = 0; c < 3; ++c)
            for (u32 r = 0; r < 4; ++r)
                EXPECT_NEAR(loaded[b].m[c][r], posed[b].m[c][r], 1e-5f) << "bone " << b << ": the loaded pose";
    expect_whole_record_loads_back_behind_the_clock(*puppet, runner);
}

// ---- the demo effect's own motions ----

using vec4d = std::array<double, 4>;

// A transform in double precision, in the engine's row-vector form: the
// rows of the rotation, then the translation.
struct transform_d {
    double r[3][3];
    double t[3];
};

double held_ratio(double a, double b)
{
    return !(b > 0) || !(a > 0) ? 0.0 : a < b ? a / b : 1.0;
}

// A curve as the writer keyed it, read in double precision: the degree-2
// spline of the four keys around the time (the first whose time is past
// it, and two before), end keys repeated past the ends and weights held
// within 0 to 1; rotations walked into one hemisphere and normalised.
vec4d curve_at(const vfx::motion_curve& curve, double time, const vec4d& fallback)
{
    const u32 k = curve.components;
    vec4d out = {0, 0, 0, 0};
    if (curve.encoding == uskeleton::curve_identity)
        return fallback;
    if (curve.encoding == uskeleton::curve_constant) {
        for (u32 c = 0; c < k; ++c)
            out[c] = curve.values[c];
        return out;
    }
    const s32 n = s32(curve.times.size());
    s32 found = n - 1;
    for (s32 i = 0; i < n; ++i)
        if (double(curve.times[u32(i)]) > time) {
            found = i;
            break;
        }
    double t[4];
    vec4d v[3] = {};
    for (s32 slot = 0; slot < 4; ++slot) {
        const u32 i = u32(std::clamp(found - 2 + slot, 0, n - 1));
        t[slot] = curve.times[i];
        for (u32 c = 0; slot < 3 && c < k; ++c)
            v[slot][c] = curve.values[i * k + c];
    }
    if (curve.rotation)
        for (u32 i = 1; i < 3; ++i)
            if (v[i][0] * v[i - 1][0] + v[i][1] * v[i - 1][1] + v[i][2] * v[i - 1][2] + v[i][3] * v[i - 1][3] < 0)
                for (double& c : v[i])
                    c = -c;
    const double l = held_ratio(time - t[1], t[2] - t[1]);
    const double h = held_ratio(time - t[0], t[2] - t[0]);
    const double c2 = l * held_ratio(time - t[1], t[3] - t[1]);
    const double c0 = (1 - h) * (1 - l);
    const double c1 = 1 - c0 - c2;
    for (u32 c = 0; c < 4; ++c)
        out[c] = c0 * v[0][c] + c1 * v[1][c] + c2 * v[2][c];
    if (curve.rotation) {
        const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
        for (double& c : out)
            c /= length;
    }
    return out;
}

vec4d quat_product(const vec4d& a, const vec4d& b)
{
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// The rotation q turned `w` of the way from the identity (its power w).
vec4d quat_power(const vec4d& q, double w)
{
    const double s = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    if (s < 1e-12)
        return {0, 0, 0, 1};
    const double half = std::asin(std::min(s, 1.0)) * w;
    const double f = std::sin(half) / s;
    return {q[0] * f, q[1] * f, q[2] * f, (q[3] < 0 ? -1 : 1) * std::cos(half)};
}

// The engine's local transform of a key (rotation_rows in double).
transform_d local_of(const vec4d& q, const vec4d& t)
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}},
            {t[0], t[1], t[2]}};
}

// a followed by b.
transform_d followed_by(const transform_d& a, const transform_d& b)
{
    transform_d out{};
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 3; ++c)
            out.r[r][c] = a.r[r][0] * b.r[0][c] + a.r[r][1] * b.r[1][c] + a.r[r][2] * b.r[2][c];
    for (u32 c = 0; c < 3; ++c)
        out.t[c] = a.t[0] * b.r[0][c] + a.t[1] * b.r[1][c] + a.t[2] * b.r[2][c] + b.t[c];
    return out;
}

// The demo body's bones with the walk in full at `walk_time` and the
// additive nod over it at `nod_time` and `nod_weight`, from the writers'
// keys: the walk's keyed bones take its keys (its motion covers every bone,
// the rest keep their bind keys), the nod turns its keyed bones by its
// rotation to the weight's power, and each bone follows its parent.
std::vector<transform_d> walk_and_nod_bones(double walk_time, double nod_time, double nod_weight)
{
    const vfx::skeleton_file body = vfx::demo_body_skeleton();
    const u32 count = u32(body.bones.size());
    std::vector<vec4d> q(count), t(count);
    for (u32 b = 0; b < count; ++b) {
        const vfx::skeleton_point& bone = body.bones[b];
        q[b] = {bone.q[0], bone.q[1], bone.q[2], bone.q[3]};
        t[b] = {bone.t[0], bone.t[1], bone.t[2], 0};
    }
    const vec4d identity = {0, 0, 0, 1}, zero = {0, 0, 0, 0};
    const auto each_keyed = [&](const vfx::motion_file& file, auto&& take) {
        u32 rank = 0;
        for (u32 b = 0; b < count; ++b)
            if (file.track_mask[0] & 1u << b) {
                take(b, file.curves[3 * rank], file.curves[3 * rank + 1]);
                ++rank;
            }
    };
    // The walk loops over its 30 frames.
    const double walk_at = std::fmod(walk_time, 1.0);
    each_keyed(vfx::demo_motion(true), [&](u32 b, const vfx::motion_curve& rotation, const vfx::motion_curve& position) {
        q[b] = curve_at(rotation, walk_at, identity);
        t[b] = curve_at(position, walk_at, zero);
    });
    each_keyed(vfx::demo_nod_motion(), [&](u32 b, const vfx::motion_curve& rotation, const vfx::motion_curve& position) {
        vec4d delta = curve_at(rotation, nod_time, identity);
        if (delta[0] * q[b][0] + delta[1] * q[b][1] + delta[2] * q[b][2] + delta[3] * q[b][3] < 0)
            for (double& c : delta)
                c = -c;
        q[b] = quat_product(quat_power(delta, nod_weight), q[b]);
        const vec4d offset = curve_at(position, nod_time, zero);
        for (u32 c = 0; c < 3; ++c)
            t[b][c] += offset[c] * nod_weight;
    });
    std::vector<transform_d> model(count);
    for (u32 b = 0; b < count; ++b) {
        const transform_d local = local_of(q[b], t[b]);
        u32 parent = count;
        for (u32 p = 0; p < b; ++p)
            if (body.bones[p].name == body.bones[b].parent)
                parent = p;
        model[b] = parent < count ? followed_by(local, model[parent]) : local;
    }
    return model;
}

// Within what the 16-bit quaternion and position keys of the stored
// curves lose.
void expect_bones_near(const cskeleton& instance, const std::vector<transform_d>& expected)
{
    ASSERT_EQ(instance.bone_count(), expected.size());
    for (u32 b = 0; b < expected.size(); ++b) {
        const matrix_43T& m = instance.bones()[b].model;
        for (u32 c = 0; c < 3; ++c) {
            for (u32 r = 0; r < 3; ++r)
                EXPECT_NEAR(m.m[c][r], expected[b].r[r][c], 2e-4) << "bone " << b << " row " << r << " column " << c;
            EXPECT_NEAR(m.m[c][3], expected[b].t[c], 2e-4) << "bone " << b << " translation " << c;
        }
    }
}

std::vector<u8> player_bytes(direct_player& player)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        player.save_active(*out);
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

// The weight the mixing gives a blend: amount x weight in 16 bits.
double mixed_weight(const uskeleton::blend& b)
{
    return std::floor(std::min(1.0f, b.amount * b.weight) * 65535.0f) / 65535.0;
}

TEST_F(skeleton_demo, the_effect_walks_on_a_loop_with_an_additive_nod_through_its_object)
{
    start_demo_level();
    uobject* object = demo_effect();
    ASSERT_NE(object, nullptr);
    uobject_effect* effect = object->dcast_uobject_effect();
    ASSERT_NE(effect, nullptr);
    g_entities->wait_for_ser();
    object->replace_model(str_shared("demo_body"));  // earlier cases swap it
    cskeleton* instance = object->skeleton() ? object->skeleton()->is_cskeleton() : nullptr;
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->is_animated(), nullptr);
    direct_player& player = *static_cast<direct_player*>(instance->is_animated());
    player.stop();

    event_log events;
    ASSERT_TRUE(effect->add_listener(&events));
    end_counter walk_end, nod_end;
    const auto play = [&](const char* motion, const char* part, end_counter& ends) {
        play_motion_data data;
        data.animation = str_shared(motion);
        data.bone_part = str_shared(part);
        play_motion_params params;
        params.callback = ends.callback();
        return object->play_motion(data, params);
    };
    uskeleton::blend* walk = play("walk", "default", walk_end);
    ASSERT_NE(walk, nullptr);
    {
        const std::lock_guard<std::mutex> hold(events.lock);
        events.walk = walk;
    }
    uskeleton::blend* nod = play("nod_add", "upper", nod_end);
    ASSERT_NE(nod, nullptr);
    EXPECT_NE(walk->flags & uskeleton::blend::flag_looped, 0) << "the walk loops as its motion does";
    EXPECT_NE(nod->flags & uskeleton::blend::flag_delta, 0);
    EXPECT_EQ(player.motion_count(), 2u) << "an additive motion replaces no plain one";

    // In frames of 33 ms: the nod's fade and the walk's cycles take game
    // time, far longer than a frame.
    const support::fixed_frame_time steps(33);
    // Half faded in, the bones are the double-precision mix of the keys.
    ASSERT_TRUE(support::frames_until(
        [&] {
            g_entities->wait_for_ser();
            return nod->amount >= 0.25f;
        },
        20000));
    const str_shared hold("skeleton_demo");
    engine.push_pause(hold);
    g_entities->wait_for_ser();
    ASSERT_EQ(nod->state, uskeleton::blend::state_fading_in);
    ASSERT_LT(nod->amount, 1.0f);
    player.calculate_bones({}, {});
    expect_bones_near(*instance, walk_and_nod_bones(walk->time, nod->time, mixed_weight(*nod)));

    // Saved mid-fade, the state loads into another body of the demo
    // model, which takes the same pose and saves the same bytes.
    const std::vector<u8> saved = player_bytes(player);
    {
        demo_ragdoll other;
        ASSERT_NE(other.body, nullptr);
        direct_player& loaded = *static_cast<direct_player*>(other.object->skeleton()->is_animated());
        cskeleton& other_bones = *other.object->skeleton()->is_cskeleton();
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
        loaded.load_active(*in, 30);
        EXPECT_FALSE(in->failed());
        ASSERT_EQ(loaded.motion_count(), 2u);
        EXPECT_EQ(loaded.motion_at(1)->state, uskeleton::blend::state_fading_in);
        loaded.calculate_bones({}, {});
        for (u32 b = 0; b < instance->bone_count(); ++b)
            expect_near(other_bones.bones()[b].model, instance->bones()[b].model, "a bone of the loaded pose");
        EXPECT_EQ(player_bytes(loaded), saved) << "the same state again";
    }
    engine.pop_pause(hold);

    // The walk's events, step_left at 0 and step_right at 0.5 of each
    // cycle, in order, each late by what the walk had passed it when it
    // came; the nod ends, fades out and goes; each completion once.
    ASSERT_TRUE(support::frames_until(
        [&] {
            g_entities->wait_for_ser();
            return walk->time > 2.6f && player.motion_count() == 1;
        },
        20000));
    effect->remove_listener(&events);
    const std::vector<event_log::record> heard = events.taken();
    ASSERT_GE(heard.size(), 6u);
    for (u32 i = 0; i < heard.size(); ++i) {
        const event_log::record& e = heard[i];
        EXPECT_EQ(e.name, i % 2 ? "step_right" : "step_left") << i;
        EXPECT_NEAR(e.time, 0.5f * float(i), 1e-4f) << i;
        EXPECT_GE(e.late, 0.0f) << i;
        EXPECT_LT(e.late, 0.5f) << i;
        EXPECT_NEAR(e.time + e.late, e.played, 1e-5f) << i << ": late by the walk's time past the event";
    }
    EXPECT_EQ(player.motion_at(0), walk);
    EXPECT_EQ(walk_end.calls, 1) << "the looped walk completes once";
    EXPECT_EQ(nod_end.calls, 1);
    player.stop();
}

// ---- root movement ----

// The level's root walker plays walk_root once: with extraction on, its
// root bone stays at the identity while the object moves by the key.
TEST_F(skeleton_demo, the_root_walker_moves_by_its_extracted_root_key_while_its_root_bone_stays_put)
{
    start_demo_level();
    uobject* walker = g_entities->e_find(str_shared("demo_root_walker")).get();
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->root_mover, nullptr) << "walk_root made its root mover";
    EXPECT_TRUE(walker->root_mover->root_movement());
    cskeleton* instance = walker->skeleton() ? walker->skeleton()->is_cskeleton() : nullptr;
    ASSERT_NE(instance, nullptr);
    const direct_player& player = *static_cast<direct_player*>(instance->is_animated());
    ASSERT_TRUE(support::frames_until([&] { return player.motion_count() == 1 && player.at_rest(); }, 20000))
        << "the walk ends";
    support::frames(3);
    const uskeleton::motion_key& key = player.root_key();
    EXPECT_GT(key.position.z, 1.2f) << "the pelvis's travel over the cycle";
    const float* spawned = vfx::demo_root_walker_position;
    EXPECT_NEAR(walker->xform.c.x, spawned[0] + key.position.x, 1e-4f) << "the object moved by the key";
    EXPECT_NEAR(walker->xform.c.y, spawned[1] + key.position.y, 1e-4f);
    EXPECT_NEAR(walker->xform.c.z, spawned[2] + key.position.z, 1e-4f);
    const matrix_43T& root = instance->bones()[instance->root_bone()].model;
    expect_near(root, uskeleton::local_43T(quat_identity, {0, 0, 0, 0}), "the root bone at the identity");
}

// An entity of the demo body plays walk_ideal through its object with the
// ideal target naming another entity and, in the type-13 offset, that
// entity's locator "loc_weapon" (move to it, precisely, within 10 m): the
// landed root mover brings it to the locator's place in the world.
TEST_F(skeleton_demo, an_ideal_move_ends_the_walk_at_the_targets_locator)
{
    start_demo_level();
    demo_ragdoll mover, target;
    ASSERT_NE(mover.body, nullptr);
    ASSERT_NE(target.body, nullptr);
    // Turned a quarter about y and standing 3 m aside: the walk alone would
    // end 1.4 m ahead of the mover.
    target.object->xform = object_math::key_matrix({0, 0.70710677f, 0, 0.70710677f}, {3, 0, 2.5f, 1});
    mover.object->xform = m4f_identity;
    mover.body->entity_flags |= entity_flag::xform_motions;
    // The target stands in its bind pose, updated once as the level would.
    target.object->skeleton()->serial_update("test");

    play_motion_data data;
    data.animation = str_shared("walk_ideal");
    data.bone_part = str_shared("default");
    data.force_looped = vs::force_not_looped;
    play_motion_params params;
    params.ideal_target.assign(gtl::weak_ptr<uobject>(target.object));
    params.target_attp = str_shared("loc_weapon");
    params.ideal_flags[0] = params.ideal_flags[1] = 1;
    ASSERT_NE(mover.object->play_motion(data, params), nullptr);
    u_object_root_mover* root_mover = mover.object->root_mover;
    ASSERT_NE(root_mover, nullptr);
    EXPECT_FALSE(root_mover->root_movement()) << "movement accumulation, bent by the ideal move";
    const direct_player& player = *static_cast<direct_player*>(mover.object->skeleton()->is_animated());
    // In frames of the 33 ms each frame moves the object by: the walk takes
    // a second of game time.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until(
        [&] {
            mover.object->update_xform(33, mover.object->xform);
            return player.at_rest();
        },
        20000));
    for (int i = 0; i < 3; ++i) {
        support::frame();
        mover.object->update_xform(33, mover.object->xform);
    }

    cskeleton& bones = *target.object->skeleton()->is_cskeleton();
    const u16 locator = bones.model->skeleton->attp_id(str_shared("loc_weapon"));
    ASSERT_NE(locator, uskeleton::no_id);
    const _matrix point = object_math::product(uskeleton::matrix_of_43T(bones.attp_transform(locator, 1)),
                                               target.object->xform);
    const _vector& at = mover.object->xform.c;
    EXPECT_NEAR(at.x, point.c.x, 0.01f) << "at the locator, within 1 cm";
    EXPECT_NEAR(at.y, point.c.y, 0.01f);
    EXPECT_NEAR(at.z, point.c.z, 0.01f);
    EXPECT_GT(std::fabs(point.c.x) + std::fabs(point.c.z - 1.4f), 1.0f) << "not where the walk alone ends";
}

// ---- motions chosen at run time, on the puppet ----

// The puppet runs a graph of the test's in place of its own, fed by its
// parameters ("speed" and "direction", the demo skeleton's first two) and
// heard by the puppet (events) and the test (signals); its own graph comes
// back at the end. Between frames, once the scheduler's workers are done,
// the game thread alone touches the runner.
struct signal_log final : uskeleton::scripted_callback {
    void on_signal(const str_shared& name) override
    {
        const std::lock_guard<std::mutex> hold(lock);
        names.emplace_back(name.c_str());
    }
    std::vector<std::string> taken()
    {
        const std::lock_guard<std::mutex> hold(lock);
        return names;
    }
    std::mutex lock;
    std::vector<std::string> names;
};

class puppet_graph {
public:
    explicit puppet_graph(const vfx::anim_state& script)
    {
        puppet = g_entities->e_find(str_shared("demo_puppet")).get();
        entity = puppet ? puppet->dcast_entity_as() : nullptr;
        instance = puppet && puppet->skeleton() ? puppet->skeleton()->is_cskeleton() : nullptr;
        if (!entity || !instance)
            return;
        const vfx::bytes bytes = vfx::anim_script(script);
        graph.reset(as::load_script_chunk(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))),
            {instance->model->skeleton, instance->model}, "puppet test"));
        if (graph)
            run(graph.get());
    }
    ~puppet_graph()
    {
        if (!instance)
            return;
        g_entities->wait_for_ser();
        instance->create_scripted(nullptr);
        bind(nullptr);
        puppet->apply_update_type();
    }
    puppet_graph(const puppet_graph&) = delete;
    puppet_graph& operator=(const puppet_graph&) = delete;

    // The puppet's skeleton runs `root` (the test's graph or a copy of it).
    void run(const as::block_data* root)
    {
        g_entities->wait_for_ser();
        instance->create_scripted(root);
        bind(&signals);
        if (runner())
            runner()->start();
        // A stopped graph may have taken the puppet off the scheduler.
        puppet->apply_update_type();
    }
    graph_runner* runner() const { return instance ? static_cast<graph_runner*>(instance->is_scripted()) : nullptr; }
    // The record of the state's current block.
    const as::runtime_data* current() const
    {
        const auto* state = static_cast<const as::state_runtime_data*>(runner()->root_data());
        return state ? state->process_data : nullptr;
    }
    uskeleton::motion_id motion(const char* name) const
    {
        return instance->model->skeleton->motions->find(str_shared(name));
    }
    void set(u32 param, uskeleton::motion_id motion, u16 x, u8 k, u8 m)
    {
        g_entities->wait_for_ser();
        entity->graph_params[param] = uskeleton::variant_t<6>::packed({motion, x, k, m, 0});
    }
    // Frames until `done` answers, asked between frames.
    template <class Done>
    bool frames_until(Done done)
    {
        return support::frames_until(
            [&] {
                g_entities->wait_for_ser();
                return done();
            },
            20000);
    }

    uobject* puppet = nullptr;
    entity_as* entity = nullptr;
    cskeleton* instance = nullptr;
    std::unique_ptr<as::state> graph;
    signal_log signals;

private:
    void bind(uskeleton::scripted_callback* heard)
    {
        if (scripted_control* control = instance->is_scripted()) {
            control->init_params(&entity->graph_params);
            control->init_callback(entity, heard);
        }
    }
};

// A root state playing `block` from its start.
vfx::anim_state state_of(const vfx::script_block& block)
{
    vfx::anim_state root;
    root.parent_link = u32(root.graph.add(block));
    return root;
}

int count_steps(const std::vector<event_log::record>& heard)
{
    return int(std::count_if(heard.begin(), heard.end(),
                             [](const event_log::record& r) { return r.name.rfind("step_", 0) == 0; }));
}

// The parametric motion follows "speed" (a packed motion parameter): the
// first play at the incoming motion's own fade-in, the next at the rate
// the first reserved (K 2: 5 a second, 0.2 s of game time), the one after
// at the rate derived from the walk's time left; the walk cross-faded out
// is muted: its steps never reach the puppet. A copy of the graph, loaded
// with the runner's state, gives the same bones.
TEST_F(skeleton_demo, the_puppets_parametric_motion_cross_fades_as_its_parameter_says)
{
    start_demo_level();
    vfx::param_motion_settings settings;
    settings.param = "speed";
    g_entities->wait_for_ser();
    puppet_graph on(state_of(vfx::param_motion_block(settings)));
    ASSERT_NE(on.runner(), nullptr);
    const uskeleton::motion_id idle = on.motion("idle"), walk = on.motion("walk");
    ASSERT_NE(idle, uskeleton::motion_id(0xFFFF));
    const auto own = [&] { return static_cast<const as::param_motion_runtime_data*>(on.current()); };
    {
        // In frames of 33 ms: the first play fades in in game time.
        const support::fixed_frame_time steps(33);
        on.set(0, idle, 0, 2, 0);
        ASSERT_TRUE(on.frames_until([&] { return own() && own()->cur_motion == idle; }));
        EXPECT_FLOAT_EQ(own()->trans_speed, -1.0f) << "the first play at the motion's own fade-in";
        EXPECT_FLOAT_EQ(own()->next_trans_speed, 5.0f) << "K 2 reserves 5 a second";
        ASSERT_TRUE(on.frames_until([&] { return own()->from_data == nullptr; }));
    }

    {
        // In frames of 33 ms as well: on a loaded machine slowed frames
        // still came too long to time the blend.
        const support::fixed_frame_time steps(33);
        on.set(0, walk, 10, 4, 0);
        ASSERT_TRUE(on.frames_until([&] { return own()->cur_motion == walk; }));
        EXPECT_FLOAT_EQ(own()->trans_speed, 5.0f);
        EXPECT_FLOAT_EQ(own()->next_trans_speed, as::param_motion_runtime_data::derive_speed);
        ASSERT_NE(own()->from_data, nullptr) << "cross-fading";
        const u32 began = on.runner()->time();
        u32 before_end = began;
        ASSERT_TRUE(on.frames_until([&] {
            if (own()->from_data)
                before_end = on.runner()->time();
            return own()->from_data == nullptr;
        }));
        const u32 ended = on.runner()->time();
        EXPECT_LE(before_end - began, 200u) << "still blending before 0.2 s";
        EXPECT_GE(ended - began, 150u) << "the blend took the K table's 0.2 s";
        EXPECT_LE(ended - began, 300u);
    }

    // From here in frames of 33 ms: the blends and the walk's cycle take
    // two seconds of game time.
    const support::fixed_frame_time steps(33);
    on.set(0, idle, 0, 0, 0);
    ASSERT_TRUE(on.frames_until([&] { return own()->cur_motion == idle; }));
    EXPECT_GT(own()->trans_speed, 1.45f) << "derived: 1 / ((10/30 s + the walk's time left) / 2)";
    EXPECT_LE(own()->trans_speed, 6.01f);
    EXPECT_NE(own()->trans_speed, 5.0f);
    ASSERT_TRUE(on.frames_until([&] { return own()->from_data == nullptr; }));

    // M 1 K 1: 2 a second, 0.5 s. The walk plays a whole cycle (steps at 0
    // and half of it), then fades out under the idle: within any half
    // cycle it would step once.
    event_log events;
    ASSERT_TRUE(on.puppet->dcast_uobject_effect()->add_listener(&events));
    on.set(0, walk, 0, 1, 1);
    ASSERT_TRUE(on.frames_until([&] { return own()->cur_motion == walk; }));
    EXPECT_FLOAT_EQ(own()->trans_speed, 2.0f);
    const u32 walking = on.runner()->time();
    ASSERT_TRUE(on.frames_until([&] { return on.runner()->time() > walking + 1200; }));
    const int stepped = count_steps(events.taken());
    EXPECT_GE(stepped, 2) << "the playing walk's steps reach the puppet";
    on.set(0, idle, 0, 1, 1);
    ASSERT_TRUE(on.frames_until([&] { return own()->cur_motion == idle && own()->from_data != nullptr; }));
    const int at_change = count_steps(events.taken());
    ASSERT_TRUE(on.frames_until([&] { return own()->from_data == nullptr; }));
    support::frames(2);
    g_entities->wait_for_ser();
    on.puppet->dcast_uobject_effect()->remove_listener(&events);
    EXPECT_EQ(count_steps(events.taken()), at_change) << "the outgoing walk is muted";

    // Mid-blend, a copy of the graph takes the runner's state and gives the
    // same bones.
    on.set(0, walk, 0, 1, 1);
    ASSERT_TRUE(on.frames_until([&] { return own()->cur_motion == walk && own()->from_data != nullptr; }));
    const std::vector<u8> saved = runner_bytes(*on.runner());
    const std::vector<matrix_43T> posed = posed_bones(*on.instance);
    std::unique_ptr<as::block_data> copy(
        as_object_factory().find(u_identifier_typed<2>("state/state").value())->clone_instance(on.graph.get()));
    ASSERT_NE(copy, nullptr);
    on.run(copy.get());
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
        on.runner()->load_active(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    EXPECT_EQ(runner_bytes(*on.runner()), saved);
    const std::vector<matrix_43T> copied = posed_bones(*on.instance);
    ASSERT_EQ(copied.size(), posed.size());
    for (size_t b = 0; b < posed.size(); ++b)
        expect_near(copied[b], posed[b], "a bone of the copy");
    EXPECT_TRUE(on.frames_until([&] { return own()->from_data == nullptr; })) << "the copy runs on";
    // The copy's runner goes before the copy.
    on.run(on.graph.get());
}

// Nine requests of the gesture ("direction" names the walk, played once)
// fill the eight channels, and the ninth takes the weakest: the channel of
// the smallest (1 - progress) x amount.
TEST_F(skeleton_demo, the_puppets_gestures_fill_eight_channels_and_the_ninth_replaces_the_weakest)
{
    start_demo_level();
    g_entities->wait_for_ser();
    puppet_graph on(state_of(vfx::gesture_motion_block("direction", "wave")));
    ASSERT_NE(on.runner(), nullptr);
    on.set(1, on.motion("walk"), 1, 0, 0);
    const auto own = [&] { return static_cast<const as::gesture_motion_runtime_data*>(on.current()); };
    ASSERT_TRUE(on.frames_until([&] { return own() != nullptr; }));
    const auto record = [&](u32 i) { return static_cast<const as::dynamic_motion_runtime_data*>(own()->channels[i]); };
    for (u32 i = 0; i < 8; ++i) {
        ASSERT_TRUE(on.runner()->detached_request(str_shared("wave"))) << i;
        const u32 asked = on.runner()->time();
        ASSERT_TRUE(on.frames_until([&] { return record(i) && on.runner()->time() > asked + 30; })) << i;
    }
    const as::calc_context calc{on.instance->model->skeleton.get(), on.instance->model.get(), on.instance, 1.0f};
    float times[8];
    u32 weakest = 8;
    float least = 0;
    for (u32 i = 0; i < 8; ++i) {
        ASSERT_NE(record(i), nullptr) << i;
        times[i] = record(i)->cur_time_f;
        float progress = 0;
        ASSERT_TRUE(as::gesture_motion::channel_player.progress(record(i), calc, progress));
        const float strength = (1.0f - progress) * record(i)->amount;
        if (weakest == 8 || strength < least) {
            weakest = i;
            least = strength;
        }
    }
    ASSERT_TRUE(on.runner()->detached_request(str_shared("wave")));
    const u32 asked = on.runner()->time();
    ASSERT_TRUE(on.frames_until([&] { return on.runner()->time() > asked; }));
    // Each channel played at least 30 ms before the request; the weakest
    // plays from its start since, the others on.
    const float since = float(on.runner()->time() - asked) / 1000.0f;
    for (u32 i = 0; i < 8; ++i) {
        ASSERT_NE(record(i), nullptr) << "eight channels play";
        if (i == weakest) {
            EXPECT_LE(record(i)->cur_time_f, since + 0.005f) << "the weakest, played anew";
            EXPECT_LT(record(i)->cur_time_f, times[i] + since - 0.005f) << "the weakest, played anew";
        } else {
            EXPECT_GT(record(i)->cur_time_f, times[i]) << i << " plays on";
        }
    }
    alignas(16) uskeleton::motion_key keys[128];
    u32 count = 0;
    as::bone_mask mask;
    EXPECT_TRUE(on.runner()->evaluate(keys, count, mask));
}

// The signal motion plays the idle once: its start, its end (on every
// update once finished) and, stopped by the transition "go", its stop
// reach the owner's on_signal; the run's own end is silent.
TEST_F(skeleton_demo, the_puppets_signal_motion_sends_its_three_signals)
{
    start_demo_level();
    vfx::anim_state root;
    const s16 signal =
        root.graph.add(vfx::signal_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0}, {"began", "cut", "done"}));
    const s16 idle = root.graph.add(vfx::static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    root.parent_link = u32(signal);
    vfx::transition_settings go;
    go.condition.request = "go";
    go.speed = 1000.0f;
    (void)vfx::add_transition(root, go, signal, idle);
    vfx::derive_transition_lists(root);
    g_entities->wait_for_ser();
    puppet_graph on(root);
    ASSERT_NE(on.runner(), nullptr);
    // In frames of 33 ms: the idle's play takes a second of game time.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(on.frames_until([&] { return !on.signals.taken().empty(); }));
    EXPECT_EQ(on.signals.taken().front(), "began");
    ASSERT_TRUE(on.frames_until([&] {
        const std::vector<std::string> names = on.signals.taken();
        return std::count(names.begin(), names.end(), "done") >= 2;
    })) << "the end signal on every update of the finished play";
    const size_t before = on.signals.taken().size();
    ASSERT_TRUE(on.runner()->request(str_shared("go"), 0.0f, {}, {}, {}, false, false));
    ASSERT_TRUE(on.frames_until([&] {
        const std::vector<std::string> names = on.signals.taken();
        return std::find(names.begin() + before, names.end(), "cut") != names.end();
    }));
    const std::vector<std::string> names = on.signals.taken();
    EXPECT_EQ(std::count(names.begin(), names.end(), "began"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "cut"), 1);
    const size_t heard = names.size();
    on.runner()->stop();
    support::frames(3);
    g_entities->wait_for_ser();
    EXPECT_EQ(on.signals.taken().size(), heard) << "no signal at the run's end";
}

// With the pair walk -> idle on the puppet's model, its substitution motion
// of "walk" plays the idle, and the bones are the idle's.
TEST_F(skeleton_demo, on_a_model_with_pairs_the_puppets_substitution_plays_the_replacement)
{
    start_demo_level();
    g_entities->wait_for_ser();
    uobject* puppet = g_entities->e_find(str_shared("demo_puppet")).get();
    ASSERT_NE(puppet, nullptr);
    cskeleton* instance = puppet->skeleton() ? puppet->skeleton()->is_cskeleton() : nullptr;
    ASSERT_NE(instance, nullptr);
    auto& pairs = instance->model->substitutions;
    const u32 had = pairs.size();
    ASSERT_TRUE(pairs.push_back({str_shared("walk"), str_shared("idle")}));
    {
        puppet_graph on(state_of(vfx::subst_motion_block("walk")));
        ASSERT_NE(on.runner(), nullptr);
        const auto own = [&] { return static_cast<const as::dynamic_motion_runtime_data*>(on.current()); };
        ASSERT_TRUE(on.frames_until([&] { return own() && on.instance->time() != cskeleton::no_stamp; }));
        EXPECT_EQ(own()->motion_id, on.motion("idle"));
        support::frames(2);
        g_entities->wait_for_ser();
        expect_bones_of_the_graphs_keys(*on.instance, *on.runner(), "a bone of the replacement");
    }
    while (pairs.size() > had)
        pairs.pop_back();
}

} // namespace
