// The NPC blocks: the common action pattern (queued activations, one
// "finish" per activation, proxies expanded, other kinds skipped, a block
// destroyed while queued or after its walk reported), the yaw difference
// of the scripted action, the go-to, fallback and play-path blocks' calls,
// failures and level data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/patrol_path_task.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/kinds/script_holder_doubles.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/spawning/uobject_t.h"
#include "level/npc_script_writer.h"
#include "level/patrol_writer.h"
#include "support/log_capture.h"
#include "vs_blocks/npc/movement_blocks.h"
#include "vs_blocks/npc/npc_action_base.h"
#include "vs_blocks/npc/play_patrol_path.h"

namespace npc_block_cases {

using strings = std::vector<std::string>;

// A body that notes the commands it is given.
class commanded : public net_human {
public:
    // Full health makes each body a living one; the go-to test sets 0 by hand where it needs a
    // dead NPC.
    commanded() { health = 100; }

    // Keeps the action and both callbacks instead of walking, so a test can later call success()
    // or failure() in the NPC's place and choose the moment of the answer.
    void vs_goto_target(const vs::iaction_goto_target* action, const serializable_vs_callback& on_success,
                        const serializable_vs_callback& on_failed) override
    {
        journal.push_back("goto " + std::string(name().c_str()));
        went = action, success = on_success, failure = on_failed;
    }
    // Only notes the call: `went` and the stored callbacks stay, so a detach can be read from the
    // journal while the earlier order is still there to look at.
    void vs_goto_target_detach(const vs::iaction_goto_target*) override { journal.push_back("goto detach"); }
    void vs_fallback(u32 low, u32 high, const serializable_vs_callback& on_success,
                     const serializable_vs_callback&) override
    {
        // The two radii go into the journal as text, which lets one string comparison check both
        // their values and their order.
        journal.push_back("fallback " + std::to_string(low) + " " + std::to_string(high));
        // The failure callback is left unnamed and is not kept, so after a fallback `failure`
        // still holds whatever an earlier order put there.
        success = on_success;
    }
    bool vs_play_path(vs::iaction_play_path* action, const serializable_vs_callback&) override
    {
        journal.push_back("play path");
        // The raw pointer stands for the walk's hold on its block. A block that goes away must
        // call the detach below, or this would be left pointing at it.
        walking_for = action;
        return true;
    }
    void vs_play_path_detach(const vs::iaction_play_path* action) override
    {
        journal.push_back("play path detach");
        // Cleared only for the block that is being walked for, so a detach from another block
        // cannot end the current walk.
        if (walking_for == action)
            walking_for = nullptr;
    }
    void vs_unlink(const serializable_callback& callback) override
    {
        // The callback is told apart by comparison with the two stored ones, success first. A test
        // that wants "unlink failure" therefore needs two callbacks that differ, as the go-to
        // block hands over.
        journal.push_back(callback == success ? "unlink success" : callback == failure ? "unlink failure" : "unlink");
    }

    strings journal;
    // Borrowed, not owned, and never reset here: a test may follow it only while the block is
    // alive.
    const vs::iaction_goto_target* went = nullptr;
    const vs::iaction_play_path* walking_for = nullptr;
    serializable_callback success, failure;
};
using body = uobject_t<commanded, 0, 25>;
using proxy_object = uobject_t<uobject_proxy, 1, 25>;

// An NPC-only action that counts its calls.
class probe : public vs::action_npc_base {
public:
    // The `true` picks the NPC-only form of the base, so other kinds among the targets, such as a
    // crate, never reach exec().
    probe() : action_npc_base(true) {}
    void exec(base_npc* npc) const override { calls.push_back(npc->name().c_str()); }
    void exec_detach(base_npc* npc) const override { detached.push_back(npc->name().c_str()); }
    // Mutable because exec() and exec_detach() are const in the base, yet have to note whom they
    // were called for, in order.
    mutable strings calls, detached;
};

// A probe that counts its activations where a deleted block cannot.
int s_activations = 0;
// Adds one to a counter outside the object. The `calls` list dies with its block, so it could not
// show whether a deleted block had still run.
class counted_probe : public probe {
public:
    void on_activate() override
    {
        // on_activate() is the step the queue runs later, not the incoming signal, so the counter
        // tells activations carried out from those merely asked for.
        ++s_activations;
        probe::on_activate();
    }
};

class npc_blocks : public trigger_test::trigger_world {
protected:
    // Makes a living, named body and registers it under `id`, the number aim() uses to reach it.
    // The caller should hold the returned pointer for as long as the test needs the body.
    gtl::intrusive_ptr<body> npc(u16 id, const char* name)
    {
        gtl::intrusive_ptr<body> made(new body);
        made->name(str_shared(name));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
};

// Two signals before one process() must give two full passes over the targets: 2 activations on 3
// NPCs make 6 calls, but only 2 finishes.
TEST_F(npc_blocks, npc_actions_run_per_queued_activation_and_finish_once_per_activation)
{
    auto a = npc(801, "a"), b = npc(802, "b"), c = npc(803, "c");
    auto crate = spawn(804, "crate");
    auto& block = add(graph(), new probe);
    auto& finished = listen(block.finish);
    // The crate is aimed second, between NPCs, so the expected list also shows that skipping a
    // target does not cut off those after it.
    for (u16 id : {801, 804, 802, 803})
        aim(block.target, id);
    run(graph());

    // Both signals arrive before the queue runs, so this also checks that a second activation is
    // not merged into the first one waiting.
    block.activate();
    block.activate();
    EXPECT_TRUE(block.calls.empty()) << "queued, not run inside the signal";
    queue().process();
    EXPECT_EQ(block.calls, (strings{"a", "b", "c", "a", "b", "c"})) << "twice on every NPC; the crate skipped";
    EXPECT_EQ(finished.count, 2) << "once per activation, whatever the targets";

    // Deactivation is queued as well, and it reaches the same NPCs through exec_detach() instead
    // of exec(). The finish count has to stay at the 2 reached above.
    block.deactivate();
    queue().process();
    EXPECT_EQ(block.detached, (strings{"a", "b", "c"}));
    EXPECT_EQ(finished.count, 2) << "a deactivation never finishes";
    (void)crate;
}

// Only the outer proxy is aimed at. It holds a and the inner proxy, which holds b and c, so the
// expansion has to go down two levels to give a, b, c.
TEST_F(npc_blocks, proxies_hand_their_members_nested_ones_too)
{
    auto a = npc(811, "a"), b = npc(812, "b"), c = npc(813, "c");
    auto outer = holder_test::registered<proxy_object>(*registry, 814, "outer");
    auto inner = holder_test::registered<proxy_object>(*registry, 815, "inner");
    outer->add_entity(uobject::object_ref(a.get()));
    // A proxy is added as a member like any other object; the block has to expand it again rather
    // than skip it as a non-NPC.
    outer->add_entity(uobject::object_ref(inner.get()));
    inner->add_entity(uobject::object_ref(b.get()));
    inner->add_entity(uobject::object_ref(c.get()));
    auto& block = add(graph(), new probe);
    aim(block.target, 814);
    block.activate();
    queue().process();
    EXPECT_EQ(block.calls, (strings{"a", "b", "c"}));
}

TEST_F(npc_blocks, a_block_destroyed_while_queued_never_runs)
{
    // The counter is shared by the whole program run, so it starts from 0 here, which keeps a
    // repeated run of the test independent.
    s_activations = 0;
    // Neither block is added to a graph, so the test owns both and may delete one while its
    // activations still wait.
    auto* kept = new counted_probe;
    auto* block = new counted_probe;
    // The doomed block is queued before and after the other one. Its deletion must take out both
    // of its entries and leave the one between them: 3 queued, 1 run.
    block->activate();
    kept->activate();
    block->activate();
    delete block;
    queue().process();
    EXPECT_EQ(s_activations, 1) << "only the block that lives";
    // Deleted only after the queue has run, since its activation had to find it alive.
    delete kept;
}

// An NPC's walk reports its end or failure from a worker through the game's
// list (tell_game_thread); the graph may let the block go, as a level ends,
// before the next frame runs the list.
TEST_F(npc_blocks, a_play_path_block_destroyed_after_its_walk_reported_takes_the_reports_along)
{
    // The living block goes through the same steps as the deleted one, which shows that only the
    // dead block's reports are dropped and not the whole list.
    auto& kept = add(graph(), new vs::action_play_patrol_path);
    auto& finished = listen(kept.finish);
    auto& failed = listen(kept.failed);
    run(graph());
    // Kept out of the graph, so that the delete below is the only one that ends it.
    vs::action_play_path* gone = new vs::action_play_patrol_path;
    // The cast gives both entries of the braced list one type, without which the loop could not
    // deduce it.
    for (vs::action_play_path* block : {gone, static_cast<vs::action_play_path*>(&kept)}) {
        // Each block hands over an end and a failure, so four reports wait after the loop and the
        // delete has to remove exactly two.
        tell_game_thread(block->on_end_callback());
        tell_game_thread(block->on_failed_callback());
    }
    delete gone;
    // Checked before process(): the reports must already be gone from the list when the block is
    // deleted, not be recognised as stale when they run.
    EXPECT_EQ(queue().pending(), 2u) << "only the living block's end and failure";
    queue().process();
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(failed.count, 1);
}

// The result is the object's yaw less the facing yaw, brought into the range from -pi up to but
// not including pi. An object straight behind therefore gives -pi, never +pi.
TEST_F(npc_blocks, the_yaw_difference_turns_from_the_facing_to_the_object)
{
    struct row {
        const char* what;
        float x, y, z;
        float diff;
    };
    const float pi = 3.14159265f;
    // The expected angles are written as whole steps. 16384 * 9.58738e-5 is about 1.5708, a
    // quarter turn to +x; 49152 steps are about 4.7124, and less 2 * pi that is -1.5708, a quarter
    // turn to -x.
    const row rows[] = {
        {"straight ahead", 0, 0, 5, 0},
        {"one metre along +x", 1, 0, 0, 16384 * 9.58738e-5f},
        {"one metre along -x", -1, 0, 0, 49152 * 9.58738e-5f - 2 * pi},
        {"straight behind", 0, 0, -1, -pi},
        {"straight above: yaw 0", 0, 3, 0, 0},
    };
    auto a = npc(831, "a");
    // The NPC faces along +z, which is yaw 0, so each row's difference is simply the yaw of the
    // target's position.
    a->xform.k = {0, 0, 1, 0};
    auto target = spawn(832, "target");
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        target->xform.c = {each.x, each.y, each.z, 1};
        const float diff = vs::yaw_difference(*a, *target);
        // The tolerance leaves room for the yaw being stepped and for float rounding; the rows
        // differ by far more than that.
        EXPECT_NEAR(diff, each.diff, 1e-4f);
        // The small slack is for rounding at -pi itself, the value of the "straight behind" row.
        // The upper limit has no slack, because +pi is outside the range.
        EXPECT_GE(diff, -pi - 1e-6f);
        EXPECT_LT(diff, pi);
    }
    EXPECT_NEAR(vs::stepped_yaw(1, 0), 16384 * 9.58738e-5f, 1e-6f);
    // Both components zero has no direction, so the function has to give a plain 0; the "straight
    // above" row depends on it.
    EXPECT_EQ(vs::stepped_yaw(0, 0), 0.0f);
}

// One activation meets three kinds of target: a living NPC gets the order, a dead one only a log
// line, and a crate makes the block fail. None of them may stop the others from being handled.
TEST_F(npc_blocks, goto_target_sends_live_npcs_fails_on_other_kinds_and_logs_the_dead)
{
    auto a = npc(841, "guard"), dead = npc(842, "corpse");
    dead->health = 0;
    auto crate = spawn(843, "crate");
    auto marker = spawn(844, "marker");
    auto& block = add(graph(), new vs::action_goto_target);
    // The names are compared as an ordered list, so adding, renaming or moving a pin shows up
    // here.
    EXPECT_EQ(trigger_test::pin_names(block), (strings{"in activate", "in deactivate", "out point", "out target",
                                                       "out success", "out failed"}));
    // The point is where to go and the targets are who goes; entity() below has to return the
    // marker, not one of the targets.
    aim(block.point, 844);
    for (u16 id : {841, 842, 843})
        aim(block.target, id);
    run(graph());
    auto& succeeded = listen(block.finish);
    auto& failed = listen(block.failed);
    {
        // The capture covers just this activation, so the line it finds must come from sending the
        // dead NPC.
        support::log_capture log;
        block.activate();
        queue().process();
        EXPECT_TRUE(log.has("!G [] [corpse] is dead"));
    }
    EXPECT_EQ(a->journal, (strings{"goto guard"}));
    EXPECT_TRUE(dead->journal.empty()) << "the dead are not sent";
    EXPECT_EQ(failed.count, 1) << "the crate fails at once";
    // An ASSERT, because the next check follows this pointer and would crash on null.
    ASSERT_EQ(a->went, &block);
    EXPECT_EQ(a->went->entity().get(), marker.get());
    EXPECT_EQ(succeeded.count, 0) << "success comes from the NPC";

    // Plays the NPC reporting arrival. The pin fires straight away, with no process() in between.
    a->success();
    EXPECT_EQ(succeeded.count, 1);
    a->journal.clear();
    // Plays the NPC giving up. The count goes from the crate's 1 to 2, and the journal shows the
    // detach that the block sends on the way.
    a->failure();
    EXPECT_EQ(a->journal, (strings{"goto detach"})) << "the NPC's failure deactivates the block first";
    EXPECT_EQ(failed.count, 2);

    a->journal.clear();
    // After an unlink the NPC must not hold callbacks into the block, so each of the two is taken
    // back on its own.
    block.unlink();
    EXPECT_EQ(a->journal, (strings{"unlink success", "unlink failure"})) << "both callbacks taken back";
    (void)crate;
}

// The version given to load_dynamic() decides which name the movement field is read under. Both
// rows write the same values, so any difference in the results comes from that choice.
TEST_F(npc_blocks, goto_target_level_data_reads_the_old_movement_name_and_round_trips)
{
    struct row {
        const char* what;
        u16 version;
        const char* movement_key;
    };
    const row rows[] = {{"version 0", 0, "movement_type"}, {"later versions", 20, "goto_movement_type"}};
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        // Written by hand in the record's own order, with the position fields first, so that the
        // reader is checked against the format and not just against its own writer.
        const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_u16(0, "posx", "u16", 0);
            out.w_u16(0, "posy", "u16", 0);
            out.w_fp32(0, "target_range", "fp32", 1.5f);
            out.w_fp32(0, "not_going_range", "fp32", -3.0f);
            out.w_u8(0, each.movement_key, "u8", 2);
            out.w_u8(0, "arrival_type", "u8", 9);
            // 3 sets the two lowest bits, and both switches checked below come from them.
            out.w_bool8_bits(0, "flags", "bool8", 3);
        });
        vs::action_goto_target read;
        archive_test::reading in(data);
        read.load_dynamic(*in, each.version);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(read.params.target_range, 1.5f);
        EXPECT_EQ(read.params.not_going_range, -3.0f);
        EXPECT_EQ(read.params.movement_type, 2u);
        EXPECT_EQ(read.params.arrival_type, 9u) << "kept; the NPC takes above 5 as none";
        EXPECT_TRUE(read.params.lock_cover);
        EXPECT_TRUE(read.params.turn_first);

        // Whatever version was read, the save must load as version 20; data with the old name thus
        // moves on to the later form.
        const trigger_test::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { read.save_dynamic(out); });
        vs::action_goto_target back;
        archive_test::reading in2(again);
        back.load_dynamic(*in2, 20);
        EXPECT_EQ(back.params.movement_type, 2u);
        EXPECT_EQ(back.params.arrival_type, 9u);
    }
    {
        support::log_capture log;
        vs::action_goto_target damaged;
        // Two bytes are too few for a whole record, so the load breaks off and the settings must
        // keep the values the constructor gave them.
        archive_test::reading in(trigger_test::bytes{1, 2});
        damaged.load_dynamic(*in, 20);
        EXPECT_EQ(damaged.params.movement_type, 255u) << "defaults kept";
        EXPECT_EQ(damaged.params.target_range, -1.0f);
    }
}

// The test sets no radii, so the 3 and 4 in the journal are the block's own defaults, low before
// high.
TEST_F(npc_blocks, fallback_hands_its_radii_and_fails_at_once_on_a_crate)
{
    auto a = npc(851, "guard");
    auto crate = spawn(852, "crate");
    auto& block = add(graph(), new vs::action_fallback);
    aim(block.target, 851);
    aim(block.target, 852);
    run(graph());
    auto& failed = listen(block.failed);
    block.activate();
    queue().process();
    EXPECT_EQ(a->journal, (strings{"fallback 3 4"}));
    // The single failure is the crate's. The guard has taken the order and has not answered yet.
    EXPECT_EQ(failed.count, 1);
    (void)crate;
}

// Without a start object the block gives no order at all. With one it hands itself to the NPC,
// which holds it until the block unlinks.
TEST_F(npc_blocks, play_path_needs_a_start_and_detaches_from_its_walkers_when_gone)
{
    auto a = npc(861, "guard");
    auto point = spawn(862, "point");
    auto* block = &add(graph(), new vs::action_play_path);
    EXPECT_EQ(trigger_test::pin_names(*block), (strings{"in activate", "in deactivate", "in soft deactivate",
                                                        "out target", "out finish", "out failed", "out start point"}));
    aim(block->target, 861);
    block->activate();
    queue().process();
    EXPECT_TRUE(a->journal.empty()) << "no start point, no start link: nothing";

    // The same block is activated again with only the pin filled, so the missing start was the one
    // thing that held it back.
    aim(block->start_point_out, 862);
    block->activate();
    queue().process();
    EXPECT_EQ(a->journal, (strings{"play path"}));
    EXPECT_EQ(block->start_object().get(), point.get());
    EXPECT_EQ(a->walking_for, block);
    // The walker keeps a raw pointer to the block, so unlinking has to go round the walkers and
    // detach from each.
    block->unlink();
    EXPECT_EQ(a->walking_for, nullptr) << "an unlinked block leaves no walker holding it";

    // This block is in no graph and its pin is empty, so start_object() has to fall back to the
    // link and find the object by its number, 862.
    vs::action_play_path linked;
    linked.start_point = u_link(u16(862));
    EXPECT_EQ(linked.start_object().get(), point.get()) << "the link when nothing is on the pin";
}

// The crate serves twice: as a target that cannot be tested, so the block fails, and as a plain
// position and facing for the arithmetic of tested_point().
TEST_F(npc_blocks, check_movement_tests_the_turned_point_and_fails_without_a_walking_npc)
{
    auto crate = spawn(881, "crate");
    crate->xform.c = {1, 0, 2, 1};
    crate->xform.k = {0, 0, 1, 0};
    auto& block = add(graph(), new vs::action_check_movement);
    EXPECT_EQ(trigger_test::pin_names(block), (strings{"in activate", "out target", "out finish", "out failed"}));
    aim(block.target, 881);
    run(graph());
    auto& finished = listen(block.finish);
    auto& failed = listen(block.failed);
    block.activate();
    queue().process();
    EXPECT_EQ(failed.count, 1) << "a crate has no direction test";
    EXPECT_EQ(finished.count, 0);

    // With the default distance 2 and no turn, the point is the position (1, 0, 2) plus 2 along
    // +z, which gives x 1 and z 4.
    const _vector ahead = block.tested_point(*crate);
    EXPECT_NEAR(ahead.x, 1, 1e-5f);
    EXPECT_NEAR(ahead.z, 4, 1e-5f) << "dist 2 along the forward axis";
    // A quarter turn swings the forward axis from +z to +x, so the same 2 are added to x: 1 + 2 =
    // 3, and z stays at 2.
    block.angle = 1.5707964f;
    const _vector side = block.tested_point(*crate);
    EXPECT_NEAR(side.x, 3, 1e-5f) << "a quarter turn tests the side";
    EXPECT_NEAR(side.z, 2, 1e-5f);

    // The distance is moved off its default of 2 before saving, so a load that skipped the field
    // would be noticed.
    block.dist = 5;
    block.check_npc = true;
    const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { block.save_dynamic(out); });
    vs::action_check_movement read;
    archive_test::reading in(data);
    read.load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(read.dist, 5.0f);
    EXPECT_EQ(read.angle, block.angle);
    EXPECT_TRUE(read.check_npc);
}

// A block record as a graph holds it: "posx", "posy", then its settings.
trigger_test::bytes block_data(const vfx::script_block& record)
{
    // The settings writer leaves out the position, yet load_dynamic() expects it first; without
    // these two fields every later one would be read from the wrong place.
    return vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        record.settings(out);
    });
}

TEST_F(npc_blocks, play_patrol_path_carries_its_state_and_three_switches_in_its_level_data)
{
    auto* block = &add(graph(), new vs::action_play_patrol_path);
    EXPECT_EQ(trigger_test::pin_names(*block), (strings{"in activate", "in deactivate", "in soft deactivate",
                                                        "out target", "out finish", "out failed", "out start point"}));
    // The plain kind answers the cast with null and the patrol kind with itself, so code holding
    // only the base can ask which one it has.
    vs::action_play_path plain;
    EXPECT_EQ(plain.dcast_vs_iaction_play_patrol_path(), nullptr) << "how the body tells the two apart";
    // The cast on the expected side matters: the interface part of the block need not have the
    // same address as the block itself.
    EXPECT_EQ(block->dcast_vs_iaction_play_patrol_path(), static_cast<vs::iaction_play_patrol_path*>(block));
    EXPECT_FALSE(block->match_exact_goal() || block->exact_rotation() || block->fire_while_move() ||
                 block->state_from_first())
        << "every switch off by default";
    EXPECT_EQ(block->state().anim_state_approach_speed, 2.0f);
    EXPECT_EQ(block->state().approaching_accel, -1.0f);

    vfx::play_patrol_path_record record;
    record.start_point = 871;
    record.start_from_nearest = true;
    record.state.movement_type = "walk";
    // This flag belongs to the state and not to the block's switches; it is the one
    // exact_rotation() reports below.
    record.state.flags = 2;
    // All eight bits are set although three are in use, so the load must mask them: 0xFF & 7 = 7.
    record.flags0 = 0xFF;
    const trigger_test::bytes data = block_data(vfx::play_patrol_path_block(record));
    vs::action_play_patrol_path read;
    archive_test::reading in(data);
    read.load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(read.switches, 7) << "bits above bit 2 are ignored";
    EXPECT_TRUE(read.state_from_first() && read.match_exact_goal() && read.fire_while_move());
    EXPECT_TRUE(read.exact_rotation()) << "from the block's own state flags";
    EXPECT_TRUE(read.start_from_nearest());
    EXPECT_EQ(read.start_point.id(), 871);
    // The state stores the movement as a name, and movementtype() turns "walk" into the number 2.
    EXPECT_EQ(read.state().movementtype(), 2);

    // Saves what was just loaded and loads it once more, so the masked 7 and the state's text have
    // to survive the block's own writer too.
    const trigger_test::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { read.save_dynamic(out); });
    vs::action_play_patrol_path again;
    archive_test::reading in2(saved);
    again.load_dynamic(*in2, 20);
    EXPECT_FALSE(in2->failed());
    EXPECT_EQ(again.switches, 7);
    EXPECT_EQ(again.state().movement_type, read.state().movement_type);

    // A plain play-path record lacks the state: defaults, one line.
    const trigger_test::bytes short_data = block_data(vfx::play_path_block(871, false));
    // Opened after the good loads, so the line looked for can only come from the short record.
    support::log_capture log;
    vs::action_play_patrol_path damaged;
    archive_test::reading in3(short_data);
    damaged.load_dynamic(*in3, 20);
    EXPECT_EQ(damaged.switches, 0);
    EXPECT_EQ(damaged.state().movement_type.size(), 0u);
    EXPECT_TRUE(log.has("damaged play patrol path"));
}

// A walk is saved halfway and loaded into a fresh task. The objects and the block must be found
// again, while the stage goes back to the start so that the route is looked up anew.
TEST_F(npc_blocks, a_patrol_saved_mid_walk_loads_back_to_its_target_and_block)
{
    auto start = spawn(871, "start");
    auto target = spawn(872, "target");
    auto& block = add(graph(), new vs::action_play_path);
    auto& other = add(graph(), new vs::action_fallback);
    run(graph());

    patrol_path_task walking;
    patrol_path_goal goal;
    goal.start = gtl::weak_ptr<uobject>(start.get());
    goal.movement_type = 2;
    goal.exact_rotation = true;
    // Hands the task its start, movement and block as a running game would; the next two lines
    // then put it in the middle of a walk without any frames passing.
    walking.goal(goal, &block);
    walking.patrol_target = gtl::weak_ptr<uobject>(target.get());
    walking.part_stage = patrol_path_task::stage_walk;
    const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { walking.save_active(out, nullptr); });

    patrol_path_task loaded;
    archive_test::reading in(data);
    loaded.load_active(*in, nullptr, 0);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(loaded.path.get(), start.get());
    EXPECT_EQ(loaded.patrol_target.get(), target.get());
    // The loaded task must point at the very block in the graph, since its end and failure are to
    // be reported there.
    EXPECT_EQ(loaded.action_play, static_cast<vs::iaction_play_path*>(&block));
    EXPECT_EQ(loaded.movement_type, 2);
    EXPECT_TRUE(loaded.exact_rotation);
    // Saved in stage_walk but loaded in stage_start with this flag set: the two belong together,
    // as the flag tells the restarted task to pick up the route nearby and not from its first
    // point.
    EXPECT_TRUE(loaded.refind_start) << "the walk goes on from the nearest point";
    EXPECT_EQ(loaded.part_stage, patrol_path_task::stage_start);

    // A record naming a block that plays no path holds none.
    walking.action_play = nullptr;
    // Built by hand because save_active() would not write a block of the wrong kind. The fields
    // have to stand in the order load_active() reads them.
    const trigger_test::bytes wrong = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u32(0, "_part_stage", "u32", 1);
        out.w_entity_link(0, "start", "entity_link", 871);
        out.w_u8(0, "movement_type", "u8", 4);
        out.w_bool8_bits(0, "flags", "bool8", 0xFF);
        // A fallback block is a valid reference, but it is no play-path block, so the loader must
        // check the kind and not just whether the block exists.
        save_block_ref(out, &other);
        out.w_entity_link(0, "_patrol_target", "entity_link", 0xFFFF);
    });
    support::log_capture log;
    patrol_path_task refused;
    archive_test::reading in2(wrong);
    refused.load_active(*in2, nullptr, 0);
    // The reference is refused, yet the archive has not failed: the fields after it are still
    // read.
    EXPECT_FALSE(in2->failed());
    EXPECT_EQ(refused.action_play, nullptr);
    EXPECT_TRUE(log.has("plays no path"));
    EXPECT_TRUE(refused.fire_while_move && refused.new_path) << "the six flag bits";
}

} // namespace npc_block_cases
