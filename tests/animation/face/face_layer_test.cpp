// The facial-animation layer: the actor file read whole or refused, events
// timed on the instance's clock, keys interpolated and held, the later
// event winning; the layer's pools by request size; the loaded actor's
// bone map in engine axes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "animation/face/face.h"
#include "animation/face/fx_memory.h"
#include "animation/face/fx_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "models/face_writer.h"
#include "models/skeleton_writer.h"
#include "../animation_fixtures.h"
#include "support/log_capture.h"

namespace {

// Starts the facial layer as it is constructed. load() holds one as a function-local static, so
// the start runs once per process, at the first load, however many tests follow.
struct layer_running {
    layer_running() { EXPECT_TRUE(facefx_start()); }
};

// Returns an actor the caller must destroy, or null both when none could be created and when the
// file is refused. A refused actor is destroyed here, so failing cases have nothing to release.
face::actor* load(const vfx::bytes& data, const char** why = nullptr)
{
    // Must stay ahead of create_actor(): the layer has to be running before the first actor is
    // made.
    static layer_running running;
    face::actor* a = face::create_actor();
    if (a && !a->load(data.data(), u32(data.size()), why)) {
        face::destroy(a);
        return nullptr;
    }
    return a;
}

// Owns an actor and one instance of it for the length of a test. If the load fails, both pointers
// stay null.
struct instance_of {
    explicit instance_of(const vfx::face_actor_file& file) : actor(load(vfx::face_actor_bytes(file)))
    {
        if (actor)
            instance = face::create_instance(*actor, 16);
    }
    ~instance_of()
    {
        // The instance goes first, since it was created from the actor.
        face::destroy(instance);
        face::destroy(actor);
    }
    // Reads a bone at the time of the last tick; it does not move the clock, so a test ticks
    // first. The pose is copied out before end_frame() closes the frame.
    face::bone_pose bone(u32 i)
    {
        instance->begin_frame();
        const face::bone_pose pose = instance->bone(i);
        instance->end_frame();
        return pose;
    }
    face::actor* actor = nullptr;
    face::actor_instance* instance = nullptr;
};

// One bone, one animation from 0 to 1 s with keys at 0 (rest) and 1 (x 2,
// weight 1).
vfx::face_actor_file one_track(float start = 0, float end = 1)
{
    vfx::face_actor_file file;
    // Both animations drive bone 0 alone. Bone 1 is left undriven, and its z of 5 makes its
    // reference pose recognisable.
    file.bones = {{"jaw", {0, 0, 0}, {1, 0, 0, 0}}, {"brow", {0, 0, 5}, {1, 0, 0, 0}}};
    vfx::face_animation a;
    a.name = "open";
    a.start = start;
    a.end = end;
    // The key times do not move with start and end. Between the keys x is 2t and the weight t; a
    // start below 0 or an end above 1 leaves a stretch where only the nearest key can be held.
    a.tracks = {{0, {{0, {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, 0}, {1, {2, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, 1}}}};
    vfx::face_animation b = a;
    b.name = "shut";
    // A single key gives x -1 at every time, so a reading of -1 can only come from this animation.
    b.tracks = {{0, {{0, {-1, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, 1}}}};
    file.groups = {{"mouth", {a, b}}};
    return file;
}

} // namespace

TEST(face_actor, the_demo_actor_reads_whole)
{
    face::actor* a = load(vfx::face_actor_bytes(vfx::demo_face_actor()));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->bone_count(), 4u);
    EXPECT_STREQ(a->bone(2).name, "l eye");
    EXPECT_FLOAT_EQ(a->bone(0).reference.position.z, 1.8f);
    EXPECT_EQ(a->bone(0).reference.weight, 0.0f);
    // An unknown group gives -1, an unknown animation in a group gives null.
    EXPECT_EQ(a->find_group("nobody"), -1);
    const int g = a->find_group(vfx::demo_face_group);
    ASSERT_EQ(g, 0);
    const face::animation* hello = a->group_at(0).find_animation("hello");
    ASSERT_NE(hello, nullptr);
    EXPECT_FLOAT_EQ(hello->start_time(), -0.25f) << "a negative start leads the sound";
    EXPECT_EQ(a->group_at(0).find_animation("shout"), nullptr);
    face::destroy(a);
}

TEST(face_actor, every_damage_refuses_the_whole_file)
{
    for (const vfx::damaged_file& damaged : vfx::damaged_face_actors(vfx::demo_face_actor())) {
        // Cleared for every file, so a reason left by the one before cannot pass for this one's.
        const char* why = nullptr;
        EXPECT_EQ(load(damaged.data, &why), nullptr) << damaged.how;
        EXPECT_NE(why, nullptr) << damaged.how;
    }
}

TEST(face_instance, an_event_starts_at_its_first_tick_and_ends_after_its_length)
{
    instance_of face(one_track());
    ASSERT_NE(face.instance, nullptr);
    // Puts the clock at 10 before the event is played. The first tick after play() is at 20, and
    // the event counts from there: 20.5 reads as 0.5, not 10.5.
    face.instance->tick(10.0f);
    EXPECT_TRUE(face.instance->idle());
    const u32 id = face.instance->play("mouth", "open");
    ASSERT_NE(id, face::no_event);
    EXPECT_EQ(face.instance->play("mouth", "nothing"), face::no_event);
    EXPECT_EQ(face.instance->play("nose", "open"), face::no_event);
    ASSERT_NE(face.instance->find(id), nullptr);
    EXPECT_STREQ(face.instance->find(id)->animation_name(), "open");
    face.instance->tick(20.0f);
    EXPECT_FLOAT_EQ(face.instance->event_tick_time(id), 0.0f);
    EXPECT_FALSE(face.instance->idle());
    face.instance->tick(20.5f);
    EXPECT_FLOAT_EQ(face.instance->event_tick_time(id), 0.5f) << "played since its first tick";
    EXPECT_NEAR(face.bone(0).position.x, 1.0f, 1e-5f) << "halfway between the keys";
    EXPECT_NEAR(face.bone(0).weight, 0.5f, 1e-5f);
    EXPECT_EQ(face.bone(1).weight, 0.0f) << "an undriven bone gives its reference with weight 0";
    EXPECT_FLOAT_EQ(face.bone(1).position.z, 5.0f);
    // 0.99 s have been played, just short of the length of 1 s; the tick at 21 reaches it and
    // removes the event.
    face.instance->tick(20.99f);
    EXPECT_EQ(face.instance->event_count(), 1u);
    face.instance->tick(21.0f);
    EXPECT_EQ(face.instance->find(id), nullptr) << "ended after end - start";
    EXPECT_TRUE(face.instance->idle());
    EXPECT_EQ(face.instance->event_count(), 0u);
}

TEST(face_instance, end_keys_hold_and_the_later_event_wins)
{
    instance_of face(one_track(-0.5f, 2.0f));
    ASSERT_NE(face.instance, nullptr);
    face.instance->play("mouth", "open");
    // The first tick puts the track at its start, -0.5, half a second before the first key. At 1.9
    // it has reached 1.4, past the last key but within the 2.5 s length.
    face.instance->tick(0);
    EXPECT_NEAR(face.bone(0).position.x, 0.0f, 1e-6f) << "before the first key it holds";
    face.instance->tick(1.9f);
    EXPECT_NEAR(face.bone(0).position.x, 2.0f, 1e-6f) << "after the last key it holds";
    const u32 later = face.instance->play("mouth", "shut");
    face.instance->tick(1.95f);
    EXPECT_NEAR(face.bone(0).position.x, -1.0f, 1e-6f) << "the later event drives the bone";
    face.instance->stop(later, 1.95f);
    EXPECT_EQ(face.instance->find(later), nullptr);
    face.instance->tick(1.96f);
    EXPECT_NEAR(face.bone(0).position.x, 2.0f, 1e-6f) << "the earlier one again";
}

TEST(face_instance, a_pseudo_tick_times_events_without_bones)
{
    instance_of face(one_track());
    const u32 id = face.instance->play("mouth", "open");
    // This first pseudo tick sets the event's zero as tick() would, so 3.25 reads as 0.25 and 4.0
    // ends it.
    face.instance->pseudo_tick(3.0f);
    face.instance->pseudo_tick(3.25f);
    EXPECT_FLOAT_EQ(face.instance->event_tick_time(id), 0.25f);
    face.instance->pseudo_tick(4.0f);
    EXPECT_EQ(face.instance->find(id), nullptr);
}

TEST(face_instance, rotations_interpolate_sign_aligned)
{
    // The two quaternions have a negative dot product, so one must be negated before blending.
    // Then the middle is w 0.924, x 0.383, the cosine and sine of half of 45 degrees. Blended as
    // stored, they would give w 0.383, x -0.924, a turn of 135 degrees the other way.
    const face::key keys[2] = {{0, {{0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, 1}},
                               {1, {{0, 0, 0}, {-0.70710677f, -0.70710677f, 0, 0}, {1, 1, 1}, 1}}};
    const face::track t{0, 2, keys};
    const face::bone_pose mid = face::sample(t, 0.5f);
    // The second key is the 90 degree turn about x stored negated: halfway
    // is 45 degrees, not the long way round.
    EXPECT_NEAR(mid.rotation.w, std::cos(3.14159265f / 8), 1e-3f);
    EXPECT_NEAR(mid.rotation.x, std::sin(3.14159265f / 8), 1e-3f);
}

TEST(face_pools, sizes_go_to_their_pools_or_the_main_heap)
{
    // A block of 0 means the main heap. A request does not simply take the next larger pool: 60
    // bytes go to the main heap although 61 go to the 64-byte blocks.
    const struct {
        unsigned size;
        u32 block;
    } cases[] = {{1, 0},  {4, 0},   {5, 8},   {8, 8},    {9, 12},  {12, 12}, {13, 16}, {16, 16}, {17, 0},
                 {28, 0}, {29, 32}, {32, 32}, {33, 0},   {53, 56}, {56, 56}, {60, 0},  {61, 64}, {64, 64},
                 {79, 0}, {80, 80}, {81, 0},  {96, 96}, {97, 0},  {312, 312}, {313, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(fx_pool_block(c.size), c.block) << c.size << " bytes";
}

TEST(face_pools, a_freed_block_is_handed_out_again)
{
    for (unsigned size : {1u, 12u, 20u, 80u, 312u, 400u}) {
        void* a = fx_alloc(size);
        ASSERT_NE(a, nullptr);
        std::memset(a, 0xAB, size);
        fx_free(a, size);
        // The debug form must draw on the same pools as fx_alloc() for the address to come back.
        void* b = fx_alloc_dbg(size, "test");
        // Only a pool promises reuse; the main heap may return any address.
        if (fx_pool_block(size)) {
            EXPECT_EQ(a, b) << size << ": last freed, first out";
        }
        fx_free(b, size);
    }
    // The pool keeps its chunk even when all blocks taken here have been freed.
    EXPECT_GE(fx_pool_chunks(12), 1u);
    fx_free(nullptr, 400);
}

class face_value : public animation_test::packed_content {};

TEST_F(face_value, maps_actor_bones_to_skeleton_bones_in_engine_axes)
{
    bool loaded = false;
    const animation_test::skeleton_ptr skeleton =
        animation_test::load_skeleton(vfx::skeleton_bytes(vfx::demo_body_skeleton()), loaded, "demo_body");
    ASSERT_TRUE(loaded);
    gtl::intrusive_ptr<fx_value> actor(new fx_value);
    const vfx::bytes data = vfx::face_actor_bytes(vfx::demo_face_actor());
    ASSERT_TRUE(actor->load(data.data(), u32(data.size()), "demo_face", *skeleton));
    ASSERT_EQ(actor->bone_map.size(), 4u);
    // bone_map is indexed by actor bone and holds skeleton ids, while driven and reference are
    // indexed by skeleton id.
    const u16 head = skeleton->attp_id(str_shared("head")), spine = skeleton->attp_id(str_shared("spine"));
    EXPECT_EQ(actor->bone_map[0], head) << "\"Head\" is lower-cased";
    EXPECT_EQ(actor->bone_map[1], spine);
    EXPECT_EQ(actor->bone_map[2], uskeleton::no_id) << "\"l eye\" is \"l_eye\", which the body lacks";
    EXPECT_EQ(actor->bone_map[3], uskeleton::no_id);
    EXPECT_TRUE(actor->driven.test(head));
    EXPECT_FALSE(actor->driven.test(0));
    EXPECT_NEAR(actor->reference[head].position.y, -1.8f, 1e-6f) << "z up becomes y up, negated";
    EXPECT_NEAR(actor->reference[head].rotation.w, 1.0f, 1e-6f);

    _vector p;
    _quat q;
    // Swapping y and z mirrors the space, so the rotation's vector part is swapped and also
    // negated. The position is only swapped: the minus in the reference above does not come from
    // this conversion.
    fx_value::fx2eng({1, 2, 3}, {0.5f, 0.1f, 0.2f, 0.3f}, p, q);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 3);
    EXPECT_EQ(p.z, 2);
    EXPECT_EQ(p.w, 0);
    EXPECT_FLOAT_EQ(q.x, -0.1f);
    EXPECT_FLOAT_EQ(q.y, -0.3f);
    EXPECT_FLOAT_EQ(q.z, -0.2f);
    EXPECT_FLOAT_EQ(q.w, 0.5f);
}

TEST_F(face_value, a_damaged_file_gives_one_error_line_and_no_actor)
{
    bool loaded = false;
    const animation_test::skeleton_ptr skeleton =
        animation_test::load_skeleton(vfx::skeleton_bytes(vfx::demo_body_skeleton()), loaded, "demo_body");
    for (const vfx::damaged_file& damaged : vfx::damaged_face_actors(vfx::demo_face_actor())) {
        // A new capture for each file, so the count of 1 covers this load alone.
        support::log_capture log;
        gtl::intrusive_ptr<fx_value> actor(new fx_value);
        EXPECT_FALSE(actor->load(damaged.data.data(), u32(damaged.data.size()), "damaged", *skeleton)) << damaged.how;
        EXPECT_EQ(log.count("! FX: the actor file 'damaged' is damaged"), 1) << damaged.how;
        EXPECT_EQ(actor->actor(), nullptr);
    }
    gtl::intrusive_ptr<fx_value> missing(new fx_value);
    EXPECT_FALSE(missing->load("content\\facefx.us\\nobody.facefx_ingame", *skeleton)) << "no file, no actor";
}
