// The dynamic motion over the demo skeleton: records that name their motion
// and options before the start, the effective speed, the end of a play
// (forced last frames, motions of one frame), forced looping against the
// motion's own, additive answers without a record, the start event of a
// motion so flagged, a save loaded back to an equal record, damaged saves,
// and starts that fail.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_events.h"
#include "animation/graph/as_kinds.h"
#include "animation/graph/motions/as_dynamic_motion.h"
#include "formats/content_writers.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/log_capture.h"

namespace {

using as::dynamic_motion_runtime_data;

// Keeps one block, one record and a context over the demo skeleton, to which it adds motions of
// its own. A test calls start with the options it wants, then updates and queries the record; each
// new start replaces the record before it.
class as_dynamic : public ::testing::Test {
protected:
    as_dynamic()
    {
        graph_test::ensure_registry();
        // The context merely points at the skeleton, which the fixture keeps alive in pose.
        context.skeleton_data = pose.skeleton.get();
        // The ids are kept because records name their motion by id. The motions differ in length,
        // looping, start flag and speed, each serving one of the rules tested below.
        one_frame = add("one_frame", pose_test::spine_motion(1));
        five = add("five", pose_test::spine_motion(5));
        five_cyclic = add("five_cyclic", pose_test::spine_motion(5, uskeleton::motion::flag_looped));
        vfx::motion_file announced = pose_test::spine_motion(30, uskeleton::motion::flag_looped | 0x0800);
        announcing = add("announcing", announced);
        vfx::motion_file fast = pose_test::spine_motion(30, uskeleton::motion::flag_looped);
        fast.speed = 1.5f;
        quick = add("quick", fast);
    }
    ~as_dynamic() override
    {
        // Runs while the block and the context still exist, since both are needed to destroy a
        // record.
        if (rd)
            block.destroy_runtime_data(rd, context);
    }

    u16 add(const char* name, const vfx::motion_file& file)
    {
        uskeleton::motion* m = animation_test::load_motion(vfx::motion_file_bytes(file), name);
        EXPECT_NE(m, nullptr) << name;
        // Taken before the push, so the id equals the index the motion is about to get. The name
        // table and the list have to agree on it.
        const u16 id = u16(pose.skeleton->motions->motions.size());
        pose.skeleton->motions->names.get(str_shared(name)) = id;
        EXPECT_TRUE(pose.skeleton->motions->motions.push_back({m, str_shared(name)}));
        return id;
    }

    // A fresh record with the options written, started at 1000 ms.
    bool start(u16 motion, float force_speed = -1.0f, u16 last = 0, u32 looped = 0)
    {
        // A test may start many times, so the former record goes first and is not lost when rd is
        // overwritten.
        if (rd)
            block.destroy_runtime_data(rd, context);
        // The options go into the record between its creation and the start, because start_ex
        // works out the motion, speed and end from them. The default arguments force nothing: -1
        // keeps the motion's speed, 0 its last frame and 0 its own looping.
        block.create_runtime_data(rd, context);
        dynamic_motion_runtime_data& r = record();
        r.motion_id = motion;
        r.force_speed = force_speed;
        r.force_last_frame = last;
        r.force_looped = looped;
        return block.start_ex(rd, 1000, context, str_shared());
    }
    dynamic_motion_runtime_data& record() { return *static_cast<dynamic_motion_runtime_data*>(rd); }

    pose_test::posed_skeleton pose;
    as::arena_state scratch;
    as::update_context context{scratch};
    as::dynamic_motion block;
    as::runtime_data* rd = nullptr;
    u16 one_frame = 0, five = 0, five_cyclic = 0, announcing = 0, quick = 0;
};

TEST_F(as_dynamic, a_new_record_names_no_motion_and_does_not_start)
{
    block.create_runtime_data(rd, context);
    EXPECT_EQ(record().motion_id, 0xFFFF);
    EXPECT_FALSE(block.start_ex(rd, 1000, context, str_shared())) << "no motion id";
    // The number of motions is the first id past the end, the nearest one that must be refused.
    EXPECT_FALSE(start(u16(pose.skeleton->motions->motions.size()))) << "an id past the motions";
    EXPECT_FALSE(start(pose_test::empty_cycle)) << "a cyclic motion of no frames";
    context.skeleton_data = nullptr;
    // The old record is destroyed and a new one created with no skeleton in the context; it is the
    // start that refuses.
    EXPECT_FALSE(start(pose_test::walk)) << "no skeleton";
}

// The forced speed (at least 0.001) or the motion's own, times the pace.
TEST_F(as_dynamic, a_record_plays_at_its_forced_speed_or_the_motions_own_times_the_pace)
{
    struct row {
        float force_speed, time_scale;
        u16 motion;
        float speed;
    };
    // The speed is the forced or own speed times the pace. 0.0005 is below the least forced speed,
    // so the walk's own 1 counts: 1 x 0.5 = 0.5. Then 2 x 0.5 = 1, and "quick" gives 1.5 x 1. The
    // last row lies right on the limit and still counts as forced: 0.001 x 2 = 0.002.
    const row rows[] = {{-1.0f, 0.5f, pose_test::walk, 0.5f}, {0.0005f, 0.5f, pose_test::walk, 0.5f},
                        {2.0f, 0.5f, pose_test::walk, 1.0f},  {-1.0f, 1.0f, quick, 1.5f},
                        {0.001f, 2.0f, quick, 0.002f}};
    for (const row& r : rows) {
        // Set before the start, which computes the record's speed from it.
        context.time_scale = r.time_scale;
        ASSERT_TRUE(start(r.motion, r.force_speed)) << r.force_speed;
        EXPECT_FLOAT_EQ(record().speed, r.speed) << r.force_speed << " at " << r.time_scale;
        float total = 0;
        ASSERT_TRUE(block.total_time_f(rd, as::calc_of(context), total));
        // Both motions last one second at speed 1, so the total is the inverse of the speed: 2 s
        // at 0.5 and 500 s at 0.002.
        EXPECT_FLOAT_EQ(total, 1.0f / r.speed) << r.force_speed;
    }
}

// The parametric and gesture motions' shared instances: one instance plays
// records of different motions side by side, each keeping its own time.
TEST_F(as_dynamic, a_shared_instance_plays_records_of_their_own_motions_side_by_side)
{
    for (as::dynamic_motion* shared :
         {&as::param_motion::prev, &as::param_motion::cur, &as::gesture_motion::channel_player}) {
        as::runtime_data* records[2] = {nullptr, nullptr};
        const u16 motions[2] = {pose_test::walk, five_cyclic};
        const float speeds[2] = {1.0f, 2.0f};
        // Both records are started before either is updated. An instance that kept the motion or
        // the time in itself would mix up the first record with the second.
        for (int i = 0; i < 2; ++i) {
            shared->create_runtime_data(records[i], context);
            auto& r = *static_cast<dynamic_motion_runtime_data*>(records[i]);
            r.motion_id = motions[i];
            r.force_speed = speeds[i];
            ASSERT_TRUE(shared->start_ex(records[i], 1000, context, str_shared()));
        }
        context.delta_time = 100;
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(shared->update(records[i], 1000, 1100, context, nullptr));
        for (int i = 0; i < 2; ++i) {
            const auto& r = *static_cast<const dynamic_motion_runtime_data*>(records[i]);
            EXPECT_EQ(r.motion_id, motions[i]);
            // 100 ms give 0.1 s at speed 1 and 0.2 s at speed 2. The stored time is not wrapped:
            // "five_cyclic" lasts only 5 / 30 = 0.167 s, yet its record stands at 0.2.
            EXPECT_NEAR(r.cur_time_f, 0.1f * speeds[i], 1e-5f) << "record " << i;
            shared->destroy_runtime_data(records[i], context);
        }
    }
    // Two separate instances, not two names for one.
    EXPECT_NE(&as::param_motion::prev, &as::param_motion::cur);
}

// Frames at 30 a second; a motion that is not cyclic lasts one frame less
// (at least one) and holds a forced last frame within it.
TEST_F(as_dynamic, a_play_ends_at_the_forced_last_frame_or_the_motions_end)
{
    struct row {
        u16 motion, last;
        float end;
    };
    // "one_frame" would last 0 frames but gets one. "five" lasts 4, which also caps a forced 10,
    // while a forced 2 is kept. The cyclic motion lasts its full 5 frames and may be forced past
    // them, to 10. A last frame of 0 forces nothing.
    const row rows[] = {{one_frame, 0, 1.0f / 30}, {five, 0, 4.0f / 30},         {five, 10, 4.0f / 30},
                        {five, 2, 2.0f / 30},     {five_cyclic, 10, 10.0f / 30}, {five_cyclic, 0, 5.0f / 30}};
    for (const row& r : rows) {
        ASSERT_TRUE(start(r.motion, -1.0f, r.last)) << r.motion;
        EXPECT_NEAR(record().end_time_f, r.end, 1e-6f) << r.motion << " last " << r.last;
        // Above all for the motion of one frame: a length of 0 would leave nothing to divide
        // progress by.
        EXPECT_GT(record().total_time_f, 0.0f);
    }
}

// Forced looping 2 plays the cyclic walk once; 1 loops "clamped" (20
// frames, not cyclic), whose end still comes from its own flag.
TEST_F(as_dynamic, forced_looping_overrides_the_motions_own)
{
    const as::calc_context calc = as::calc_of(context);
    int looped = -1;
    ASSERT_TRUE(start(pose_test::walk, -1.0f, 0, 2));
    ASSERT_TRUE(block.looped(rd, calc, looped));
    EXPECT_EQ(looped, 0);
    // One and a half lengths of the walk, enough to tell holding from looping: a looping play
    // would answer 0.5 here and not 1.0.
    context.delta_time = 1500;
    (void)block.update(rd, 1000, 2500, context, nullptr);
    float time = 0;
    ASSERT_TRUE(block.current_time_f(rd, calc, time));
    EXPECT_NEAR(time, 1.0f, 1e-5f) << "played once, held at its end";

    ASSERT_TRUE(start(pose_test::clamped, -1.0f, 0, 1));
    ASSERT_TRUE(block.looped(rd, calc, looped));
    EXPECT_EQ(looped, 1);
    // 19 frames, not 20: forcing the loop does not make the motion cyclic when its end is worked
    // out.
    EXPECT_NEAR(record().end_time_f, 19.0f / 30, 1e-6f);
    (void)block.update(rd, 1000, 2500, context, nullptr);
    ASSERT_TRUE(block.current_time_f(rd, calc, time));
    // The context still holds the delta of 1500 ms. Two rounds of 19 / 30 s are 1.267 s, which
    // leaves 0.233 s into the third.
    EXPECT_NEAR(time, 1.5f - 2 * 19.0f / 30, 1e-5f) << "looped on, twice round";

    ASSERT_TRUE(start(pose_test::walk));
    ASSERT_TRUE(block.looped(rd, calc, looped));
    EXPECT_EQ(looped, 1) << "the walk's own flag";
}

TEST_F(as_dynamic, additive_is_the_motions_flag_and_true_without_a_motion)
{
    const as::calc_context calc = as::calc_of(context);
    int additive = -1;
    ASSERT_TRUE(block.additive(nullptr, calc, additive));
    EXPECT_EQ(additive, 1);
    // The assignment inside the call resets the variable to -1 and passes that same variable on,
    // so the 1 checked next is not left over from the query before.
    ASSERT_TRUE(block.additive_nodata(context, additive = -1));
    EXPECT_EQ(additive, 1);
    ASSERT_TRUE(start(pose_test::shrug));
    ASSERT_TRUE(block.additive(rd, calc, additive));
    EXPECT_EQ(additive, 1) << "shrug is additive";
    ASSERT_TRUE(start(pose_test::walk));
    ASSERT_TRUE(block.additive(rd, calc, additive));
    EXPECT_EQ(additive, 0);
    float value = 0;
    // Without a record the timing queries answer false and give no default, unlike the additive
    // ones above.
    EXPECT_FALSE(block.total_time_f(nullptr, calc, value));
    EXPECT_FALSE(block.length_nodata(calc, value));
    EXPECT_FALSE(block.looped(nullptr, calc, additive));
}

TEST_F(as_dynamic, a_motion_so_flagged_announces_its_start)
{
    as::anim_event_set events;
    // The context points at a local set. It is reset to null further down, before the set goes, as
    // the fixture still uses the context when it destroys the record.
    context.events = &events;
    ASSERT_TRUE(start(pose_test::walk));
    EXPECT_EQ(events.size(), 0u);
    ASSERT_TRUE(start(announcing));
    ASSERT_EQ(events.size(), 1u);
    // The start is no tag of the motion, so the event carries the time -1 and the motion's name.
    EXPECT_EQ(events[0].tag_time, -1.0f);
    EXPECT_EQ(std::string(events[0].name.c_str()), "announcing");
    context.events = nullptr;
    EXPECT_TRUE(start(announcing)) << "no event set: none";
}

TEST_F(as_dynamic, a_requested_total_time_sets_the_speed)
{
    ASSERT_TRUE(start(pose_test::walk, 2.0f));
    const as::calc_context calc = as::calc_of(context);
    // The walk lasts 1 s. The request is off by 0.000005 s, so the speed becomes exactly 1 and not
    // 1 / 1.000005, hence the exact comparison. It also replaces the forced speed of 2.
    ASSERT_TRUE(block.set_total_time_f(rd, calc, 1.0f + 5e-6f));
    EXPECT_EQ(record().speed, 1.0f) << "within 1e-5 of the total time";
    ASSERT_TRUE(block.set_total_time_f(rd, calc, 0.5f));
    EXPECT_FLOAT_EQ(record().speed, 2.0f);
    // A total time this close to 0 would need a speed of 100 million. The call refuses it and the
    // speed stays as it was.
    EXPECT_FALSE(block.set_total_time_f(rd, calc, 1e-8f));
    EXPECT_FLOAT_EQ(record().speed, 2.0f);
}

// The walk tags "step_left" at 0 and "step_right" at 0.5 s. At force
// speed 2 the tag queries count real seconds at that speed; moving to a
// time searches the tags anew; a motion without tags answers none.
TEST_F(as_dynamic, the_tag_and_time_queries_count_at_the_effective_speed)
{
    ASSERT_TRUE(start(pose_test::walk, 2.0f));
    // 100 ms at speed 2 put the motion at 0.2 s, between "step_left" at 0 and "step_right" at 0.5.
    context.delta_time = 100;
    ASSERT_TRUE(block.update(rd, 1000, 1100, context, nullptr));
    const as::calc_context calc = as::calc_of(context);
    const str_shared right("step_right"), left("step_left");
    const auto names_of = [](std::initializer_list<str_shared> list) {
        as::event_names out;
        for (const str_shared& n : list)
            EXPECT_TRUE(out.push_back(n));
        return out;
    };
    const as::event_names names = names_of({right});
    float time = 0;
    str_shared name;
    ASSERT_TRUE(block.next_event(rd, names, context, time, name));
    EXPECT_EQ(name, right);
    EXPECT_NEAR(time, (0.5f - 0.2f) / 2, 1e-4f) << "0.3 s of motion at twice the speed";
    float before = 0, after = 0;
    str_shared before_name, after_name;
    // The same point seen from both sides: the last tag passed and the next one to come. The wait
    // for "step_right" is again 0.3 / 2 = 0.15 s.
    ASSERT_TRUE(block.cur_event(rd, names_of({left, right}), calc, before, before_name, after, after_name));
    EXPECT_EQ(after_name, right);
    EXPECT_NEAR(after, 0.15f, 1e-4f);

    // The time set is the motion's own and is not divided by the speed, as reading it back shows.
    ASSERT_TRUE(block.set_current_time_f(rd, context, 0.75f));
    float now = 0;
    ASSERT_TRUE(block.current_time_f(rd, calc, now));
    EXPECT_NEAR(now, 0.75f, 1e-5f);
    ASSERT_TRUE(block.next_event(rd, names_of({left}), context, time, name));
    // From 0.75 the next "step_left" lies at the seam, 0.25 s of motion ahead, so 0.125 s at twice
    // the speed.
    EXPECT_NEAR(time, 0.125f, 1e-4f) << "round the seam to the next step_left";
    u32 at = 5000;
    ASSERT_TRUE(block.check_current_time_f(rd, 0.25f, 2000, calc, at));
    // 0.25 lies behind 0.75, so the play reaches it through the seam after 0.5 s of motion. That
    // is 250 ms at twice the speed, counted from the 2000 passed in; the 5000 set before must be
    // overwritten.
    EXPECT_EQ(at, 2250u) << "half a length ahead at twice the speed";

    float jump = -1, land = -1;
    ASSERT_TRUE(block.jump_land_frames(rd, context, jump, land));
    // Without a jump window in the motion the answer is the whole play, (0, 1), and the call still
    // succeeds.
    EXPECT_EQ(jump, 0.0f);
    EXPECT_EQ(land, 1.0f);

    ASSERT_TRUE(start(five));
    EXPECT_FALSE(block.next_event(rd, names, context, time, name)) << "no tags";
    EXPECT_FALSE(block.next_event(rd, context, 1.0f, right));
}

// The motion's locators and movement points as a static motion of the same
// motion gives them: "wield" 480 ms in holds loc_weapon on the spine and
// the head (one key each, owned by the record); the stride's three points.
TEST_F(as_dynamic, locators_and_movement_points_come_from_the_records_motion)
{
    vfx::anim_state script;
    script.parent_link = u32(script.graph.add(vfx::static_motion_block({"stride", 0, -1, 0, 0, 1.0f, 0})));
    auto root = graph_test::load_root(vfx::anim_script(script), as::ls_context{pose.skeleton, nullptr});
    ASSERT_NE(root, nullptr);
    _vector fixed[4] = {}, points[4] = {};
    // The static motion answers from the motion it was loaded with, no record needed, and gives
    // the values to compare against. The dynamic motion below learns its motion from the record,
    // so a null record has to answer false.
    ASSERT_TRUE(root->start_block()->movement_points_nodata(context, fixed));
    EXPECT_FALSE(block.movement_points(nullptr, context, points));
    ASSERT_TRUE(start(pose_test::stride));
    ASSERT_TRUE(block.movement_points(rd, context, points));
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(points[i].z, fixed[i].z) << i;
    ASSERT_TRUE(start(pose_test::walk));
    // The same block and the same call fail once the record names a motion without root movement.
    EXPECT_FALSE(block.movement_points(rd, context, points)) << "no root movement";

    ASSERT_TRUE(start(pose_test::wield));
    context.delta_time = 480;
    ASSERT_TRUE(block.update(rd, 1000, 1480, context, nullptr));
    // The list points at the skeleton's locators. The key lists are indexed alike, so both are
    // sized to two before the call.
    const as::locator_list both{&pose.skeleton->locators};
    as::locator_keys base, additive;
    (void)base.locators.resize(2);
    (void)additive.locators.resize(2);
    ASSERT_TRUE(block.calculate_locator(rd, as::calc_of(context), pose.all, both, base, additive));
    // 480 ms in, the weapon is passing from one parent to the other, so it has a key on each: bone
    // 1 first, then bone 2.
    ASSERT_EQ(base.locators[1].size(), 2u) << "loc_weapon across its change of parent";
    EXPECT_EQ(base.locators[1][0].reference, 1u);
    EXPECT_EQ(base.locators[1][1].reference, 2u);
    EXPECT_EQ(base.locators[1][0].owner, rd);
    EXPECT_FALSE(block.calculate_locator(nullptr, as::calc_of(context), pose.all, both, base, additive));
}

// A record saved after 400 ms of a slowed, clipped play loads back equal;
// damaged saves start again or drop the record with one line.
TEST_F(as_dynamic, a_saved_record_loads_back_equal)
{
    // Each option differs from its default, so one that was not saved would show after loading.
    ASSERT_TRUE(start(five_cyclic, 0.5f, 3, 2));
    context.delta_time = 400;
    ASSERT_TRUE(block.update(rd, 1000, 1400, context, nullptr));
    const as::ls_context ls{pose.skeleton, nullptr};
    // A lambda, because three records are saved: the played one, the loaded one and the damaged
    // one. The last two are compared with, or loaded in place of, the first.
    const auto save = [&](const as::runtime_data* of) {
        return vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) { block.save_active(of, nullptr, out, ls); });
    };
    const vfx::bytes saved = save(rd);
    as::runtime_data* loaded = nullptr;
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
    block.load_active(loaded, nullptr, *in, 0, context);
    ASSERT_FALSE(in->failed());
    ASSERT_NE(loaded, nullptr);
    const auto& back = *static_cast<const dynamic_motion_runtime_data*>(loaded);
    EXPECT_EQ(back.motion_id, five_cyclic);
    EXPECT_EQ(back.force_speed, 0.5f);
    EXPECT_EQ(back.force_last_frame, 3u);
    EXPECT_EQ(back.force_looped, 2u);
    EXPECT_EQ(back.cur_time_f, record().cur_time_f);
    EXPECT_EQ(back.end_time_f, record().end_time_f);
    // The same motion again: the loaded record finds it in the context's skeleton.
    EXPECT_EQ(back.motion, record().motion);
    // Comparing the bytes covers the saved fields that have no check of their own above.
    EXPECT_EQ(save(loaded), saved) << "saved again, the same bytes";
    block.destroy_runtime_data(loaded, context);

    // Cut short: the reader fails and the record keeps what it read.
    const vfx::bytes cut(saved.begin(), saved.begin() + saved.size() / 2);
    u_archive_ptr cut_in = create_u_archive_stream(graph_test::reader_of(cut));
    block.load_active(loaded, nullptr, *cut_in, 0, context);
    EXPECT_TRUE(cut_in->failed());
    // A cut save may or may not leave a record; if there is one, it has to be destroyed like any
    // other.
    if (loaded)
        block.destroy_runtime_data(loaded, context);

    // A forced speed that is not a number restarts the motion at its own.
    record().force_speed = std::numeric_limits<float>::quiet_NaN();
    // The forced speed is set to NaN in the live record and then saved, so the archive itself is
    // whole and only the value in it is bad.
    const vfx::bytes damaged = save(rd);
    // Capturing starts before the load, since the load writes the line counted below.
    support::log_capture log;
    u_archive_ptr bad = create_u_archive_stream(graph_test::reader_of(damaged));
    block.load_active(loaded, nullptr, *bad, 0, context);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(log.count("! saved motion 'five_cyclic' holds times that are not numbers: it starts again"), 1);
    const auto& restarted = *static_cast<const dynamic_motion_runtime_data*>(loaded);
    // The bad speed is replaced by the default -1 and the time goes back to 0, while the motion
    // stays the one that was saved. The reader gets a playable record instead of none.
    EXPECT_EQ(restarted.force_speed, -1.0f);
    EXPECT_EQ(restarted.cur_time_f, 0.0f);
    block.destroy_runtime_data(loaded, context);
}

} // namespace
