// Forwarding blocks: the redirector's forwarding rule and its exceptions,
// its point-to-point record, locator keys taken over, the saved target; the
// movement lock's world target at the start and at an event; the chooser
// block starting, replacing a finished target and passing requests on.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "models/anim_graph_writer.h"
#include "animation/graph/redirectors/as_redirector.h"
#include "animation/player/move_ideal_pool.h"
#include "animation/skeleton/cskeleton.h"
#include "core/math/quat_math.h"
#include "core/math/urandom.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "support/log_capture.h"

namespace {

using graph_doubles::graph_context;
using graph_doubles::link_pin;
using graph_doubles::probe;
using graph_doubles::probe_record;
using graph_test::in_place;

// The tests share one record pointer, and the derived fixtures put the records of other blocks
// into it too. The destructor stops it through block, so a test that starts a lock, a chooser or a
// loaded redirector has to stop it through that same block before it ends.
class as_redirector : public ::testing::Test {
protected:
    as_redirector() { graph_test::ensure_registry(); }
    ~as_redirector() override
    {
        // A failing ASSERT returns from the test at once, so a record may still be held here. The
        // body runs before the members are destroyed, so the block, its target and the context are
        // still there for the stop.
        if (rd)
            block.stop(rd, 0, env.context, 0);
    }

    void link(as::block_data& target) { link_pin(block, 0, target); }
    // Needs rd to be set, and the cast is unchecked. The lock's and the chooser's records are read
    // through it as well, so both have to keep the redirector's record as their base.
    as::redirector_runtime_data& record() { return *static_cast<as::redirector_runtime_data*>(rd); }

    graph_context env;
    as::redirector block;
    probe target;
    as::runtime_data* rd = nullptr;
};

TEST_F(as_redirector, without_a_record_the_pin_target_answers_and_without_a_target_nothing_does)
{
    const as::calc_context calc;
    float out = -1;
    int flag = -1;
    EXPECT_FALSE(block.length_nodata(calc, out));
    EXPECT_FALSE(block.weight(nullptr, calc, out));
    // With no target the answer is true. The linked probe answers false further down, so the
    // block's own default and a forwarded answer can be told apart.
    EXPECT_TRUE(block.need_start_stop(nullptr));
    EXPECT_FALSE(block.additive(nullptr, calc, flag));
    u_vector16<const as::block_data*> targets;
    block.enum_targets(targets);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], nullptr) << "an unlinked pin is listed as null";

    link(target);
    ASSERT_TRUE(block.length_nodata(calc, out));
    EXPECT_EQ(out, 2.5f);
    // out still holds the 2.5 of the length call, so the 0 below shows that the weight call wrote
    // it.
    ASSERT_TRUE(block.weight(nullptr, calc, out));
    EXPECT_EQ(out, 0.0f) << "a target without run-time data weighs nothing";
    EXPECT_FALSE(block.need_start_stop(nullptr)) << "forwarded";
    EXPECT_TRUE(block.is_target(&target));
    EXPECT_EQ(block.dcast_base_chooser(), nullptr);
}

// The pin stays unlinked, so the target can come only from the record. create_runtime_data makes
// that record, process names the target in it, and start_ex then starts the target and fills
// process_data.
TEST_F(as_redirector, a_target_set_by_the_owner_is_started_and_answers_with_its_record)
{
    block.create_runtime_data(rd, env.context);
    as::redirector::process(rd, env.context, &target, nullptr);
    ASSERT_TRUE(block.start_ex(rd, 100, env.context, str_shared()));
    EXPECT_EQ(target.starts, 1u);
    ASSERT_NE(record().process_data, nullptr);
    // Written straight into the probe's record: the redirector can give 0.25 back only by handing
    // process_data on with the call.
    static_cast<probe_record*>(record().process_data)->progress = 0.25f;
    const as::calc_context calc;
    float out = 0;
    ASSERT_TRUE(block.progress(rd, calc, out));
    EXPECT_EQ(out, 0.25f);
    // The same probe weighed 0 in the test above; it weighs 0.5 once its record comes with the
    // call.
    ASSERT_TRUE(block.weight(rd, calc, out));
    EXPECT_EQ(out, 0.5f);
    // A block and a record count as a pair: the redirector with its own record, or the target with
    // the record it was started with. The right target with a null record is refused.
    EXPECT_TRUE(block.is_target_data(rd, &block, rd));
    EXPECT_TRUE(block.is_target_data(rd, &target, record().process_data));
    EXPECT_FALSE(block.is_target_data(rd, &target, nullptr));
    // stop_ex ends the target and clears it from the redirector's record, but leaves that record
    // in place, as the last check still reads it. The stop in the fixture's destructor deals with
    // the rest.
    block.stop_ex(rd, 200, env.context, 0);
    EXPECT_EQ(target.stops, 1u);
    EXPECT_EQ(record().process, nullptr);
}

// The rows lie on either side of the limit, above 0.998 and no higher than 0.9991, from which the
// target counts as finished and update lets the move ideal go.
TEST_F(as_redirector, its_own_point_to_point_record_is_given_out_after_an_update_and_released_at_the_end)
{
    struct row {
        float progress;
        bool released;
    };
    for (const row& each : {row{0.998f, false}, row{0.9991f, true}}) {
        link(target);
        block.start(rd, 0, env.context, str_shared());
        ASSERT_NE(rd, nullptr);
        // The move belongs to the redirector's own record, rd, and not to the target's. The
        // movement lock further down puts its move on the target's record instead.
        ASSERT_TRUE(block.start_p2p(rd, uskeleton::motion_key(), 1, 1, 0, 0, env.context));
        const as::calc_context calc;
        int moving = 0, absolute = 0;
        float cycle = 0;
        uskeleton::motion_key key, second;
        uskeleton::move_ideal out;
        // Set beforehand, so that cleared flags can be told from flags that were not touched. The
        // call itself still returns true.
        out.flags = 0x7;
        ASSERT_TRUE(block.calc_move_info(rd, calc, moving, key, out, absolute, second, cycle));
        EXPECT_EQ(out.flags, 0u) << "a record never updated clears the output's flags";

        // update takes the progress from the target's record, so the value has to be there before
        // the call. In the first row 0.998 comes out again as the time of the move.
        static_cast<probe_record*>(record().process_data)->progress = each.progress;
        ASSERT_TRUE(block.update(rd, 0, 33, env.context, nullptr));
        EXPECT_EQ(rd->p2p_move_ideal == nullptr, each.released) << each.progress;
        if (!each.released) {
            ASSERT_TRUE(block.calc_move_info(rd, calc, moving, key, out, absolute, second, cycle));
            EXPECT_TRUE(out.flags & 0x20);
            EXPECT_EQ(out.time, each.progress);
        }
        // Stopped within the loop, so that the second row gets a fresh record and a move that has
        // not been updated yet.
        block.stop(rd, 40, env.context, 0);
    }
}

// The list starts with the other owner's key, and the target adds 0.5, 0.001 and 0.0009. The last
// is dropped and the two left get rd as their owner, which makes 1 + 2 = 3 keys. The limit is
// inclusive: exactly 0.001 stays.
TEST_F(as_redirector, locator_keys_of_the_target_are_taken_over_back_to_another_owners_key)
{
    link(target);
    block.start(rd, 0, env.context, str_shared());
    target.locator_weights = {0.5f, 0.001f, 0.0009f};
    as::locator_keys first, second;
    ASSERT_TRUE(first.locators.resize(1));
    as::runtime_data other;
    // 0.0005 is below the limit as well. It stays because it belongs to another record, so the
    // walk over the keys must stop there.
    ASSERT_TRUE(first.locators[0].push_back({{uskeleton::motion_key(), 0.0005f}, &other}));
    const as::calc_context calc;
    const as::locator_list locators;
    ASSERT_TRUE(block.calculate_locator(rd, calc, {}, locators, first, second));
    const as::locator_key_list& list = first.locators[0];
    ASSERT_EQ(list.size(), 3u) << "the key below 0.001 is dropped";
    EXPECT_EQ(list[0].owner, &other) << "another owner's key is left alone, light as it is";
    EXPECT_EQ(list[1].owner, rd);
    EXPECT_EQ(list[2].owner, rd);
    EXPECT_EQ(list[2].weight, 0.001f);
}

// ---- saved state -------------------------------------------------------------------

class as_redirector_saves : public as_redirector {
protected:
    // A root whose blocks are a redirector (0) and a leaf (1).
    void SetUp() override
    {
        // The order of adding gives the indices that saved records use. The two blocks are not
        // linked, so a loaded target can come only from the saved index and not from the pin.
        vfx::anim_state script;
        script.graph.add(vfx::anim_block("state/redir"));
        script.graph.add(graph_test::leaf_block());
        root = graph_test::load_root(vfx::anim_script(script));
        ASSERT_NE(root, nullptr);
    }
    // Writes a redirector's record field by field: its own move, the target's index, a flag, then
    // the target's record. The tests use it both as input for load_active and as what save_active
    // has to produce, so a change to the saved layout must be made here too.
    vfx::bytes saved(u32 index, bool has_data)
    {
        return vfx::archive_bytes(in_place, [&](u_archive& out) {
            vfx::write_no_p2p(out);
            out.w_u32(0, "process", "u32", index);
            // An index with all bits set stands for no target. The record ends here, without even
            // the flag, so a reader must not look for one.
            if (index == 0xFFFFFFFFu)
                return;
            out.w_bool(0, "has_data", "bool", has_data);
            if (has_data) {
                vfx::write_no_p2p(out);
                out.w_u32(0, "value", "u32", 9);
            }
        });
    }

    std::unique_ptr<as::state> root;
};

TEST_F(as_redirector_saves, a_target_saves_its_index_and_record_and_loads_back)
{
    as::block_data* redir = root->block_by_idx(0);
    const vfx::bytes stored = saved(1, true);
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(stored));
    // rd is still null: load_active makes the redirector's record itself, looks index 1 up in root
    // and loads the leaf's record into process_data.
    redir->load_active(rd, root.get(), *in, 0, env.context);
    ASSERT_FALSE(in->failed());
    ASSERT_EQ(record().process, root->block_by_idx(1));
    ASSERT_NE(record().process_data, nullptr);
    // A leaf that was started and not loaded holds 7, so 9 can only have come from the archive.
    EXPECT_EQ(static_cast<graph_test::leaf_record*>(record().process_data)->value, 9u);
    const vfx::bytes again =
        vfx::archive_bytes(in_place, [&](u_archive& out) { redir->save_active(rd, root.get(), out, {}); });
    EXPECT_EQ(again, stored);
    // Stopped here because root, which owns both blocks, is a member of the derived fixture and is
    // gone before the base destructor runs.
    redir->stop(rd, 0, env.context, 0);
}

TEST_F(as_redirector_saves, no_target_writes_only_the_move_and_no_index)
{
    as::block_data* redir = root->block_by_idx(0);
    // Makes the record without a target, so that save_active has no block to look up in root and
    // writes 0xFFFFFFFF for the index.
    redir->create_runtime_data(rd, env.context);
    const vfx::bytes written =
        vfx::archive_bytes(in_place, [&](u_archive& out) { redir->save_active(rd, root.get(), out, {}); });
    EXPECT_EQ(written, saved(0xFFFFFFFFu, false));
    redir->stop(rd, 0, env.context, 0);
}

// The state has blocks 0 and 1, so 7 names none. Without data nothing follows the flag, and
// loading goes on with no target. With data there is a record that no block can read, so the
// archive fails and one line is logged.
TEST_F(as_redirector_saves, an_index_outside_the_state_loads_no_target_and_with_data_fails)
{
    struct row {
        bool has_data;
        bool fails;
    };
    for (const row& each : {row{false, false}, row{true, true}}) {
        // One capture for each row, so that a line logged by the other row is not counted.
        support::log_capture log;
        as::block_data* redir = root->block_by_idx(0);
        const vfx::bytes stored = saved(7, each.has_data);
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(stored));
        redir->load_active(rd, root.get(), *in, 0, env.context);
        EXPECT_EQ(in->failed(), each.fails);
        // The redirector has its own record even after the failure, and the stop below has to
        // release it.
        ASSERT_NE(rd, nullptr);
        EXPECT_EQ(record().process, nullptr);
        EXPECT_EQ(record().process_data, nullptr);
        EXPECT_EQ(log.count("animation state: block 0 saved a current block 7 that is none of the state's"),
                  each.fails ? 1 : 0);
        redir->stop(rd, 0, env.context, 0);
    }
}

// ---- the movement lock -------------------------------------------------------------

// The object's transform: a quarter turn about y (the rows of the
// quaternion (0, sin 45°, 0, cos 45°)), then at (5, 0, 2).
void place(uobject& object)
{
    // The object's z axis points along -x in the world. A point (0, 0, 3) is carried to (5 - 3, 0,
    // 2 + 0) = (2, 0, 2).
    object.xform.i = {0, 0, 1, 0};
    object.xform.j = {0, 1, 0, 0};
    object.xform.k = {-1, 0, 0, 0};
    object.xform.c = {5, 0, 2, 1};
}

// The key carried into the world through the object's rows.
_vector world_point(const uobject& object, const _vector& p)
{
    // The point is a row vector: its x, y and z weight the rows i, j and k, and the position row c
    // is added. The fourth component is set to 0, and expect_near leaves it out.
    const _matrix& m = object.xform;
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + m.c.z, 0};
}

void expect_near(const _vector& a, const _vector& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST_F(as_redirector, the_lock_ends_the_targets_whole_movement_at_its_world_place)
{
    as::lock_movement lock;
    link_pin(lock, 0, target);
    // The object has to be placed before the start, since the lock works out the world place from
    // its transform: a movement of (0, 0, 3) has to end at (2, 0, 2).
    place(*env.object);
    target.moves = true;
    target.whole_move = {0, 0, 3, 0};
    target.whole_turn = 0.5f;
    lock.start(rd, 500, env.context, str_shared());
    ASSERT_NE(rd, nullptr);
    // The move is found on the target's record, not on the lock's own, so the target's record is
    // the one to look at after the event too.
    as::runtime_data* data = record().process_data;
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->p2p_move_ideal, nullptr);
    const uskeleton::move_ideal& move = *data->p2p_move_ideal;
    expect_near(move.target_position, world_point(*env.object, {0, 0, 3, 0}), "position");
    // A quaternion holds half the angle, so the quarter turn uses pi / 4. The target's whole turn
    // is the first factor and the object's rotation the second; the order matters as soon as their
    // axes differ.
    const _quat qo = {0, std::sin(0.7853982f), 0, std::cos(0.7853982f)};
    const _quat want = quat_mul(target.movement_at(1).rotation, qo);
    // A quaternion and its negative are the same rotation, so the dot product may come out as 1 or
    // as -1.
    EXPECT_NEAR(std::fabs(quat_dot(move.target_rotation, want)), 1.0f, 1e-5f);
    EXPECT_EQ(move.flags & 0x0F, 0x0Fu) << "toward the end, corrected, position and rotation";

    // At an event, what is left of the movement is locked again from where
    // the target stands, keeping the move's start.
    static_cast<probe_record*>(data)->progress = 0.5f;
    target.reports_event = true;
    // Copied out first, because cur_event locks the movement again; the pointer to the move is
    // read afresh after it as well.
    const u32 started = move.reserved;
    ASSERT_TRUE(lock.cur_event(rd, env.context, 0, str_shared(), 0, str_shared()));
    ASSERT_NE(data->p2p_move_ideal, nullptr);
    EXPECT_EQ(data->p2p_move_ideal->reserved, started);
    // The remaining 1.5 forward, seen from a target turned by a quarter of
    // the whole turn.
    const _quat half = target.movement_at(0.5f).rotation;
    // 3 - 1.5 = 1.5 is left, measured in the frame the target started in. The conjugate brings it
    // into the frame the target has at half progress. world_point still fits, as nothing in this
    // test moves the object.
    const _vector rest = turned_by({0, 0, 1.5f, 0}, quat_conj(half));
    expect_near(data->p2p_move_ideal->target_position, world_point(*env.object, rest), "remaining");
    lock.stop(rd, 600, env.context, 0);
}

TEST_F(as_redirector, the_lock_without_an_object_or_movement_only_forwards)
{
    as::lock_movement lock;
    link_pin(lock, 0, target);
    // No owner means no object to take a world place from. The target does have a movement here,
    // so the missing object alone keeps the start from setting a move.
    env.skeleton.owner = nullptr;
    target.moves = true;
    lock.start(rd, 0, env.context, str_shared());
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(record().process_data->p2p_move_ideal, nullptr);
    target.reports_event = true;
    EXPECT_TRUE(lock.cur_event(rd, env.context, 0, str_shared(), 0, str_shared()));
    EXPECT_EQ(record().process_data->p2p_move_ideal, nullptr) << "no running move: none at the event";
    // The answer of cur_event follows the target's: true above, false now.
    target.reports_event = false;
    EXPECT_FALSE(lock.cur_event(rd, env.context, 0, str_shared(), 0, str_shared()));
    lock.stop(rd, 0, env.context, 0);
}

// ---- the chooser block -------------------------------------------------------------

class as_chooser_block : public as_redirector {
protected:
    // A new chooser has two sources, so both lists are sized to three before linking, which needs
    // pin i to exist. These tests run choice and not the inherited block, so they stop it
    // themselves.
    as_chooser_block()
    {
        (void)choice.choice().sources.resize(3);
        (void)choice.choice().probs.resize(3);
        for (u32 i = 0; i < 3; ++i) {
            link_pin(choice, i, sources[i]);
            choice.choice().probs[i] = 0.1f;
        }
        // With randomize off, the first choice after this reset is sources[0], which the tests
        // below count on.
        choice.choice().reset_last_chosen();
        choice.choice().randomize = false;
        choice.choice().choose_once = false;
    }

    as::chooser choice;
    probe sources[3];
};

TEST_F(as_chooser_block, a_finished_target_is_replaced_in_the_same_update)
{
    choice.choice().probs[1] = 0.5f;
    choice.choice().randomize = true;
    // Each probe finishes in its second update, so the first call below has to keep the target and
    // the second has to replace it.
    for (probe& each : sources)
        each.ends_after = 2;
    // The fixed seed makes the draw repeatable. The checks hold whichever source comes first, as
    // they only compare later state with it.
    urandom::game.seed = 12345;
    choice.start(rd, 0, env.context, str_shared());
    ASSERT_NE(rd, nullptr);
    const as::block_data* first = record().process;
    ASSERT_NE(first, nullptr);
    int ended = 0;
    ASSERT_TRUE(choice.update(rd, 0, 33, env.context, &ended));
    EXPECT_EQ(record().process, first);
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(choice.update(rd, 33, 66, env.context, &ended));
    EXPECT_EQ(ended, 1) << "the finish is passed on";
    ASSERT_NE(record().process, nullptr);
    EXPECT_NE(record().process, first) << "a source chosen in this cycle is held back";
    EXPECT_EQ(static_cast<const probe*>(first)->stops, 1u);
    EXPECT_EQ(static_cast<probe_record*>(record().process_data)->updates, 0u) << "started, not yet updated";
    // One bit for each source, found from the probe's place in the array: sources[1] followed by
    // sources[0] would give 2 | 1 = 3. Bits above the three sources are masked off.
    EXPECT_EQ(as::chooser::chooser_record(rd).choice.chosen_mask & 0x7u,
              (1u << u32(static_cast<const probe*>(first) - sources)) |
                  (1u << u32(static_cast<const probe*>(record().process) - sources)));
    choice.stop(rd, 100, env.context, 0);
}

TEST_F(as_chooser_block, a_request_goes_to_the_target_with_its_record_and_to_every_other_source_without)
{
    choice.start(rd, 0, env.context, str_shared());
    ASSERT_EQ(record().process, &sources[0]);
    const serializable_callback none;
    // The running source and the two idle ones are asked by the same call, and the answer is true
    // only when none of them refuses. The three callbacks are empty here.
    EXPECT_TRUE(choice.request(rd, env.context, str_shared("wave"), 0.2f, none, none, none, false, false));
    EXPECT_TRUE(sources[0].requested_with_record);
    for (const probe& each : sources) {
        EXPECT_EQ(each.requests, 1u);
        EXPECT_EQ(each.requested_with_record, &each == &sources[0]);
    }
    sources[2].accepts_requests = false;
    EXPECT_FALSE(choice.request(rd, env.context, str_shared("wave"), 0.2f, none, none, none, false, false))
        << "another source refused";
    float time = 0;
    str_shared name;
    // sources[1] alone knows the event and is not the running one. next_event asks sources[0] and
    // finds nothing; next_event_nodata has no current target to go by and finds it.
    sources[1].event = str_shared("step");
    const as::event_names names = [] {
        as::event_names out;
        (void)out.push_back(str_shared("step"));
        return out;
    }();
    EXPECT_FALSE(choice.next_event(rd, names, env.context, time, name)) << "the current target is asked alone";
    EXPECT_TRUE(choice.next_event_nodata(names, env.context, time, name)) << "without a record every source is";
    EXPECT_EQ(name, str_shared("step"));
    choice.stop(rd, 10, env.context, 0);
    EXPECT_FALSE(choice.request(rd, env.context, str_shared("wave"), 0.2f, none, none, none, false, false));
}

TEST_F(as_chooser_block, choosing_once_keeps_a_finished_target)
{
    choice.choice().choose_once = true;
    // Finishes in its first update. The end is still reported through ended, but the target is
    // neither stopped nor replaced.
    sources[0].ends_after = 1;
    choice.start(rd, 0, env.context, str_shared());
    ASSERT_EQ(record().process, &sources[0]);
    int ended = 0;
    ASSERT_TRUE(choice.update(rd, 0, 33, env.context, &ended));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(record().process, &sources[0]);
    EXPECT_EQ(sources[0].stops, 0u);
    choice.stop(rd, 40, env.context, 0);
}

TEST_F(as_chooser_block, without_connected_sources_nothing_starts)
{
    // Both default pins are linked to nothing. start makes the record all the same, so a record
    // that is not null does not mean that there is a target.
    as::chooser empty_choice;
    empty_choice.start(rd, 0, env.context, str_shared());
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(record().process, nullptr);
    EXPECT_FALSE(empty_choice.update(rd, 0, 33, env.context, nullptr));
    u_vector16<const as::block_data*> targets;
    empty_choice.enum_targets(targets);
    EXPECT_EQ(targets.size(), 2u) << "the two unconnected default sources";
    empty_choice.stop(rd, 0, env.context, 0);
}

TEST_F(as_chooser_block, the_record_and_its_marks_move_into_the_arena)
{
    choice.start(rd, 0, env.context, str_shared());
    // A pattern that starting sources[0] alone would not leave, so a record made anew instead of
    // moved would show.
    as::chooser::chooser_record(rd).choice.chosen_mask = 0x5;
    // Exactly the bytes that the records take, aligned to 16. The chooser's record goes to begin,
    // the rest follows, and the cursor must end at the end of the block with nothing left over.
    u8* begin = static_cast<u8*>(memory().main_realloc(nullptr, env.arena.runtime_total, 16, "runtime_data_t", true));
    u8* cursor = begin;
    as::pre_update_context pre(env.context, begin, cursor, begin + env.arena.runtime_total);
    u32 to = 33;
    ASSERT_TRUE(choice.pre_update(rd, 0, to, 0, nullptr, pre));
    EXPECT_EQ(reinterpret_cast<u8*>(rd), begin);
    EXPECT_EQ(as::chooser::chooser_record(rd).choice.chosen_mask, 0x5u);
    EXPECT_EQ(cursor, begin + env.arena.runtime_total);
    // The arena has to know its memory before the stop: records inside it are given up and not
    // freed one by one. Otherwise the stop would free parts of the block that the last line, a
    // realloc to size 0, frees as a whole.
    env.arena.begin = begin;
    env.arena.used = u32(cursor - begin);
    choice.stop(rd, 40, env.context, 0);
    memory().main_realloc(begin, 0, 16, "runtime_data_t");
}

} // namespace
