// The simple NPC: its _construct gives it a simple brain with the scripted,
// patrol path and do-nothing tasks in that order; placed with no script and
// no path it does nothing; a script makes the scripted task current until
// its last part ends, then the patrol path (when set) or the do-nothing
// task takes over; its active data holds the three tasks' records after
// the base brain's, for an NPC body only; its mental states start their
// speech activities and its drawn stamps set the in-view precondition.
// The level scripts' orders: goto target runs the body's goto script; a
// play-path block's walk takes its movement type and state from the block
// or from its first patrol point.

#include <gtest/gtest.h>

#include "ai/scripts/ai_script.h"
#include "ai/tasks/patrol_path_task.h"
#include "ai/tasks/scripted_task.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "game/npc/simple.h"
#include "game/npc/simple_brain_unit.h"
#include "objects/base/npc_commands.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/patrol_point.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/entity_link_field.h"
#include "objects/vs/vs_block.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace simple_npc_cases {

using simple_body = uobject_t<simple, 0, 25>;
using plain_body = uobject_t<centity, 0, 25>;
using patrol_body = uobject_t<patrol_point, 0, 25>;

// A script of the codes, each waiting `wait_ms`; `kept` holds it while the
// task runs it.
const ai_script* script_of(std::vector<gtl::intrusive_ptr<ai_script>>& kept, std::initializer_list<ai::parts> codes,
                           u32 wait_ms)
{
    gtl::intrusive_ptr<ai_script> made(new ai_script);
    // The codes share one wait time, so a script's parts can't be given different waits here.
    for (ai::parts code : codes)
        EXPECT_TRUE(made->parts.add(code, wait_ms));
    // Without this reference the script would be freed with `made` on return, and the plain
    // pointer handed out would lead nowhere.
    kept.push_back(made);
    return made.get();
}

// The tests drive the brain by hand through run(); no level loop does it for them. `brain` is a
// plain pointer into the body and is valid as long as the body keeps the brain that _construct
// gave it.
class simple_npc : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        level.frames = 5;
        body->health = 100;
        body->_construct();
        // The cast relies on _construct giving this body a simple_brain_unit; the check below it
        // catches a missing brain, not one of another type.
        brain = static_cast<simple_brain_unit*>(body->base_brains());
        ASSERT_NE(brain, nullptr);
    }
    void TearDown() override { g_level = nullptr; }
    // The clock moves before the brain's frame, so the frame sees the new time. run(600) makes 30
    // frames of 20 ms. A total that is no multiple of the step is rounded up: run(50) makes three
    // frames, 60 ms.
    void run(u32 total, u32 ms = 20)
    {
        for (u32 t = 0; t < total; t += ms) {
            clock.advance(ms);
            brain->on_frame(ms);
        }
    }
    // Names the current task by its debug text, which lets the tests compare tasks as words and
    // gives a readable answer when there is none.
    const char* current() const
    {
        const base_task* task = brain->tasks.cur_task();
        return task ? task->debug_info() : "none";
    }

    level_test::manual_clock clock;
    support::frame_level level;
    // Before the body: its task refers to them until it goes.
    std::vector<gtl::intrusive_ptr<ai_script>> scripts;
    gtl::intrusive_ptr<simple_body> body{new simple_body};
    simple_brain_unit* brain = nullptr;
};

// The index is the priority: the script comes before the patrol path, and doing nothing comes
// last.
TEST_F(simple_npc, its_brain_holds_the_three_tasks_in_priority_order)
{
    EXPECT_EQ(body->physics_type(), 3u);
    ASSERT_EQ(brain->tasks.size(), 3u);
    EXPECT_EQ(brain->tasks.task(0), brain->scripted_task());
    EXPECT_EQ(brain->tasks.task(1), brain->patrol_path_task());
    EXPECT_EQ(brain->tasks.task(2), brain->do_nothing_task());
    EXPECT_TRUE(brain->do_nothing_task()->enabled);
    EXPECT_EQ(brain->owner(), body.get());
    EXPECT_NE(brain->capabilities & (1u << 8), 0u);

    // The second _construct must leave the brain alone; a replaced one would drop the tasks' state
    // and leave the fixture's pointer behind.
    body->_construct();
    EXPECT_EQ(body->base_brains(), brain) << "a body with a brain keeps it";
}

TEST_F(simple_npc, placed_with_no_script_and_no_path_it_does_nothing)
{
    run(600);
    EXPECT_STREQ(current(), "do_nothing");
    // The heavy update has to come round again within these 30 frames, not just at the start.
    EXPECT_GT(brain->heavy_updates, 1u);
}

TEST_F(simple_npc, a_script_runs_until_its_last_part_ends)
{
    run(200);
    ASSERT_STREQ(current(), "do_nothing");
    // The new script becomes current inside this call, before a frame has run. 500 ms later the
    // 700 ms wait is still part 0; after 1200 ms more the script has ended and the task has let go
    // of it.
    brain->scripted_task()->cur_scr(script_of(scripts, {ai::part_wait, ai::part_invalid}, 700));
    EXPECT_STREQ(current(), "script") << "it takes over at once";
    run(500);
    EXPECT_STREQ(current(), "script") << "the wait runs";
    EXPECT_EQ(brain->scripted_task()->part_index(), 0u);
    run(1200);
    EXPECT_STREQ(current(), "do_nothing") << "the last part ended";
    EXPECT_EQ(brain->scripted_task()->script(), nullptr);

    // A plain entity is enough for a set path, as the task choice does not ask for a patrol point
    // here. The local pointer keeps it alive for the rest of the test.
    gtl::intrusive_ptr<plain_body> path{new plain_body};
    brain->patrol_path_task()->path = path.get();
    // This script holds nothing but the closing part. When it ends, the tasks are looked at in
    // order again, and the patrol path at index 1 now comes before doing nothing at index 2.
    brain->scripted_task()->cur_scr(script_of(scripts, {ai::part_invalid}, 0));
    run(1000);
    EXPECT_STREQ(current(), "patrol_path") << "a set path comes before doing nothing";
    body->health = 0;
    // The task is asked directly, without a frame, so the answer depends on the dead flag alone;
    // its path is still set.
    EXPECT_EQ(brain->patrol_path_task()->can_be_active(0, brain->dead()), 0) << "not once the body is dead";
}

// Unlocking a task that is not locked fails. The 5000 ms wait behind it would still be running at
// 600 ms, so a current do-nothing task shows that the failure ended the whole script and did not
// merely skip the part.
TEST_F(simple_npc, a_failing_part_ends_the_script)
{
    brain->scripted_task()->cur_scr(script_of(scripts, {ai::part_unlock_task, ai::part_wait}, 5000));
    run(600);
    EXPECT_STREQ(brain->scripted_task()->fail_reason(), "task's been already unlocked");
    EXPECT_STREQ(current(), "do_nothing");
}

// A go-to block as the body reads it.
class goto_order : public vs::iaction_goto_target {
public:
    // The entity is the one target this order offers; the cover, the evaluator and its parameters
    // are empty. Tests change the range and the movement type through the inherited params.
    gtl::weak_ptr<uobject> entity() const override { return where; }
    gtl::weak_ptr<ucover::cover> cover() const override { return {}; }
    vs::cover_evaluator* cover_eval() const override { return nullptr; }
    bool cover_eval_params(float&, float&, u32&, serializable_callback&) const override { return false; }
    const vs::block* dcast_block() const override { return nullptr; }
    gtl::weak_ptr<uobject> where;
};

// Reduces a script to its codes for comparison. A null script gives an empty list, so a missing
// script fails the comparison and does not crash the test.
std::vector<ai::parts> codes_of(const ai_script* script)
{
    std::vector<ai::parts> out;
    for (u32 i = 0; script && i < script->parts.size(); ++i)
        out.push_back(script->parts[i].code);
    return out;
}

// A goto order is turned into nine parts. The callbacks are set up first and reset at the end,
// with the movement between them. The range decides how the movement is written: without one the
// body walks the path and waits for the movement to end; with one it walks to within the distance
// and then stops.
TEST_F(simple_npc, goto_target_runs_the_goto_script_and_its_detach_stops_it)
{
    using codes = std::vector<ai::parts>;
    gtl::intrusive_ptr<plain_body> marker{new plain_body};
    marker->health = 10;
    goto_order order;
    order.where = marker.get();
    run(200);
    body->vs_goto_target(&order, {}, {});
    EXPECT_STREQ(current(), "script") << "the goto script takes over at once";
    EXPECT_EQ(codes_of(brain->scripted_task()->script()),
              (codes{ai::part_set_scr_failed_callback, ai::part_set_target, ai::part_get_path_to_target,
                     ai::part_move_path, ai::part_wait_for_movement, ai::part_call_callback,
                     ai::part_set_cover_route_mode, ai::part_set_path_completed_callback,
                     ai::part_set_scr_failed_callback}));
    // Part 3 is the path move, and its first value is the movement type. The order was left at its
    // default of 255, which becomes 4, the run.
    EXPECT_EQ(brain->scripted_task()->script()->parts[3]._data_0.as_u32(), 4u) << "255 runs";

    // With a range of 2.5 only parts 3 and 4 differ from the list above. The second order replaces
    // the running script without a detach in between.
    order.params.target_range = 2.5f;
    order.params.movement_type = 2;
    body->vs_goto_target(&order, {}, {});
    EXPECT_EQ(codes_of(brain->scripted_task()->script()),
              (codes{ai::part_set_scr_failed_callback, ai::part_set_target, ai::part_get_path_to_target,
                     ai::part_move_path_within_dist, ai::part_stop_moving, ai::part_call_callback,
                     ai::part_set_cover_route_mode, ai::part_set_path_completed_callback,
                     ai::part_set_scr_failed_callback}));
    // The order is detached with its script still running, which clears the script at once.
    body->vs_goto_target_detach(&order);
    EXPECT_EQ(brain->scripted_task()->script(), nullptr);

    support::log_capture log;
    body->health = 0;
    // The refusal leaves the scripted task empty and is reported in the log; a new script must not
    // start on a dead body.
    body->vs_goto_target(&order, {}, {});
    EXPECT_EQ(brain->scripted_task()->script(), nullptr);
    EXPECT_TRUE(log.has("!G dead or dying NPC can't goto target"));
}

// A play-path block, with its patrol side when `patrol` is set.
class walk_order : public vs::iaction_play_path, public vs::iaction_play_patrol_path {
public:
    vs::pin_output& path_failed() override { return failed; }
    vs::action* dcast_action() override { return nullptr; }
    // One class plays both kinds of block: with `patrol` off this answers null, and the body sees
    // a plain play-path block without a state of its own.
    vs::iaction_play_patrol_path* dcast_vs_iaction_play_patrol_path() override { return patrol ? this : nullptr; }
    bool start_from_nearest() const override { return false; }
    gtl::weak_ptr<uobject> start_object() override { return start; }
    serializable_callback on_end_callback() const override { return {}; }
    serializable_callback on_failed_callback() const override { return {}; }
    const patrol_state& state() const override { return own; }
    // Decides whose state counts, the block's or that of the start object. The start object is
    // offered either way.
    bool state_from_first() const override { return from_first; }
    bool match_exact_goal() const override { return true; }
    // Comes from the block's own flags even when the movement is taken from the first point.
    bool exact_rotation() const override { return own.flags & patrol_state::flag_exact_rotation; }
    bool fire_while_move() const override { return false; }

    vs::pin_output failed;
    bool patrol = true;
    bool from_first = false;
    patrol_state own;
    gtl::weak_ptr<uobject> start;
};

TEST_F(simple_npc, a_patrol_walk_takes_its_movement_and_state_from_the_block_or_its_first_point)
{
    gtl::intrusive_ptr<patrol_body> first{new patrol_body};
    // Both values differ from what the block's own rows give: sprint is movement type 5 and crouch
    // is body state 1, so it shows which side was read.
    first->state.movement_type = str_shared("sprint");
    first->state.body_state = str_shared("crouch");
    gtl::intrusive_ptr<plain_body> crate{new plain_body};
    crate->health = 10;
    // `movement` is what the patrol task gets and `brain_movement` what the brain holds
    // afterwards. They part when no usable name was given: the task then gets 4 for an empty name
    // or 255 for an unknown one, while the brain keeps the 9 it had.
    struct row {
        const char* what;
        bool patrol, from_first, to_crate;
        const char* own_movement;
        u8 movement, brain_movement, body_state;
    };
    const row rows[] = {
        {"a plain play-path block walks at a run", false, false, false, "walk", 4, 9, 0},
        {"the block's state", true, false, false, "run_slowly", 3, 3, 0},
        {"no movement named runs", true, false, false, "", 4, 9, 0},
        {"a name not in the table passes on as 255", true, false, false, "crawl", 255, 9, 0},
        {"the first point's state", true, true, false, "walk", 5, 5, 1},
        {"a first object that is no patrol point: the block's", true, true, true, "walk", 2, 2, 0},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        walk_order order;
        order.patrol = each.patrol;
        order.from_first = each.from_first;
        order.own.movement_type = str_shared(each.own_movement);
        order.own.flags = patrol_state::flag_exact_rotation;
        // The rows without from_first get the patrol point as well, but must ignore its sprint and
        // crouch.
        order.start = each.to_crate ? gtl::weak_ptr<uobject>(crate.get()) : gtl::weak_ptr<uobject>(first.get());
        // No name in the rows leads to 9, so a 9 afterwards means that the brain's movement type
        // was left alone. The body state is reset because the sprint row changes it to 1.
        brain->movement_type = 9;
        brain->body_state = 0;
        body->vs_play_path(&order, {});
        const patrol_path_task& task = *brain->patrol_path_task();
        EXPECT_EQ(task.movement_type, each.movement);
        // A plain block has no patrol side to ask, so both switches stay off, although the order
        // itself would say yes.
        EXPECT_EQ(task.exact_rotation, each.patrol) << "the block's own flags";
        EXPECT_EQ(task.match_exact_goal, each.patrol);
        EXPECT_EQ(brain->movement_type, each.brain_movement);
        EXPECT_EQ(brain->body_state, each.body_state);
        body->vs_play_path_detach(&order);
        EXPECT_EQ(task.path.get(), nullptr) << "its own block detaches it";
    }
}

// Each call opens the storage from its beginning, so a test can read the same data first field by
// field and then as a whole.
u_archive_ptr reader_of(const gtl::intrusive_ptr<vfs::istorage>& storage)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
}

// The record is read twice. The first pass takes it field by field, which pins the order: base
// brain, locomotion layer, look manager, memory, then the scripted, patrol path and do-nothing
// tasks. The second pass loads it into another body's brain.
TEST_F(simple_npc, the_active_data_holds_the_three_tasks_after_the_base_brains)
{
    run(200);
    // These two values differ from a new task's, so finding them again shows that they came from
    // the data.
    brain->do_nothing_task()->enabled = false;
    brain->do_nothing_task()->part_stage = 7;
    gtl::intrusive_ptr<vfs::istorage> storage = new vfs::istorage;
    {
        u_archive_ptr out = create_u_archive_stream(storage, 1);
        brain->save_active(*out);
        // A mark behind the record: it reads back as 6 under its key only if what came before was
        // read to its exact end.
        out->w_u32(0, "after", "u32", 6);
    }
    {
        // Field by field, with their keys checked.
        u_archive_ptr in = reader_of(storage);
        // The current task is stored as its index; 2 is the do-nothing task.
        EXPECT_EQ(in->r_u32(0, "_cur_task"), 2u);
        EXPECT_EQ(in->r_flags32(0, "_mem"), 0u);
        u32 words[5];
        EXPECT_EQ(in->r_u32_words(0, "_preconds", words, 5), 5u);
        EXPECT_EQ(in->r_u32_words(0, "_mem_preconds", words, 5), 5u);
        EXPECT_EQ(in->r_u16(0, "_prv_enemy"), 0xFFFFu);
        EXPECT_EQ(in->r_u16(0, "_enemy"), 0xFFFFu) << "no enemy: nothing of its place follows";
        // The locomotion layer's record, read back by another body's.
        simple_brain_unit reader;
        // The three layers are read by a spare brain, in the order they were saved. They have no
        // length to skip by, so a wrong order would throw off what follows.
        reader.animation.load_active(*in, 30);
        EXPECT_FALSE(in->failed());
        reader.look.load_active(*in, 30);
        EXPECT_FALSE(in->failed()) << "the look manager after the locomotion layer";
        reader.memory.load_active(*in, memory_now());
        EXPECT_FALSE(in->failed()) << "the memory after the look manager";
        // The scripted task's record starts here. With no script it holds its flags and defaults
        // alone, and it ends with the second _part_stage.
        EXPECT_EQ(in->r_u32(0, "_part_stage"), 0u);
        EXPECT_FALSE(in->r_bool(0, "has_script")) << "no script: the reference is its flag alone";
        EXPECT_EQ(in->r_u32(0, "_part_idx"), 0u);
        EXPECT_EQ(in->r_u8(0, "type"), 0u) << "no fail callback";
        EXPECT_EQ(in->r_u8(0, "type"), 0u) << "no path callback";
        EXPECT_EQ(in->r_u8(0, "_partstatus"), 255u) << "before the first script";
        EXPECT_EQ(in->r_u32(0, "_cur_part_started_time"), 0xFFFFFFFEu) << "the time 0";
        EXPECT_FALSE(in->r_bool(0, "_locked"));
        EXPECT_EQ(in->r_u32(0, "_part_stage"), 0u);
        // The patrol task's walk: no start, no block.
        EXPECT_EQ(vs::read_entity_link(*in, "start").id(), 0xFFFFu);
        EXPECT_EQ(in->r_u8(0, "movement_type"), 4u);
        EXPECT_EQ(in->r_bool8(0, "flags"), 0x20u) << "new_path alone";
        EXPECT_EQ(load_block_ref(*in), nullptr);
        EXPECT_EQ(vs::read_entity_link(*in, "_patrol_target").id(), 0xFFFFu);
        // The do-nothing task's record comes last: the stage 7 and the cleared flag set above.
        EXPECT_EQ(in->r_u32(0, "_part_stage"), 7u);
        EXPECT_FALSE(in->r_bool(0, "_enabled"));
        EXPECT_EQ(in->r_u32(0, "after"), 6u);
    }
    gtl::intrusive_ptr<simple_body> copy{new simple_body};
    copy->health = 100;
    copy->_construct();
    auto* other = static_cast<simple_brain_unit*>(copy->base_brains());
    u_archive_ptr in = reader_of(storage);
    other->load_active(*in, 30);
    EXPECT_FALSE(other->do_nothing_task()->enabled);
    EXPECT_EQ(other->do_nothing_task()->part_stage, 7u);
    // The stored index leads to the copy's own task, not to the one of the body that was saved.
    EXPECT_EQ(other->tasks.cur_task(), other->do_nothing_task());

    // A centity has health and a place but is no NPC body, so the brain saves its base part
    // without the three tasks.
    gtl::intrusive_ptr<plain_body> thing{new plain_body};
    simple_brain_unit alone;
    alone.construct(thing.get(), nullptr);
    gtl::intrusive_ptr<vfs::istorage> short_data = new vfs::istorage;
    {
        u_archive_ptr out = create_u_archive_stream(short_data, 1);
        alone.save_active(*out);
        out->w_u32(0, "after", "u32", 6);
    }
    u_archive_ptr short_in = reader_of(short_data);
    // No frame has run for this brain, so no task was chosen yet.
    EXPECT_EQ(short_in->r_u32(0, "_cur_task"), base_task_manager::no_task);
    (void)short_in->r_flags32(0, "_mem");
    u32 words[5];
    EXPECT_EQ(short_in->r_u32_words(0, "_preconds", words, 5), 5u);
    EXPECT_EQ(short_in->r_u32_words(0, "_mem_preconds", words, 5), 5u);
    (void)short_in->r_u16(0, "_prv_enemy"), (void)short_in->r_u16(0, "_enemy");
    simple_brain_unit reader;
    reader.animation.load_active(*short_in, 30);
    reader.look.load_active(*short_in, 30);
    reader.memory.load_active(*short_in, memory_now());
    // The mark follows the memory directly, where the other record went on with the scripted task.
    EXPECT_EQ(short_in->r_u32(0, "after"), 6u) << "not an NPC body: the base brain's fields only";
}

// The body's own goto slot holding a walk's wait, then a long wait.
ai_script& walk_script_of(base_npc& npc)
{
    // The slot belongs to the body, so the script lives as long as the body does. It is cleared
    // first, as it may hold an earlier script. The second part waits a minute, so if the walk's
    // wait ended early the script would still be there, but at part 1.
    ai_script& own = npc.script(base_npc::goto_script);
    own.parts.clear();
    EXPECT_TRUE(own.parts.add(ai::part_wait_for_movement, 0));
    EXPECT_TRUE(own.parts.add(ai::part_wait, 60000));
    return own;
}

// Two things must survive the save: the walk's goal in the locomotion layer and the scripted
// task's link to the body's own script slot. If the goal were lost, the loaded wait would have
// nothing to wait for and the script would move on to part 1.
TEST_F(simple_npc, a_body_saved_waiting_for_its_walk_waits_on_after_the_load)
{
    brain->scripted_task()->cur_scr(&walk_script_of(*body));
    ai_path_manager& route = brain->animation.path_manager;
    // The goal and the last waypoint are the same point, and the path has two waypoints, so the
    // body has a walk to wait for.
    route.goalpos({4, 0, -2, 1});
    route.goaltype(ai::goal_point);
    ai_path_manager::waypoints_t way;
    ASSERT_TRUE(way.resize(2));
    way[1].pos = {4, 0, -2, 1};
    route.set_waypoints(way, 1, 0);
    run(100);
    ASSERT_EQ(brain->scripted_task()->part_index(), 0u) << "the walk's goal holds the wait";
    ASSERT_EQ(brain->scripted_task()->fail_reason(), nullptr) << brain->scripted_task()->fail_reason();
    gtl::intrusive_ptr<vfs::istorage> storage = new vfs::istorage;
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0x30);
        brain->save_active(*out);
    }
    // The copy's own scripts come back before its brain, as the body's
    // save holds them.
    gtl::intrusive_ptr<simple_body> copy{new simple_body};
    copy->health = 100;
    copy->_construct();
    (void)walk_script_of(*copy);
    auto* other = static_cast<simple_brain_unit*>(copy->base_brains());
    // The script slot of the copy is filled before this load, because the saved task refers to the
    // slot and does not carry the parts.
    other->load_active(*reader_of(storage), 30);
    const ai_path_manager& loaded = other->animation.path_manager;
    EXPECT_EQ(loaded.goaltype_value, u32(ai::goal_point));
    EXPECT_EQ(loaded.goalpos_value.x, 4.0f);
    EXPECT_EQ(loaded.goalpos_value.z, -2.0f);
    EXPECT_EQ(loaded.waypoints.size(), route.waypoints.size());
    // The fixture's run() drives the first body's brain, so the copy needs its own loop. Both
    // share the one clock.
    auto frames = [&](u32 total) {
        for (u32 t = 0; t < total; t += 20) {
            clock.advance(20);
            other->on_frame(20);
        }
    };
    frames(100);
    ASSERT_EQ(other->tasks.cur_task(), other->scripted_task());
    // The link has to lead to the copy's slot; the address of the first body's script would be
    // wrong even with equal parts.
    EXPECT_EQ(other->scripted_task()->script(), &copy->script(base_npc::goto_script));
    EXPECT_EQ(other->scripted_task()->part_index(), 0u) << "the loaded wait goes on";
    EXPECT_EQ(other->scripted_task()->state(), brain->scripted_task()->state());
}

TEST_F(simple_npc, mental_states_start_their_speech_activities)
{
    struct row {
        ai::emental_state state;
        u8 activity;
    };
    for (const row& each : {row{ai::mental_free, 0}, row{ai::mental_10, 3}, row{ai::mental_20, 4},
                            row{ai::mental_alert, 2}, row{ai::mental_40, 1}, row{ai::mental_danger, 14}}) {
        // The mark is set again before each state, so an activity left over from the row before
        // can't pass for a new one.
        body->last_danger_activity = 0xFF;
        brain->on_mental_state_change(each.state, {});
        EXPECT_EQ(body->last_danger_activity, each.activity) << int(each.state);
    }
    body->last_danger_activity = 0xFF;
    // 35 lies between the listed states and has no activity of its own, so the mark must stay.
    brain->on_mental_state_change(ai::emental_state(35), {});
    EXPECT_EQ(body->last_danger_activity, 0xFF) << "other values start none";
}

TEST_F(simple_npc, the_body_drawn_last_frame_is_in_view)
{
    clock.advance(3000);
    // A stamp one frame back still counts as drawn, as the brain's frame comes after the drawing
    // of the one before.
    body->cur_vis_frame = engine.frame() - 1;
    brain->on_frame(20);
    EXPECT_TRUE(brain->preconds.test(ai::precond_in_pvs));
    EXPECT_EQ(brain->last_vis_time, engine.timing().engine_time());
    // Both stamps go back three frames; with a recent one left in either field the check would not
    // be clear about which frame was looked at.
    body->cur_vis_frame = body->prev_vis_frame = engine.frame() - 3;
    clock.advance(1001);
    brain->on_frame(20);
    EXPECT_FALSE(brain->preconds.test(ai::precond_in_pvs));
}

} // namespace simple_npc_cases
