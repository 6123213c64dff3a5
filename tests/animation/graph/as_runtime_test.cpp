// Run-time records: creation, packing into the runner's arena in visiting
// order, deletion inside and outside the arena; point-to-point move ideals
// and their archive record; the multi-source mixin; the runner's step and
// its save-game record; the static motion's time and when it reaches one.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "models/anim_graph_writer.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/motions/as_static_motion.h"
#include "animation/player/move_ideal_pool.h"
#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/log_capture.h"

namespace {

using graph_test::holder;
using graph_test::leaf;
using graph_test::load_root;

using graph_test::in_place;

// A holder of `count` leaves, as a script loads it: the root state owns the
// blocks, the holder is its start block.
std::unique_ptr<as::state> holder_over_leaves(u8 count, bool link_last = true)
{
    // The holder is added first and becomes block 0, its leaves 1 to count, with pin i linked to
    // leaf i + 1. With link_last false the last leaf is still in the state but its pin stays open:
    // a count of 3 links pins 0 and 1 only. The returned state owns the blocks, so it has to
    // outlive a runner on its start block.
    vfx::anim_state script;
    const s16 top = script.graph.add(graph_test::holder_block(count));
    for (u8 i = 0; i < count; ++i) {
        const s16 each = script.graph.add(graph_test::leaf_block());
        if (link_last || i + 1 < count)
            script.graph.link(top, s16(i), each, 0);
    }
    script.parent_link = u32(top);
    return load_root(vfx::anim_script(script));
}

class as_runtime : public ::testing::Test {
protected:
    as_runtime() { graph_test::ensure_registry(); }
};

// ---- records and the arena ---------------------------------------------------------

TEST_F(as_runtime, records_are_rounded_to_16_bytes_and_counted)
{
    as::arena_state arena;
    as::update_context context(arena);
    as::runtime_data* rd = nullptr;
    graph_test::leaf_record* record = as::runtime_data::create<graph_test::leaf_record>(rd, context);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record) % 16, 0u);
    EXPECT_EQ(arena.runtime_total, 16u);
    EXPECT_EQ(arena.packed, 0u);
    // Set by hand, so that the deletion can be seen to clear it: a deleted record means that the
    // arena no longer matches the records. This arena has no memory of its own, so the record is
    // freed directly.
    arena.packed = 1;
    as::runtime_data::delete_runtime_data<graph_test::leaf_record>(rd, context);
    EXPECT_EQ(rd, nullptr);
    EXPECT_EQ(arena.runtime_total, 0u);
    EXPECT_EQ(arena.packed, 0u);
}

TEST_F(as_runtime, a_step_packs_every_record_back_to_back_in_visiting_order)
{
    auto root = holder_over_leaves(3);
    ASSERT_NE(root, nullptr);
    graph_runner runner(root->start_block(), nullptr, nullptr);
    graph_test::start_now(runner);
    ASSERT_NE(runner.root_data(), nullptr);
    // Starting only counts the bytes; the records are still separate allocations, which is why
    // packed is 0 until the first step.
    EXPECT_EQ(runner.arena().runtime_total, 16u * 3 + as::runtime_data::rounded_size(sizeof(graph_test::holder_record)));
    EXPECT_EQ(runner.arena().packed, 0u);
    ASSERT_TRUE(runner.step(33));
    const as::arena_state& arena = runner.arena();
    EXPECT_EQ(arena.packed, 1u);
    EXPECT_EQ(arena.used, arena.runtime_total);
    const auto* top = reinterpret_cast<const u8*>(runner.root_data());
    EXPECT_EQ(top, arena.begin);
    const as::multi_runtime_data& list = holder::record(runner.root_data()).sources;
    ASSERT_EQ(list.count, 3u);
    // The holder's size depends on its record, so it is worked out here. With a size of H the
    // leaves have to lie at H, H + 16 and H + 32.
    const u32 holder_size = as::runtime_data::rounded_size(sizeof(graph_test::holder_record));
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(reinterpret_cast<const u8*>(list.entries[i]), arena.begin + holder_size + 16 * i);
        // The value set at the start must survive the move into the arena.
        EXPECT_EQ(static_cast<graph_test::leaf_record*>(list.entries[i])->value, 7u);
    }
    // Nothing was made or deleted: the next step keeps the arena.
    const u8* before = arena.begin;
    // A repack would be free to use other memory, so an unchanged begin shows that the step kept
    // the arena and its records in place.
    ASSERT_TRUE(runner.step(66));
    EXPECT_EQ(runner.arena().begin, before);
}

TEST_F(as_runtime, a_record_deleted_in_the_arena_waits_for_the_next_packing)
{
    auto root = holder_over_leaves(2);
    ASSERT_NE(root, nullptr);
    graph_runner runner(root->start_block(), nullptr, nullptr);
    graph_test::start_now(runner);
    ASSERT_TRUE(runner.step(10));
    // Refers to the holder's record in the present arena. The next step packs again and moves it,
    // so the list has to be fetched anew afterwards.
    as::multi_runtime_data& list = holder::record(runner.root_data()).sources;
    as::runtime_data* first = list.entries[0];
    // The runner's own arena is needed here: only with its bounds can the stop tell that the
    // record lies inside and must not be freed by itself.
    as::arena_state& arena = const_cast<as::arena_state&>(runner.arena());
    as::update_context context(arena);
    // Freeing a record inside the arena would be a double free when the
    // arena goes: AddressSanitizer checks that it is only abandoned.
    root->start_block()->dcast_multi_source_data()->sources[0]->stop(list.entries[0], 10, context, 0);
    EXPECT_EQ(list.entries[0], nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(arena.packed, 0u);
    // Already without the deleted leaf: the holder and one leaf of 16 bytes. The next step must
    // use exactly this much.
    const u32 total = arena.runtime_total;
    ASSERT_TRUE(runner.step(20));
    EXPECT_EQ(runner.arena().used, total);
    // The holder's record moved too.
    const as::multi_runtime_data& moved = holder::record(runner.root_data()).sources;
    EXPECT_EQ(moved.entries[0], nullptr);
    // The second leaf closes the gap and lands directly behind the holder, where the first one was
    // before.
    EXPECT_EQ(reinterpret_cast<const u8*>(moved.entries[1]),
              runner.arena().begin + as::runtime_data::rounded_size(sizeof(graph_test::holder_record)));
}

// ---- point-to-point moves ----------------------------------------------------------

TEST_F(as_runtime, point_to_point_moves_take_their_flags_and_return_to_the_pool)
{
    auto root = holder_over_leaves(1);
    ASSERT_NE(root, nullptr);
    graph_runner runner(root->start_block(), nullptr, nullptr);
    graph_test::start_now(runner);
    // An arena apart from the runner's will do, because the move ideal comes from the pool and
    // takes no arena bytes.
    as::arena_state arena;
    as::update_context context(arena);
    const u32 in_use = p2p_move_ideals_in_use();
    uskeleton::motion_key target;
    target.position = {1, 2, 3, 0};
    struct row {
        int toward_end, correct, position_only;
        u32 flags;
    };
    // Bit 0x1 is set in each row, 0x2 unless only the position is wanted, 0x4 toward the end and
    // 0x8 with correction. The second row gives 1 + 4 + 8 = 0xD. The third shows that 2 and 5
    // count as true just as 1 does.
    for (const row& r : {row{0, 0, 0, 0x3u}, row{1, 1, 1, 0xDu}, row{2, 0, 5, 0x5u}}) {
        ASSERT_TRUE(root->start_block()->start_p2p(runner.root_data(), target, r.toward_end, r.correct,
                                                   r.position_only, 500, context));
        ASSERT_NE(runner.root_data()->p2p_move_ideal, nullptr);
        EXPECT_EQ(runner.root_data()->p2p_move_ideal->flags, r.flags);
        // The start time of the move is kept in reserved.
        EXPECT_EQ(runner.root_data()->p2p_move_ideal->reserved, 500u);
        EXPECT_FLOAT_EQ(runner.root_data()->p2p_move_ideal->target_position.z, 3.0f);
    }
    // Three starts, yet only one move more than before: a later start must not leave the earlier
    // move behind in the pool.
    EXPECT_EQ(p2p_move_ideals_in_use(), in_use + 1);
    graph_test::stop_now(runner);
    EXPECT_EQ(p2p_move_ideals_in_use(), in_use);
}

// The idle (1 s) played once.
TEST_F(as_runtime, a_motion_returns_its_move_ideal_when_its_progress_reaches_1)
{
    const pose_test::posed_skeleton pose;
    vfx::anim_state script;
    script.parent_link = u32(script.graph.add(vfx::static_motion_block({"idle"})));
    // The skeleton is needed at load time, to find the motion by its name, and again by the runner
    // for playing it.
    auto root = graph_test::load_root(vfx::anim_script(script), as::ls_context{pose.skeleton, nullptr});
    ASSERT_NE(root, nullptr);
    graph_runner runner(root->start_block(), pose.skeleton, nullptr);
    graph_test::start_now(runner);
    ASSERT_NE(runner.root_data(), nullptr);
    as::arena_state scratch;
    as::update_context context(scratch);
    ASSERT_TRUE(root->start_block()->start_p2p(runner.root_data(), {}, 0, 0, 0, 0, context));
    // Half of the one second, so the move is still there and its time follows the motion's
    // progress.
    ASSERT_TRUE(runner.step(500));
    ASSERT_NE(runner.root_data()->p2p_move_ideal, nullptr);
    EXPECT_NEAR(runner.root_data()->p2p_move_ideal->time, 0.5f, 1e-4f);
    EXPECT_EQ(runner.root_data()->p2p_move_ideal->flags & 0xBA0u, 0xBA0u);
    // The step reaches progress 1, and the update that sees it gives the move back. Code that runs
    // after a step has to expect a null pointer here.
    ASSERT_TRUE(runner.step(1000));
    EXPECT_EQ(runner.root_data()->p2p_move_ideal, nullptr);
}

TEST_F(as_runtime, the_move_ideal_record_keeps_what_its_flags_do_not_mark)
{
    uskeleton::move_ideal ideal;
    ideal.key1.rotation = {0, 0, 1, 0};
    ideal.correction.position = {4, 5, 6, 0};
    ideal.target_rotation = {0, 1, 0, 0};
    ideal.time = 0.25f;
    ideal.flags = 0x1234;
    // Saved at 1000 and loaded at 5000. A start of 900 was 100 ms old and must be so again: 5000 -
    // 100 = 4900. 0 and 0xFFFFFFFF are not times and are passed through unshifted.
    for (u32 start : {0xFFFFFFFFu, 0u, 900u}) {
        ideal.reserved = start;
        const vfx::bytes saved = vfx::archive_bytes(in_place, [&](u_archive& out) { as::save_move_ideal(out, "m", ideal, 1000); });
        uskeleton::move_ideal loaded;
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
        as::load_move_ideal(*in, "m", loaded, 5000);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(loaded.reserved, start == 900u ? 4900u : start);
        EXPECT_EQ(loaded.key1.rotation.z, 1.0f);
        EXPECT_EQ(loaded.correction.position.y, 5.0f);
        EXPECT_EQ(loaded.target_rotation.y, 1.0f);
        EXPECT_EQ(loaded.time, 0.25f);
        EXPECT_EQ(loaded.flags, 0x1234u);
    }
    // Flags written false leave the keys as they were.
    const vfx::bytes partial = vfx::archive_bytes(in_place, [](u_archive& out) {
        // Six keys, each with a flag for its rotation and one for its position. A false flag has
        // no value after it, so the fields below follow directly and have to be written in the
        // order they are read.
        for (int i = 0; i < 6; ++i) {
            out.w_bool(0, "Q_valid", "bool", false);
            out.w_bool(0, "T_valid", "bool", false);
        }
        out.w_vec3f(0, "pos_target", "vec3f", {1, 1, 1});
        out.w_vec4f(0, "rot_target", "vec4f", {0, 0, 0, 1});
        out.w_u32(0, "start_time", "u32", 0xFFFFFFFFu);
        out.w_fp32(0, "progress", "fp32", 0);
        out.w_fp32(0, "jump_from", "fp32", 0);
        out.w_fp32(0, "jump_to", "fp32", 0);
        out.w_flags32(0, "flags", "flags32", 0);
    });
    // A copy with values in its keys, so that a key overwritten with a default would show.
    uskeleton::move_ideal kept = ideal;
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(partial));
    as::load_move_ideal(*in, "m", kept, 0);
    EXPECT_EQ(kept.key1.rotation.z, 1.0f);
    EXPECT_EQ(kept.correction.position.x, 4.0f);
}

// A saved move whose keys are not numbers, or that is cut short, is no
// move: the record stays as it was, and a block's record goes back to the
// pool.
TEST_F(as_runtime, a_damaged_saved_move_ideal_is_dropped)
{
    auto root = holder_over_leaves(1);
    ASSERT_NE(root, nullptr);
    as::block_data& block = *root->start_block();
    const vfx::bytes whole = vfx::archive_bytes(in_place, [](u_archive& out) { vfx::write_p2p(out, true, 0.5f); });
    // Ends in the middle of the record, so the archive runs out while the move is being read.
    const vfx::bytes cut(whole.begin(), whole.begin() + whole.size() / 2);
    struct damage {
        const char* what;
        vfx::bytes data;
        // Text expected in the log, or null where no line is checked.
        const char* line;
    };
    // A NaN and an infinity are separate cases, since a check for one of them does not cover the
    // other.
    const std::vector<damage> cases = {
        {"keys that are not numbers",
         vfx::archive_bytes(in_place, [](u_archive& out) { vfx::write_p2p_keys(out, std::nanf(""), 0.5f, 0x20); }),
         "not numbers"},
        {"an infinite key",
         vfx::archive_bytes(in_place, [](u_archive& out) { vfx::write_p2p_keys(out, INFINITY, 0.5f, 0x20); }),
         "not numbers"},
        {"cut short", cut, nullptr},
    };
    const u32 in_use = p2p_move_ideals_in_use();
    for (const damage& c : cases) {
        support::log_capture log;
        // A new runner for each case, on the same block, so that a record spoilt by one case does
        // not reach the next.
        graph_runner runner(&block, nullptr, nullptr);
        graph_test::start_now(runner);
        as::runtime_data* rd = runner.root_data();
        ASSERT_NE(rd, nullptr);
        u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(c.data));
        as::defaults::load_p2p(rd, *in);
        // Two things must hold together: the record has no move, and the count shows that the one
        // taken for reading went back to the pool.
        EXPECT_EQ(rd->p2p_move_ideal, nullptr) << c.what;
        EXPECT_EQ(p2p_move_ideals_in_use(), in_use) << c.what;
        if (c.line) {
            EXPECT_TRUE(log.has(c.line)) << c.what;
        }
        graph_test::stop_now(runner);
    }
    uskeleton::move_ideal kept;
    kept.time = 0.75f;
    // The saved data begins with the flag that says whether there is a move. load_p2p reads it
    // itself; load_move_ideal starts behind it, so it is read off here first.
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(cases[0].data));
    (void)in->r_bool(0, "p2p_move_ideal_exists");
    // Returns false and leaves its output alone, so a caller can keep using the move it had.
    EXPECT_FALSE(as::load_move_ideal(*in, "m", kept, 0));
    EXPECT_EQ(kept.time, 0.75f) << "left as it was";
}

// ---- sources -------------------------------------------------------------------------

TEST_F(as_runtime, sources_start_where_linked_and_save_a_valid_flag_each)
{
    // Two pins with only the first linked. The list still has two entries, and the open pin's
    // entry is null, so code that walks the list has to check each one.
    auto root = holder_over_leaves(2, false);
    ASSERT_NE(root, nullptr);
    graph_runner runner(root->start_block(), nullptr, nullptr);
    graph_test::start_now(runner);
    const as::multi_runtime_data& list = holder::record(runner.root_data()).sources;
    ASSERT_EQ(list.count, 2u);
    EXPECT_NE(list.entries[0], nullptr);
    EXPECT_EQ(list.entries[1], nullptr);
    const vfx::bytes saved = vfx::archive_bytes(in_place, [&](u_archive& out) { runner.save_active(out); });
    // After the runner's head come the holder's own move and the number of sources. Then each
    // source has a flag, followed by its record only when the flag is true, so the open pin adds
    // nothing but a false.
    const vfx::bytes expected = vfx::archive_bytes(in_place, [](u_archive& out) {
        vfx::write_runner_head(out, 0xFFFFFFFEu, true);
        vfx::write_no_p2p(out);
        vfx::write_sources_count(out, 2);
        vfx::write_source_valid(out, true);
        vfx::write_no_p2p(out);
        out.w_u32(0, "value", "u32", 7);
        vfx::write_source_valid(out, false);
    });
    EXPECT_EQ(saved, expected);
}

TEST_F(as_runtime, a_list_sized_to_the_pins_is_not_made_again)
{
    as::multi_runtime_data list;
    ASSERT_TRUE(list.resize(3));
    as::runtime_data** entries = list.entries;
    ASSERT_TRUE(list.resize(3));
    EXPECT_EQ(list.entries, entries);
    // Shrinking lowers the count but keeps the array, so going from 3 to 2 allocates nothing.
    ASSERT_TRUE(list.resize(2));
    EXPECT_EQ(list.entries, entries);
    EXPECT_EQ(list.count, 2u);
    // Moving takes the array over and leaves list with none, so the entries have a single owner.
    // This matters when a record that holds such a list is moved into the arena.
    as::multi_runtime_data moved(static_cast<as::multi_runtime_data&&>(list));
    EXPECT_EQ(moved.entries, entries);
    EXPECT_EQ(list.entries, nullptr);
}

// The runner's record loads into a fresh runner and saves again as it was;
// damaged ones leave it stopped with what they made freed.
TEST_F(as_runtime, a_saved_runner_loads_again_and_damaged_ones_fail)
{
    auto root = holder_over_leaves(3, false);
    ASSERT_NE(root, nullptr);
    graph_runner runner(root->start_block(), nullptr, nullptr);
    graph_test::start_now(runner);
    ASSERT_TRUE(runner.step(40));
    const vfx::bytes saved = vfx::archive_bytes(in_place, [&](u_archive& out) { runner.save_active(out); });

    // Never started: load_active makes the records, and the runner can be stepped right after it.
    graph_runner fresh(root->start_block(), nullptr, nullptr);
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
    fresh.load_active(*in, 0);
    EXPECT_FALSE(in->failed());
    ASSERT_NE(fresh.root_data(), nullptr);
    EXPECT_EQ(vfx::archive_bytes(in_place, [&](u_archive& out) { fresh.save_active(out); }), saved);
    ASSERT_TRUE(fresh.step(80));
    // The same records were made, so packing them takes the same number of bytes.
    EXPECT_EQ(fresh.arena().used, runner.arena().used);

    support::log_capture log;
    // Builds a well-formed record whose number of sources or last flag can be made to disagree
    // with the graph. The sources before the last are valid and carry a record.
    auto damaged = [&](u32 sources, bool valid_last) {
        return vfx::archive_bytes(in_place, [&](u_archive& out) {
            vfx::write_runner_head(out, 0xFFFFFFFFu, true);
            vfx::write_no_p2p(out);
            vfx::write_sources_count(out, sources);
            for (u32 i = 0; i < sources; ++i) {
                const bool valid = i + 1 < sources || valid_last;
                vfx::write_source_valid(out, valid);
                if (valid) {
                    vfx::write_no_p2p(out);
                    out.w_u32(0, "value", "u32", i);
                }
            }
        });
    };
    // The graph has three pins with the last one open. The cases are a source too many, one too
    // few, the right number with a record for the open pin, and a very large number.
    for (const vfx::bytes& bad : {damaged(4, false), damaged(2, false), damaged(3, true), damaged(0xFFFF, false)}) {
        graph_runner victim(root->start_block(), nullptr, nullptr);
        u_archive_ptr bad_in = create_u_archive_stream(graph_test::reader_of(bad));
        victim.load_active(*bad_in, 0);
        EXPECT_TRUE(bad_in->failed());
        EXPECT_EQ(victim.root_data(), nullptr);
        // The total goes up with each record made and down with each one deleted, so 0 shows that
        // a load which failed part way left no record behind.
        EXPECT_EQ(victim.arena().runtime_total, 0u);
    }
    EXPECT_TRUE(log.has("! archive: animation state"));
}

// ---- the static motion ---------------------------------------------------------------

// The idle: one second, cyclic.
TEST_F(as_runtime, a_static_motion_plays_by_time_and_ends_or_loops)
{
    const pose_test::posed_skeleton pose;
    for (bool looped : {false, true}) {
        vfx::anim_state script;
        // The speed is 2, so one second of motion lasts 500 ms. The last value holds the flags:
        // 0x04 makes the motion loop, and 0x08 makes it additive, as checked at the end.
        script.parent_link = u32(script.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 2.0f, u8(looped ? 0x04 : 0x08)})));
        auto root = graph_test::load_root(vfx::anim_script(script), as::ls_context{pose.skeleton, nullptr});
        ASSERT_NE(root, nullptr);
        as::block_data& motion = *root->start_block();
        graph_runner runner(&motion, pose.skeleton, nullptr);
        graph_test::start_now(runner);
        ASSERT_NE(runner.root_data(), nullptr);
        ASSERT_TRUE(runner.step(250));
        const as::calc_context calc;
        float value = 0;
        ASSERT_TRUE(motion.progress(runner.root_data(), calc, value));
        // 250 ms at twice the speed is 0.5 s of the one-second motion.
        EXPECT_NEAR(value, 0.5f, 1e-5f);
        ASSERT_TRUE(motion.length(runner.root_data(), calc, value));
        // The length is given as it plays: 1 s / 2 = 0.5 s.
        EXPECT_NEAR(value, 0.5f, 1e-5f);
        as::arena_state scratch;
        as::update_context context(scratch);
        context.skeleton_data = pose.skeleton.get();
        // update moves the motion by this value and not by the two times passed to it. 500 ms at
        // speed 2 add 1.0 to 0.5 and give 1.5, which a loop shows as 0.5 and a motion played once
        // holds at 1.0.
        context.delta_time = 500;  // a step of 500 ms
        int ended = 0;
        as::runtime_data* rd = runner.root_data();
        (void)motion.update(rd, 250, 750, context, &ended);
        // Passing the seam of a loop is reported as an end too, so a caller cannot take it to mean
        // that the motion has stopped.
        EXPECT_EQ(ended, 1);
        ASSERT_TRUE(motion.current_time_f(runner.root_data(), calc, value));
        EXPECT_NEAR(value, looped ? 0.5f : 1.0f, 1e-5f);
        int flag = -1;
        ASSERT_TRUE(motion.looped(runner.root_data(), calc, flag));
        EXPECT_EQ(flag, looped ? 1 : 0);
        ASSERT_TRUE(motion.additive(runner.root_data(), calc, flag));
        EXPECT_EQ(flag, looped ? 0 : 1);
    }
}

// When a static motion reaches a time, from the moment 1000 with a limit:
// at once within 1 ms of motion time (a looped motion measured the short
// way round the seam), else after the motion time between at its speed,
// once round the length when the time is behind it.
TEST_F(as_runtime, a_static_motion_tells_when_it_reaches_a_time)
{
    // First row: from 0.75 to 0.25 is -0.5, once round makes 0.5 s, so 1000 + 500 = 1500. In the
    // second row that moment lies after the limit: the answer is false, but the moment is written
    // all the same. At speed 0 there is no moment, and the limit stays.
    const struct {
        bool looped;
        float local, speed, wanted;
        u32 limit;
        bool reached;
        u32 at;
    } cases[] = {
        {true, 0.75f, 1.0f, 0.25f, 2000, true, 1500},   // round the seam
        {true, 0.75f, 1.0f, 0.25f, 1200, false, 1500},  // later than the limit
        {true, 0.5f, 1.0f, 0.5005f, 1000, true, 1000},  // within 1 ms
        {true, 0.9995f, 1.0f, 0.0f, 1000, true, 1000},  // across the seam
        {false, 0.25f, 2.0f, 0.75f, 2000, true, 1250},  // at twice the speed
        {false, 0.75f, 1.0f, 0.25f, 2000, true, 1500},  // behind: once round
        {false, 0.25f, 0.0f, 0.75f, 2000, false, 2000}, // held still: never
    };
    as::static_motion motion;
    const as::calc_context calc;
    for (const auto& c : cases) {
        as::motion_runtime_data record;
        record.total_time_f = 1.0f;
        // A looped motion is put three whole lengths further on, at 3.75 for example, so the
        // result has to come from the time within the loop.
        record.cur_time_f = c.local + (c.looped ? 3.0f : 0.0f);
        record.speed = c.speed;
        record.flags = as::motion_runtime_data::playing | (c.looped ? as::motion_runtime_data::looped : 0);
        // Goes in as the limit and comes out as the moment, so it has to be set anew before each
        // call.
        u32 out = c.limit;
        EXPECT_EQ(motion.check_current_time_f(&record, c.wanted, 1000, calc, out), c.reached)
            << c.local << " to " << c.wanted;
        EXPECT_EQ(out, c.at) << c.local << " to " << c.wanted;
    }
    // 7 lies before the starting moment 1000. Without a record the limit is not looked at, and the
    // starting moment comes back.
    u32 out = 7;
    EXPECT_TRUE(motion.check_current_time_f(nullptr, 0.5f, 1000, calc, out)) << "without a record: at once";
    EXPECT_EQ(out, 1000u);
}

// When a static motion's progress reaches a value, from the moment 1000,
// rounded up to the millisecond at which it has.
TEST_F(as_runtime, a_static_motion_tells_when_its_progress_reaches_a_value)
{
    // The motion stands at 0.25 and lasts one second. To 0.75 is 0.5 s, at speed 2 that is 250 ms,
    // so 1250. To 1.001 is 0.751 s, or 375.5 ms, which is rounded up to 1376; rounded down, the
    // moment would come before the progress is reached.
    const struct {
        bool looped;
        float progress;
        u32 limit;
        bool reached;
        u32 at;
        // A default, so that only the rows about a motion that does not advance have to name a
        // speed.
        float speed = 2.0f;
    } cases[] = {
        {false, 0.2f, 2000, true, 1000},    // reached: at once
        {false, 0.75f, 2000, true, 1250},   // at twice the speed
        {false, 0.75f, 1200, false, 1250},  // later than the limit
        {true, 1.001f, 2000, true, 1376},   // just past the seam
        {false, 1.001f, 2000, false, 2000}, // a motion played once stops at its end
        // Held still, or the unset speed of a fresh block: never, the
        // limit left as it was.
        {true, 0.75f, 2000, false, 2000, 0.0f},
        {true, 0.75f, 2000, false, 2000, -1.0f},
    };
    as::static_motion motion;
    const as::calc_context calc;
    for (const auto& c : cases) {
        as::motion_runtime_data record;
        record.total_time_f = 1.0f;
        record.cur_time_f = 0.25f;
        record.speed = c.speed;
        record.flags = as::motion_runtime_data::playing | (c.looped ? as::motion_runtime_data::looped : 0);
        u32 out = c.limit;
        EXPECT_EQ(motion.check_progress(&record, c.progress, 1000, calc, out), c.reached) << c.progress;
        EXPECT_EQ(out, c.at) << c.progress;
    }
}

// A wanted duration sets the speed at which one length (1 s) lasts it,
// kept within [0.001, 4 x the owner's pace]; too short a duration is
// refused and leaves the speed.
TEST_F(as_runtime, a_static_motion_takes_the_speed_a_wanted_duration_needs)
{
    // The speed is the length divided by the duration, then limited. 1 / 0.1 = 10 is cut to 4, or
    // to 2 for a pace of 0.5, and 1 / 5000 = 0.0002 is raised to 0.001. A NaN compares false with
    // everything, so a check for small values alone would let it through.
    const struct {
        float duration, pace;
        bool taken;
        float speed;
        const char* what;
    } cases[] = {
        {0.5f, 1.0f, true, 2.0f, "half the length: twice as fast"},
        {4.0f, 1.0f, true, 0.25f, "four lengths: a quarter"},
        {1.000005f, 1.0f, true, 1.0f, "the length within 1e-5: speed 1"},
        {0.1f, 1.0f, true, 4.0f, "too fast: 4 x the pace"},
        {0.1f, 0.5f, true, 2.0f, "too fast for a slow owner: 4 x its pace"},
        {5000.0f, 1.0f, true, 0.001f, "too slow: 0.001"},
        {5e-8f, 1.0f, false, 0.7f, "below 1e-7: refused"},
        {-1.0f, 1.0f, false, 0.7f, "negative: refused"},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, false, 0.7f, "not a number: refused"},
    };
    as::static_motion motion;
    for (const auto& c : cases) {
        as::motion_runtime_data record;
        record.total_time_f = 1.0f;
        // A speed that none of the accepted rows produces, so a refused duration can be seen to
        // have left it alone.
        record.speed = 0.7f;
        as::calc_context calc;
        calc.time_scale = c.pace;
        EXPECT_EQ(motion.set_total_time_f(&record, calc, c.duration), c.taken) << c.what;
        EXPECT_FLOAT_EQ(record.speed, c.speed) << c.what;
    }
    EXPECT_FALSE(motion.set_total_time_f(nullptr, as::calc_context{}, 1.0f)) << "without a record";
}

// A blender's inactive input gets a zero step: its motion time stands while
// its stamp follows the clock, so that it goes on from where it stood.
TEST_F(as_runtime, a_static_motion_held_by_a_zero_step_goes_on_from_where_it_stood)
{
    as::static_motion motion;
    as::motion_runtime_data record;
    record.total_time_f = 1.0f;
    record.cur_time = 1000;
    record.speed = 1.0f;
    record.flags = as::motion_runtime_data::playing | as::motion_runtime_data::looped;
    as::runtime_data* rd = &record;
    as::arena_state scratch;
    as::update_context context(scratch);
    const struct {
        u32 from, to, delta;
        float time;
    } steps[] = {{1000, 1100, 100, 0.1f}, {1100, 1600, 0, 0.1f}, {1600, 1700, 100, 0.2f}};
    // The middle step covers 500 ms of clock time with a delta of 0. Were the motion moved by the
    // clock, it would reach 0.6 there; it stays at 0.1, and the last step brings it to 0.2.
    for (const auto& each : steps) {
        context.delta_time = each.delta;
        (void)motion.update(rd, each.from, each.to, context, nullptr);
        EXPECT_NEAR(record.cur_time_f, each.time, 1e-5f) << each.from << " to " << each.to;
        // The stamp has to move on even in the held step, or the pause would later look like time
        // still to be played.
        EXPECT_EQ(record.cur_time, each.to);
    }
}

// ---- requests ----------------------------------------------------------------------

// Counts its calls; a callback target.
struct call_counter {
    void hit() { ++calls; }
    u32 calls = 0;
};

TEST_F(as_runtime, a_request_starts_a_pending_graph_and_its_end_callback_is_called_after_the_next_step)
{
    // Declared before the runner, which refers to it, so the block is destroyed after the runner.
    graph_doubles::probe root;
    graph_runner runner(&root, nullptr, nullptr);
    call_counter ended;
    const serializable_callback end = serializable_callback::bind<&call_counter::hit>(&ended, 0);
    const serializable_callback none;
    // Only marks the graph to be started. The records would be made by the next step, but the
    // request comes first and makes them itself.
    runner.start();
    EXPECT_TRUE(runner.request(str_shared("wave"), 0.2f, none, none, end, false, false));
    EXPECT_NE(runner.root_data(), nullptr) << "started for the request";
    EXPECT_EQ(root.requests, 1u);
    EXPECT_EQ(ended.calls, 0u) << "not before the step";
    // The end callback is queued by the accepted request and called by the step, so a caller is
    // never called back from inside request.
    ASSERT_TRUE(runner.step(33));
    EXPECT_EQ(ended.calls, 1u);
    ASSERT_TRUE(runner.step(66));
    EXPECT_EQ(ended.calls, 1u) << "once";
    // The refused request passes the same callback. The count must stay at 1 over one more step,
    // so the callback may be queued only once the request has been accepted.
    root.accepts_requests = false;
    EXPECT_FALSE(runner.request(str_shared("wave"), 0.2f, none, none, end, false, false));
    ASSERT_TRUE(runner.step(99));
    EXPECT_EQ(ended.calls, 1u) << "a refused request queues nothing";
}

} // namespace

