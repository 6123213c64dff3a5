// Where an NPC looks: the angle arithmetic, an interest's weight over its
// lifetime (damaged times and ramps included), the lists' adding, cleanup
// and saves, the choice among the three lists, the turning of head, aim
// and eyes, and the script's "set interest".

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <limits>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/look/ai_interest.h"
#include "ai/look/ai_look_manager.h"
#include "ai/look/look_angles.h"
#include "ai/memory/perception_world.h"
#include "core/threading/taskpool.h"
#include "ai/tasks/do_nothing_task.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace look_cases {

using body_type = uobject_t<base_npc, 0, 25>;
// Weights run from 0 to 1, so this allows an error of a tenth of a percent of the full range.
constexpr float eps = 1e-3f;

// A brain with only the do-nothing task, looking and turning its head.
class looking_brain final : public base_brain_unit {
public:
    // The task list is given the address of a member, so the task lives as long as the brain that
    // runs it.
    void add_tasks() override { tasks.add_task(&idle); }
    class do_nothing_task idle{true};
};

// Counts its calls; one of them reads the list it was told from (a call
// made under the list's lock would never return).
struct listener {
    // Notes the list's size at the moment of the call, which also shows whether ended entries were
    // taken out before their callbacks ran. Without a watched list it just counts.
    void on_end()
    {
        ++ended;
        if (watched)
            seen_size = watched->size();
    }
    void on_aimed() { ++aimed; }
    // The callback is bound to this object, so the listener has to outlive the interests that
    // carry it.
    serializable_callback end() { return serializable_callback::bind<&listener::on_end>(this, 0); }
    serializable_callback aim() { return serializable_callback::bind<&listener::on_aimed>(this, 0); }
    int ended = 0;
    int aimed = 0;
    const ai_interests* watched = nullptr;
    // A value no test expects, so a callback that never ran cannot pass for one that saw an empty
    // list.
    u32 seen_size = 0xFFFF;
};

// Passes a pointer into the vector; the tests keep the vector alive until the archive is gone.
u_archive_ptr reader(const std::vector<u8>& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// Fills the fields directly instead of going through create_interest(), so that reversed times and
// odd ramps reach calc_interest() unaltered. The ramp is already a share of the lifetime here, not
// a time.
ai_interest lasting(u32 start, u32 end, float ramp, float weight = 1.0f)
{
    ai_interest i;
    i.start_time = start;
    i.end_time = end;
    i.ramp = ramp;
    i.interest = weight;
    return i;
}

// ---- angles ----------------------------------------------------------------------

TEST(look_angles, quantise_wrap_difference_and_approach)
{
    using namespace look_angles;
    EXPECT_NEAR(quantise(0.5f), 0.5f, 1e-4f);
    EXPECT_NEAR(quantise(-0.5f), two_pi - 0.5f, 1e-4f) << "a fraction of a turn: [0, 2 pi)";
    // Wrapping brings an angle to within half a turn of 0: 3.5 becomes about -2.783.
    EXPECT_NEAR(wrap(3.5f), 3.5f - two_pi, 1e-6f);
    EXPECT_NEAR(wrap(-3.5f), two_pi - 3.5f, 1e-6f);
    // 3 - (-3) is 6, nearly a full turn; taking one turn off leaves about -0.283.
    EXPECT_NEAR(difference(3.0f, -3.0f), 6.0f - two_pi, 1e-3f) << "the short way round";
    // The third argument is the largest step, so 0 moves a quarter of the way to 1.
    EXPECT_NEAR(approach(0.0f, 1.0f, 0.25f), 0.25f, 1e-3f);
    EXPECT_NEAR(approach(0.0f, -1.0f, 0.25f), -0.25f, 1e-3f) << "wrapped, not 2 pi - 0.25";
    EXPECT_NEAR(approach(0.9f, 1.0f, 0.25f), 1.0f, 1e-3f) << "no overshoot";
    EXPECT_NEAR(pitch_of(0.0f, 1.0f, 0.0f), -half_pi, 1e-6f) << "straight up is negative pitch";
    // A direction of zero length has no pitch; it must give 0 and not a NaN.
    EXPECT_NEAR(pitch_of(0.0f, 0.0f, 0.0f), 0.0f, 1e-6f);
    _vec3<float> a = {1, -1, 0.1f};
    // 500 ms at a rate of 1 per second allows a step of 0.5: 1 goes to 0.5 and -1 to -0.5, while
    // 0.1 is nearer than one step and lands on 0.
    approach_angles(a, {0, 0, 0}, 500, 1, 1.0f);
    EXPECT_NEAR(a.x, 0.5f, 1e-3f);
    EXPECT_NEAR(a.y, -0.5f, 1e-3f);
    EXPECT_NEAR(a.z, 0.0f, 1e-3f);
}

// ---- an interest's weight ---------------------------------------------------------

TEST(look_interest, the_weight_ramps_in_holds_and_falls_over_the_lifetime)
{
    // A lifetime of 1000 ms makes the shares easy to read: time 1200 is share 0.2, and the fall
    // takes the last 0.2, from 1800 to 2000.
    const ai_interest i = lasting(1000, 2000, 0.2f);
    EXPECT_NEAR(i.calc_interest(1200), 0.8f, eps) << "80 % at 20 % of the lifetime";
    EXPECT_NEAR(i.calc_interest(1000), 0.0f, eps);
    // The rise is 1 - exp(t * ln(r) / r). At t = r = 0.2 that is 1 - 0.2 = 0.8, the value tested
    // first; at t = 0.7 it is about 0.996.
    EXPECT_NEAR(i.calc_interest(1700), 1.0f - std::exp(0.7f * std::log(0.2f) / 0.2f), eps);
    // The rise alone would give 1 - 0.2^4 = 0.9984 here, outside eps, so this check pins down that
    // the fall starts from a full 1.
    EXPECT_NEAR(i.calc_interest(1800), 1.0f, eps) << "at 1 - r: full";
    EXPECT_NEAR(i.calc_interest(1900), 0.5f, eps) << "half way down the smooth fall";
    EXPECT_NEAR(i.calc_interest(2000), 0.0f, eps);
    EXPECT_EQ(i.calc_interest(999), 0.0f) << "before it starts";
    EXPECT_EQ(i.calc_interest(2001), 0.0f) << "after it ends";
    // With a ramp of 0 the rise's formula would divide by 0, so the weight has to be taken as it
    // is.
    EXPECT_NEAR(lasting(0, 100, 0, 0.4f).calc_interest(50), 0.4f, eps) << "no ramp: the weight itself";
    EXPECT_NEAR(lasting(0, 100, 0, 7.0f).calc_interest(50), 1.0f, eps) << "clamped to 1";
}

TEST(look_interest, damaged_times_and_ramps_keep_the_weight_a_fraction)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rows that upset the arithmetic in different ways: equal times divide by 0, an end before its
    // start makes the unsigned length wrap to a huge number, a ramp of 0.9 makes rise and fall
    // overlap, and NaN passes through ordinary calculations unless it is caught.
    struct row {
        const char* what;
        ai_interest i;
        u32 now;
    } rows[] = {
        {"equal times", lasting(500, 500, 0.2f), 500},
        {"end before start", lasting(600, 500, 0.2f), 550},
        {"ramp 1", lasting(0, 100, 1.0f), 50},
        {"ramp 0.9", lasting(0, 100, 0.9f), 5},
        {"ramp not a number", lasting(0, 100, nan), 50},
        {"negative ramp", lasting(0, 100, -0.5f), 50},
        {"weight not a number", lasting(0, 100, 0.2f, nan), 50},
    };
    for (const row& r : rows) {
        const float w = r.i.calc_interest(r.now);
        // Tested first so that the message is clear; a NaN would fail the two comparisons below as
        // well.
        EXPECT_FALSE(std::isnan(w)) << r.what;
        EXPECT_GE(w, 0.0f) << r.what;
        EXPECT_LE(w, 1.0f) << r.what;
    }
    EXPECT_EQ(rows[0].i.calc_interest(500), 0.0f) << "an empty lifetime weighs nothing";
}

TEST(look_interest, made_interests_cap_their_duration_and_keep_the_ramp_as_a_share)
{
    const ai_interest long_one = create_interest(1, 0xFFFFFFFFu, 10.0f, 0, "long", 0, 0, 1, -1, 5000);
    EXPECT_EQ(long_one.end_time - long_one.start_time, ai_interest::max_duration_ms);
    // The ramp goes in as seconds and is kept as a share of the duration after the cap: 10 s of
    // 100,000 s is 0.0001.
    EXPECT_NEAR(long_one.ramp, 10.0f / 100000.0f, 1e-9f);
    // Only 255 ms are left before the 32-bit time runs out. Plain addition would wrap the end
    // round to 744, long before the start.
    const ai_interest late = create_interest(1, 1000, 0.2f, 0, "late", 0, 0, 1, -1, 0xFFFFFF00u);
    EXPECT_EQ(late.end_time, 0xFFFFFFFFu) << "the end saturates";
    const ai_interest short_one = create_interest(0.5f, 2000, 0.4f, 0, "short", 0, 0, 1, -1, 100);
    // 0.4 s of a 2 s duration is a share of 0.2.
    EXPECT_NEAR(short_one.ramp, 0.2f, 1e-6f);
    EXPECT_EQ(short_one.enabled, 1u);
    EXPECT_EQ(short_one.enable_time, 100u);
    // A freshly made interest has no place yet; the list's add() gives it a position or a target.
    EXPECT_FALSE(short_one.pos_valid());
    const ai_interest none = create_interest(1, 0, 0.5f, 0, "none", 0, 0, 1, -1, 100);
    EXPECT_EQ(none.ramp, 0.0f) << "no division by an empty duration";
}

// ---- lists ------------------------------------------------------------------------------

class look_lists : public ::testing::Test {
protected:
    // The level is reached through a global, so TearDown() clears it again and the next test does
    // not find a pointer to a dead level.
    void SetUp() override { g_level = &level; }
    void TearDown() override { g_level = nullptr; }
    // The engine's own time, read afresh after the clock has moved; times stored in interests are
    // compared with this and not with the amounts passed to advance().
    u32 now() const { return engine.timing().engine_time(); }
    gtl::weak_ptr<uobject> ref(uobject* o) const { return gtl::weak_ptr<uobject>(o); }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> a{new body_type};
    gtl::intrusive_ptr<body_type> b{new body_type};
    ai_interests list;
};

// Follows the rules for merging by target: within one frame the larger weight wins, in a later
// frame the newer one does, and an entry with a ramp is left alone.
TEST_F(look_lists, the_same_target_twice_in_a_frame_keeps_one_entry_of_the_larger_weight)
{
    clock.advance(100);
    ASSERT_TRUE(list.add(ref(a.get()), create_interest(0.6f, 1000, 0, 0, "x", 0, 0, 1, -1, now()), now()));
    ASSERT_TRUE(list.add(ref(a.get()), create_interest(0.3f, 1000, 0, 0, "y", 0, 0, 1, -1, now()), now()));
    ASSERT_EQ(list.size(), 1u);
    ai_interest got;
    ASSERT_TRUE(list.get(0, got));
    // The second add, of 0.3, came at the same time and must not lower the 0.6.
    EXPECT_NEAR(got.interest, 0.6f, 1e-6f);
    // Set by the add() that takes an object, not by create_interest().
    EXPECT_TRUE(got.look_at_target);
    clock.advance(10);
    ASSERT_TRUE(list.add(ref(a.get()), create_interest(0.3f, 1000, 0, 0, "z", 0, 0, 1, -1, now()), now()));
    ASSERT_TRUE(list.get(0, got));
    EXPECT_NEAR(got.interest, 0.3f, 1e-6f) << "made later: the new weight";
    // A ramped entry stays beside a new one on the same target.
    ASSERT_TRUE(list.add(ref(b.get()), create_interest(0.3f, 1000, 0.2f, 0, "r", 0, 0, 1, -1, now()), now()));
    ASSERT_TRUE(list.add(ref(b.get()), create_interest(0.5f, 1000, 0, 0, "s", 0, 0, 1, -1, now()), now()));
    // One entry for the first object and two for the second, the ramped one and the new one.
    EXPECT_EQ(list.size(), 3u);
    EXPECT_FALSE(list.add(ref(b.get()), create_interest(1, 0, 0, 0, "now", 0, 0, 1, -1, now()), now()))
        << "an interest ending now is never added";
}

TEST_F(look_lists, a_position_within_a_millimetre_replaces_the_old_entry)
{
    const u32 t = now();
    ASSERT_TRUE(list.add(_vector{1, 2, 3, 1}, create_interest(0.2f, 500, 0, 0, "p", 0, 0, 1, -1, t), t));
    // Half a millimetre from the first point, so it takes that entry's place; the next point is 10
    // mm away and gets its own entry, which makes two.
    ASSERT_TRUE(list.add(_vector{1.0005f, 2, 3, 1}, create_interest(0.4f, 500, 0, 0, "q", 0, 0, 1, -1, t), t));
    ASSERT_TRUE(list.add(_vector{1.01f, 2, 3, 1}, create_interest(0.4f, 500, 0, 0, "r", 0, 0, 1, -1, t), t));
    ASSERT_EQ(list.size(), 2u);
}

TEST_F(look_lists, cleanup_and_call_and_clear_tell_the_ended_with_no_lock_held)
{
    listener told;
    told.watched = &list;
    // Lives 100 ms, and the clock moves on by 200 before the cleanup.
    ai_interest ends = create_interest(0.2f, 100, 0, 0, "ends", 0, 0, 1, -1, now());
    ends.on_end = told.end();
    ai_interest stays = create_interest(0.2f, 5000, 0, 0, "stays", 0, 0, 1, -1, now());
    ASSERT_TRUE(list.add(_vector{0, 0, 1, 1}, ends, now()));
    ASSERT_TRUE(list.add(_vector{0, 0, 2, 1}, stays, now()));
    ASSERT_TRUE(list.add(ref(a.get()), stays, now()));
    ASSERT_TRUE(list.add(_vector{0, 0, 3, 1}, stays, now()));
    // The list holds only a weak reference, so letting go of the object leaves this entry without
    // a target. It is dropped although its time is not over.
    a.reset();
    clock.advance(200);
    EXPECT_TRUE(list.cleanup(now()));
    EXPECT_EQ(told.ended, 1);
    // Of four entries one ended and one lost its target. Seeing 2 also shows that both were out of
    // the list before the callback ran.
    EXPECT_EQ(told.seen_size, 2u) << "the callback read the list: no lock was held";
    ai_interest first, second;
    ASSERT_TRUE(list.get(0, first));
    ASSERT_TRUE(list.get(1, second));
    EXPECT_EQ(first.pos.z, 2.0f) << "the rest keep their order";
    EXPECT_EQ(second.pos.z, 3.0f);
    // The result says whether something was removed; a second pass at the same time finds nothing.
    EXPECT_FALSE(list.cleanup(now()));

    (void)list.with(0, [&](ai_interest& i) { i.on_end = told.end(); });
    list.call_and_clear();
    EXPECT_EQ(told.ended, 2);
    // The list was already empty when the callback came, so a callback that adds a new interest
    // would not have it cleared away.
    EXPECT_EQ(told.seen_size, 0u);
    EXPECT_TRUE(list.empty());
}

TEST_F(look_lists, a_list_comes_back_from_a_save_and_damaged_counts_load_nothing)
{
    clock.advance(5000);
    // The fields have different values, so that two of them exchanged between saving and loading
    // would show.
    ASSERT_TRUE(list.add(_vector{1, 2, 3, 1}, create_interest(0.25f, 3000, 0.5f, 0.4f, "p", 0.3f, 0.1f, 0.7f, 0.002f, now()),
                         now()));
    ASSERT_TRUE(list.add(ref(b.get()), create_interest(0.5f, 2000, 0, 0, "t", 0, 0, 1, -1, now()), now()));
    const u32 made = now();
    clock.advance(150);
    // Measured in engine time and used below as the expected age, so the test does not rely on the
    // clock's step matching it exactly.
    const u32 age = now() - made;
    ASSERT_GT(age, 0u);
    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) { list.save_active(out, now()); });
    // Time between save and load must not count: the loaded start is set to the new now less the
    // saved age, so the interest has as much life left as before.
    clock.advance(1000);
    ai_interests loaded;
    {
        const u_archive_ptr in = reader(saved);
        loaded.load_active(*in, now());
    }
    ASSERT_EQ(loaded.size(), 2u);
    ai_interest p, t;
    ASSERT_TRUE(loaded.get(0, p));
    ASSERT_TRUE(loaded.get(1, t));
    EXPECT_EQ(p.pos.y, 2.0f);
    EXPECT_EQ(now() - p.start_time, age) << "times kept as their age at the save";
    EXPECT_EQ(p.end_time - p.start_time, 3000u);
    EXPECT_NEAR(p.speed_coef, 0.4f, 1e-6f);
    EXPECT_NEAR(p.eyes_speed_coef, 0.002f, 1e-6f);
    EXPECT_NEAR(p.max_angle, 0.3f, 1e-6f);
    EXPECT_NEAR(p.look_probability, 0.7f, 1e-6f);
    EXPECT_EQ(p.clamp_angle, 0.0f) << "not saved";
    EXPECT_TRUE(t.look_at_target);

    // A count beyond the data, and one beyond the list's room.
    support::log_capture log;
    // 3 would fit the list but only one more word follows; 70000 does not fit in 16 bits; the last
    // is the largest a u32 can hold.
    for (u32 count : {3u, 70000u, 0xFFFFFFFFu}) {
        const std::vector<u8> bad = vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_u32(0, "items", "u32", count);
            out.w_u32(0, "junk", "u32", 7);
        });
        const u_archive_ptr in = reader(bad);
        loaded.load_active(*in, now());
        // In the first round the list still holds the two entries loaded above, so a refused load
        // also has to drop what was there.
        EXPECT_TRUE(loaded.empty()) << count;
    }
    EXPECT_TRUE(log.has_error("look interests"));
}

// ---- the manager ----------------------------------------------------------------------------

class look_manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(1000);
        g_level = &level;
        body->health = 100;
        target->health = 100;
        body->xform.c = {0, 0, 0, 1};
        // Built once the level and the body are in place, as it works on both; TearDown() takes it
        // apart in the opposite order.
        brain.construct(body.get(), nullptr);
        brain.capabilities |= ai_look_manager::look_capability | ai_look_manager::head_capability;
        // Marks the body as visible. Without this the manager skips its update when the camera is
        // far off, as a later test shows.
        brain.preconds.set(ai::precond_in_pvs);
    }
    void TearDown() override
    {
        brain.destroy();
        g_level = nullptr;
    }
    u32 now() const { return engine.timing().engine_time(); }
    ai_look_manager& look() { return brain.look; }
    // Moves the clock before each update, so update() sees the new time and is told the same step.
    // At the default 20 ms, 50 frames are one second.
    void frames(u32 count, u32 ms = 20)
    {
        for (u32 i = 0; i < count; ++i) {
            clock.advance(ms);
            look().update(ms);
        }
    }
    // A synthetic interest on the target, as "set interest" makes it.
    void look_at_target(float max_angle_deg = 0)
    {
        // 60 seconds outlast the frames that the tests run, so the interest does not end by
        // itself. An angle of 0 sets no limit.
        vs::set_interest_request r;
        r.mode = 2;
        r.aim_mode = 2;
        r.object = gtl::weak_ptr<uobject>(target.get());
        r.duration_ms = 60000;
        r.max_angle_deg = max_angle_deg;
        look().vs_set_interest(r, {}, {});
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    gtl::intrusive_ptr<body_type> target{new body_type};
    looking_brain brain;
};

TEST_F(look_manager, the_choice_prefers_tactical_then_a_certain_synthetic_and_never_divides_by_zero)
{
    const u32 t = now();
    ai_interests& tac = look().list(ai_look_manager::tactical);
    ai_interests& rnd = look().list(ai_look_manager::random);
    ai_interests& syn = look().list(ai_look_manager::synthetic);
    EXPECT_EQ(look().update_target(), ai_look_manager::no_index) << "nothing to choose";

    ASSERT_TRUE(rnd.add(_vector{0, 0, 5, 1}, create_interest(0, 900, 0, 0, "zero", 0, 0, 1, -1, t), t));
    ASSERT_TRUE(rnd.add(_vector{0, 0, 6, 1}, create_interest(0, 900, 0, 0, "zero", 0, 0, 1, -1, t), t));
    // The two entries are present but weigh 0; a weighted draw would have to divide by their sum.
    EXPECT_EQ(look().update_target(), ai_look_manager::no_index) << "weights summing to 0 choose nothing";

    ai_interest certain = create_interest(1, 900, 0, 0, "vs", 0, 0, 1.0f, -1, t);
    ASSERT_TRUE(syn.add(_vector{1, 0, 5, 1}, certain, t));
    // The index runs through the lists as if laid end to end, tactical, random, synthetic: no
    // tactical and two random entries put the first synthetic one at 2.
    EXPECT_EQ(look().update_target(), 2u) << "look_probability 1: the first synthetic";
    ASSERT_TRUE(tac.add(_vector{2, 0, 5, 1}, create_interest(0.5f, 900, 0, 0, "tac", 0, 0, 1, -1, t), t));
    // Adding the tactical entry moves the others up by one, so 0 now names it and the synthetic
    // one would be 3.
    EXPECT_EQ(look().update_target(), 0u) << "a tactical interest wins over a brain not scripted";
}

// Time stands still during the draws, so the weights stay as they were set and the runs differ by
// chance alone.
TEST_F(look_manager, weighted_choices_follow_the_weights)
{
    const u32 t = now();
    ai_interests& rnd = look().list(ai_look_manager::random);
    ASSERT_TRUE(rnd.add(_vector{0, 0, 5, 1}, create_interest(0.1f, 900, 0, 0, "a", 0, 0, 1, -1, t), t));
    ASSERT_TRUE(rnd.add(_vector{0, 0, 6, 1}, create_interest(0.3f, 900, 0, 0, "b", 0, 0, 1, -1, t), t));
    int second = 0;
    constexpr int runs = 4000;
    for (int i = 0; i < runs; ++i)
        second += look().update_target() == 1u ? 1 : 0;
    // 0.3 of a sum of 0.4 is 0.75. Over 4000 draws the standard deviation is about 0.007, so a
    // margin of 0.04 makes a chance failure very unlikely.
    EXPECT_NEAR(double(second) / runs, 0.75, 0.04);
}

TEST_F(look_manager, a_set_interest_makes_the_head_turn_toward_the_object_within_its_limit)
{
    target->xform.c = {3, 0, 3, 1};  // 45 degrees to the right, at the same height
    look_at_target();
    // Two seconds, enough for the head to finish its turn before the angles are compared.
    frames(100);
    ai_interest current;
    ASSERT_TRUE(look().current_interest(current));
    EXPECT_STREQ(current.name, "VS interest object");
    EXPECT_EQ(look().look_target().get(), target.get());
    EXPECT_TRUE(brain.preconds.test(ai::precond_look_target_changed));
    const _vec3<float> head = brain.animation.get_head_angles();
    // x is the yaw; 3 to the side and 3 ahead give atan(1), about 0.785.
    EXPECT_NEAR(head.x, 0.785f, 0.05f) << "the head's yaw faces the object";
    EXPECT_NEAR(look().goal_aim.y, 0.0f, 0.01f) << "aim mode 2: the weapon stays";

    // A head limit of 0.3 rad holds a look 1 rad to the side at 0.3.
    target->xform.c = {std::sin(1.0f) * 4, 0, std::cos(1.0f) * 4, 1};
    // The request takes degrees, so 0.3 rad goes in as about 17.2. Asking again on the same target
    // makes the new limit count.
    look_at_target(0.3f * 180.0f / 3.14159265f);
    frames(100);
    EXPECT_NEAR(brain.animation.get_head_angles().x, 0.3f, 0.01f);
}

TEST_F(look_manager, the_head_starts_slowly_after_the_look_changes_and_aim_mode_0_returns_to_neutral)
{
    // Almost straight to the left, a yaw of about -1.45, so there is a long way to turn; the
    // comparisons use absolute values because left is negative.
    target->xform.c = {-4, 0, 0.5f, 1};
    look_at_target();
    frames(1);
    const float early = std::fabs(brain.animation.get_head_angles().x);
    // With the first frame this makes 620 ms, well past the slow start.
    frames(30);
    const float later = std::fabs(brain.animation.get_head_angles().x);
    EXPECT_LT(early, 0.05f) << "eased in over the first 300 ms";
    EXPECT_GT(later, 5 * early);

    // The interest still has most of its 60 seconds left, so the return to neutral comes from the
    // mode and not from an interest running out.
    look().mode = 0;
    frames(200);
    EXPECT_NEAR(brain.animation.get_head_angles().x, 0.0f, 0.01f);
    EXPECT_NEAR(brain.animation.get_eyes_angles().x, 0.0f, 0.01f);
}

TEST_F(look_manager, a_target_behind_keeps_the_head_on_the_side_it_first_took)
{
    target->xform.c = {1, 0, -4, 1};  // behind, a little to the right
    look_at_target();
    frames(60);
    const float first = brain.animation.get_head_angles().x;
    EXPECT_GT(first, 0.5f);
    // The yaw jumps from about 2.90 to about -3.02 although the target hardly moved. Following the
    // sign alone would swing the head across the whole front to the left.
    target->xform.c = {-0.5f, 0, -4, 1};  // just across straight behind
    frames(60);
    EXPECT_GT(brain.animation.get_head_angles().x, 0.5f) << "kept on the right";
}

TEST_F(look_manager, on_aimed_runs_once_and_modes_0_and_1_of_set_interest_end_at_once)
{
    listener told;
    // Straight ahead and at 1.6 m height. The aim has little way to go and meets its goal within
    // the second of frames below.
    target->xform.c = {0, 1.6f, 6, 1};
    vs::set_interest_request r;
    r.mode = 2;
    r.aim_mode = 1;
    r.object = gtl::weak_ptr<uobject>(target.get());
    r.duration_ms = 60000;
    look().vs_set_interest(r, told.aim(), told.end());
    frames(50);
    // The aim stays on the goal for the remaining frames, and they must not call again.
    EXPECT_EQ(told.aimed, 1) << "called once, when the aim met the goal";
    EXPECT_EQ(told.ended, 0);

    r.mode = 1;
    look().vs_set_interest(r, told.aim(), told.end());
    // Mode 1 keeps no interest: the running one is ended and told, and the new request's own
    // callback follows without waiting for a frame.
    EXPECT_EQ(told.ended, 2) << "the old interest's end, then this one's at once";
    EXPECT_TRUE(look().list(ai_look_manager::synthetic).empty());
    r.mode = 0;
    r.speed_coef = 0.3f;
    look().vs_set_interest(r, {}, told.end());
    // The synthetic list was already empty, so just this request's own end is added.
    EXPECT_EQ(told.ended, 3);
    // Mode 0 leaves a lasting state behind, the flag and the speed taken from the request.
    EXPECT_TRUE(look().interest_none);
    EXPECT_NEAR(look().interest_none_speed, 0.3f, 1e-6f);
}

TEST_F(look_manager, an_eyes_speed_of_0_keeps_the_eyes_still)
{
    // Off to the right by about 0.32 rad, so eyes that were free to move would leave 0.
    target->xform.c = {2, 1.6f, 6, 1};
    vs::set_interest_request r;
    r.mode = 2;
    r.aim_mode = 2;
    r.object = gtl::weak_ptr<uobject>(target.get());
    r.eyes_speed = 2;
    look().vs_set_interest(r, {}, {});
    frames(30);
    // An exact comparison, as the eyes must not move by even a small step.
    EXPECT_EQ(brain.animation.get_eyes_angles().x, 0.0f);
    EXPECT_EQ(brain.animation.get_eyes_angles().y, 0.0f);
}

TEST_F(look_manager, far_outside_the_visible_set_without_an_enemy_nothing_updates)
{
    // The brain's view puts the camera at the origin.
    struct row {
        const char* name;
        float x;
        bool looks;
    };
    const row rows[] = {{"20 m from the camera", 20, false}, {"within 15 m of the camera", 10, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The row needs the body in another place, so the brain is taken down and built again
        // there; its capabilities are set anew after construct(), as in SetUp().
        brain.destroy();
        body->xform.c = {r.x, 0, 0, 1};
        brain.construct(body.get(), nullptr);
        brain.capabilities |= ai_look_manager::look_capability | ai_look_manager::head_capability;
        // Takes away the visibility that SetUp() gives, leaving the distance to the camera to
        // decide.
        brain.preconds.reset(ai::precond_in_pvs);
        // The target moves along with the body and stays at 45 degrees to it, so the two rows
        // differ in the camera's distance only.
        target->xform.c = {r.x + 3, 0, 3, 1};
        look_at_target();
        frames(50);
        EXPECT_EQ(look().look_target().get() == target.get(), r.looks);
        // A head that never turned is at exactly 0, which is why this compares without a margin.
        EXPECT_EQ(brain.animation.get_head_angles().x != 0.0f, r.looks);
    }
}

TEST_F(look_manager, a_new_enemy_told_from_another_thread_asks_for_a_new_choice)
{
    target->xform.c = {3, 0, 3, 1};
    look_at_target();
    frames(5);
    const u32 due = look().light_update_time;
    // The next regular choice must still lie ahead, or the check below could not tell it from the
    // one asked for.
    ASSERT_GT(due, now());
    std::thread memory_job([&] { look().on_enemy_changed(); });
    // Joining puts the call wholly before the next update(), which acts on it, so the result does
    // not depend on how the threads are timed.
    memory_job.join();
    frames(1);
    EXPECT_NE(look().light_update_time, due) << "chosen again at once";
}

TEST_F(look_manager, the_manager_comes_back_from_a_save_and_a_bad_index_names_nothing)
{
    target->xform.c = {3, 0, 3, 1};
    look_at_target();
    frames(20);
    // Set after the last frame, so that no update() changes the two values before they are saved.
    look().mode = 3;
    look().ignore_angle_timeout = 1234;
    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) { look().save_active(out); });
    // Never constructed with a body: load_active() has to restore the fields by itself.
    looking_brain other;
    {
        const u_archive_ptr in = reader(saved);
        other.look.load_active(*in, 0);
    }
    EXPECT_EQ(other.look.mode, 3u);
    EXPECT_EQ(other.look.ignore_angle_timeout, 1234u);
    EXPECT_EQ(other.look.list(ai_look_manager::synthetic).size(), 1u);
    EXPECT_NEAR(other.look.goal_head.y, look().goal_head.y, 1e-6f);
    EXPECT_EQ(other.look.look_target_index, look().look_target_index);
    ai_interest current;
    EXPECT_TRUE(other.look.current_interest(current));

    // There is a single interest in the three lists together, so 7 points at nothing, as an index
    // from a damaged save might.
    other.look.look_target_index = 7;
    EXPECT_FALSE(other.look.current_interest(current)) << "an index past the lists";
}

TEST_F(look_manager, the_object_query_goes_with_its_look_manager_deferred_or_queued)
{
    frames(1);
    EXPECT_TRUE(look().receiver.in_flight()) << "the first update asks for the nearby objects";
    const u32 next = look().heavy_update_time - now();
    // The query is repeated roughly every four seconds; the range leaves room for variation around
    // that.
    EXPECT_GE(next, 3500u);
    EXPECT_LT(next, 4500u);
    look().destroy();
    EXPECT_FALSE(look().receiver.in_flight()) << "taken back from the safe point's list";
    // Sends on whatever is still waiting. The pool staying idle shows that the withdrawn query was
    // not among it.
    perception_world::instance().flush();
    EXPECT_TRUE(engine.pool().idle());

    look().construct(body.get());
    // Makes the query due in the very next frame instead of about four seconds later.
    look().heavy_update_time = 0;
    frames(1);
    // This time the query has left the waiting list and is with the pool when destroy() comes, the
    // other of the two cases.
    perception_world::instance().flush();
    look().destroy();
    EXPECT_FALSE(look().receiver.in_flight()) << "blanked on the pool, or waited for";
    // Runs tasks left in the pool on this thread until there are none, since a blanked one still
    // has to pass through before the pool counts as idle.
    while (engine.pool().help()) {
    }
    EXPECT_TRUE(engine.pool().idle());
}

} // namespace look_cases
