// The rail handcars driven by their trolley blocks: the track run with its
// rail joints, end and remembered speed, friction, braking, slopes,
// scripted accelerations and the go-to; the hand kind's pumping, NPC speed,
// stop block and script motions on parts; the motor kind's gears; durations
// from scripts; and a save mid-ride that loads back to the same ride.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "animation/manager/skeleton_manager.h"
#include "core/strings/u_identifier.h"
#include "game/world/drezina.h"
#include "game/world/drezina_hand.h"
#include "game/world/drezina_moto.h"
#include "level/drezina_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_doubles.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/object_actions.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vs_blocks/actions/station/vs_drezina_actions.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/trigger_world.h"

namespace drezina_cases {

using object_test::test_model;
using object_test::test_skeleton;
using support::log_capture;

using hand_car = uobject_t<drezina_hand, 0, 25>;
using moto_car = uobject_t<drezina_moto, 0, 25>;

class test_player : public cplayer {
public:
    test_player() { health = 100; }
};

// A target that moves at a set velocity.
class moving_target : public centity {
public:
    // Answers from the field instead of a physics body, so a test sets the target's speed
    // directly. The default of zero is a target at rest.
    _vec3<float> lin_vel() const override { return velocity; }
    _vec3<float> velocity = {0, 0, 0};
};

// Bones "root" and "arm", partition "default" over both; the motion
// "track" plays for `track_length` seconds in the test player.
std::unique_ptr<test_skeleton> make_skeleton()
{
    auto control = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root", "arm"});
    uskeleton::skeleton_value& data = *control->model->skeleton;
    EXPECT_TRUE(data.partitions.push_back({str_shared("default"), {}}));
    EXPECT_TRUE(data.partitions[0].infl.push_back(1));
    EXPECT_TRUE(data.partitions[0].infl.push_back(1));
    data.motions.reset(new uskeleton::motions_value);
    // The name maps to index 0, which has to be the place of the motion pushed on the next line; a
    // second motion would need its own index in the same order.
    data.motions->names.get(str_shared("track")) = 0;
    EXPECT_TRUE(data.motions->motions.push_back({object_test::new_motion({0, 31, 1.0f}), str_shared("track")}));
    control->animated = true;
    // At playback speed 1 the track covers one unit a second, so these 3 seconds make it 3 units
    // long. The end-of-track test relies on this when it expects the car to stop at 3.0.
    control->player.motion_length = 3.0f;
    return control;
}

// The block's level data written and read back into a new block.
template <class Block>
std::unique_ptr<Block> reloaded(const Block& written)
{
    // save_dynamic and load_dynamic have to agree field by field, because the values are read in
    // the order they were written. The block that comes back belongs to no graph, so it is good
    // for comparing fields and not for signals.
    const vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { written.save_dynamic(out); });
    auto loaded = std::make_unique<Block>();
    archive_test::reading in(data);
    loaded->load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    return loaded;
}

// Ids are shared by all the tests: 700 is the hand car, 701 the motor car, 710 the player. Tests
// that need a fresh car take 702 or 703, and go-to targets take 720 or 721, so nothing collides in
// the registry.
class handcars : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        // The manager pointer is global, so the old one is kept and put back in TearDown. The
        // replacement is a member of the fixture and would leave a dangling pointer behind once
        // the test is over.
        previous_skeletons = g_skeleton;
        g_skeleton = &skeletons;
        g_level = &level;
        // The timer queue belongs to the engine and outlives a test. A callback left over from an
        // earlier one would run in this test's first step, so the queue is emptied here and again
        // in TearDown.
        engine.timing().queue().clear();
        clock.advance(10);
        level.player_object = player.get();
        EXPECT_TRUE(registry->e_register(player.get(), 710));
        hand = place<hand_car>(hand_record, 700);
        moto = place<moto_car>(moto_record, 701);
    }
    void TearDown() override
    {
        engine.timing().queue().clear();
        level.player_object = nullptr;
        g_level = nullptr;
        g_skeleton = previous_skeletons;
        g_entity_scheduler.destroy();
        trigger_world::TearDown();
    }
    // The record is set before on_load_static_data. The car keeps a pointer to it, not a copy, so
    // a test may change the record after the car is placed. Only id 700 is named "hand"; any other
    // id gives "moto", whichever kind the car is, which matters when a test expects a log line
    // with the name.
    template <class Car, class Record>
    gtl::intrusive_ptr<Car> place(const Record& record, u16 id)
    {
        gtl::intrusive_ptr<Car> made = new Car;
        made->params = &record;
        made->on_load_static_data();
        made->name(str_shared(id == 700 ? "hand" : "moto"));
        made->model = new test_model("car", make_skeleton());
        // Only the hand kind has slots, one for each bone part, so the call is compiled for that
        // kind alone. It comes after the model is set, because the parts are those of the model's
        // skeleton.
        if constexpr (std::is_same_v<Car, hand_car>)
            made->size_slots();
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    // The cast is right only for cars made by place(), which gives them a test_skeleton; an object
    // with another kind of skeleton must not be passed.
    static test_skeleton& bones_of(const uobject& o) { return *static_cast<test_skeleton*>(o.skeleton()); }

    // The player hangs on the car, as the level graph's attach block
    // leaves it (and off the car it hung on before).
    void hang_player_on(station& car)
    {
        // This empties the old car's whole child list, which is enough here because the player is
        // the one thing the tests hang on a car.
        if (uobject* before = player->parent.get())
            before->children.clear();
        EXPECT_TRUE(car.children.push_back(gtl::weak_ptr<uobject>(static_cast<uobject*>(player.get()))));
        // Both directions are set: the car finds its rider through children, and the next call
        // finds the car to leave through parent.
        player->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(&car));
    }
    // A driver mode of the kind over the car, linked and activated, its
    // steps taken: the player hanging on the car drives.
    template <class Mode>
    Mode& drive(u16 id, float tuk_len = 1.0f)
    {
        Mode& mode = add(graph(), new Mode);
        // Friction is 0 so that a speed stays as set until a test asks for a change. The range of
        // 0 to 10 stops reversing, so tests that roll backwards lower speed_min themselves.
        mode.data.friction_accel = 0;
        mode.data.speed_min = 0;
        mode.data.speed_max = 10;
        mode.data.brakes_accel = 2;
        mode.tuk_tuk_len = tuk_len;
        mode.tuk_tuk_my_len = 0.5f;
        // The target is aimed before link(), since linking is what registers the mode with the car
        // that registered() then returns.
        aim(mode.target, id);
        mode.link();
        station* car = mode.registered();
        // ASSERT_NE cannot be used in a function that returns a value, so a failed lookup is
        // recorded here and the early return keeps the null car from being used.
        EXPECT_NE(car, nullptr);
        if (!car)
            return mode;
        // The player has to hang on the car before the mode is activated: an activation without a
        // rider leaves the car inactive.
        hang_player_on(*car);
        mode.activate();
        queue().process();
        player->stop_locking_camera(false);
        // The qualified call runs the station's update alone and skips the handcar's own, so the
        // mounting steps go on without moving the track or measuring a velocity. It needs the
        // camera lock released first, and do_next_in then ends the getting on.
        car->station::update_state(0);
        mode.do_next_in();
        EXPECT_EQ(car->state, station::state_seated);
        return mode;
    }
    // offset is the position on the track where the ride begins. The returned block is the one the
    // car remembers as its motion source, so a test has to deactivate this very block to stop the
    // ride.
    vs::drezina_start_drezina& start(u16 id, float speed, float offset = 0)
    {
        auto& block = add(graph(), new vs::drezina_start_drezina);
        block.animation = str_shared("track");
        block.speed = speed;
        block.initial_offset = offset;
        aim(block.target, id);
        block.activate();
        queue().process();
        return block;
    }
    // One update of both cars after `ms`, and the timers then due.
    void step(u32 ms = 100)
    {
        // The order is clock, timers, cars: a callback due by the new time has run before either
        // car updates. Both cars get the same milliseconds, and the default of 100 makes a speed
        // of 2 move 0.2 units a step.
        clock.advance(ms);
        engine.timing().queue().execute(engine.timing().engine_time());
        hand->update_state(ms);
        moto->update_state(ms);
    }

    // Members are destroyed in reverse order, so the handles to the cars and the player go first,
    // while the records, the skeleton manager and the level declared above them still exist. Keep
    // the handles last.
    level_test::manual_clock clock;
    support::frame_level level;
    skeleton_manager skeletons;
    skeleton_manager* previous_skeletons = nullptr;
    drezina_hand::static_params hand_record;
    drezina::static_params moto_record;
    gtl::intrusive_ptr<uobject_t<test_player, 0, 25>> player = new uobject_t<test_player, 0, 25>;
    gtl::intrusive_ptr<hand_car> hand;
    gtl::intrusive_ptr<moto_car> moto;
};

// ---- the track -------------------------------------------------------------------------------

TEST_F(handcars, the_track_clicks_over_its_joints_and_stops_at_its_end_with_the_speed_kept)
{
    auto& mode = drive<vs::drezina_driver_mode_moto>(701);
    auto& tuks = listen(mode.tuk_start_out);
    auto& tuk_ends = listen(mode.tuk_end_out);
    auto& ends = listen(mode.track_end_out);
    auto& first = start(701, 2.0f);
    ASSERT_NE(moto->track(), nullptr);
    EXPECT_EQ(moto->motion_source, &first);
    // Nine steps of 0.2 units give 1.8. That is past the joint spacing of 1 only once, which is
    // why a single pair of joint signals is expected.
    for (int i = 0; i < 9; ++i)
        step();
    EXPECT_NEAR(moto->track_pos, 1.8f, 1e-4f) << "1.8 units at 2 a second";
    EXPECT_EQ(tuks.count, 1) << "the first zone is only noted";
    EXPECT_EQ(tuk_ends.count, 1);
    EXPECT_NEAR(moto->track()->speed, 2.0f, 1e-6f) << "the playback speed is the speed";
    // Eight more steps would bring the car to 3.4, but the track is 3 units long. The position is
    // held at the end, and the steps left after reaching it show that the signal does not repeat.
    for (int i = 0; i < 8; ++i)
        step();
    EXPECT_EQ(ends.count, 1) << "told once, when reached";
    EXPECT_EQ(moto->track_pos, 3.0f);
    EXPECT_EQ(moto->speed, 0.0f);
    EXPECT_NEAR(moto->speed_last, 2.0f, 1e-6f);
    // The next start continues with the remembered speed, not its own.
    start(701, 0.5f);
    // The end of the track set the speed to 0 and kept 2.0 in speed_last. The new start takes that
    // value instead of its own 0.5 and clears it to not_measured, so one remembered speed serves
    // one start.
    EXPECT_NEAR(moto->speed, 2.0f, 1e-6f);
    EXPECT_EQ(moto->speed_last, drezina::not_measured);
}

TEST_F(handcars, edge_runs_of_the_track)
{
    struct row {
        const char* what;
        float speed, offset, tuk_len, friction;
        int steps;
        float pos, speed_after;
    };
    // In the friction row the speed drops by 0.1 a step before the car moves: 0.3 becomes 0.2, 0.1
    // and 0, which adds 0.02 + 0.01 = 0.03 units. Moving first would give 0.06. In the first row
    // 0.1 - 0.2 falls below the start and is held at 0.
    const row rows[] = {
        {"backwards past the start stops there", -2.0f, 0.1f, 1.0f, 0, 3, 0, 0},
        {"no joints: the position stays", 1.0f, 0.5f, 0.001f, 0, 3, 0.5f, 1.0f},
        {"friction ends at exactly 0", 0.3f, 0, 1.0f, 1.0f, 5, 0.03f, 0},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        moto = place<moto_car>(moto_record, 702);
        auto& mode = drive<vs::drezina_driver_mode_moto>(702, each.tuk_len);
        mode.data.friction_accel = each.friction;
        // The helper leaves speed_min at 0, which would turn the backwards row's -2 into a
        // standstill, so the range is opened downwards.
        mode.data.speed_min = -10;
        start(702, each.speed, each.offset);
        for (int i = 0; i < each.steps; ++i)
            step();
        EXPECT_NEAR(moto->track_pos, each.pos, 1e-4f);
        // An exact comparison on purpose: friction has to land on 0 and not leave a small
        // remainder or swing to the other side.
        EXPECT_EQ(moto->speed, each.speed_after);
        // Frees id 702, which the next row registers again for its own car.
        registry->e_unregister(moto.get(), 0);
    }
}

TEST_F(handcars, the_start_block_acts_at_once_prefetches_its_track_and_finishes_either_way)
{
    // Records each request as skeleton/motion in place of loading anything, so the test can see
    // what reading a block asks for.
    struct prefetching : skeleton_manager {
        void mpf_request(const str_shared& skeleton, const str_shared& motion) override
        {
            asked.push_back(std::string(skeleton.c_str()) + "/" + motion.c_str());
        }
        std::vector<std::string> asked;
    } prefetch;
    // The recording manager is in place only while the block is loaded. That ties the request to
    // the loading itself, before a car or an activation is involved, and the usual manager is back
    // for the rest.
    g_skeleton = &prefetch;
    vs::drezina_start_drezina written;
    written.animation = str_shared("track");
    (void)reloaded(written);
    g_skeleton = &skeletons;
    EXPECT_EQ(prefetch.asked, std::vector<std::string>{"/track"});

    auto& block = add(graph(), new vs::drezina_start_drezina);
    block.animation = str_shared("track");
    aim(block.target, 701);
    auto& finished = listen(block.finish);
    // The queue is deliberately not processed before the checks: the track has to exist when
    // activate() returns, without waiting for the next pass of the queue.
    block.activate();
    EXPECT_NE(moto->track(), nullptr) << "started inside the signal";
    EXPECT_EQ(finished.count, 1);
    block.deactivate();
    EXPECT_EQ(moto->track(), nullptr);
    EXPECT_EQ(finished.count, 1) << "once an activation";
}

TEST_F(handcars, a_stop_from_a_block_that_did_not_start_the_track_changes_nothing)
{
    start(701, 1.0f);
    auto& other = add(graph(), new vs::drezina_start_drezina);
    log_capture lines;
    // The car compares the block it is given with its motion source. The start above came from
    // another block, so the stop is logged and refused, and the track goes on playing.
    moto->vs_stop_drezina(other);
    EXPECT_EQ(lines.count("!G vs_start_drezina deactivation failed, it hasn't started drezina [moto]"), 1);
    EXPECT_NE(moto->track(), nullptr);
}

TEST_F(handcars, the_stopped_track_fades_and_is_never_read_again)
{
    auto& block = start(701, 1.0f);
    block.deactivate();
    queue().process();
    EXPECT_EQ(moto->track(), nullptr);
    // One entry means one fade was asked for. The car lets go of its track pointer at once, while
    // the player may still be fading the blend out.
    EXPECT_EQ(bones_of(*moto).player.blend_fades, std::vector<float>{3.0f});
    // An update after the stop has to manage without a track; reading the old pointer here would
    // touch a blend the car no longer holds.
    step();
}

TEST_F(handcars, a_frame_of_no_time_keeps_the_measured_velocity)
{
    moto->xform.c = {0, 0, 0, 1};
    // The first step only takes the position down. The second sees 1 unit in 0.1 s, which is the
    // 10 a second checked below.
    step();
    moto->xform.c = {1, 0, 0, 1};
    step();
    EXPECT_NEAR(moto->measured_vel.x, 10.0f, 1e-4f);
    moto->xform.c = {2, 0, 0, 1};
    // The car has moved by 1 in x but no time has passed. Dividing would give infinity in x and,
    // as 0 / 0, not a number in y, so a frame of 0 ms has to leave the last velocity as it is.
    moto->update_state(0);
    EXPECT_NEAR(moto->measured_vel.x, 10.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(moto->measured_vel.y));
}

TEST_F(handcars, the_first_slope_signal_follows_a_measured_frame)
{
    moto_record.slope_enabled = true;
    auto& mode = drive<vs::drezina_driver_mode_moto>(701);
    mode.data.slope_accel = 1;
    auto& down = listen(mode.slope_down_out);
    start(701, 1.0f);
    // The car appears at a height of 5 with no earlier frame to compare with. If the jump were
    // taken for movement, a false slope signal would come before the car had rolled at all.
    moto->xform.c = {0, 5, 0, 1};
    step();
    EXPECT_EQ(down.count, 0) << "the first frame only measures";
    // One unit down within a measured frame is a real descent: the signal comes once, and
    // slope_accel adds to the starting speed of 1.
    moto->xform.c = {0, 4, 0, 1};
    step();
    EXPECT_EQ(down.count, 1);
    EXPECT_GT(moto->speed, 1.0f) << "downhill pushes";
}

// ---- braking --------------------------------------------------------------------------------

TEST_F(handcars, the_jump_key_brakes_from_neutral_and_its_release_ends_the_brake)
{
    auto& mode = drive<vs::drezina_driver_mode_moto>(701);
    mode.data.speed_max = 20;
    auto& to_brake = listen(mode.ntr_brk_out);
    auto& from_brake = listen(mode.brk_ntr_out);
    auto& started = listen(mode.brakes_start_out);
    auto& ended = listen(mode.brakes_end_out);
    start(701, 5.0f);
    moto->switch_state(drezina::state_neutral);
    step();
    moto->action(drezina::action_jump, drezina::flag_pressed, 0);
    // The press takes effect over several updates: this one enters the transition, the next one
    // brakes, and the speed goes 5.0, 4.8, 4.6 over the two updates spent braking at 0.2 each.
    step();
    EXPECT_EQ(moto->state, drezina::state_to_brake);
    EXPECT_EQ(to_brake.count, 1);
    step();
    EXPECT_EQ(moto->state, drezina::state_braking) << "the transition ends with its animation";
    step();
    EXPECT_NEAR(moto->speed, 4.6f, 1e-4f) << "2 a second, from the update the brake engaged";
    EXPECT_EQ(started.count, 1);
    // The release is a transition as well. brakes_end comes as it begins, and neutral is reached
    // one update later.
    moto->action(drezina::action_jump, drezina::flag_released, 0);
    step();
    EXPECT_EQ(moto->state, drezina::state_from_brake);
    EXPECT_EQ(from_brake.count, 1);
    EXPECT_EQ(ended.count, 1);
    step();
    EXPECT_EQ(moto->state, drezina::state_neutral);
}

// ---- scripted accelerations and durations ------------------------------------------------------

TEST_F(handcars, durations_from_scripts_are_bounded_and_compare_across_the_clock_wrap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        float ms;
        // Fractions are cut off, so 1500.7 gives 1500. Values such as 5e9 do not fit in 32 bits,
        // and converting them directly is undefined in C++, so the bound has to be applied while
        // the number is still a float.
        u32 expected;
    } rows[] = {{nan, 0}, {-5.0f, 0}, {0.9f, 0}, {1500.7f, 1500}, {1e12f, max_script_ms}, {5e9f, max_script_ms}};
    for (const row& each : rows)
        EXPECT_EQ(script_ms(each.ms), each.expected) << each.ms;
    // The first argument is the present and the second the end time. From 0xFFFFFFF0 to 5 is 21 ms
    // forward across the wrap, although 5 is the smaller number. Equal times do not count as
    // passed yet.
    EXPECT_TRUE(time_passed(5, 0xFFFFFFF0u)) << "past the wrap";
    EXPECT_FALSE(time_passed(0xFFFFFFF0u, 5));
    EXPECT_FALSE(time_passed(100, 100));
}

TEST_F(handcars, an_acceleration_reaches_its_speed_ends_and_a_second_start_only_renews_its_time)
{
    auto& mode = drive<vs::drezina_driver_mode_moto>(701);
    start(701, 1.0f);
    auto& accel = add(graph(), new vs::drezina_add_accel);
    accel.accel = 2;
    accel.target_speed = 2;
    accel.duration = 10;
    accel.speed_prop = true;
    aim(accel.target, 701);
    auto& done = listen(accel.finish);
    moto->vs_accel_add(accel);
    ASSERT_EQ(moto->accels.size(), 1u);
    const u32 now = engine.timing().engine_time();
    // With speed_prop the duration is multiplied by the car's speed when the acceleration is
    // added. At speed 1 the factor changes nothing, so this test cannot tell it from a plain
    // duration; the table of end times further down does, with a speed of 1.5.
    EXPECT_EQ(moto->accels[0].remove_time, now + 10000) << "10 s times the speed 1";
    clock.advance(50);
    // The entry is found by its block, so adding the same block again moves the end time instead
    // of stacking a second acceleration.
    moto->vs_accel_add(accel);
    EXPECT_EQ(moto->accels.size(), 1u);
    EXPECT_EQ(moto->accels[0].remove_time, now + 50 + 10000) << "renewed without the speed factor";
    // From speed 1 at 2 a second each step adds 0.2, so five steps reach 2 and the sixth shows
    // that the speed is held there, the entry is gone and finish came once.
    for (int i = 0; i < 6; ++i)
        step();
    EXPECT_EQ(moto->speed, 2.0f);
    EXPECT_TRUE(moto->accels.empty());
    EXPECT_EQ(done.count, 1);
    (void)mode;
}

TEST_F(handcars, an_acceleration_without_time_stays_and_one_whose_time_ran_out_goes)
{
    drive<vs::drezina_driver_mode_moto>(701);
    start(701, 1.0f);
    auto& forever = add(graph(), new vs::drezina_add_accel);
    // With an acceleration of 0 the target speed is out of reach, so time alone can end either
    // entry. The brief one has 150 ms: it outlives the first step at 100 ms and goes in the second
    // at 200 ms.
    forever.accel = 0;
    forever.target_speed = 5;
    forever.duration = 0;
    auto& brief = add(graph(), new vs::drezina_add_accel);
    brief.accel = 0;
    brief.target_speed = 5;
    brief.duration = 0.15f;
    moto->vs_accel_add(forever);
    moto->vs_accel_add(brief);
    EXPECT_EQ(moto->accels[0].remove_time, drezina::no_limit);
    step();
    step();
    ASSERT_EQ(moto->accels.size(), 1u);
    EXPECT_EQ(moto->accels[0].block, &forever);
}

TEST_F(handcars, an_accelerations_end_time_from_its_duration_speed_and_renewal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* what;
        float duration;
        bool speed_prop;
        float speed;
        // Milliseconds after now; no_limit for "never".
        u32 end_after;
    };
    // The factor row gives 2 s * 1.5 = 3000 ms. At rest the factor is 0, so the end time is the
    // present moment. A huge duration has to stay below no_limit, or a very long acceleration
    // would turn into an endless one.
    const row rows[] = {
        {"a second", 1, false, 1, 1000},
        {"no time runs until the target speed", 0, false, 1, drezina::no_limit},
        {"within 1e-7 of no time", 5e-8f, false, 1, drezina::no_limit},
        {"no number counts as no time", nan, false, 1, drezina::no_limit},
        {"a negative time counts as no time", -3, false, 1, drezina::no_limit},
        {"a huge time saturates below never", 1e12f, false, 1, max_script_ms},
        {"times the speed", 2, true, 1.5f, 3000},
        {"times the speed at rest ends at once", 2, true, 0, 0},
    };
    start(701, 0.0f);
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        // Each row adds a new block, so the entry of the row before has to go first, or the list
        // would hold two.
        moto->accels.release();
        moto->speed = each.speed;
        auto& accel = add(graph(), new vs::drezina_add_accel);
        accel.target_speed = 5;
        accel.duration = each.duration;
        accel.speed_prop = each.speed_prop;
        const u32 now = engine.timing().engine_time();
        moto->vs_accel_add(accel);
        ASSERT_EQ(moto->accels.size(), 1u);
        const u32 expected = each.end_after == drezina::no_limit ? drezina::no_limit : now + each.end_after;
        EXPECT_EQ(moto->accels[0].remove_time, expected);
        // The clock moves by 10 ms so that a renewed end time differs from the first one.
        clock.advance(10);
        moto->vs_accel_add(accel);
        ASSERT_EQ(moto->accels.size(), 1u) << "a second start only renews";
        // Renewal uses the bare duration: the row of 2 s at speed 1.5 ends 3000 ms after the first
        // start but 2000 ms after the second, and the row at rest gets its full 2000 ms.
        const u32 renewed = each.end_after == drezina::no_limit
                                ? drezina::no_limit
                                : now + 10 + std::min(script_ms(1000.0f * each.duration), max_script_ms);
        EXPECT_EQ(moto->accels[0].remove_time, renewed) << "renewed without the speed factor";
    }
}

TEST_F(handcars, the_add_accel_block_reads_a_duration_that_is_no_time_as_never)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float read : {nan, -2.0f}) {
        SCOPED_TRACE(read);
        vs::drezina_add_accel written;
        // The odd value is written as it stands and corrected on reading, so a block holds 0 after
        // loading, which the car takes as running until the target speed.
        written.duration = read;
        EXPECT_EQ(reloaded(written)->duration, 0.0f);
    }
}

TEST_F(handcars, a_speed_range_upside_down_is_taken_at_its_top_with_one_line)
{
    vs::drezina_driver_params written;
    written.data.speed_min = 3;
    written.data.speed_max = 2;
    vs::drezina_goto_target go;
    go.params.speed_min = 4;
    go.params.speed_max = 1;
    // Both blocks go into one archive, one after the other, and have to be read back in the same
    // order.
    const vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        written.save_dynamic(out);
        go.save_dynamic(out);
    });
    vs::drezina_driver_params loaded;
    vs::drezina_goto_target go_loaded;
    log_capture lines;
    archive_test::reading in(data);
    loaded.load_dynamic(*in, 20);
    go_loaded.load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    // The top of the range wins: 3 to 2 becomes 2 to 2, and 4 to 1 becomes 1 to 1. Each block logs
    // a line of its own, which makes two in all.
    EXPECT_EQ(loaded.data.speed_min, 2.0f);
    EXPECT_EQ(loaded.data.speed_max, 2.0f);
    EXPECT_EQ(go_loaded.params.speed_min, 1.0f);
    EXPECT_EQ(lines.count("above speed_max"), 2);
}

TEST_F(handcars, a_driver_mode_is_a_station_mode_registered_at_link_with_its_record_first)
{
    using strings = std::vector<std::string>;
    vs::drezina_driver_mode_hand written;
    // The names are compared in order, so a pin that is added, renamed or moved makes this fail.
    EXPECT_EQ(trigger_test::pin_names(written),
              (strings{"in activate", "in deactivate", "in do_next", "in + npc", "in - npc", "out target",
                       "out finish", "out show_hands", "out hide_hands", "out crouch_in", "out crouch_out",
                       "out pump_npc", "out ntr_brk", "out brk_ntr", "out tuk_start", "out tuk_end",
                       "out brakes_start", "out brakes_end", "out slope_up", "out slope_down", "out slope_end",
                       "out track_end", "out pump_easy", "out pump_medi", "out pump_hard"}));
    written.limit_factor = 3;
    written.data.pump_power = 0.25f;
    written.tuk_tuk_len = 2;
    const auto loaded = reloaded(written);
    EXPECT_EQ(loaded->limit_factor, 3.0f) << "the station mode's record first";
    EXPECT_EQ(loaded->data.pump_power, 0.25f);
    EXPECT_EQ(loaded->tuk_tuk_len, 2.0f);

    auto& mode = add(graph(), new vs::drezina_driver_mode_hand);
    aim(mode.target, 700);
    auto& finished = listen(mode.finish);
    mode.link();
    EXPECT_EQ(hand->vs_control, &mode) << "registered when linked";
    EXPECT_EQ(hand->driver_mode(), &mode);
    // An activation that finds no rider still sends finish, though the car stays inactive. That is
    // why the count is 2 after the second activation, which does mount the player.
    mode.activate();
    queue().process();
    EXPECT_FALSE(hand->active) << "no player hangs on the handcar";
    hang_player_on(*hand);
    mode.activate();
    queue().process();
    EXPECT_TRUE(hand->driver) << "mounting as the driver";
    EXPECT_EQ(hand->state, station::state_mounting);
    EXPECT_EQ(finished.count, 2);
    player->stop_locking_camera(false);
    hand->station::update_state(0);
    EXPECT_EQ(hand->state, station::state_getting_on);
    mode.do_next_in();
    EXPECT_EQ(hand->state, drezina::state_neutral);
    // Getting off takes two steps. Deactivation puts the car into state_refuses_modes, and the
    // next do_next_in releases the driver and frees the car.
    mode.deactivate();
    queue().process();
    EXPECT_EQ(finished.count, 2) << "no finish on deactivation";
    EXPECT_EQ(hand->state, station::state_refuses_modes);
    mode.do_next_in();
    EXPECT_FALSE(hand->driver);
    EXPECT_FALSE(hand->active);
    EXPECT_EQ(hand->state, station::state_free);
    mode.unlink();
    EXPECT_EQ(hand->vs_control, nullptr);
}

TEST_F(handcars, a_driver_mode_unlinked_while_driving_lets_the_driver_go)
{
    auto& mode = drive<vs::drezina_driver_mode_hand>(700);
    ASSERT_TRUE(hand->driver);
    // Unlinking skips that second step: the mode will not be there to pass on a do_next, so the
    // car has to let the driver go and become free within this call.
    mode.unlink();
    EXPECT_EQ(hand->vs_control, nullptr);
    EXPECT_FALSE(hand->driver);
    EXPECT_FALSE(hand->active);
    EXPECT_EQ(hand->state, station::state_free);
}

// ---- the go-to --------------------------------------------------------------------------------

TEST_F(handcars, a_goto_whose_target_is_gone_ends_without_its_callbacks)
{
    // A go-to needs a running track, without which the car refuses it, so the ride is started
    // first.
    start(701, 1.0f);
    gtl::intrusive_ptr<uobject_t<moving_target, 0, 25>> target = new uobject_t<moving_target, 0, 25>;
    EXPECT_TRUE(registry->e_register(target.get(), 720));
    target->xform.c = {0, 0, 10, 1};
    auto& go = add(graph(), new vs::drezina_goto_target);
    aim(go.target, 701);
    aim(go.goto_target_out, 720);
    auto& finished = listen(go.finish);
    go.activate();
    queue().process();
    ASSERT_TRUE(moto->go_to.active);
    registry->e_unregister(target.get(), 0);
    // With the registration and the last strong pointer gone, the go-to's reference to its target
    // no longer resolves. The next update is what notices this and ends the go-to, and finish
    // stays silent.
    target.reset();
    log_capture lines;
    step();
    EXPECT_FALSE(moto->go_to.active);
    EXPECT_EQ(lines.count("!G drezina [moto]: goto target is gone, goto ended"), 1);
    EXPECT_EQ(finished.count, 0);
}

TEST_F(handcars, a_goto_without_a_track_or_with_two_targets_is_refused)
{
    auto& go = add(graph(), new vs::drezina_goto_target);
    log_capture lines;
    moto->vs_start_goto_target(go);
    EXPECT_EQ(lines.count("!drezina_goto_target: drezina's animation is null [moto], goto target will be skipped"), 1);
    EXPECT_FALSE(moto->go_to.active);
    // Two links on the target pin make the choice ambiguous, so single_target() returns null and
    // logs instead of taking the first.
    aim(go.goto_target_out, 700);
    aim(go.goto_target_out, 710);
    EXPECT_EQ(go.single_target().get(), nullptr);
    EXPECT_EQ(lines.count("!D drezina_goto_target: only one target allowed"), 1);
}

TEST_F(handcars, a_goto_approaches_its_target_and_reports_each_phase_once)
{
    drive<vs::drezina_driver_mode_moto>(701);
    start(701, 0.0f);
    gtl::intrusive_ptr<uobject_t<moving_target, 0, 25>> target = new uobject_t<moving_target, 0, 25>;
    EXPECT_TRUE(registry->e_register(target.get(), 720));
    target->xform.c = {0, 0, 1, 1};
    moto->xform.c = {0, 0, 0, 1};
    auto& go = add(graph(), new vs::drezina_goto_target);
    go.params.smooth_approach = false;
    go.params.speed_max = 2;
    aim(go.target, 701);
    aim(go.goto_target_out, 720);
    auto& accelerating = listen(go.on_acceling_out);
    auto& approached = listen(go.on_approached_out);
    go.activate();
    queue().process();
    step();
    EXPECT_EQ(accelerating.count, 1);
    EXPECT_GT(moto->speed, 0.0f);
    // The tests place the car by hand, as nothing here moves its transform along the track. Going
    // from z 0 to z 2 with the target at 1 turns the distance left from +1 to -1, and that change
    // of sign is the arrival.
    moto->xform.c = {0, 0, 2, 1};
    step();
    step();
    EXPECT_EQ(approached.count, 1) << "the remaining distance changed sign";
    EXPECT_EQ(accelerating.count, 1);
}

TEST_F(handcars, the_goto_pins_and_its_phases_with_and_without_smooth_approach)
{
    using strings = std::vector<std::string>;
    vs::drezina_goto_target pins;
    EXPECT_EQ(trigger_test::pin_names(pins),
              (strings{"in activate", "in deactivate", "out drezina", "out target", "out finished", "out approached",
                       "out acceling", "out deceling"}));
    struct row {
        const char* what;
        bool smooth;
        float start_z;
        // Phases seen after the first frame, and after the run.
        int approached_first, acceling_first, approached, deceling, finished;
    };
    // The row that starts at z 1 has no distance left in its first frame, so it reports the
    // approach at once and does not accelerate. The others start one unit short and accelerate
    // first.
    const row rows[] = {
        {"started at its stop point it approaches and slows at once", false, 1, 1, 0, 1, 1, 1},
        {"without smooth approach: acceling, then approached and deceling, then finished", false, 0, 0, 1, 1, 1, 1},
        {"with smooth approach the target's speed is matched", true, 0, 0, 1, 1, 1, 1},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        moto = place<moto_car>(moto_record, 702);
        drive<vs::drezina_driver_mode_moto>(702);
        start(702, 0.0f);
        gtl::intrusive_ptr<uobject_t<moving_target, 0, 25>> target = new uobject_t<moving_target, 0, 25>;
        EXPECT_TRUE(registry->e_register(target.get(), 721));
        target->xform.c = {0, 0, 1, 1};
        moto->xform.c = {0, 0, each.start_z, 1};
        auto& go = add(graph(), new vs::drezina_goto_target);
        go.params.smooth_approach = each.smooth;
        go.params.speed_max = 2;
        // At 10 a second, a speed of at most 2 is gone in 0.2 s, or two steps, so the twenty steps
        // below leave plenty of room for the slowing down and the finish.
        go.params.accel = go.params.decel = 10;
        aim(go.target, 702);
        aim(go.goto_target_out, 721);
        auto& approached = listen(go.on_approached_out);
        auto& accelerating = listen(go.on_acceling_out);
        auto& decelerating = listen(go.on_deceling_out);
        auto& finished = listen(go.finish);
        go.activate();
        queue().process();
        step();
        EXPECT_EQ(approached.count, each.approached_first);
        EXPECT_EQ(accelerating.count, each.acceling_first);
        moto->xform.c = {0, 0, 2, 1};
        for (int i = 0; i < 20; ++i)
            step();
        EXPECT_EQ(approached.count, each.approached);
        EXPECT_EQ(decelerating.count, each.deceling);
        EXPECT_EQ(finished.count, each.finished) << "at most once an activation";
        EXPECT_LE(accelerating.count, 1);
        registry->e_unregister(target.get(), 0);
        registry->e_unregister(moto.get(), 0);
    }
}

TEST_F(handcars, the_pump_check_sorts_the_intensity_into_bands_at_their_borders)
{
    using strings = std::vector<std::string>;
    vs::drezina_check_pumping pins;
    EXPECT_EQ(trigger_test::pin_names(pins),
              (strings{"in activate", "out drezina", "out stop", "out easy", "out medi", "out hard"}));
    struct row {
        u16 car;
        float pump;
        int band;
    };
    // Bands: stop, easy, medi, hard.
    const row rows[] = {{700, 0, 0},     {700, 5e-8f, 0},  {700, 1e-6f, 1}, {700, 0.3299f, 1}, {700, 0.33f, 2},
                        {700, 0.6599f, 2}, {700, 0.66f, 3}, {700, 1, 3},     {701, 0.9f, 0}};
    for (const row& each : rows) {
        SCOPED_TRACE(std::to_string(each.car) + " at " + std::to_string(each.pump));
        hand->pump = each.pump;
        auto& check = add(graph(), new vs::drezina_check_pumping);
        aim(check.target, each.car);
        // The counters stand in the order of the band numbers, so the index of a counter is the
        // band it stands for. The loop below then proves that one pin fired and the other three
        // stayed silent.
        trigger_test::counter* bands[] = {&listen(check.stop_out), &listen(check.easy_out), &listen(check.medi_out),
                             &listen(check.hard_out)};
        check.activate();
        queue().process();
        for (int band = 0; band < 4; ++band)
            EXPECT_EQ(bands[band]->count, band == each.band ? 1 : 0) << "band " << band;
    }
}

// ---- the hand handcar ---------------------------------------------------------------------------

TEST_F(handcars, pumping_presses_add_power_within_the_range)
{
    struct row {
        const char* what;
        bool left_right;
        std::vector<int> presses;
        float pump;
    };
    // With alternation a press counts only if its key differs from the last one: 29 adds 0.25, the
    // second 29 nothing, and 4 another 0.25. In the last row six presses would make 1.5, which is
    // held at click_power_max.
    const row rows[] = {
        {"the same key twice pumps once when the hands must alternate", true, {3, 3}, 0.25f},
        {"alternating keys pump every time", true, {3, 4, 3}, 0.75f},
        {"mouse and keyboard are compared as one", true, {29, 29, 4}, 0.5f},
        {"without alternation every press pumps", false, {3, 3}, 0.5f},
        {"never past the maximum", false, {3, 3, 3, 3, 3, 3}, 1.0f},
    };
    hand_record.pump_mouse = true;
    hand_record.pump_keyboard = true;
    hand_record.click_power_max = 1.0f;
    auto& mode = drive<vs::drezina_driver_mode_hand>(700);
    mode.data.pump_power = 0.25f;
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        hand_record.left_right_pump = each.left_right;
        // The reset drops the last key and the pump of the row before. If they carried over, the
        // second row's first 3 would repeat the 3 that ended the first row. The state is set to
        // neutral again before the presses.
        hand->reset();
        hand->switch_state(drezina::state_neutral);
        for (int key : each.presses)
            hand->action(key, drezina::flag_pressed, 0);
        EXPECT_FLOAT_EQ(hand->pump, each.pump);
    }
}

TEST_F(handcars, a_weak_stroke_is_hard_and_the_speed_follows_the_pump)
{
    hand_record.click_power_max = 1.0f;
    auto& mode = drive<vs::drezina_driver_mode_hand>(700);
    mode.data.pump_power = 0.1f;
    // Without fading the pump stays at the 0.1 of a single press, so the speed can be checked as 4
    // * 0.1 = 0.4.
    mode.data.pump_fade = 0;
    mode.data.speed_max = 4;
    auto& hard = listen(mode.pump_hard_out);
    auto& easy = listen(mode.pump_easy_out);
    start(700, 0.0f);
    hand->switch_state(drezina::state_neutral);
    step();
    hand->action(3, drezina::flag_pressed, 0);
    // The press itself adds the power; this update turns it into a stroke, and the stroke's signal
    // is checked after the next one.
    step();
    EXPECT_EQ(hand->state, drezina::state_pump);
    step();
    EXPECT_EQ(hard.count, 1) << "a tenth of the maximum";
    EXPECT_NEAR(hand->speed, 0.4f, 1e-5f) << "speed_max times the pump";
    hand->pump = 0.9f;
    step();
    step();
    step();
    EXPECT_GE(easy.count, 1);
    hand->pump = 0;
    hand->npc_speed = 0.25f;
    // Without acceleration from the NPCs their speed keeps the value set above, so the exact
    // comparison sees that value and nothing added by the update.
    mode.data.pump_npc_accel = 0;
    step();
    EXPECT_FLOAT_EQ(hand->speed, 0.25f) << "exactly the NPC speed without pumping";
}

TEST_F(handcars, a_stop_block_brakes_to_rest_and_reports_it_once)
{
    struct row {
        const char* what;
        float distance;
        int steps_to_rest;
    };
    const row rows[] = {{"within its distance", 0.5f, 12}, {"a distance of nothing stops at once", 0, 1}};
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        hand = place<hand_car>(hand_record, 703);
        auto& mode = drive<vs::drezina_driver_mode_hand>(703);
        start(703, 1.0f);
        // The hand car's speed follows speed_max times the pump, here 2 * 0.5, so the car keeps
        // rolling at about 1 until the stop block takes over.
        hand->pump = 0.5f;
        mode.data.speed_max = 2;
        step();
        auto& stop = add(graph(), new vs::drezina_hand_stop);
        stop.tormoznoy_put = each.distance;
        aim(stop.target, 703);
        auto& done = listen(stop.finish);
        stop.activate();
        queue().process();
        // From speed 1, an even deceleration over 0.5 units takes 1 s, or ten steps; the table
        // allows twelve.
        EXPECT_TRUE(hand->script_brake);
        for (int i = 0; i < each.steps_to_rest; ++i)
            step();
        EXPECT_LT(hand->speed, 0.001f);
        // A deceleration worked out from a distance of 0 would be infinite, and it would stay in
        // the mode's data after the stop, so the zero row has to end with a finite number.
        EXPECT_TRUE(std::isfinite(mode.data.friction_accel));
        step();
        step();
        EXPECT_EQ(done.count, 1);
        EXPECT_TRUE(hand->script_brake) << "it keeps braking at rest";
        registry->e_unregister(hand.get(), 0);
    }
}

TEST_F(handcars, script_motions_on_parts_rewind_their_channel_and_ignore_unknown_parts)
{
    object_test::test_sequence& sequences = bones_of(*hand).player.sequence;
    sequences.add_sequence("wave", false);
    vs::iaction_play_motion motion;
    motion.animation = str_shared("wave");
    motion.bone_part = str_shared("default");
    hand->vs_play_motion(&motion, {});
    ASSERT_EQ(hand->slots.size(), 1u);
    const s32 channel = hand->slots[0].channel;
    EXPECT_NE(channel, -1);
    // The same motion on the same part has to reuse its channel; a new one for each call would
    // pile up blends on a single bone part.
    hand->vs_play_motion(&motion, {});
    EXPECT_EQ(hand->slots[0].channel, channel) << "rewound, not added";
    motion.bone_part = str_shared("tail");
    log_capture lines;
    hand->vs_play_motion(&motion, {});
    EXPECT_EQ(lines.count("!G drezina [hand]: no bone part 'tail' for the motion 'wave', ignored"), 1);
}

// ---- the motor handcar --------------------------------------------------------------------------

TEST_F(handcars, the_stick_and_the_keys_shift_the_gears_through_neutral)
{
    auto& mode = drive<vs::drezina_driver_mode_moto>(701);
    mode.data.fwd_accel = 1;
    mode.data.bwd_accel = 1;
    mode.data.speed_min = -0.2f;
    auto& forward = listen(mode.ntr_fwd_out);
    auto& backward = listen(mode.ntr_bwd_out);
    // Well inside the track: past its start the speed would be 0.
    start(701, 0.0f, 2.0f);
    moto->switch_state(drezina::state_neutral);
    step();
    // Both directions are held at the same time, and forward wins. The gear is not reached
    // directly: one update goes into the transition, and forward follows.
    moto->action(drezina_moto::action_forward, drezina::flag_pressed, 0);
    moto->action(drezina_moto::action_back, drezina::flag_pressed, 0);
    step();
    EXPECT_EQ(moto->state, drezina_moto::state_ntr_to_fwd) << "both held: forward";
    EXPECT_EQ(forward.count, 1);
    step();
    step();
    EXPECT_EQ(moto->state, drezina_moto::state_forward);
    EXPECT_GT(moto->speed, 0.0f);
    EXPECT_TRUE(moto->action_joy(0, 0.0005f, 0, 0));
    EXPECT_TRUE(moto->forward_held) << "a resting stick leaves the keys alone";
    // A real push of the stick replaces the keys: it releases forward and holds backward. The car
    // then has to pass through neutral, so the reverse signal comes a few updates later.
    moto->action_joy(0, -1.0f, 0, 0);
    EXPECT_FALSE(moto->forward_held);
    EXPECT_TRUE(moto->backward_held);
    for (int i = 0; i < 4; ++i)
        step();
    EXPECT_EQ(backward.count, 1) << "forward, neutral, then backward";
    for (int i = 0; i < 20; ++i)
        step();
    EXPECT_EQ(moto->state, drezina_moto::state_backward);
    EXPECT_FLOAT_EQ(moto->speed, -0.2f) << "reversing drives the speed down to speed_min";
    // After a push, centring the stick releases the direction it held, unlike the resting stick
    // above, which left the held key alone.
    moto->action_joy(0, 0, 0, 0);
    step();
    EXPECT_EQ(moto->state, drezina_moto::state_bwd_to_ntr);
}

// ---- saved state --------------------------------------------------------------------------------

TEST_F(handcars, a_save_mid_ride_loads_back_to_the_same_ride)
{
    auto& mode = drive<vs::drezina_driver_mode_moto>(701);
    auto& source = start(701, 1.5f);
    gtl::intrusive_ptr<uobject_t<moving_target, 0, 25>> target = new uobject_t<moving_target, 0, 25>;
    EXPECT_TRUE(registry->e_register(target.get(), 720));
    target->xform.c = {0, 0, 30, 1};
    auto& accel = add(graph(), new vs::drezina_add_accel);
    accel.accel = 0.1f;
    accel.target_speed = 9;
    accel.duration = 20;
    auto& go = add(graph(), new vs::drezina_goto_target);
    aim(go.goto_target_out, 720);
    for (int i = 0; i < 4; ++i)
        step();
    moto->vs_accel_add(accel);
    moto->vs_start_goto_target(go);
    step();
    const float pos = moto->track_pos, speed = moto->speed;
    // The time left is noted instead of the end time, because the clock will have moved on when
    // the state is loaded.
    const u32 left = moto->accels[0].remove_time - engine.timing().engine_time();
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { moto->save_active(out); });
    // What the checks below compare is wiped first, so a matching value can only come from the
    // archive.
    moto->reset();
    moto->go_to = {};
    moto->accels.release();
    moto->track_pos = moto->speed = 0;
    // If the save held an absolute end time, this second would be missing from the time left after
    // loading.
    clock.advance(1000);
    archive_test::reading in(saved);
    moto->load_active(*in, 0);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(moto->track_pos, pos);
    EXPECT_EQ(moto->speed, speed);
    ASSERT_EQ(moto->accels.size(), 1u);
    EXPECT_EQ(moto->accels[0].block, &accel);
    EXPECT_EQ(moto->accels[0].remove_time - engine.timing().engine_time(), left) << "kept relative to the save";
    EXPECT_TRUE(moto->go_to.active);
    EXPECT_EQ(moto->go_to.owner, &go);
    EXPECT_EQ(moto->go_to.target.get(), target.get());
    EXPECT_EQ(moto->motion_source, &source);
    EXPECT_NE(moto->track(), nullptr) << "the track found again by channel and id";
    (void)mode;
}

TEST_F(handcars, a_save_brings_back_a_pending_goto_stop_and_stroke_by_their_names)
{
    // The block library's call targets, registered before main.
    ASSERT_FALSE(vs_station_target_rows().empty());
    // The blocks are made with new and get their class ids by hand below. A saved callback is
    // found again through the call target registered for its block's type, so without the id it
    // could not be bound after loading.
    auto& mode = drive<vs::drezina_driver_mode_hand>(700);
    start(700, 1.0f);
    start(701, 0.0f);
    gtl::intrusive_ptr<uobject_t<moving_target, 0, 25>> target = new uobject_t<moving_target, 0, 25>;
    EXPECT_TRUE(registry->e_register(target.get(), 720));
    target->xform.c = {0, 0, 5, 1};
    // The block types the call targets are registered for.
    mode.block_clsid(u_identifier("trolley/driver mode hand").value());
    auto& go = add(graph(), new vs::drezina_goto_target);
    go.block_clsid(u_identifier("trolley/drezina goto target").value());
    go.params.smooth_approach = false;
    aim(go.target, 701);
    aim(go.goto_target_out, 720);
    auto& approached = listen(go.on_approached_out);
    go.activate();
    queue().process();
    auto& stop = add(graph(), new vs::drezina_hand_stop);
    stop.block_clsid(u_identifier("trolley/stop drezina hand").value());
    stop.tormoznoy_put = 0.2f;
    aim(stop.target, 700);
    auto& stopped = listen(stop.finish);
    stop.activate();
    queue().process();
    auto& medium = listen(mode.pump_medi_out);
    // The stroke is due at once, but no step runs before the save, so it is still waiting in the
    // queue when the queue is written.
    engine.timing().queue().add(mode.pump_callback(drezina_driver::pump_medi), engine.timing().engine_time());

    const u32 now = engine.timing().engine_time();
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) {
        moto->save_active(out);
        hand->save_active(out);
        engine.timing().queue().save_active(out, now);
    });
    // The go-to, the stop's callback and the queue are cleared, so each signal counted at the end
    // has to come through a callback restored from the archive.
    moto->go_to = {};
    hand->script_brake_callback = {};
    engine.timing().queue().clear();
    archive_test::reading in(saved);
    // All three share one archive and are read in the order they were written: motor car, hand
    // car, queue. The queue gets the same time for saving and loading, so due times do not shift.
    moto->load_active(*in, 0);
    hand->load_active(*in, 0);
    engine.timing().queue().load_active(*in, now);
    EXPECT_FALSE(in->failed());
    ASSERT_TRUE(moto->go_to.active);
    EXPECT_EQ(moto->go_to.params.on_approached,
              serializable_callback::bind<&vs::drezina_goto_target::do_approached>(&go,
                                                                                   serializable_callback::mark_block));
    EXPECT_EQ(hand->script_brake_callback, stop.finish_callback());
    // The target is at z 5, so placing the car at 6 changes the sign of the distance left and sets
    // off the approach callback.
    moto->xform.c = {0, 0, 6, 1};
    for (int i = 0; i < 15; ++i)
        step();
    EXPECT_EQ(approached.count, 1) << "the go-to's callback found its block again";
    EXPECT_EQ(stopped.count, 1) << "the stop's callback found its block again";
    EXPECT_EQ(medium.count, 1) << "the queued stroke found its block again";
}

TEST_F(handcars, a_hand_mode_that_goes_takes_its_queued_strokes_with_it)
{
    auto* mode = new vs::drezina_driver_mode_hand;
    add(graph(), mode);
    auto& medium = listen(mode->pump_medi_out);
    engine.timing().queue().add(mode->pump_callback(drezina_driver::pump_medi), engine.timing().engine_time());
    engine.timing().queue().add(mode->pump_callback(drezina_driver::pump_hard), engine.timing().engine_time());
    // Both strokes are already due and point at this block. If unlinking left them in the queue,
    // the step below would call into a mode that is no longer part of the graph.
    mode->unlink();
    EXPECT_EQ(engine.timing().queue().size(), 0u);
    step();
    EXPECT_EQ(medium.count, 0);
}

TEST_F(handcars, a_saved_goto_whose_target_is_gone_writes_no_target_and_stays_inactive)
{
    start(701, 1.0f);
    gtl::intrusive_ptr<uobject_t<moving_target, 0, 25>> target = new uobject_t<moving_target, 0, 25>;
    EXPECT_TRUE(registry->e_register(target.get(), 720));
    auto& go = add(graph(), new vs::drezina_goto_target);
    aim(go.goto_target_out, 720);
    moto->vs_start_goto_target(go);
    registry->e_unregister(target.get(), 0);
    target.reset();
    // No update ran after the target went, so the go-to is still marked active while it is saved.
    // Loading has to turn it off, since there is no target to restore.
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { moto->save_active(out); });
    archive_test::reading in(saved);
    moto->load_active(*in, 0);
    EXPECT_FALSE(in->failed());
    EXPECT_FALSE(moto->go_to.active);
}

TEST_F(handcars, a_damaged_save_keeps_the_level_defaults)
{
    start(701, 1.0f);
    step();
    vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { hand->save_active(out); });
    struct row {
        const char* what;
        // Cutting only the last 3 bytes lets nearly all the values be read before the failure
        // shows, so loading has to undo what it has already taken in and not just stop.
        size_t cut;
    } rows[] = {{"cut in half", saved.size() / 2}, {"cut at the end", saved.size() - 3}};
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        // A value that neither the save nor the defaults hold: the 0 checked below proves that the
        // failed load put the defaults back and did not simply leave the car alone.
        hand->speed = 7;
        vfx::bytes cut(saved.begin(), saved.begin() + long(each.cut));
        archive_test::reading in(cut);
        log_capture lines;
        hand->load_active(*in, 0);
        EXPECT_EQ(lines.count("!G drezina [hand]: damaged saved state, the level's defaults kept"), 1);
        EXPECT_EQ(hand->speed, 0.0f);
        EXPECT_EQ(hand->slots.size(), 1u) << "one slot a bone part again";
    }
}

TEST_F(handcars, saved_counts_are_held_against_the_data_and_extra_channels_are_dropped)
{
    struct row {
        const char* what;
        vfx::drezina_state_record record;
        bool refused;
    };
    vfx::drezina_state_record accels, params, channels, extra;
    // Each count claims over two billion entries with none of them in the archive. Loading has to
    // compare it with the data left before it makes room for anything.
    accels.accel_count = 0x80000000u;
    params.param_count = 0x80000000u;
    channels.channel_count = 0x80000000u;
    // The skeleton has one bone part and so one slot: channel 5 goes into it, while 6 and 7 have
    // no slot and are dropped without refusing the save. The number set on the next line comes
    // back as track_pos and shows the record was accepted.
    extra.channels = {5, 6, 7};
    extra.numbers[4] = 1.25f;
    const row rows[] = {{"accelerations", accels, true},
                        {"parameter values", params, true},
                        {"channels", channels, true},
                        {"channels past the bone parts", extra, false}};
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        // The entity's part as the car itself saves it, then the record;
        // sections in place, as saves keep them.
        const vfx::bytes saved = vfx::archive_bytes(0x10, [&](u_archive& out) {
            // The qualified call writes the entity's part alone. Calling the car's own save_active
            // would write its real state as well, and the prepared record would not be where the
            // load looks for it.
            hand->centity::save_active(out);
            vfx::write_drezina_state_part(out, each.record, vfx::drezina_kind::hand);
        });
        // 9 is neither of the expected results, so both the default 0 and the saved 1.25 have to
        // come from the load.
        hand->track_pos = 9;
        archive_test::reading in(saved);
        log_capture lines;
        hand->load_active(*in, 30);
        EXPECT_EQ(lines.count("!G drezina [hand]: damaged saved state, the level's defaults kept"),
                  each.refused ? 1 : 0);
        ASSERT_EQ(hand->slots.size(), 1u);
        EXPECT_TRUE(hand->accels.empty());
        EXPECT_EQ(hand->track_pos, each.refused ? 0.0f : 1.25f);
        EXPECT_EQ(hand->slots[0].channel, each.refused ? -1 : 5);
    }
}

} // namespace drezina_cases
