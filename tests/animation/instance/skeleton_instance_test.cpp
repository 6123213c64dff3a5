// The skeleton instance over the demo model: its construction, the update
// cycle's busy, idle and done updates, bones that follow the motion keys,
// locators on request, visibility and the render-state commit; and the
// direct motion player: fades, time tags, callbacks and its saved state.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../animation_fixtures.h"
#include "animation/graph/as_blender_math.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/motion/time_tag.h"
#include "animation/player/animated_callback.h"
#include "animation/player/direct_player.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "core/fs/vfs.h"
#include "level/entity_list_writer.h"
#include "animation/manager/skeleton_manager.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "support/double_quat.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Bone indices of the demo skeleton run from 0 to 8. The ids below continue the same range, so a
// single attachment-point id can name a bone, a locator or an auxiliary bone.
constexpr u16 pelvis = 0, spine = 1, head = 2, l_thigh = 3, l_calf = 4, l_foot = 5;
constexpr u32 bones = 9;
// Nine bones come first, so locator l has the id 9 + l: loc_speech is locators()[0] and loc_weapon
// is locators()[1]. The auxiliary bones follow the two locators, which puts aux_bones[0] at 11.
// Adding a bone or locator to the demo model shifts these ids.
constexpr u16 loc_speech = 9, loc_weapon = 10, aux_eyes = 11;
constexpr u32 layer = 1;
// As a partition argument this value means the whole skeleton; smaller values such as 0 are
// indices into the definition's partitions.
constexpr u16 whole = 0xFFFF;

// The first index picks the output coordinate (x, y, z) and the second the input term, with the
// translation at 3. That is why the tests read a bone's height from m[1][3].
void expect_near(const matrix_43T& a, const matrix_43T& b, const char* what)
{
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r)
            EXPECT_NEAR(a.m[c][r], b.m[c][r], 1e-5f) << what << " [" << c << "][" << r << "]";
}

// The comparison is exact on purpose. Tests write a zero matrix into a bone as a marker and later
// ask whether anything has overwritten it; a computed pose has a rotation in it and so cannot be
// all zeros.
bool is_zero(const matrix_43T& m)
{
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r)
            if (m.m[c][r] != 0)
                return false;
    return true;
}

// Holds an object's lock word on a thread of its own while it lives, as
// another thread's update of the object does.
class held_elsewhere {
public:
    // Returns only once the helper thread has the lock word. Without the wait on m_held a test
    // could go on before the lock is taken and would then measure the free case.
    explicit held_elsewhere(gtl::intrusive_base& word)
        : m_thread([this, &word] {
              // The lock is taken and released on the helper thread, so for the test's own thread
              // the word belongs to somebody else for as long as this object lives.
              gtl::intrusive_base::owner_lock hold(word);
              m_held = true;
              while (!m_release)
                  std::this_thread::yield();
          })
    {
        while (!m_held)
            std::this_thread::yield();
    }
    // The join comes after the release flag, because the helper spins until it sees that flag.
    // When the destructor returns the lock is free, so a check right after the enclosing block
    // meets a free word.
    ~held_elsewhere()
    {
        m_release = true;
        m_thread.join();
    }
    // The helper's lambda holds this object's address, so the object must stay where it was built.
    held_elsewhere(const held_elsewhere&) = delete;
    held_elsewhere& operator=(const held_elsewhere&) = delete;

private:
    // The flags are declared before the thread because members are initialised in declaration
    // order: the lambda starts at once and reads m_release and writes m_held.
    std::atomic<bool> m_held{false}, m_release{false};
    std::thread m_thread;
};

// Keeps every event it is given in call order. The three vectors grow together, so names[i],
// times[i] and lates[i] describe the same event.
class recorded_tags final : public uskeleton::animated_callback {
public:
    void on_event(const uskeleton::time_tag& tag, float time, float late) override
    {
        names.emplace_back(tag.name.c_str());
        times.push_back(time);
        lates.push_back(late);
    }
    std::vector<std::string> names;
    std::vector<float> times, lates;
};

// Counts how often a callback was called. The callback is bound to this object's address, so the
// counter has to outlive every blend that may still call it.
struct call_counter {
    int calls = 0;
    void hit() { ++calls; }
    serializable_callback callback() { return serializable_callback::bind<&call_counter::hit>(this, 0); }
};

// One instance of the skeletal model `name` of the content `Content`
// packs, with its direct player, the engine time moved by hand.
template <class Content>
class player_instance : public Content {
protected:
    // Content is a base class, so its constructor has packed the model before this body asks the
    // manager for it. Cleaning the manager first keeps a model left by an earlier test from being
    // found in place of the one just packed.
    explicit player_instance(const char* name)
    {
        skeletons().clean(true);
        uskeleton::control_params params;
        params.flags = 1;
        made = skeletons().create_control(str_shared(name), {}, &params);
        // The same object under its concrete type: made is what goes back to the manager for
        // destruction, instance is what the tests work on.
        instance = static_cast<cskeleton*>(made);
        clock.advance(10);
    }
    // The control goes first and the manager is cleaned after it, while the packed content still
    // exists: the Content base is destroyed only after this body.
    ~player_instance() override
    {
        skeletons().destroy_control(made);
        skeletons().clean(true);
    }

    // This is the model's shared definition, not a copy, so a test that changes a partition or a
    // motion through it has to put the old value back.
    uskeleton::skeleton_value& definition() { return *instance->model->skeleton; }
    uskeleton::motion_id motion(const char* name) { return definition().motions->find(str_shared(name)); }
    // Creates the player at first use, with tags as the receiver of its events, and returns the
    // same one afterwards. A test that needs an instance without a player must therefore not call
    // this, nor play(). After the player was dropped the next call makes a new one.
    direct_player& player()
    {
        if (!instance->is_animated())
            instance->create_animated(&tags);
        return *static_cast<direct_player*>(instance->is_animated());
    }

    level_test::manual_clock clock;
    recorded_tags tags;
    uskeleton::skeleton* made = nullptr;
    cskeleton* instance = nullptr;
};

// One demo_body instance (nine bones, locators loc_speech on the head and
// loc_weapon on the spine, the auxiliary bone aux_eyes on loc_speech).
class skeleton_instance : public player_instance<animation_test::packed_demo_suite> {
protected:
    skeleton_instance() : player_instance("demo_body") {}

    // Starts a motion on channel 1 over the whole skeleton. Rates are per second, so the default
    // of 1000 completes a fade within one millisecond (1000 x 0.001 = 1), and tests that are not
    // about fading see the motion at full strength.
    uskeleton::blend* play(const char* name, float accrue = 1000, float falloff = 1000)
    {
        return player().play_motion(layer, whole, motion(name), {}, nullptr, 1.0f, accrue, falloff);
    }
    // The bone's local transform from its key, followed by its parent's.
    matrix_43T expected_model(const uskeleton::bone_key& key, u16 bone)
    {
        // The rotation is normalised here because a key sampled between two frames need not have
        // unit length.
        const matrix_43T local = uskeleton::local_43T(quat_normalised(key.q), key.t);
        // The parent's transform is taken from the instance as it stands, so the bones must be
        // computed before this is called. A wrong bone then shows up at that bone itself and not
        // again at each of its children.
        const u16 parent = definition().bones[bone].parent_id;
        return parent == uskeleton::no_id ? local : uskeleton::mul_43T(local, instance->bones()[parent].model);
    }
};

TEST_F(skeleton_instance, starts_whole_in_identity_with_nothing_computed)
{
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->bone_count(), bones);
    ASSERT_EQ(instance->locator_count(), 2u);
    EXPECT_EQ(instance->time(), cskeleton::no_stamp);
    for (u32 b = 0; b < bones; ++b) {
        EXPECT_TRUE(instance->visible().test(b));
        expect_near(instance->bones()[b].model, m43f_identity, "model");
        expect_near(instance->bones()[b].render, m43f_identity, "render");
    }
    // Bits 0 to 8 are set, one per bone, and bit 9, the first past the last bone, is clear: the
    // mask is built from the bone count and is not simply all ones.
    EXPECT_FALSE(instance->visible().test(bones));
    for (u32 l = 0; l < 2; ++l) {
        EXPECT_EQ(instance->locators()[l].stamp, cskeleton::no_stamp);
        expect_near(instance->locators()[l].transform, m43f_identity, "locator");
    }
    EXPECT_EQ(instance->bone_order()[0], pelvis) << "the root first";
    EXPECT_STREQ(instance->voice().c_str(), "demo_voice");
    EXPECT_EQ(instance->is_animated(), nullptr);
}

TEST_F(skeleton_instance, clones_share_the_model_and_have_no_players)
{
    // The original gets a player first; otherwise the null player of the copy below would prove
    // nothing.
    player();
    uskeleton::skeleton* copy = instance->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->model, instance->model);
    EXPECT_EQ(copy->hit_preset, instance->hit_preset);
    EXPECT_EQ(copy->voice(), instance->voice());
    EXPECT_EQ(copy->is_animated(), nullptr);
    EXPECT_EQ(static_cast<cskeleton*>(copy)->bone_count(), bones);
    // The copy came from clone() and not from the manager's create_control, so the test deletes it
    // itself; the fixture's destructor destroys only made.
    delete copy;
}

TEST_F(skeleton_instance, the_bind_pose_skins_to_identity)
{
    // No motion plays, so the update poses the bones from their bind keys. The skin is m2b
    // followed by the model transform, and for the bind pose the two cancel to the identity.
    instance->serial_update("test");
    EXPECT_EQ(instance->time(), engine.timing().engine_time());
    instance->commit_renderstate();
    for (u32 b = 0; b < bones; ++b)
        expect_near(instance->bones()[b].render, m43f_identity, "m2b followed by the bind pose");
    EXPECT_NEAR(instance->bones()[head].model.m[1][3], 1.8f, 1e-5f) << "pelvis 1 + spine 0.3 + head 0.5";
}

TEST_F(skeleton_instance, computes_once_per_engine_millisecond)
{
    instance->serial_update("test");
    // The zero matrix is a marker: if it is still there after the next call, that call computed no
    // bones. Several tests below use the same device.
    instance->bones()[pelvis].model = {};
    instance->serial_update("test");
    EXPECT_TRUE(is_zero(instance->bones()[pelvis].model)) << "the same millisecond computes nothing";
    clock.advance(1);
    instance->serial_update("test");
    EXPECT_NEAR(instance->bones()[pelvis].model.m[1][3], 1.0f, 1e-6f);
}

TEST_F(skeleton_instance, goes_idle_after_one_more_computation)
{
    // In this mode mt_update computes the bones inside the call, so they can be checked right
    // after it. mode_scheduled would put the work into a task-pool job.
    instance->mode = cskeleton::mode_root_mover;
    player();
    clock.advance(1);
    instance->mt_update();
    const u32 first = instance->time();
    EXPECT_EQ(first, engine.timing().engine_time()) << "the first update computes";
    instance->bones()[pelvis].model = {};
    clock.advance(1);
    instance->mt_update();
    EXPECT_TRUE(is_zero(instance->bones()[pelvis].model)) << "idle: nothing plays";
    EXPECT_EQ(instance->time(), first) << "time keeps the last busy update";
    EXPECT_EQ(instance->prev_time(), cskeleton::no_stamp);

    // A playing motion makes the instance busy again, so the next update must overwrite the marker
    // that the idle one left alone.
    play("idle");
    clock.advance(1);
    instance->mt_update();
    EXPECT_FALSE(is_zero(instance->bones()[pelvis].model)) << "busy again";
    instance->mode = cskeleton::mode_not_updated;
    // The motion still plays here, so if the marker survives this update the reason can only be
    // the mode, not a lack of work.
    instance->bones()[pelvis].model = {};
    clock.advance(1);
    instance->mt_update();
    EXPECT_TRUE(is_zero(instance->bones()[pelvis].model)) << "a mode without update work";
}

TEST_F(skeleton_instance, bones_follow_the_keys_of_walk)
{
    instance->mode = cskeleton::mode_root_mover;
    ASSERT_NE(play("walk"), nullptr);
    clock.advance(1);
    instance->mt_update();  // the player's clock starts
    // Only time after the player's first update counts: that one finds no earlier update to
    // measure from and leaves walk at 0. This step then brings it to exactly 0 + 100 ms = 0.1 s.
    clock.advance(100);
    instance->mt_update();
    const uskeleton::blend* walk = player().motion_at(0);
    EXPECT_NEAR(walk->time, 0.1f, 1e-5f);

    // The bind keys are filled in first, so a bone that the motion gives no key for keeps its bind
    // pose in the expected result.
    uskeleton::bone_key keys[cskeleton::max_bones];
    for (u32 b = 0; b < bones; ++b)
        keys[b] = instance->bind_keys()[b];
    const uskeleton::motion* m = resident_motion(definition(), motion("walk"));
    ASSERT_NE(m, nullptr);
    uskeleton::calc_motion(keys, walk->time, *m);
    for (u16 b : {pelvis, spine, l_thigh, l_calf, l_foot})
        expect_near(instance->bones()[b].model, expected_model(keys[b], b), "bone of walk");
    // Guards the comparison above: if walk's keys were equal to the bind pose, an instance that
    // ignored the motion would pass as well.
    EXPECT_GT(std::fabs(keys[l_thigh].q.x) + std::fabs(keys[l_thigh].q.z), 0.01f) << "the thigh swings";

    instance->commit_renderstate();
    for (u32 b = 0; b < bones; ++b)
        expect_near(instance->bones()[b].render,
                    uskeleton::mul_43T(definition().bones[b].m2b, instance->bones()[b].model), "skin");
}

TEST_F(skeleton_instance, root_motion_extraction_gives_the_roots_key_to_the_owner_and_keeps_the_root_in_place)
{
    _quat q;
    _vector t;
    // With root extraction on, the root's key goes to the caller through rmove_update and is left
    // out of the bones, so the root's movement is not applied twice, once to the owner and once to
    // the skeleton.
    player().rmove_enabled(true);
    player().rmove_update(q, t);
    EXPECT_EQ(q.w, 1.0f) << "nothing plays: the identity";
    EXPECT_EQ(t.y, 0.0f);

    ASSERT_NE(play("walk"), nullptr);
    clock.advance(1);
    instance->serial_update("test");  // the player's clock starts
    clock.advance(100);
    player().rmove_update(q, t);  // computes this millisecond's bones first
    // No other update ran after the clock moved by 100 ms, so a time near 0.1 s shows that
    // rmove_update advanced the tracks and posed the bones itself.
    EXPECT_GT(player().motion_at(0)->time, 0.09f);
    uskeleton::bone_key keys[cskeleton::max_bones];
    for (u32 b = 0; b < bones; ++b)
        keys[b] = instance->bind_keys()[b];
    const uskeleton::motion* m = resident_motion(definition(), motion("walk"));
    ASSERT_NE(m, nullptr);
    uskeleton::calc_motion(keys, player().motion_at(0)->time, *m);
    EXPECT_NEAR(t.y, keys[pelvis].t.y, 1e-6f) << "walk's pelvis";
    EXPECT_NEAR(t.y, 1.0f, 0.05f);
    // A dot product of 1 between unit quaternions means they are the same rotation.
    EXPECT_NEAR(quat_dot(q, quat_normalised(keys[pelvis].q)), 1.0f, 1e-5f);
    expect_near(instance->bones()[pelvis].model, m43f_identity, "the root stays at the owner's origin");
    // expected_model puts the thigh on the pelvis as it now stands, at the identity. The thigh
    // keeps its own key and only loses the part that the pelvis would have added.
    expect_near(instance->bones()[l_thigh].model, expected_model(keys[l_thigh], l_thigh), "the rest as posed");

    player().rmove_enabled(false);
    // The last extracted key had a height of about 1. A zero here shows that the switch cleared
    // it, so the owner is not handed a stale movement.
    player().rmove_update(q, t);
    EXPECT_EQ(t.y, 0.0f) << "switching resets the key";
    clock.advance(100);
    instance->serial_update("test");
    EXPECT_NEAR(instance->bones()[pelvis].model.m[1][3], 1.0f, 0.05f) << "the root posed again";
}

TEST_F(skeleton_instance, hidden_bones_collapse_at_the_next_commit_only)
{
    instance->serial_update("test");
    // The arguments after the bone are the new visibility and whether to go down to the children.
    // With recursion, hiding the thigh takes calf and foot along, while the pelvis above it stays
    // visible.
    instance->bone_visible(l_thigh, 0, 1);
    EXPECT_FALSE(instance->visible().test(l_foot)) << "recursive";
    EXPECT_TRUE(instance->visible().test(pelvis));
    instance->commit_renderstate();
    for (u16 b : {l_thigh, l_calf, l_foot}) {
        EXPECT_TRUE(is_zero(instance->bones()[b].render));
        EXPECT_TRUE(is_zero(instance->bones()[b].previous));
    }
    // A visible-looking transform is put back by hand. The second commit leaves it alone, since
    // the collapse is written once, at the first commit after the bone was hidden, and not
    // repeated at each one.
    instance->bones()[l_thigh].render = m43f_identity;
    instance->commit_renderstate();
    expect_near(instance->bones()[l_thigh].render, m43f_identity, "hidden before the last commit: untouched");
}

TEST_F(skeleton_instance, smoothing_at_rate_zero_holds_all_but_collapsed_bones)
{
    instance->serial_update("test");
    // The smoothing rate says how far a commit moves the render transform towards the new skin; at
    // 0 it does not move at all.
    instance->post_smooth(0);
    // A zero render transform stands for a collapsed bone. There is no pose to smooth from, so it
    // must take its skin at once even at rate 0, or a bone shown again would stay invisible.
    instance->bones()[spine].render = {};
    // A scale of 2 with an offset of 1 is far from the bind pose's identity skin, so a held
    // transform cannot be mistaken for a newly computed one.
    const matrix_43T odd = {{{2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 2, 1}}};
    instance->bones()[head].render = odd;
    instance->commit_renderstate();
    expect_near(instance->bones()[spine].render, m43f_identity, "a collapsed bone jumps to its skin");
    expect_near(instance->bones()[head].render, odd, "held");
    expect_near(instance->bones()[head].previous, odd, "the previous is the render before");
}

TEST_F(skeleton_instance, an_unset_previous_matrix_takes_the_new_skin)
{
    instance->serial_update("test");
    // The largest float in the first element marks a previous matrix that was never set. The
    // render transform is zeroed as well, so that a previous matrix copied from it would come out
    // as zero and not as the expected identity.
    instance->bones()[head].previous.m[0][0] = math_constants::float_max;
    instance->bones()[head].render = {};
    instance->commit_renderstate();
    expect_near(instance->bones()[head].previous, m43f_identity, "the skin of this commit");
}

// The lock is the owner's lock word: a request that must not wait gives up
// while another thread holds it, and the locator counts as current.
TEST_F(skeleton_instance, a_locator_request_that_may_not_wait_gives_up_on_a_held_owner)
{
    gtl::intrusive_ptr<uobject> owner(new uobject);
    instance->owner = owner;
    instance->serial_update("test");
    {
        held_elsewhere update(*owner);
        // While the word is held elsewhere the request returns without computing. The locator
        // keeps its old transform, here the initial identity, yet gets the current stamp.
        instance->calculate_locator(loc_speech, 1, 1);
        EXPECT_EQ(instance->locators()[0].stamp, instance->time()) << "stamped as current";
        expect_near(instance->locators()[0].transform, m43f_identity, "not computed");
    }
    // The request that gave up left a current stamp behind, so a repeated one would find nothing
    // to do. Clearing the stamp makes the next call compute: the head at 1.8 plus 0.1 gives 1.9.
    instance->locators()[0].stamp = cskeleton::no_stamp;
    instance->calculate_locator(loc_speech, 1, 1);
    EXPECT_NEAR(instance->locators()[0].transform.m[1][3], 1.9f, 1e-5f) << "the lock is free again";
    // The instance lives until the fixture's destructor, longer than this test's locals, so the
    // owner is taken off it before the test returns.
    instance->owner.reset();
}

// Bones asked from another thread while the owner's lock word is held
// elsewhere (a bone pass writing them) come from the copy the last pass
// published, without waiting; with the word free, from the bones.
TEST_F(skeleton_instance, bones_asked_while_another_thread_holds_the_owner_are_the_last_published_pass)
{
    gtl::intrusive_ptr<uobject> owner(new uobject);
    instance->owner = owner;
    ASSERT_NE(play("walk"), nullptr);
    clock.advance(1);
    instance->serial_update("test");
    clock.advance(100);
    instance->serial_update("test");
    // A copy, because the bone itself is overwritten below. An offset of 5 along x is far beyond
    // the tolerance, so each read clearly returns one of the two values.
    const matrix_43T published = instance->bones()[l_thigh].model;
    matrix_43T half_written = published;
    half_written.m[0][3] += 5;
    {
        held_elsewhere update(*owner);
        // Puts into the bones what a pass in progress would leave there. All three getters must
        // return the published copy, as the word is held by another thread; reading the bones
        // would give the shifted value.
        instance->bones()[l_thigh].model = half_written;
        matrix_43T got;
        expect_near(instance->attp_transform(l_thigh, 0), published, "attp_transform");
        ASSERT_TRUE(instance->attp_transform_nodeadlock(l_thigh, got));
        expect_near(got, published, "attp_transform_nodeadlock");
        ASSERT_TRUE(instance->attp_transform_nocalc(l_thigh, got));
        expect_near(got, published, "attp_transform_nocalc");
    }
    // The clock has not moved, so no new pass runs: the read goes to the bones and finds the value
    // written by hand.
    expect_near(instance->attp_transform(l_thigh, 0), half_written, "the lock is free again");
    instance->owner.reset();
}

// A ray's bone reads on one thread while the bone passes run on another:
// ThreadSanitizer's build reports any read of bones a pass is writing.
TEST_F(skeleton_instance, bones_read_on_one_thread_while_passes_run_on_another_do_not_race)
{
    gtl::intrusive_ptr<uobject> owner(new uobject);
    instance->owner = owner;
    ASSERT_NE(play("walk"), nullptr);
    instance->serial_update("test");
    std::atomic<bool> done{false};
    std::thread passes([&] {
        for (u32 i = 0; i < 200; ++i) {
            // Each round needs a millisecond of its own, because a second update within the same
            // one computes nothing and there would be no writes to race with.
            clock.advance(1);
            instance->serial_update("test");
        }
        done = true;
    });
    u32 reads = 0;
    // The second condition makes sure that at least one read takes place, even if the other thread
    // ends before this loop begins.
    while (!done || reads == 0) {
        const matrix_43T thigh = instance->attp_transform(l_thigh, 0);
        // The pose changes from pass to pass, so there is no single value to expect here; finite
        // numbers are all that an ordinary build can check.
        EXPECT_TRUE(std::isfinite(thigh.m[0][0]) && std::isfinite(thigh.m[1][3]));
        ++reads;
    }
    // The thread uses the instance and the clock, so it has to end before the owner is taken away.
    passes.join();
    instance->owner.reset();
}

// A pose (the owner's transform with bones, as a ray through the owner's
// collision form takes it) asked while another thread's update holds the
// owner's lock word, moving the owner and writing its bones, is the last
// update's; none before an update published one; with the word free, the
// owner's transform and bones as they stand.
TEST_F(skeleton_instance, a_pose_asked_while_the_owners_update_runs_elsewhere_is_the_last_updates)
{
    gtl::intrusive_ptr<uobject> owner(new uobject);
    instance->owner = owner;
    ASSERT_NE(play("walk"), nullptr);
    // read_pose takes a list of bone ids with its length and fills the output in the same order:
    // got[0] is the pelvis and got[1] the thigh.
    const u16 asked[] = {pelvis, l_thigh};
    _matrix xform;
    matrix_43T got[2];
    {
        held_elsewhere update(*owner);
        EXPECT_FALSE(instance->read_pose(owner->xform, xform, asked, 2, got)) << "nothing published yet";
    }
    // Set before the update, so that the update publishes this position together with the bones it
    // computes.
    owner->xform.c = {1, 0, 2, 1};
    clock.advance(1);
    instance->serial_update("test");
    const matrix_43T thigh = instance->bones()[l_thigh].model;
    matrix_43T moved_thigh = thigh;
    moved_thigh.m[0][3] += 5;
    {
        held_elsewhere update(*owner);
        // Both the owner and the bone now differ from what was published. The read must return the
        // old pair; a new position with old bones would be a pose that never existed.
        owner->xform.c = {5, 0, 5, 1};
        instance->bones()[l_thigh].model = moved_thigh;
        ASSERT_TRUE(instance->read_pose(owner->xform, xform, asked, 2, got));
        EXPECT_EQ(xform.c.x, 1) << "the transform of the last update";
        EXPECT_EQ(xform.c.z, 2);
        expect_near(got[1], thigh, "the bones of the last update");
    }
    ASSERT_TRUE(instance->read_pose(owner->xform, xform, asked, 2, got));
    EXPECT_EQ(xform.c.x, 5) << "the lock is free again";
    expect_near(got[1], moved_thigh, "the lock is free again");
    instance->owner.reset();
}

// An idle update computes no bones but publishes where the owner went.
TEST_F(skeleton_instance, an_idle_update_publishes_the_owners_transform_with_the_standing_bones)
{
    gtl::intrusive_ptr<uobject> owner(new uobject);
    instance->owner = owner;
    instance->mode = cskeleton::mode_root_mover;
    // A player without motions: the first update still computes the bones once, and the next finds
    // nothing to do.
    player();
    clock.advance(1);
    instance->mt_update();
    const u32 first = instance->time();
    const matrix_43T pelvis_model = instance->bones()[pelvis].model;
    // The owner moves between the two updates, so x = 3 can only have been published by the second
    // one, which computes no bones.
    owner->xform.c = {3, 0, 0, 1};
    clock.advance(1);
    instance->mt_update();
    ASSERT_EQ(instance->time(), first) << "the second update is idle";
    const u16 asked[] = {pelvis};
    _matrix xform;
    matrix_43T got;
    {
        held_elsewhere update(*owner);
        ASSERT_TRUE(instance->read_pose(owner->xform, xform, asked, 1, &got));
    }
    EXPECT_EQ(xform.c.x, 3);
    expect_near(got, pelvis_model, "the bones stand");
    instance->owner.reset();
}

// A ray's pose reads on one thread while the owner's updates move it and
// run its bone passes on another: ThreadSanitizer's build reports any read
// of the transform or bones an update is writing; every build checks that
// each pose read is one update's (the transform names the pass).
TEST_F(skeleton_instance, poses_read_on_one_thread_while_updates_move_the_owner_on_another_do_not_race)
{
    gtl::intrusive_ptr<uobject> owner(new uobject);
    instance->owner = owner;
    ASSERT_NE(play("walk"), nullptr);
    // One update runs before the threads start, so a published pose exists when the first read
    // meets a held word.
    instance->serial_update("test");
    std::atomic<bool> done{false};
    std::thread updates([&] {
        for (u32 i = 1; i <= 200; ++i) {
            // The lock covers the move and the bone pass as one step. Taken for each of them
            // alone, it would let a reader in between see the new position with the old bones.
            gtl::intrusive_base::owner_lock hold(*owner);
            // x and z always carry the same number, so a transform put together from two updates
            // shows as x != z, for example 17 and 18.
            owner->xform.c = {float(i), 0, float(i), 1};
            clock.advance(1);
            instance->serial_update("test");
        }
        done = true;
    });
    const u16 asked[] = {l_thigh};
    u32 reads = 0;
    while (!done || reads == 0) {
        _matrix xform;
        matrix_43T thigh;
        if (instance->read_pose(owner->xform, xform, asked, 1, &thigh)) {
            EXPECT_EQ(xform.c.x, xform.c.z) << "one update's transform";
            EXPECT_TRUE(std::isfinite(thigh.m[0][0]) && std::isfinite(thigh.m[1][3]));
        }
        ++reads;
    }
    updates.join();
    instance->owner.reset();
}

TEST_F(skeleton_instance, attachment_points_are_visible_through_their_bone)
{
    // Not recursive: only the head's own bit goes. loc_speech has no visibility of its own; the
    // question is passed on to the bone it hangs on, and aux_eyes asks by way of loc_speech.
    instance->bone_visible(head, 0, 0);
    EXPECT_FALSE(instance->attp_visible(loc_speech));
    EXPECT_FALSE(instance->attp_visible(aux_eyes)) << "through loc_speech";
    EXPECT_TRUE(instance->attp_visible(loc_weapon));
    // The form with three arguments sets the visibility and returns the new state. It follows the
    // same chain, so showing aux_eyes turns the head's bit on again, as the next line checks.
    EXPECT_TRUE(instance->attp_visible(aux_eyes, 1, 0));
    EXPECT_TRUE(instance->visible().test(head));
    // An id past all bones, locators and auxiliary bones leads to no bone. A query then answers
    // visible, while the setter gives back the state it was asked to set.
    EXPECT_TRUE(instance->attp_visible(0x7FFF)) << "no bone at the end of the chain";
    EXPECT_FALSE(instance->attp_visible(0x7FFF, 0, 0));
}

TEST_F(skeleton_instance, locators_are_computed_on_request_and_then_with_the_bones)
{
    instance->mode = cskeleton::mode_scheduled;
    ASSERT_NE(play("walk"), nullptr);
    instance->serial_update("test");
    // The locator was never computed, so even a request without force computes it at once: there
    // is no earlier transform to fall back on.
    const matrix_43T first = instance->attp_transform(loc_weapon, 0);
    const uskeleton::locator_def& def = definition().locators[1];
    const matrix_43T local = uskeleton::local_43T(quat_normalised(def.q), def.t);
    expect_near(first, uskeleton::mul_43T(local, instance->bones()[spine].model), "computed at the first request");
    // The request leaves a stamp, and that is how the next update knows that the locator is in use
    // and has to be computed along with the bones.
    EXPECT_EQ(instance->locators()[1].stamp, instance->time());

    clock.advance(250);
    instance->serial_update("test");
    EXPECT_TRUE(instance->locators_pending().test(1)) << "asked for during the previous update";
    expect_near(instance->locators()[1].transform, uskeleton::mul_43T(local, instance->bones()[spine].model),
                "recomputed with the new bones");
    // Shows that the bones really moved between the two updates; otherwise a locator that was
    // never recomputed would pass the comparison above.
    EXPECT_GT(std::fabs(instance->locators()[1].transform.m[1][3] - first.m[1][3]), 1e-4f) << "the pelvis bobbed";

    // Asked for again in the parallel mode without force: the last
    // transform, and the locator is marked for the coming bones.
    clock.advance(250);
    const matrix_43T before = instance->locators()[1].transform;
    // A stamp that is old but not no_stamp: the locator has a transform, only not a current one.
    // That is the case in which a request may be put off.
    instance->locators()[1].stamp = 1;
    expect_near(instance->attp_transform(loc_weapon, 0), before, "deferred");
    EXPECT_TRUE(instance->locators_pending().test(1));
    // Forced: computed now, after the bones are brought up to date.
    instance->locators()[1].stamp = 1;
    const matrix_43T forced = instance->attp_transform(loc_weapon, 1);
    // The clock had moved on without an update, so the bones were behind. The forced request ran
    // the update first; a locator set on the old bones would lag behind the skeleton.
    EXPECT_EQ(instance->time(), engine.timing().engine_time());
    expect_near(forced, uskeleton::mul_43T(local, instance->bones()[spine].model), "forced");

    // An auxiliary bone is placed on its locator and the locator on its bone, so a forced request
    // has to bring that whole chain up to date.
    const matrix_43T eyes = instance->attp_transform(aux_eyes, 1);
    const uskeleton::aux_bone_def& aux = definition().aux_bones[0];
    expect_near(eyes,
                uskeleton::mul_43T(uskeleton::local_43T(quat_normalised(aux.q), aux.t),
                                   instance->locators()[0].transform),
                "an auxiliary bone on its locator");
}

TEST_F(skeleton_instance, locator_bind_poses_come_back_as_rotation_and_position)
{
    instance->serial_update("test");
    // Rotation and position are passed in as the locator's local values and come back in model
    // space through the same variables.
    _quat q = definition().locators[0].q;
    _vector t = definition().locators[0].t;
    definition().locators[0].bind_pose(*instance, q, t, 0);
    EXPECT_NEAR(t.y, 1.9f, 1e-5f) << "head at 1.8, the locator 0.1 above";
    EXPECT_NEAR(t.z, 0.1f, 1e-5f);
    // A quaternion and its negative are the same rotation, so only the size of w is compared.
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-5f);
}

TEST_F(skeleton_instance, clear_drops_the_player_and_resets_the_instance)
{
    player();
    // The visibility and the override are moved off their defaults first, so that the checks after
    // clear() can see them being reset.
    instance->bone_visible(head, 0, 0);
    instance->post_smooth(5);
    instance->game_mtl_override = 3;
    instance->clear();
    EXPECT_EQ(instance->is_animated(), nullptr);
    EXPECT_TRUE(instance->visible().test(head));
    EXPECT_EQ(instance->game_mtl_override, 0);
}

// A new direct player takes the place of the one the instance had, which
// goes with its blends (the leak check sees one left behind).
TEST_F(skeleton_instance, a_new_direct_player_replaces_the_old_one)
{
    ASSERT_NE(play("idle"), nullptr);
    // Called directly, since player() would find the existing player and return it without making
    // a new one.
    instance->create_animated(&tags);
    ASSERT_NE(instance->is_animated(), nullptr);
    EXPECT_EQ(player().motion_count(), 0u) << "a fresh player";
}

// In the parallel mode the bones come in a task-pool job that holds a share
// of the registry's serial-job count; a job dropped with the player gives
// its share back, or the frame would wait for it forever. Inside an update
// group's job the bone job waits in the group's batch until the group ends,
// and dropping the player there drops it too.
TEST_F(skeleton_instance, a_parallel_update_holds_a_serial_share_until_its_job_ends_or_goes)
{
    // The job count lives in the registry that g_entities points to. A local registry starts at 0
    // and is not touched by other work, so the counts below are exact; the old pointer is put back
    // at the end.
    entities_core registry;
    entities_core* const saved = g_entities;
    g_entities = &registry;
    for (const bool gathered : {false, true}) {
        SCOPED_TRACE(gathered ? "gathered in a group's batch" : "queued at once");
        // While it holds a value, a batch is open on this thread and collects the jobs queued from
        // it; reset() closes the batch and passes them to the pool.
        std::optional<threading::taskpool::batch> group;
        instance->mode = cskeleton::mode_scheduled;
        // The end of the first round destroyed the player, so in the second one this call also
        // creates a new one.
        ASSERT_NE(play("walk"), nullptr);
        if (gathered)
            group.emplace(engine.pool());
        clock.advance(1);
        instance->mt_update();
        EXPECT_TRUE(instance->mode & cskeleton::mode_async_bones);
        EXPECT_EQ(registry.ser_jobs.load(), 1);
        EXPECT_EQ(engine.pool().queued(), !gathered) << "a gathered job is held until the group ends";
        // The job has not run yet, so the marker shows later who wrote the bone: it must be gone
        // after the queue has been worked off.
        instance->bones()[pelvis].model = {};
        group.reset();
        // The test runs the pool's jobs on its own thread until none is left, so afterwards the
        // job has surely ended and its share must be returned.
        while (engine.pool().execute_nrm()) {
        }
        EXPECT_EQ(registry.ser_jobs.load(), 0);
        EXPECT_FALSE(is_zero(instance->bones()[pelvis].model)) << "the job computed the bones";

        if (gathered)
            group.emplace(engine.pool());
        clock.advance(1);
        instance->mt_update();
        ASSERT_EQ(registry.ser_jobs.load(), 1);
        instance->bones()[pelvis].model = {};
        // The player goes while its job is still waiting. The share must come back right here, and
        // the job must not run later on a player that no longer exists; both are checked, with the
        // queue worked off in between.
        instance->destroy_control(0);
        EXPECT_EQ(registry.ser_jobs.load(), 0) << "the dropped job's share";
        group.reset();
        while (engine.pool().execute_nrm()) {
        }
        EXPECT_TRUE(is_zero(instance->bones()[pelvis].model)) << "the dropped job did not run";
        EXPECT_EQ(registry.ser_jobs.load(), 0);
    }
    // The registry is a local of this test, so the global must stop pointing to it before the test
    // returns.
    g_entities = saved;
}

// ---- the direct player --------------------------------------------------------------

TEST_F(skeleton_instance, motions_fade_in_and_out_at_their_rates)
{
    // Fades in at 2 and out at 4 per second. After 0.25 s the amount is 2 x 0.25 = 0.5; a further
    // 0.5 s would make it 1.5, but it stops at 1.
    uskeleton::blend* walk = play("walk", 2, 4);
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->amount, 1e-7f) << "something may fade out under it";
    EXPECT_FLOAT_EQ(walk->length, 1.0f) << "30 frames, looped";
    player().i_update_tracks(0.25f);
    EXPECT_NEAR(walk->amount, 0.5f, 1e-4f);
    player().i_update_tracks(0.5f);
    EXPECT_FLOAT_EQ(walk->amount, 1.0f);
    EXPECT_EQ(player().find_motion(layer, whole), walk);

    // Returns how many blends it set fading, and the rate given here is the one used. At 4 per
    // second, 0.125 s leaves 0.5 and the blend stays; the next 0.2 s would take off 0.8, so it
    // reaches zero and is removed.
    EXPECT_EQ(player().fade_motion(layer, whole, 4, 0, 0), 1);
    EXPECT_EQ(player().find_motion(layer, whole), nullptr) << "a fading motion is not found";
    player().i_update_tracks(0.125f);
    EXPECT_EQ(player().motion_count(), 1u);
    player().i_update_tracks(0.2f);
    EXPECT_EQ(player().motion_count(), 0u) << "faded out";

    // With nothing to fade out from, a motion starts at one hundredth of its accrue rate, here 50
    // x 0.01 = 0.5, and not at almost nothing.
    uskeleton::blend* instant = play("idle", 50, 1000);
    ASSERT_NE(instant, nullptr);
    EXPECT_FLOAT_EQ(instant->amount, 0.5f) << "nothing fades under it: 0.01 x accrue";
    ASSERT_NE(play("walk"), nullptr);
    EXPECT_EQ(player().motion_count(), 1u) << "an instant falloff removes what it replaces";
}

TEST_F(skeleton_instance, time_tags_and_callbacks_fire_as_the_time_passes)
{
    int calls = 0;
    struct counter {
        int* calls;
        void hit() { ++*calls; }
    };
    alignas(8) static counter target;
    // The target is static and so keeps its address; its pointer is set anew at each run, since
    // calls is a local.
    target.calls = &calls;
    const serializable_callback on_half = serializable_callback::bind<&counter::hit>(&target, 0);
    uskeleton::blend* walk =
        player().play_motion(layer, whole, motion("walk"), on_half, nullptr, 0.5f, 1000, 1000);
    ASSERT_NE(walk, nullptr);
    // At 0.25 s only the tag at the start has been passed. The next step ends at 0.55 s and passes
    // the one at 0.5 s together with the callback; the last ends at 1.05 s and meets the first tag
    // of the second cycle.
    player().i_update_tracks(0.25f);
    EXPECT_EQ(tags.names, (std::vector<std::string>{"step_left"}));
    EXPECT_EQ(calls, 0);
    player().i_update_tracks(0.3f);
    EXPECT_EQ(tags.names, (std::vector<std::string>{"step_left", "step_right"}));
    EXPECT_EQ(calls, 1) << "at half its length";
    player().i_update_tracks(0.5f);
    EXPECT_NEAR(walk->time, 1.05f, 1e-5f) << "looped: brought back only past four lengths";
    EXPECT_EQ(tags.names.size(), 3u) << "the tags start again";
    EXPECT_EQ(calls, 1) << "once";

    // Removes the callback from the blend but leaves the blend playing, so walk can still be read
    // afterwards.
    instance->remove_callbacks(on_half);
    EXPECT_TRUE(walk->callback.empty());
}

// A player set aside while its motion runs (a shared view model between
// borrowers) advances by the whole pause at its next update, unless its
// time is restarted first.
TEST_F(skeleton_instance, a_restarted_track_time_leaves_out_the_pause)
{
    ASSERT_NE(play("walk"), nullptr);
    clock.advance(1);
    ASSERT_TRUE(player().update_tracks());  // the player's clock starts
    clock.advance(100);
    player().update_tracks();
    const uskeleton::blend* walk = player().motion_at(0);
    ASSERT_NEAR(walk->time, 0.1f, 1e-5f);
    clock.advance(600);
    // Forgets when the last update was, so counting begins again here: 0.1 s + 20 ms = 0.12 s.
    // Without this call the next update would add the pause too.
    player().restart_tracks_time();
    clock.advance(20);
    player().update_tracks();
    EXPECT_NEAR(walk->time, 0.12f, 1e-5f) << "the 600 ms before the restart left out";
}

TEST_F(skeleton_instance, a_motion_played_once_holds_its_last_frame)
{
    uskeleton::blend* walk = play("walk");
    ASSERT_NE(walk, nullptr);
    // The demo motion is looped, so the flag is taken off the running blend to get the case of a
    // motion played once.
    walk->flags &= u8(~uskeleton::blend::flag_looped);
    // Two seconds go far past the length of one: the time stops at the length, the flag that lets
    // it run is cleared, and the blend stays to hold the pose.
    player().i_update_tracks(2.0f);
    EXPECT_FLOAT_EQ(walk->time, walk->length);
    EXPECT_FALSE(walk->flags & uskeleton::blend::flag_time_runs);
    EXPECT_EQ(player().motion_count(), 1u);
}

TEST_F(skeleton_instance, the_players_state_round_trips_and_damage_loads_nothing)
{
    play("walk");
    // Another channel, a partition and slow rates give the second blend values that differ from
    // the first. After 0.2 s at 3 per second its amount is near 0.6, so a fade under way is saved
    // as well.
    uskeleton::blend* idle = player().play_motion(2, 0, motion("idle"), {}, nullptr, 1.0f, 3, 6);
    ASSERT_NE(idle, nullptr);
    player().i_update_tracks(0.2f);

    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        // The archive has a block of its own so that it is closed before the storage is read back.
        u_archive_ptr out = create_u_archive_stream(storage, 0x34);
        player().save_active(*out);
    }
    direct_player loaded(*instance);
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
        loaded.load_active(*in, 30);
    }
    ASSERT_EQ(loaded.motion_count(), 2u);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.motion_at(i)->motion, player().motion_at(i)->motion);
        EXPECT_EQ(loaded.motion_at(i)->channel, player().motion_at(i)->channel);
        EXPECT_EQ(loaded.motion_at(i)->partition, player().motion_at(i)->partition);
        EXPECT_FLOAT_EQ(loaded.motion_at(i)->time, player().motion_at(i)->time);
        EXPECT_FLOAT_EQ(loaded.motion_at(i)->amount, player().motion_at(i)->amount);
        EXPECT_EQ(loaded.motion_at(i)->flags, player().motion_at(i)->flags);
    }

    const u8 garbage[] = {0xFF, 0x13, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(garbage, s32(sizeof(garbage)))));
    // The bytes may already be refused when the archive is opened, and then nothing is loaded. If
    // it opens, the load must still not end with more blends than the player has room for.
    if (in)
        loaded.load_active(*in, 30);
    EXPECT_LE(loaded.motion_count(), direct_player::max_motions);
}

// The test rig (tools/lib/models/skeleton_writer.h) with motions that carry the
// flags a case needs: plain, additive, root-moving and instant (root and
// local movement), all looped; and two that animate its locator
// "loc_weapon", plain and additive.
class packed_rig : public animation_test::packed_content {
protected:
    packed_rig()
    {
        // One bit for each of the rig's three bones: every motion made below has all of them in
        // its mask.
        const u32 all = 0x7;
        std::vector<vfx::content_file> files;
        for (auto& [path, data] : vfx::test_rig_files({{"plain", vfx::test_rig_motion(0x0002, all, {})},
                                                       {"additive", vfx::test_rig_motion(0x0042, all, {})},
                                                       {"mover", vfx::test_rig_motion(0x0012, all, {})},
                                                       {"instant", vfx::test_rig_motion(0x0032, all, {})},
                                                       {"wield", vfx::test_rig_locator_motion(false)},
                                                       {"wield_add", vfx::test_rig_locator_motion(true)}}))
            files.push_back({path, data});
        pack(files);
    }
};

class rig_player : public player_instance<packed_rig> {
protected:
    rig_player() : player_instance("test_rig") {}
    // These are partition indices. vfx::rig_arm and vfx::rig_hand further down are bone indices
    // and belong to a different count.
    static constexpr u16 arm = 0, trunk = 1;  // the rig's partitions
};

TEST_F(rig_player, a_new_motion_fades_out_what_it_replaces)
{
    struct row {
        const char* what;
        const char* playing;  // the blends already playing, on channels 1 and 2 over the whole rig
        const char* started;  // the new one, on channel 1
        u16 part;
        bool first_fades, second_fades;
    } rows[] = {
        {"same channel and partition", "plain", "plain", whole, true, false},
        {"another partition keeps both", "plain", "plain", arm, false, false},
        {"an additive start fades every additive blend", "additive", "additive", arm, true, true},
        {"a plain start leaves additive blends of other channels", "additive", "plain", whole, true, false},
        {"an instant start takes root movers covering the root", "mover", "instant", trunk, true, true},
    };
    for (const row& r : rows) {
        player().stop();
        // Rates of 5 per second make a fade last 0.2 s, so a replaced blend is still there in its
        // fading state when it is checked. At the default rates it would already have been
        // removed.
        uskeleton::blend* a = player().play_motion(1, whole, motion(r.playing), {}, nullptr, 1, 5, 5);
        uskeleton::blend* b = player().play_motion(2, whole, motion(r.playing), {}, nullptr, 1, 5, 5);
        ASSERT_TRUE(a && b) << r.what;
        ASSERT_NE(player().play_motion(1, r.part, motion(r.started), {}, nullptr, 1, 5, 5), nullptr) << r.what;
        // An instant motion removes the blends it takes over, so a and b no longer refer to
        // playing blends. The round has to end here, before their states are read.
        if (std::string(r.started) == "instant") {
            EXPECT_EQ(player().motion_count(), 1u) << r.what << ": removed at once";
            continue;
        }
        EXPECT_EQ(a->state == uskeleton::blend::state_fading_out, r.first_fades) << r.what;
        EXPECT_EQ(b->state == uskeleton::blend::state_fading_out, r.second_fades) << r.what;
    }
    player().stop();
    // A partition counts as missing when its name is empty. The definition is shared, so the name
    // is restored before the next check.
    definition().partitions[trunk].name = {};
    EXPECT_EQ(player().play_motion(1, trunk, motion("plain"), {}, nullptr, 1, 5, 5), nullptr)
        << "a partition without name";
    definition().partitions[trunk].name = str_shared("trunk");
    EXPECT_EQ(player().play_motion(1, 40, motion("plain"), {}, nullptr, 1, 5, 5), nullptr) << "no such partition";
    EXPECT_EQ(player().motion_count(), 0u);
}

TEST_F(skeleton_instance, any_channel_finds_and_fades_and_stop_callbacks_follow_removal)
{
    call_counter stopped;
    uskeleton::blend* a = player().play_motion(1, whole, motion("idle"), {}, nullptr, 1, 5, 5);
    uskeleton::blend* b = player().play_motion(2, whole, motion("walk"), {}, nullptr, 1, 5, 5);
    ASSERT_TRUE(a && b);
    // The all-ones channel matches any channel. A search gives back the first match, while the
    // fade below takes every match and returns their number, 2.
    EXPECT_EQ(player().find_motion(0xFFFFFFFF, whole), a) << "the first in start order";
    a->callback_on_stop = stopped.callback();
    b->callback_on_stop = stopped.callback();
    EXPECT_EQ(player().fade_motion(0xFFFFFFFF, whole, 4, 0, 0), 2);
    // At rate 4, 0.5 s is enough to take 2.0 off an amount of at most 1, so both blends are
    // removed in this one step, each with its stop callback.
    player().i_update_tracks(0.5f);
    EXPECT_EQ(player().motion_count(), 0u);
    EXPECT_EQ(stopped.calls, 2) << "each removed by its fade-out";

    b = player().play_motion(2, whole, motion("walk"), {}, nullptr, 1, 5, 5);
    b->callback_on_stop = stopped.callback();
    // A rate this high leaves nothing to fade: the blend is removed, and its callback called,
    // within fade_motion itself. b must not be used after this.
    player().fade_motion(2, whole, 1000, 0, 0);
    EXPECT_EQ(stopped.calls, 3) << "removed at once";
    b = player().play_motion(2, whole, motion("walk"), {}, nullptr, 1, 5, 5);
    b->callback_on_stop = stopped.callback();
    player().stop();
    EXPECT_EQ(stopped.calls, 3) << "stop calls none";

    // Slowed to a standstill: the stop callback is queued once.
    b = player().play_motion(2, whole, motion("walk"), {}, nullptr, 1, 1000, 1000);
    b->callback_on_stop = stopped.callback();
    // The speed goes to its target at the rate accel: 1 - 4 x 0.5 would be -1, so it stops at the
    // target 0. Arriving there clears accel and hands the callback over, which leaves it empty and
    // keeps a later update from calling it again.
    b->target_speed = 0;
    b->accel = 4;
    player().i_update_tracks(0.5f);
    EXPECT_EQ(stopped.calls, 4);
    EXPECT_FLOAT_EQ(b->speed, 0.0f);
    EXPECT_EQ(b->accel, 0.0f);
    EXPECT_TRUE(b->callback_on_stop.empty());
}

// Where a key lands on its parent.
struct placed {
    double t[3];
};

// The result is in double so that the midpoint of two places can be formed without rounding to
// float in between.
placed placed_at(const float* q, const float* t, const matrix_43T& parent)
{
    const matrix_43T m = uskeleton::mul_43T(uskeleton::local_43T(quat_normalised({q[0], q[1], q[2], q[3]}),
                                                                  {t[0], t[1], t[2], 0}),
                                            parent);
    const _vector p = uskeleton::translation_43T(m);
    return {{p.x, p.y, p.z}};
}

void expect_at(const matrix_43T& m, const placed& want, const char* what)
{
    const _vector p = uskeleton::translation_43T(m);
    EXPECT_NEAR(p.x, want.t[0], 1e-5) << what;
    EXPECT_NEAR(p.y, want.t[1], 1e-5) << what;
    EXPECT_NEAR(p.z, want.t[2], 1e-5) << what;
}

// "wield" holds loc_weapon at one key on the arm for half a second, then on
// the hand; loc_hand keeps its rest offset. Between frames 14 and 15 the
// parent changes: the two keys (one per parent) count equally. The
// additive motion's key applies to the entry of its reference at its
// weight over the entry's; a partition that leaves the hand out gives its
// locators nothing there.
TEST_F(rig_player, locators_follow_their_tracks_across_a_parent_switch_with_additive_keys)
{
    uskeleton::bone_mask both;
    both.set(0);
    both.set(1);
    const uskeleton::locator_def& hand_def = definition().locators[0];
    const uskeleton::locator_def& weapon_def = definition().locators[1];
    ASSERT_EQ(weapon_def.name, str_shared("loc_weapon"));
    // Sets the time of every blend by hand and computes without advancing, so the pose belongs to
    // exactly this time and no fade or event takes part.
    const auto pose_at = [&](float time) {
        for (u32 i = 0; i < player().motion_count(); ++i)
            player().motion_at(i)->time = time;
        player().calculate_bones(both, {});
    };
    // Returns a copy of the transform as it stands when called, so it has to be called again after
    // each pose_at.
    const auto weapon = [&] { return instance->locators()[1].transform; };
    const float rest_q[4] = {0, 0, 0, 1};
    const float hand_t[3] = {hand_def.t.x, hand_def.t.y, hand_def.t.z};

    uskeleton::blend* wield = player().play_motion(1, whole, motion("wield"), {}, nullptr, 1, 1000, 1000);
    ASSERT_NE(wield, nullptr);
    // At 30 frames a second 0.2 s is frame 6, well before the switch between frames 14 and 15, and
    // the 0.7 s used next is frame 21, well after it.
    pose_at(0.2f);
    expect_at(weapon(), placed_at(vfx::rig_wield_q, vfx::rig_wield_t, instance->bones()[vfx::rig_arm].model),
              "on the arm");
    expect_at(instance->locators()[0].transform, placed_at(rest_q, hand_t, instance->bones()[vfx::rig_hand].model),
              "loc_hand at its rest offset");
    pose_at(0.7f);
    expect_at(weapon(), placed_at(vfx::rig_wield_q, vfx::rig_wield_t, instance->bones()[vfx::rig_hand].model),
              "on the hand");
    // Frame 14.5, halfway through the switch. Both parents count equally, so the expected place is
    // the plain mean of the two.
    pose_at(14.5f / 30);
    const placed on_arm = placed_at(vfx::rig_wield_q, vfx::rig_wield_t, instance->bones()[vfx::rig_arm].model);
    const placed on_hand = placed_at(vfx::rig_wield_q, vfx::rig_wield_t, instance->bones()[vfx::rig_hand].model);
    expect_at(weapon(),
              {{(on_arm.t[0] + on_hand.t[0]) / 2, (on_arm.t[1] + on_hand.t[1]) / 2, (on_arm.t[2] + on_hand.t[2]) / 2}},
              "between its two parents");

    // The additive key at half the plain one's weight: half its turn (about
    // x) before the key's rotation, half its offset.
    uskeleton::blend* nudge = player().play_motion(2, whole, motion("wield_add"), {}, nullptr, 1, 1000, 1000);
    ASSERT_NE(nudge, nullptr);
    nudge->amount = 0.5f;
    pose_at(0.2f);
    // The first component of a rotation about x is the sine of half its angle. asin gives that
    // half angle, and half of it again belongs to the same rotation turned only half as far.
    const double half = std::asin(double(vfx::rig_nudge_q[0])) * 0.5;
    const _quat power = {float(std::sin(half)), 0, 0, float(std::cos(half))};
    // The order matters: the additive turn is applied first and the key's own rotation after it.
    // Swapped operands give another rotation, which the comparison of whole matrices below would
    // show.
    const _quat mixed = quat_mul(power, {vfx::rig_wield_q[0], vfx::rig_wield_q[1], vfx::rig_wield_q[2], vfx::rig_wield_q[3]});
    const float mixed_q[4] = {mixed.x, mixed.y, mixed.z, mixed.w};
    const float mixed_t[3] = {vfx::rig_wield_t[0] + 0.5f * vfx::rig_nudge_t[0], vfx::rig_wield_t[1] + 0.5f * vfx::rig_nudge_t[1],
                              vfx::rig_wield_t[2] + 0.5f * vfx::rig_nudge_t[2]};
    const matrix_43T expected =
        uskeleton::mul_43T(uskeleton::local_43T(quat_normalised(mixed), {mixed_t[0], mixed_t[1], mixed_t[2], 0}),
                           instance->bones()[vfx::rig_arm].model);
    expect_at(weapon(), placed_at(mixed_q, mixed_t, instance->bones()[vfx::rig_arm].model), "nudged");
    expect_near(weapon(), expected, "nudged, its rotation too");
    player().remove_blend(nudge);

    // On "trunk" (root and arm): the hand is outside, so past the switch the
    // motion gives loc_weapon only its rest offset on the arm, and loc_hand
    // nothing (its bind pose).
    player().stop();
    ASSERT_NE(player().play_motion(1, trunk, motion("wield"), {}, nullptr, 1, 1000, 1000), nullptr);
    pose_at(0.7f);
    const float weapon_t[3] = {vfx::rig_weapon_offset[0], vfx::rig_weapon_offset[1], vfx::rig_weapon_offset[2]};
    expect_at(weapon(), placed_at(rest_q, weapon_t, instance->bones()[vfx::rig_arm].model), "its rest offset");
    expect_at(instance->locators()[0].transform, placed_at(rest_q, hand_t, instance->bones()[vfx::rig_hand].model),
              "loc_hand's bind pose");
}

// Row-vector transforms in double precision, with the quaternions of
// tests/support, for the expected locators below.
using support::dmul;
using support::dnlerp;
using support::dquat;

// The rotation to the power r, as the player defines it: the fifth-order
// series of sin(r asin |v|) for the vector part (support::dpow is the
// exact power).
dquat series_power(const dquat& q, double r)
{
    // For a unit quaternion this length is the sine of half the rotation's angle, the |v| in the
    // formula above.
    const double o = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const double o3 = o * o * o, o5 = o3 * o * o, r3 = r * r * r, r5 = r3 * r * r;
    // Comes from putting asin o = o + o^3/6 + 3 o^5/40 into sin y = y - y^3/6 + y^5/120 with y = r
    // asin o, and dropping everything above the fifth power. As a check, r = 1 cancels all the
    // higher terms and gives g = o, the unchanged rotation.
    const double g = o * r + o3 * r / 6 + 3 * o5 * r / 40 - r3 * o5 / 12 + r5 * o5 / 120 - r3 * o3 / 6;
    // An identity rotation has no axis and would divide zero by zero; with f = 0 the result is the
    // identity again.
    const double f = o > 0 ? g / o : 0;
    const double s = std::sqrt(1 - g * g);
    // The real part follows from the unit length, which leaves its sign open, so the sign is taken
    // from the input.
    return {q.x * f, q.y * f, q.z * f, q.w < 0 ? -s : s};
}

// p' = p r + t for row vectors p.
struct dxform {
    double r[3][3];
    double t[3];
};

// The signs of the w terms fix the direction of the turn for row vectors. dquat_of relies on the
// same choice: r[2][1] - r[1][2] is 4xw here, from which it gets x back.
dxform dxform_of(const dquat& q, const double (&t)[3])
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}},
            {t[0], t[1], t[2]}};
}

// The engine's matrix keeps one output coordinate in each first index, so the indices are swapped
// to get the row-vector form, and the fourth entries become the translation.
dxform dxform_of(const matrix_43T& m)
{
    dxform out;
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 3; ++c)
            out.r[r][c] = m.m[c][r];
    for (u32 c = 0; c < 3; ++c)
        out.t[c] = m.m[c][3];
    return out;
}

// a followed by b.
dxform dfollowed(const dxform& a, const dxform& b)
{
    // Cleared first, because the loops below add the products into it.
    dxform out{};
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 3; ++c)
            for (u32 k = 0; k < 3; ++k)
                out.r[r][c] += a.r[r][k] * b.r[k][c];
    for (u32 c = 0; c < 3; ++c)
        out.t[c] = b.t[c] + a.t[0] * b.r[0][c] + a.t[1] * b.r[1][c] + a.t[2] * b.r[2][c];
    return out;
}

// The unit quaternion of a rotation (the inverse of dxform_of).
dquat dquat_of(const dxform& m)
{
    const double (&a)[3][3] = m.r;
    // Each branch divides by four times one component, and the choice falls on one that is not
    // near zero. A half turn about x has trace -1, so dividing by w would mean dividing by zero;
    // the second branch has s = 2 x sqrt(4) = 4 and gives x = 1.
    const double trace = a[0][0] + a[1][1] + a[2][2];
    dquat q;
    if (trace > 0) {
        const double s = 2 * std::sqrt(1 + trace);
        q = {(a[2][1] - a[1][2]) / s, (a[0][2] - a[2][0]) / s, (a[1][0] - a[0][1]) / s, s / 4};
    } else if (a[0][0] > a[1][1] && a[0][0] > a[2][2]) {
        const double s = 2 * std::sqrt(1 + a[0][0] - a[1][1] - a[2][2]);
        q = {s / 4, (a[0][1] + a[1][0]) / s, (a[0][2] + a[2][0]) / s, (a[2][1] - a[1][2]) / s};
    } else if (a[1][1] > a[2][2]) {
        const double s = 2 * std::sqrt(1 + a[1][1] - a[0][0] - a[2][2]);
        q = {(a[0][1] + a[1][0]) / s, s / 4, (a[1][2] + a[2][1]) / s, (a[0][2] - a[2][0]) / s};
    } else {
        const double s = 2 * std::sqrt(1 + a[2][2] - a[0][0] - a[1][1]);
        q = {(a[0][2] + a[2][0]) / s, (a[1][2] + a[2][1]) / s, s / 4, (a[1][0] - a[0][1]) / s};
    }
    return q;
}

// One key a blend gives a locator: in the frame of the bone `parent`.
struct dkey {
    dquat q;
    double t[3];
    double weight;
    u16 parent;
};

// The locator of the base and additive keys: each list folded per parent
// (heaviest first, each key at its share of the summed weight), each
// additive entry applied to the base entry of its parent (its power by
// their weights' ratio before the base rotation, its offset at that ratio),
// the entries carried by their parents' model transforms, then blended in
// parent order.
dxform composed_locator(std::vector<dkey> base, std::vector<dkey> additive, const dxform* models)
{
    // The fold compares each key only with the last entry it wrote, so keys of the same parent
    // must stand next to each other: that is the sort's first criterion. The second puts the
    // heaviest first, since the result of successive interpolation depends on the order; equal
    // weights keep their given order.
    const auto fold = [](std::vector<dkey>& keys) {
        std::stable_sort(keys.begin(), keys.end(), [](const dkey& a, const dkey& b) {
            return a.parent != b.parent ? a.parent < b.parent : a.weight > b.weight;
        });
        std::vector<dkey> out;
        for (const dkey& k : keys) {
            if (out.empty() || out.back().parent != k.parent) {
                out.push_back(k);
                continue;
            }
            dkey& e = out.back();
            // A running weighted mean. For weights 1, 0.5 and 0.25 the shares are 0.5 / 1.5 = 1/3
            // and 0.25 / 1.75 = 1/7, after which each key counts by its part of 1.75.
            const double s = k.weight / (e.weight + k.weight);
            e.q = dnlerp(e.q, k.q, s);
            for (u32 c = 0; c < 3; ++c)
                e.t[c] += s * (k.t[c] - e.t[c]);
            e.weight += k.weight;
        }
        return out;
    };
    std::vector<dkey> entries = fold(base);
    for (const dkey& a : fold(additive))
        for (dkey& e : entries)
            if (e.parent == a.parent) {
                // The additive weight is measured against the summed weight of the base entry, up
                // to a full application. With 0.5 over the 1.75 of the first row's arm entry, r is
                // about 0.286.
                const double r = std::clamp(a.weight / e.weight, 0.0, 1.0);
                e.q = dmul(series_power(a.q, r), e.q);
                for (u32 c = 0; c < 3; ++c)
                    e.t[c] += r * a.t[c];
                // After the fold there is at most one base entry per parent, so the search can
                // end. An additive entry whose parent has no base entry changes nothing.
                break;
            }
    dquat q{};
    double t[3] = {};
    double sum = 0;
    for (const dkey& e : entries) {
        // Entries of different parents are keys in different frames and cannot be mixed directly.
        // Each one is first carried to model space by its parent's transform, and only there are
        // they blended.
        const dxform model = dfollowed(dxform_of(e.q, e.t), models[e.parent]);
        const dquat mq = dquat_of(model);
        // The same running mean across parents. At the switch the arm's entry weighs 1.75 and the
        // hand's 0.25, so the hand counts 0.25 / 2 = 0.125. The first entry, with nothing summed
        // yet, is taken as it is.
        const double s = e.weight / (sum + e.weight);
        q = sum == 0 ? mq : dnlerp(q, mq, s);
        for (u32 c = 0; c < 3; ++c)
            t[c] = sum == 0 ? model.t[c] : t[c] + s * (model.t[c] - t[c]);
        sum += e.weight;
    }
    return dxform_of(q, t);
}

// "wield" on "trunk" (root and arm) and on "arm" (arm and hand), "plain"
// turning the arm, all three giving loc_weapon keys (plain has no track:
// the rest offset), and "wield_add" over them at once. Before the switch
// every key hangs on the arm; past it trunk's wield leaves the hand out and
// gives the rest offset, arm's hangs on the hand; at the switch arm's gives
// one key on each parent. The additive key applies at its weight over the
// arm entry's summed weight.
TEST_F(rig_player, locators_of_additive_and_partitioned_blends_at_once_follow_a_double_composition)
{
    struct playing {
        const char* motion;
        u16 partition;
        float amount;
    };
    const playing blends[] = {
        {"wield", trunk, 1.0f}, {"wield", arm, 0.25f}, {"plain", whole, 0.5f}, {"wield_add", whole, 0.5f}};
    // Each blend gets a channel of its own, so no start replaces an earlier one and all four take
    // part at once.
    for (u32 channel = 0; channel < std::size(blends); ++channel) {
        const playing& p = blends[channel];
        uskeleton::blend* b =
            player().play_motion(channel + 1, p.partition, motion(p.motion), {}, nullptr, 1, 1000, 1000);
        ASSERT_NE(b, nullptr) << p.motion;
        // The amounts are set by hand, since they are the weights that the expected keys below are
        // written with.
        b->amount = p.amount;
    }
    ASSERT_EQ(player().motion_count(), std::size(blends)) << "all four play at once";

    const dquat rest_q = {0, 0, 0, 1};
    const dquat wield_q = {vfx::rig_wield_q[0], vfx::rig_wield_q[1], vfx::rig_wield_q[2], vfx::rig_wield_q[3]};
    const dquat nudge_q = {vfx::rig_nudge_q[0], vfx::rig_nudge_q[1], vfx::rig_nudge_q[2], vfx::rig_nudge_q[3]};
    const auto key = [](const dquat& q, const float (&t)[3], double weight, u16 parent) {
        return dkey{q, {t[0], t[1], t[2]}, weight, parent};
    };
    const dkey rest_on_trunk = key(rest_q, vfx::rig_weapon_offset, 1.0, vfx::rig_arm);
    const dkey plain_rest = key(rest_q, vfx::rig_weapon_offset, 0.5, vfx::rig_arm);
    const dkey nudge = key(nudge_q, vfx::rig_nudge_t, 0.5, vfx::rig_arm);
    struct row {
        const char* what;
        float time;
        std::vector<dkey> base;
    };
    const auto wield = [&](double weight, u16 parent) { return key(wield_q, vfx::rig_wield_t, weight, parent); };
    // Each row lists the base keys that the three plain blends give loc_weapon at that time. The
    // additive key is the same in all rows and always hangs on the arm, so past the switch it does
    // not touch the hand's entry.
    const row rows[] = {
        {"before the switch, all on the arm", 0.2f, {wield(1.0, vfx::rig_arm), wield(0.25, vfx::rig_arm), plain_rest}},
        {"at the switch", 14.5f / 30,
         {rest_on_trunk, wield(0.25, vfx::rig_arm), wield(0.25, vfx::rig_hand), plain_rest}},
        {"past the switch", 0.7f, {rest_on_trunk, wield(0.25, vfx::rig_hand), plain_rest}},
    };
    uskeleton::bone_mask all;
    for (u32 b = 0; b < vfx::test_rig_bones; ++b)
        all.set(b);
    for (const row& r : rows) {
        for (u32 i = 0; i < player().motion_count(); ++i)
            player().motion_at(i)->time = r.time;
        player().calculate_bones(all, {});
        // The expected locators are built on the bones the player has just computed, so the tight
        // tolerance measures the locator's composition alone and not the rounding of the bone
        // pass.
        dxform models[vfx::test_rig_bones];
        for (u32 b = 0; b < vfx::test_rig_bones; ++b)
            models[b] = dxform_of(instance->bones()[b].model);
        // On an unturned arm, a composition that left out or misplaced the parent's rotation could
        // still give the right answer.
        ASSERT_GT(std::fabs(models[vfx::rig_arm].r[0][1]), 1e-3) << r.what << ": the arm is turned";
        const dxform want = composed_locator(r.base, {nudge}, models);
        const dxform got = dxform_of(instance->locators()[1].transform);
        // Float rounding of some thirty products and sums on values below 1
        // (the differences seen are below 1e-7); the exact power in place
        // of the series would be about 5e-6 off.
        constexpr double tolerance = 5e-7;
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_NEAR(got.t[i], want.t[i], tolerance) << r.what << ": translation " << i;
            for (u32 c = 0; c < 3; ++c)
                EXPECT_NEAR(got.r[i][c], want.r[i][c], tolerance) << r.what << ": rotation " << i << c;
        }
    }
}

TEST_F(rig_player, additive_blends_fade_out_at_their_end_and_held_blends_stay)
{
    for (bool hold : {false, true}) {
        player().stop();
        uskeleton::blend* b = player().play_motion(1, whole, motion("additive"), {}, nullptr, 1, 1000, 1000);
        ASSERT_NE(b, nullptr);
        b->flags &= u8(~uskeleton::blend::flag_looped);
        if (hold)
            b->flags |= uskeleton::blend::flag_hold;
        player().i_update_tracks(0.5f);
        EXPECT_EQ(b->state, uskeleton::blend::state_playing);
        // The time reaches 1.1 s, past the end. An additive motion that does not loop starts to
        // fade there and keeps its last frame, and the blend is still in the list after this step
        // even at an instant falloff.
        player().i_update_tracks(0.6f);
        ASSERT_EQ(player().motion_count(), 1u);
        EXPECT_EQ(b->state, uskeleton::blend::state_fading_out) << "at its end";
        EXPECT_FLOAT_EQ(b->time, b->length);
        // Long enough for any fade to end. A blend without the hold flag is removed, so b may be
        // read afterwards only in the held case, where it stays with an amount of 0.
        player().i_update_tracks(5.0f);
        EXPECT_EQ(player().motion_count(), hold ? 1u : 0u) << (hold ? "held" : "faded out");
        if (hold) {
            EXPECT_EQ(b->amount, 0.0f);
        }
    }
}

TEST_F(skeleton_instance, events_carry_their_lateness_across_wraps_and_muted_blends_fire_none)
{
    uskeleton::blend* walk = play("walk");
    ASSERT_NE(walk, nullptr);
    // A single step over two wraps must still fire each tag it passes, in order: 0, 0.5, 1, 1.5
    // and 2 s. Times count on across the wraps, and each lateness is the 2.2 s reached less the
    // tag's time, so 1.7 for the second.
    player().i_update_tracks(2.2f);
    EXPECT_EQ(tags.names, (std::vector<std::string>{"step_left", "step_right", "step_left", "step_right",
                                                    "step_left"}));
    const float expected_times[] = {0, 0.5f, 1, 1.5f, 2};
    for (u32 i = 0; i < tags.lates.size(); ++i) {
        EXPECT_NEAR(tags.times[i], expected_times[i], 1e-5f) << i;
        EXPECT_NEAR(tags.lates[i], 2.2f - expected_times[i], 1e-5f) << i;
    }
    // From 2.2 to 5.2 s the tags at 2.5, 3, 3.5, 4, 4.5 and 5 are passed, six more to make 11. The
    // time is then past four lengths and is brought back, and the next tag time has to go with it,
    // or the events would fall silent until the time caught up.
    player().i_update_tracks(3.0f);
    EXPECT_LT(walk->time, 1.0f) << "past four lengths it is brought back";
    EXPECT_GT(walk->next_tag_time, walk->time) << "and its next event with it";
    const size_t heard = tags.names.size();
    EXPECT_EQ(heard, 11u);
    // The following second passes two more tags, so an unchanged count shows that the flag keeps
    // them quiet.
    walk->flags |= uskeleton::blend::flag_events_muted;
    player().i_update_tracks(1.0f);
    EXPECT_EQ(tags.names.size(), heard);
}

TEST_F(skeleton_instance, saved_blends_load_by_name_with_their_keys_and_damage_is_dropped)
{
    const auto load = [](const vfx::object_state_fields& fields, direct_player& into) {
        const vfx::bytes data =
            vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_direct_player_state(out, fields); });
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
        ASSERT_TRUE(in);
        into.load_active(*in, 30);
        // Reading must end in step with the data: a motion that is dropped still has all its
        // fields read, or the blend after it would start in the wrong place.
        EXPECT_FALSE(in->failed());
    };
    direct_player loaded(*instance);
    support::log_capture log;
    // The unknown name stands in the middle on purpose. The blend after it has to load properly,
    // and it moves up to place 1.
    load({.player_motions = {"walk", "gone", "idle"}, .player_flags = 0x23}, loaded);
    ASSERT_EQ(loaded.motion_count(), 2u) << "the unknown motion is read in full and dropped";
    EXPECT_TRUE(log.has("'gone' is not in the motion set"));
    EXPECT_EQ(loaded.motion_at(1)->motion, motion("idle"));
    EXPECT_FLOAT_EQ(loaded.motion_at(0)->time, 0.25f);
    EXPECT_FLOAT_EQ(loaded.motion_at(0)->root_q.y, -0.6f) << "inverse keys under flag 0x20";
    EXPECT_FLOAT_EQ(loaded.motion_at(0)->root_t.z, -2.0f);
    EXPECT_FLOAT_EQ(loaded.root_key().rotation.y, 0.6f) << "the root key after the blends";
    EXPECT_FLOAT_EQ(loaded.root_key().position.x, 1.0f);

    // Each load replaces what the player held before, so the count is not added to the two blends
    // already there. One motion more than the player has room for is dropped.
    load({.player_motions = std::vector<std::string>(17, "walk")}, loaded);
    EXPECT_EQ(loaded.motion_count(), direct_player::max_motions) << "16 of 17 kept";
    load({.player_motions = {"idle"}, .player_time = std::nanf("")}, loaded);
    EXPECT_EQ(loaded.motion_count(), 0u) << "a time that is not a number";

    // A player's own save loads back alike.
    play("walk")->flags |= uskeleton::blend::flag_inverse_keys;
    player().play_motion(2, 0, motion("idle"), {}, nullptr, 1, 3, 6);
    player().i_update_tracks(0.3f);
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0x34);
        player().save_active(*out);
    }
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
    loaded.load_active(*in, 30);
    ASSERT_EQ(loaded.motion_count(), 2u);
    for (u32 i = 0; i < 2; ++i) {
        const uskeleton::blend& a = *player().motion_at(i);
        const uskeleton::blend& b = *loaded.motion_at(i);
        EXPECT_EQ(b.state, a.state);
        EXPECT_EQ(b.flags, a.flags);
        EXPECT_FLOAT_EQ(b.falloff, a.falloff);
        EXPECT_FLOAT_EQ(b.next_tag_time, a.next_tag_time);
        EXPECT_EQ(b.next_tag, a.next_tag);
        EXPECT_FLOAT_EQ(b.length, a.length);
    }
}

TEST_F(skeleton_instance, blends_mix_by_weight_within_their_partitions)
{
    instance->mode = cskeleton::mode_root_mover;
    const uskeleton::motion* walk_m = resident_motion(definition(), motion("walk"));
    const uskeleton::motion* idle_m = resident_motion(definition(), motion("idle"));
    ASSERT_TRUE(walk_m && idle_m);
    uskeleton::blend* walk = play("walk");
    uskeleton::blend* idle = player().play_motion(2, whole, motion("idle"), {}, nullptr, 1, 1000, 1000);
    ASSERT_TRUE(walk && idle);
    // Both times are kept from running, so the two motions stay at 0.4 s however often they are
    // posed below.
    walk->flags &= u8(~uskeleton::blend::flag_time_runs);
    idle->flags &= u8(~uskeleton::blend::flag_time_runs);
    walk->time = idle->time = 0.4f;
    // Left unset on purpose: calc_motion fills in the bones that a motion animates, and the test
    // reads only the pelvis, after checking that both motions have a track for it.
    uskeleton::bone_key walk_keys[cskeleton::max_bones], idle_keys[cskeleton::max_bones];
    uskeleton::calc_motion(walk_keys, 0.4f, *walk_m);
    uskeleton::calc_motion(idle_keys, 0.4f, *idle_m);
    const auto pose = [&] {
        player().calculate_bones({}, {});
    };
    const u16 both = pelvis;  // animated by both motions
    ASSERT_TRUE(walk_m->track_mask.test(both) && idle_m->track_mask.test(both));

    // Equal weights: the normalised halfway rotation.
    walk->weight = idle->weight = 0.5f;
    pose();
    _quat a = walk_keys[both].q, b = idle_keys[both].q;
    // Opposite signs can stand for the same rotation, and adding such a pair would nearly cancel
    // out. One of them is turned over first, so that the mean lies on the shorter way between
    // them.
    if (quat_dot(a, b) < 0)
        b = {-b.x, -b.y, -b.z, -b.w};
    uskeleton::bone_key halfway = walk_keys[both];
    halfway.q = quat_normalised({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, (a.w + b.w) / 2});
    halfway.t = {(walk_keys[both].t.x + idle_keys[both].t.x) / 2, (walk_keys[both].t.y + idle_keys[both].t.y) / 2,
                 (walk_keys[both].t.z + idle_keys[both].t.z) / 2, 0};
    expect_near(instance->bones()[both].model, expected_model(halfway, both), "halfway");

    // A weight too small to count leaves walk alone.
    idle->weight = 1e-8f;
    walk->weight = 1;
    pose();
    expect_near(instance->bones()[both].model, expected_model(walk_keys[both], both), "idle has no influence");

    // Idle on the upper partition (spine and head) over walk everywhere:
    // the pelvis is walk's alone, the spine (walk's rest key) takes idle's
    // share.
    const matrix_43T spine_at_rest = instance->bones()[spine].model;
    // Back at full weight but only on partition 0. The pelvis lies outside it, so it must come out
    // as if idle were not playing, although the two weights are now equal.
    idle->weight = 1;
    idle->partition = 0;
    pose();
    expect_near(instance->bones()[both].model, expected_model(walk_keys[both], both), "outside the partition");
    const matrix_43T& spine_now = instance->bones()[spine].model;
    float moved = 0;
    // Sums the size of all the differences, so changes in opposite directions cannot cancel each
    // other.
    for (u32 c = 0; c < 3; ++c)
        for (u32 r = 0; r < 4; ++r)
            moved += std::fabs(spine_now.m[c][r] - spine_at_rest.m[c][r]);
    EXPECT_GT(moved, 1e-4f)        << "inside it idle takes part";
}

// Lifts the model transform of the bones it is given by `lift`.
class lifting_callback final : public uskeleton::bone_callback {
public:
    // The transform is passed by reference and changed in place, so the bone keeps what is written
    // here.
    void callback(_matrix& model, const uskeleton::bone_def*, u32) override
    {
        model.c.y += lift;
        ++calls;
    }
    float lift = 0;
    int calls = 0;
};

TEST_F(skeleton_instance, bones_placed_directly_equal_those_placed_bone_by_bone)
{
    uskeleton::blend* walk = play("walk");
    uskeleton::blend* idle = player().play_motion(2, whole, motion("idle"), {}, nullptr, 1, 1000, 1000);
    ASSERT_TRUE(walk && idle);
    walk->flags &= u8(~uskeleton::blend::flag_time_runs);
    idle->flags &= u8(~uskeleton::blend::flag_time_runs);
    walk->time = idle->time = 0.3f;
    // Unequal weights, 1 against 0.4, so that the two ways of computing are also compared on how
    // they share out the blends.
    idle->weight = 0.4f;
    player().calculate_bones({}, {});  // no callback, no facial frame, no root extraction: directly
    std::vector<matrix_43T> direct;
    for (u32 b = 0; b < bones; ++b)
        direct.push_back(instance->bones()[b].model);

    lifting_callback lifting;
    // Setting a callback for a single bone makes the whole pass go bone by bone. With a lift of 0
    // it changes nothing, so every bone must match the direct result.
    instance->bone_callback = &lifting;
    instance->callback_bones.set(head);
    player().calculate_bones({}, {});
    EXPECT_EQ(lifting.calls, 1);
    for (u32 b = 0; b < bones; ++b)
        expect_near(instance->bones()[b].model, direct[b], "bone by bone, the callback doing nothing");
    lifting.lift = 1;
    player().calculate_bones({}, {});
    EXPECT_NEAR(instance->bones()[head].model.m[1][3], direct[head].m[1][3] + 1, 1e-5f) << "the head lifted";
    expect_near(instance->bones()[l_thigh].model, direct[l_thigh], "a bone the callback does not take");
    // The callback is a local of this test and the instance outlives it, so the pointer is taken
    // off before the test returns.
    instance->bone_callback = nullptr;
    instance->callback_bones.reset(head);
}

} // namespace

namespace {

_vector row_point(const _vector& p, const _matrix& m)
{
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + m.c.z, 0};
}

TEST_F(skeleton_instance, show_bind_transforms_that_m2b_undoes_and_locators_on_them)
{
    u_vector<_matrix> all;
    instance->dbg_bind_transform(all);
    ASSERT_EQ(all.size(), bones);
    for (u16 b = 0; b < bones; ++b) {
        const _matrix one = instance->dbg_bind_transform(b);
        EXPECT_FLOAT_EQ(one.c.x, all[b].c.x);
        EXPECT_FLOAT_EQ(one.c.y, all[b].c.y);
        // The bone's origin in model space, taken back to bone space by m2b.
        const matrix_43T& m2b = definition().bones[b].m2b;
        const _vector p = one.c;
        // A bone's own origin is zero in bone space, so m2b applied to its model-space position
        // has to give zero in each coordinate.
        for (u32 r = 0; r < 3; ++r)
            EXPECT_NEAR(m2b.m[r][0] * p.x + m2b.m[r][1] * p.y + m2b.m[r][2] * p.z + m2b.m[r][3], 0.0f, 1e-4f) << b;
    }
    u_vector<_matrix> locators;
    instance->dbg_locator_bind_transform(locators);
    ASSERT_EQ(locators.size(), 2u);
    for (u32 l = 0; l < 2; ++l) {
        const uskeleton::locator_def& def = definition().locators[l];
        // parent_id is used as an index into the bone list just below, so it has to be a bone and
        // not an id beyond them.
        ASSERT_LT(def.parent_id, bones) << "the demo's locators hang on bones";
        const _vector expected = row_point(def.t, all[def.parent_id]);
        EXPECT_NEAR(locators[l].c.x, expected.x, 1e-4f);
        EXPECT_NEAR(locators[l].c.y, expected.y, 1e-4f);
        EXPECT_NEAR(locators[l].c.z, expected.z, 1e-4f);
    }
    EXPECT_FLOAT_EQ(instance->dbg_bind_transform(u16(500)).c.x, 0.0f) << "no such bone: the identity";
    EXPECT_EQ(skeletons().load_state(nullptr, 0), nullptr);
}

TEST_F(skeleton_instance, a_player_at_rest_keeps_no_update_time_and_saves_alike)
{
    // Takes the player's whole saved state as bytes, so comparing two of them catches a change in
    // any saved field.
    const auto saved = [this] {
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        {
            u_archive_ptr out = create_u_archive_stream(storage, 0x34);
            player().save_active(*out);
        }
        return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
    };
    ASSERT_NE(player().i_play_motion(layer, whole, motion("walk"), 1000, 1000, 1, 0, 0, 0, {}, nullptr, 1, 0, 0),
              nullptr);
    EXPECT_FALSE(player().at_rest()) << "its time runs";
    // Twelve steps of 100 ms reach past walk's one second. Started in this way the motion does not
    // loop, so it stops at its end and nothing is left for an update to change.
    for (u32 i = 0; i < 12; ++i) {
        clock.advance(100);
        player().update_tracks();
    }
    EXPECT_TRUE(player().at_rest()) << "played once: the last frame held";
    const std::vector<u8> held = saved();
    clock.advance(100);
    player().update_tracks();
    EXPECT_EQ(saved(), held) << "updates at rest change nothing";
    // At 5 per second the blend needs 0.2 s to go, so it is still there, and its falling amount is
    // work for the next updates.
    player().fade_motion(layer, whole, 5, 0, 0);
    EXPECT_FALSE(player().at_rest()) << "fading";
}

// ---- root movement of the direct player -----------------------------------------

uskeleton::motion_key key_of(float angle_y, float x, float z)
{
    uskeleton::motion_key k;
    // A quaternion holds the sine and cosine of half the angle, so a quarter turn about y uses an
    // eighth of a circle.
    k.rotation = {0, std::sin(angle_y / 2), 0, std::cos(angle_y / 2)};
    k.position = {x, 0, z, 0};
    return k;
}

struct accumulate_case {
    const char* what;
    std::vector<uskeleton::movement_element> elements;
    // The expected result as a turn about y and a movement in the ground plane; each element above
    // is a delta, its weight and whether it is additive.
    float angle_y, x, z;
};

TEST(movement_accumulation, blends_the_deltas_of_the_moving_motions)
{
    const float quarter = 1.5707964f;
    // In the last case the plain pair averages z = 2 and 4 to 3 with no turn. The additive delta
    // at half weight then adds half of its quarter turn and half of its z of 2, giving a turn of
    // quarter / 2 and z = 3 + 1 = 4. It stands between the two plain ones, so the result must not
    // depend on plain elements being adjacent.
    const std::vector<accumulate_case> cases = {
        {"none: the identity", {}, 0, 0, 0},
        {"one: its delta", {{key_of(quarter, 1, 2), 0.3f, false}}, quarter, 1, 2},
        {"two of equal weight: halfway",
         {{key_of(0, 0, 1), 0.5f, false}, {key_of(quarter, 2, 3), 0.5f, false}}, quarter / 2, 1, 2},
        {"two weighing almost nothing: the first",
         {{key_of(0, 0, 1), 0.0002f, false}, {key_of(quarter, 2, 3), 0.0002f, false}}, 0, 0, 1},
        {"a plain pair and an additive layer at half weight",
         {{key_of(0, 0, 2), 1.0f, false}, {key_of(quarter, 0, 2), 0.5f, true}, {key_of(0, 0, 4), 1.0f, false}},
         quarter / 2, 0, 4},
    };
    for (const accumulate_case& c : cases) {
        // A copy, because movement_accumulate takes the elements through a pointer it may write
        // to, and the cases are const.
        std::vector<uskeleton::movement_element> e = c.elements;
        uskeleton::motion_key out;
        uskeleton::movement_accumulate(e.data(), u32(e.size()), out);
        const uskeleton::motion_key want = key_of(c.angle_y, c.x, c.z);
        EXPECT_NEAR(std::fabs(quat_dot(out.rotation, want.rotation)), 1.0f, 1e-4f) << c.what;
        EXPECT_NEAR(out.position.x, want.position.x, 1e-4f) << c.what;
        EXPECT_NEAR(out.position.z, want.position.z, 1e-4f) << c.what;
    }
}

// The demo walk taken as a motion that carries movement (its root block
// moves 1.4 m forward over its one-second cycle).
class moving_walk : public skeleton_instance {
protected:
    moving_walk()
    {
        walk = resident_motion(definition(), motion("walk"));
        if (walk) {
            // The motion belongs to the shared content, so its flags are kept here and put back by
            // the destructor, while the base class still holds that content.
            saved_flags = walk->flags;
            walk->flags |= uskeleton::motion::flag_xform;
        }
    }
    ~moving_walk() override
    {
        if (walk)
            walk->flags = saved_flags;
    }
    // The root block's forward position at `t` seconds of the cycle.
    float forward_at(float t)
    {
        _quat q;
        _vector p;
        as::bone_motion_blend_movement(q, p, t, *walk, true, false);
        return p.z;
    }
    // The root's travel at the end of the cycle: the cyclic sampler with
    // its wrap switch (the last frame on into the next cycle's first).
    float cycle_end()
    {
        _quat q;
        _vector p;
        (void)as::bone_motion_blend_movement(q, p, 1.0f, 1, *walk);
        return p.z;
    }
    // Moves the clock and takes the step's movement.
    // (The engine's clock moves at most 200 ms a frame.)
    bool step(u32 ms, uskeleton::motion_key& key, uskeleton::move_ideal& ideal)
    {
        // The time is passed on in pieces of at most 100 ms, 250 as 100 + 100 + 50, but the
        // movement is taken once at the end. The player therefore sees one step of the full
        // length.
        for (; ms > 100; ms -= 100)
            clock.advance(100);
        clock.advance(ms);
        return player().movement_update(key, ideal);
    }

    uskeleton::motion* walk = nullptr;
    u16 saved_flags = 0;
};

TEST_F(moving_walk, each_step_gives_the_movement_since_the_last_and_a_wrap_goes_on_forward)
{
    ASSERT_NE(walk, nullptr);
    uskeleton::motion_key key;
    uskeleton::move_ideal ideal;
    EXPECT_FALSE(step(1, key, ideal)) << "nothing moves";
    ASSERT_NE(play("walk"), nullptr);
    ASSERT_TRUE(step(1, key, ideal));  // the player's clock starts
    // A reference to the live blend, so played.time below always shows the time after the latest
    // step.
    const uskeleton::blend& played = *player().motion_at(0);
    ASSERT_TRUE(step(300, key, ideal));
    const float t1 = played.time;
    EXPECT_NEAR(key.position.z, forward_at(t1), 1e-4f) << "the first step: the whole root key";
    EXPECT_NE(ideal.flags & uskeleton::move_ideal::current_key_given, 0u);
    ASSERT_TRUE(step(300, key, ideal));
    const float t2 = played.time;
    EXPECT_NEAR(key.position.z, forward_at(t2) - forward_at(t1), 1e-4f) << "then the change only";
    // Goes from about 0.6 to 1.1 s, across the end of the cycle. The plain difference of the two
    // positions would be negative there, as the root block starts again from the beginning.
    ASSERT_TRUE(step(500, key, ideal));
    EXPECT_GT(played.time, played.length) << "wrapped (times run on past the cycle)";
    // The rest of the cycle and the start of the next: about 0.9 m (a
    // cycle is measured to its last frame).
    EXPECT_GT(key.position.z, 0.75f) << "on forward, not back by a cycle";
    EXPECT_LT(key.position.z, 1.0f);
    player().fade_motion(layer, whole, 1000, 0, 0);
    EXPECT_FALSE(step(10, key, ideal));
}

TEST_F(moving_walk, a_live_position_target_starts_the_ideal_move_once)
{
    ASSERT_NE(walk, nullptr);
    gtl::intrusive_ptr<uobject> owner(new uobject);
    owner->xform = m4f_identity;
    // The owner stands at x = 5 and the target 10 straight ahead of it in z, so each coordinate
    // checked below shows which of the two it came from.
    owner->xform.c = {5, 0, 0, 1};
    instance->owner = owner;
    gtl::intrusive_ptr<uobject> target(new uobject);
    target->xform = m4f_identity;
    target->xform.c = {5, 0, 10, 1};
    uskeleton::variant at;
    // The variant holds the target weakly, so resetting the local pointer near the end is enough
    // to let the target die.
    at.assign(gtl::weak_ptr<uobject>(target));

    ASSERT_NE(play("walk"), nullptr);
    uskeleton::motion_key key;
    uskeleton::move_ideal ideal;
    ASSERT_TRUE(step(1, key, ideal));
    ASSERT_TRUE(step(250, key, ideal));
    // Read before the request, since the move counts as started at the last update's time and not
    // at the time of the step that follows.
    const u32 started = engine.timing().engine_time();
    player().move_ideal_params(at, {}, {});
    ASSERT_TRUE(step(100, key, ideal));
    EXPECT_EQ(ideal.reserved, started) << "the start time";
    EXPECT_NEAR(ideal.key0.position.x, 5.0f, 1e-5f) << "key 0: the owner's placement";
    EXPECT_NEAR(ideal.key1.position.z, forward_at(0.25f), 1e-4f) << "key 1: the movement done at the start";
    // The correction covers only what the cycle has still to give: its full travel less the part
    // done in the first 0.25 s.
    EXPECT_NEAR(ideal.correction.position.z, cycle_end() - forward_at(0.25f), 2e-3f)
        << "key 5: on to the end of the cycle";
    EXPECT_GT(cycle_end(), forward_at(29.0f / 30) + 0.01f) << "the end, not the last frame nor the next start";
    EXPECT_NEAR(ideal.target_position.z, 10.0f, 1e-5f);
    EXPECT_NEAR(ideal.target_rotation.w, 1.0f, 1e-5f) << "no rotation target: the identity";
    EXPECT_EQ(ideal.flags & 0x0Fu, uskeleton::move_ideal::target_position_given | uskeleton::move_ideal::toward_end |
                                        uskeleton::move_ideal::correct_by_key);
    // The 0.25 s already played when the move began plus the 100 ms step.
    EXPECT_NEAR(ideal.time, 0.35f, 1e-3f) << "progress";

    player().move_ideal_params(at, {}, {});
    ASSERT_TRUE(step(100, key, ideal));
    EXPECT_EQ(ideal.reserved, started) << "the same target does not restart the move";
    // Drops the strong reference held here, after which the next step has to notice that the
    // target is gone and clear both target flags.
    target.reset();
    ASSERT_TRUE(step(100, key, ideal));
    EXPECT_EQ(ideal.flags & 0x3u, 0u) << "a dead target gives no target";
    instance->owner.reset();
}

} // namespace
