// The motion control blocks and the skeleton actions: commands queued on
// the timer queue and run per target with the block's settings, the speed
// factor's limits, the end notifications, what unlink and the destructor
// take back, a save that keeps a queued command, the frozen frame, the
// bone visibility and the smoothing complement, and the level data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/base/object_doubles.h"
#include "../trigger_world.h"
#include "animation/player/animated_control.h"
#include "block_round_trip.h"
#include "core/strings/u_identifier.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/motion/vs_motion_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

// An object that records what the motion blocks ask of it.
class motion_recorder : public uobject {
public:
    // One recorded call, with its names copied into strings. The end callback is kept so that a
    // test can compare it with the block's end_fwd() or end_bwd().
    struct play {
        std::string motion, counter, part;
        float accel, speed;
        bool looped, backward;
        serializable_callback on_end;
    };
    struct pause {
        std::string part;
        float time;
        serializable_callback callback;
    };

    // Returns the one blend of this object, the same that a pause returns, so whatever the block
    // writes to it can be read back from channel.
    uskeleton::blend* vs_mcontrol_play(const str_shared& motion, const str_shared& counter_motion,
                                       const str_shared& part, const serializable_callback& on_end, float accel_time,
                                       float speed, bool looped, bool backward) override
    {
        plays.push_back({motion.c_str(), counter_motion.c_str(), part.c_str(), accel_time, speed, looped, backward,
                         on_end});
        return &channel;
    }
    uskeleton::blend* vs_mcontrol_pause(const str_shared& part, const serializable_callback& callback,
                                        float time) override
    {
        pauses.push_back({part.c_str(), time, callback});
        // The request is recorded even when null is returned, which stands for an object with no
        // blend to pause.
        return paused_channel ? &channel : nullptr;
    }
    void vs_unlink(const serializable_callback& callback) override { unlinked.push_back(callback); }
    void vs_skeleton_smooth(u8 smoothing) override { smoothing_given.push_back(smoothing); }

    std::vector<play> plays;
    std::vector<pause> pauses;
    // Kept in the order of the calls; the unlink test compares that order as well as the contents.
    std::vector<serializable_callback> unlinked;
    std::vector<int> smoothing_given;
    uskeleton::blend channel;
    bool paused_channel = true;
};
using recorder = uobject_t<motion_recorder, 1, 25>;
using plain = uobject_t<uobject, 1, 25>;

// Forward, backward and pause each have their own acceleration time, so a command that takes the
// wrong one shows up in the recorded call. With flags 0 nothing loops or runs backward.
vfx::motion_control_record door_record()
{
    vfx::motion_control_record record;
    record.anim_fwd = "open";
    record.anim_bwd = "close";
    record.bone_part = "door";
    record.accel_fwd = 0.5f;
    record.accel_bwd = 0.25f;
    record.accel_pause = 2.0f;
    record.spd_coef = 1.5f;
    record.spd_coef_acc = 2.0f;
    record.spd_coef_decc = 2.0f;
    record.flags = 0;
    return record;
}

class motion_actions : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        // The queue belongs to the global engine, not to the fixture, so commands left in it would
        // run in a later test.
        timers().clear();
    }
    void TearDown() override
    {
        // The commands go first, while the blocks and objects they refer to still exist. The
        // objects are then unregistered before their references are dropped, and the base teardown
        // comes last because the registry is still needed until then.
        timers().clear();
        for (auto& each : objects)
            registry->e_unregister(uobject::object_ref(each.get()), 0);
        objects.clear();
        trigger_world::TearDown();
    }
    static timer_queue& timers() { return engine.timing().queue(); }
    static u32 now() { return engine.timing().engine_time(); }

    // Registers a new object under the id, which must be free; tests that loop use 320 +
    // objects.size() to get a fresh one per row. The fixture holds a reference, so the result
    // stays valid until TearDown.
    template <class Object = recorder>
    Object& object_at(u16 id)
    {
        gtl::intrusive_ptr<Object> made(new Object);
        made->name(str_shared("door"));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        objects.push_back(made);
        return *made;
    }
    // Loads a block into the graph and links one entity reference per id to its target pin. An
    // empty list gives a block without targets, enough for tests of the block's own state.
    template <class Block>
    Block& block(const vfx::script_block& record, std::initializer_list<u16> ids)
    {
        auto& made = add(graph(), trigger_test::loaded<Block>(record));
        // The class id comes from the record's type name, so a block of type "actions/gateway"
        // carries the id of that name although it is made from the same C++ class as the plain
        // motion control.
        made.block_clsid(u_identifier(record.type.c_str()).value());
        for (const u16 id : ids) {
            auto& ref = add(graph(), new vs::entity_ref);
            ref.e_set_target(id);
            link(made.target, ref);
        }
        return made;
    }
    // The queue's pass after the signal's moment.
    static void pass() { timers().execute(now() + 1); }

    std::vector<gtl::intrusive_ptr<uobject>> objects;
};

TEST_F(motion_actions, commands_wait_for_the_queue_and_reach_every_target_with_their_motion_pair)
{
    auto& first = object_at(320);
    auto& second = object_at(321);
    vfx::motion_control_record record = door_record();
    // Looping applies to the forward motion as well, while the reversal must not, so the forward
    // play is expected looped but not backward.
    record.flags = vs::action_motion_control::flag_looped | vs::action_motion_control::flag_bwd_reversed;
    auto& control = block<vs::action_motion_control>(vfx::motion_control_block(record), {320, 321});
    run(graph());

    control.fwd();
    EXPECT_TRUE(first.plays.empty()) << "the command is queued, not run inside the signal";
    u_vector<u32> due;
    // The command is due at the very moment of the signal; it waits for a pass of the queue, not
    // for time to go by.
    timers().gettime(control.command_fwd(), due);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0], now());
    pass();
    for (motion_recorder* each : {static_cast<motion_recorder*>(&first), static_cast<motion_recorder*>(&second)}) {
        ASSERT_EQ(each->plays.size(), 1u);
        const auto& played = each->plays[0];
        EXPECT_EQ(played.motion, "open");
        EXPECT_EQ(played.counter, "close");
        EXPECT_EQ(played.part, "door");
        EXPECT_FLOAT_EQ(played.accel, 0.5f);
        EXPECT_FLOAT_EQ(played.speed, 1.5f);
        EXPECT_TRUE(played.looped);
        EXPECT_FALSE(played.backward) << "only the backward motion is reversed";
        EXPECT_EQ(played.on_end, control.end_fwd());
    }

    // Three commands in one pass give one play and two pauses. They run in the order they were
    // signalled, so pauses[0] belongs to pause and pauses[1] to stop.
    control.bwd();
    control.pause();
    control.stop();
    pass();
    ASSERT_EQ(first.plays.size(), 2u);
    // The pair is swapped against the forward play: the motion played is "close" and its counter
    // motion "open", with the backward acceleration time.
    EXPECT_EQ(first.plays[1].motion, "close");
    EXPECT_EQ(first.plays[1].counter, "open");
    EXPECT_FLOAT_EQ(first.plays[1].accel, 0.25f);
    EXPECT_TRUE(first.plays[1].backward);
    EXPECT_EQ(first.plays[1].on_end, control.end_bwd());
    ASSERT_EQ(first.pauses.size(), 2u);
    EXPECT_FLOAT_EQ(first.pauses[0].time, 2.0f);
    EXPECT_EQ(first.pauses[0].callback, control.end_pause());
    EXPECT_FLOAT_EQ(first.pauses[1].time, 0.0f) << "stop halts at once";
    EXPECT_EQ(first.pauses[1].callback, serializable_callback()) << "and signals nothing";

    control.fwd();
    control.fwd();
    pass();
    // Two plays came before, one forward and one backward, and the doubled command adds two.
    EXPECT_EQ(first.plays.size(), 4u) << "a command queued twice runs twice";
}

TEST_F(motion_actions, the_end_notifications_signal_their_outputs)
{
    // No target is needed: the end callbacks are called by hand in place of an animation that
    // ends.
    auto& control = block<vs::action_motion_control>(vfx::motion_control_block(door_record()), {});
    trigger_test::counter& fwd_end = listen(control.fwd_end);
    trigger_test::counter& bwd_end = listen(control.bwd_end);
    trigger_test::counter& pause_end = listen(control.pause_end);
    run(graph());
    control.end_fwd()();
    control.end_bwd()();
    // The second call must signal again, so the callback is not used up by the first.
    control.end_bwd()();
    control.end_pause()();
    EXPECT_EQ(fwd_end.count, 1);
    EXPECT_EQ(bwd_end.count, 2);
    EXPECT_EQ(pause_end.count, 1);
}

TEST_F(motion_actions, acc_and_decc_keep_the_factor_between_a_hundredth_and_ten)
{
    struct row {
        const char* what;
        float acc, decc;
        int acc_presses, decc_presses;
        float expected;
    };
    // From a factor of 1, doubling gives 2, 4, 8 and then 10 instead of 16, where it stays.
    // Halving reaches 0.015625 after six presses, and the seventh would give 0.0078, so it stops
    // at 0.01. The last row goes 1, 2, 4 and back to 1 by the divisor 4.
    const row rows[] = {
        {"doubling stops at 10", 2.0f, 2.0f, 6, 0, 10.0f},
        {"halving stops at 0.01", 2.0f, 2.0f, 0, 10, 0.01f},
        {"the defaults change nothing", 1.0f, 1.0f, 3, 3, 1.0f},
        {"a divisor of 0 leaves the factor", 2.0f, 0.0f, 1, 4, 2.0f},
        {"up then down", 2.0f, 4.0f, 2, 1, 1.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vfx::motion_control_record record = door_record();
        record.spd_coef = 1.0f;
        record.spd_coef_acc = r.acc;
        record.spd_coef_decc = r.decc;
        auto& control = block<vs::action_motion_control>(vfx::motion_control_block(record), {});
        // All presses of acc come before those of decc, so the divisor of 0 is tried on a factor
        // that has already become 2.
        for (int i = 0; i < r.acc_presses; ++i)
            control.acc();
        for (int i = 0; i < r.decc_presses; ++i)
            control.decc();
        EXPECT_FLOAT_EQ(control.spd_coef, r.expected);
        EXPECT_EQ(timers().size(), 0u) << "acc and decc act at once";
    }
}

TEST_F(motion_actions, unlink_and_the_destructor_take_back_the_commands_and_the_end_callbacks)
{
    auto& door = object_at(320);
    auto& control = block<vs::action_motion_control>(vfx::motion_control_block(door_record()), {320});
    run(graph());
    control.fwd();
    control.pause();
    control.bwd();
    control.stop();
    // None of the four commands has run when unlink comes, so an empty queue afterwards means they
    // were removed.
    EXPECT_EQ(timers().size(), 4u);
    control.unlink();
    EXPECT_EQ(timers().size(), 0u);
    // Three callbacks for four commands: stop passes an empty callback and has none to take back.
    // The order compared is forward, pause, backward, although the commands were not signalled in
    // another.
    EXPECT_EQ(door.unlinked,
              (std::vector<serializable_callback>{control.end_fwd(), control.end_pause(), control.end_bwd()}));

    // This block is in no graph and belongs to the test, so the delete below runs its destructor
    // without a call to unlink by the test.
    auto* loose = trigger_test::loaded<vs::action_motion_control>(vfx::motion_control_block(door_record()));
    loose->fwd();
    loose->stop();
    EXPECT_EQ(timers().size(), 2u);
    delete loose;
    EXPECT_EQ(timers().size(), 0u) << "a block that dies leaves no command behind";
}

TEST_F(motion_actions, a_save_keeps_a_queued_command_of_each_block_type)
{
    const vfx::motion_control_record record = door_record();
    // The first two records have different type names but load into the same class; the third has
    // a class of its own.
    const vfx::script_block records[] = {
        vfx::motion_control_block(record),
        vfx::motion_control_block(record, "actions/gateway"),
        vfx::motion_control_ch_block(record, 15),
    };
    for (const vfx::script_block& each : records) {
        SCOPED_TRACE(each.type);
        auto& door = object_at(u16(320 + objects.size()));
        // The two arms meet as a reference to action_motion_control, the base of the ch block, so
        // the rest of the loop serves both.
        auto& control = each.type == "actions/play motion control ch"
                            ? block<vs::action_motion_control_ch>(each, {door.id})
                            : block<vs::action_motion_control>(each, {door.id});
        run(graph());
        control.bwd();
        const trigger_test::bytes data =
            vfx::archive_bytes(0, [&](u_archive& out) { timers().save_active(out, now()); });
        // With the queue emptied, the play checked below can come only from the loaded data. The
        // block itself is not reloaded: the restored command has to find the one still living in
        // the graph.
        timers().clear();
        archive_test::reading in(data);
        timers().load_active(*in, now());
        ASSERT_FALSE(in->failed());
        pass();
        ASSERT_EQ(door.plays.size(), 1u);
        EXPECT_EQ(door.plays[0].motion, "close");
        EXPECT_EQ(door.plays[0].on_end, control.end_bwd());
    }
}

TEST_F(motion_actions, set_fwd_frame_plays_forward_then_freezes_at_the_frame_or_the_end)
{
    struct row {
        u16 frame;
        float length;
        float expected;
    };
    // The frames count at 30 per second: frame 15 is 0.5 s. Frame 45 would be 1.5 s, which a
    // motion of 1 s cuts to its length and one of 3 s allows. Frame 0 freezes at the start.
    const row rows[] = {{15, 2.0f, 0.5f}, {45, 1.0f, 1.0f}, {45, 3.0f, 1.5000001f}, {0, 1.0f, 0.0f}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.frame);
        auto& door = object_at(u16(320 + objects.size()));
        door.channel.length = r.length;
        // A starting time that none of the rows expects, so the check fails if the block leaves
        // the blend alone.
        door.channel.time = 0.25f;
        auto& control = add(graph(), trigger_test::loaded<vs::action_motion_control_ch>(
                                         vfx::motion_control_ch_block(door_record(), r.frame)));
        auto& ref = add(graph(), new vs::entity_ref);
        ref.e_set_target(door.id);
        link(control.target, ref);
        control.set_fwd_frame();
        EXPECT_EQ(timers().size(), 0u) << "acts at once";
        ASSERT_EQ(door.plays.size(), 1u);
        EXPECT_EQ(door.plays[0].on_end, control.end_fwd());
        // The freeze is a pause with time 0 like stop, but it passes the pause callback where stop
        // passes an empty one.
        ASSERT_EQ(door.pauses.size(), 1u);
        EXPECT_FLOAT_EQ(door.pauses[0].time, 0.0f);
        EXPECT_EQ(door.pauses[0].callback, control.end_pause());
        EXPECT_FLOAT_EQ(door.channel.time, r.expected);
    }
    auto& still = object_at(399);
    // The pause now returns null, so the block must not write a time through it. The id 399 lies
    // clear of those the rows took from 320 up.
    still.paused_channel = false;
    still.channel.time = 0.25f;
    auto& control = add(graph(), trigger_test::loaded<vs::action_motion_control_ch>(
                                     vfx::motion_control_ch_block(door_record(), 15)));
    auto& ref = add(graph(), new vs::entity_ref);
    ref.e_set_target(399);
    link(control.target, ref);
    control.set_fwd_frame();
    EXPECT_FLOAT_EQ(still.channel.time, 0.25f) << "no blend to freeze";
}

TEST_F(motion_actions, show_bone_changes_the_named_bone_and_never_finishes)
{
    struct row {
        const char* what;
        const char* bone;
        bool show;
        int changes;
    };
    const row rows[] = {
        {"shown", "lid", true, 1},
        {"hidden", "lid", false, 1},
        {"empty name", "", true, 0},
        {"a bone the skeleton lacks", "handle", true, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const u16 id = u16(320 + objects.size());
        // A plain object, because the recorder does not record bone changes; here the result is
        // read from the skeleton of its model.
        auto& door = object_at<plain>(id);
        auto control = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root", "lid"});
        // Taken before the skeleton is moved into the model, which owns it from then on.
        object_test::test_skeleton& bones = *control;
        door.model = new object_test::test_model("door", std::move(control));
        auto& action = block<vs::action_show_bone>(vfx::show_bone_block(r.bone, r.show), {id});
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        action.activate();
        queue().process();
        EXPECT_EQ(bones.shown.size(), size_t(r.changes));
        if (r.changes) {
            // "lid" is the second name given to the skeleton, so its bone index is 1.
            EXPECT_EQ(bones.shown.at(1), r.show);
            // After the row that hides the lid, deactivating shows it, so the opposite is taken of
            // the block's setting in both directions.
            action.deactivate();
            queue().process();
            EXPECT_EQ(bones.shown.at(1), !r.show) << "deactivate does the opposite";
        }
        // Read after both signals where a bone changed, so neither activating nor deactivating may
        // finish.
        EXPECT_EQ(finished.count, 0);
    }
}

TEST_F(motion_actions, skeleton_smooth_hands_its_value_and_0_on_detach_then_finishes)
{
    auto& door = object_at(320);
    auto& action = block<vs::action_skeleton_smooth>(vfx::skeleton_smooth_block(200), {320});
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    action.activate();
    queue().process();
    action.deactivate();
    queue().process();
    // The 200 comes from activating and the 0 from deactivating, which switches the smoothing off
    // again.
    EXPECT_EQ(door.smoothing_given, (std::vector<int>{200, 0}));
    EXPECT_EQ(finished.count, 1) << "once per activation";
}

TEST_F(motion_actions, pins_are_enumerated_in_order)
{
    vs::action_motion_control control;
    EXPECT_EQ(trigger_test::pin_names(control),
              (std::vector<std::string>{"in fwd", "in pause", "in bwd", "in stop", "in acc", "in decc", "out target",
                                        "out fwd_end", "out bwd_end", "out pause_end"}));
    vs::action_motion_control_ch cheat;
    // In the plain block index 6 is "out target"; here the added input takes that place, so it
    // follows the six shared inputs and comes before the outputs.
    EXPECT_EQ(trigger_test::pin_names(cheat).at(6), "in set fwd frame");
    vs::action_show_bone show;
    EXPECT_EQ(trigger_test::pin_names(show),
              (std::vector<std::string>{"in activate", "in deactivate", "out target", "out finish"}));
}

TEST_F(motion_actions, level_data_reads_back_and_drops_the_preview_and_the_unused_flag_bits)
{
    vfx::motion_control_record record = door_record();
    // Just the three low bits are set, because higher ones are dropped on loading and the record
    // could not be written back to the same bytes.
    record.flags = 0x07;
    action_test::reads_back<vs::action_motion_control>(vfx::motion_control_block(record));
    action_test::reads_back<vs::action_motion_control_ch>(vfx::motion_control_ch_block(record, 45));
    action_test::reads_back<vs::action_show_bone>(vfx::show_bone_block("lid", true));
    action_test::reads_back<vs::action_skeleton_smooth>(vfx::skeleton_smooth_block(200));

    // All eight bits set: the load keeps 0xFF & 0x07, which is 0x07.
    record.flags = 0xFF;
    auto* loaded = trigger_test::loaded<vs::action_motion_control>(vfx::motion_control_block(record));
    EXPECT_EQ(loaded->flags, 0x07) << "bits 3 to 7 are ignored";
    EXPECT_EQ(loaded->anim_fwd, str_shared("open"));
    EXPECT_FLOAT_EQ(loaded->spd_coef_decc, 2.0f);
    // The loaded block is in no graph, so the test has to delete it itself.
    delete loaded;
    auto* cheat = trigger_test::loaded<vs::action_motion_control_ch>(vfx::motion_control_ch_block(record, 45));
    EXPECT_EQ(cheat->fwd_frame, 45);
    delete cheat;

    support::log_capture log;
    vs::action_motion_control damaged;
    // Three bytes are too few for the record. The load must leave the block usable with its
    // defaults, a speed factor of 1 and no motion name, and log the damage.
    damaged.load_dynamic(*ref_test::reader_of(trigger_test::bytes{1, 2, 3}), 20);
    EXPECT_FLOAT_EQ(damaged.spd_coef, 1.0f);
    EXPECT_EQ(damaged.anim_fwd, str_shared());
    EXPECT_TRUE(log.has("damaged motion control, defaults kept"));
}

} // namespace
