// The move and saved-position blocks: the destination (an object, else a
// cover, else "failed"), the flags and offset handed to each target, the
// player's saved position, the saved poses matched by order and used up,
// the fixed move pose, and the saved poses in save games with their count
// checked against what the list holds and what the data holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../trigger_world.h"
#include "action_world.h"
#include "block_round_trip.h"
#include "core/fs/compression.h"
#include "core/math/matrix4.h"
#include "support/log_capture.h"
#include "vs_blocks/motion/vs_move_actions.h"
#include "vs_blocks/refs/cover_refs.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

// An object that records the moves it is given and takes them.
class move_recorder : public uobject {
public:
    struct move {
        _matrix pose;
        _vec3<float> offset;
        u8 flags;
    };
    // Takes the move on the spot, so a later savepos or restore in the same test sees the new
    // position.
    void vs_move(const _matrix& target, const _vec3<float>& offset, vs_move_params params,
                 const serializable_vs_callback&) override
    {
        // Recorded before the offset is mixed in, so a test can check target and offset apart from
        // each other.
        moves.push_back({target, offset, params.flags});
        xform = target;
        // Only x of the offset is applied; y and z are recorded but do not shift the object. A
        // target at x 1 with an offset of 0.5 leaves xform at 1.5.
        xform.c.x += offset.x;
    }
    std::vector<move> moves;
};
using mover = uobject_t<move_recorder, 1, 25>;

// An unrotated pose: the identity axes with only the position row c replaced, its w kept at 1.
_matrix placed_at(float x, float y, float z)
{
    _matrix pose = m4f_identity;
    pose.c = {x, y, z, 1};
    return pose;
}

class move_actions : public action_test::action_world {
protected:
    void TearDown() override
    {
        // The player pointer is cleared before the base tear-down runs, so that code never meets a
        // player set by a test.
        the_level.the_player = nullptr;
        action_world::TearDown();
    }
    // All objects made here share one name, so tests tell them apart by id or by the x of their
    // pose.
    mover& object_at(u16 id, const _matrix& pose = m4f_identity)
    {
        mover& made = object<mover>(id, "crate");
        made.xform = pose;
        return made;
    }
};

TEST_F(move_actions, a_move_goes_onto_the_destination_object_else_the_cover_else_fails)
{
    ref_test::cover_table covers(2, {});
    // The cover stands at x 7 and the destination object at x 1, so the x of the recorded move
    // tells which of the two was chosen.
    covers[1].position = {7, 8, 9, 1};
    covers[1].direction = compression::compress::normal({0, 0, 1});
    auto& crate = object_at(320);
    object_at(330, placed_at(1, 2, 3));

    struct row {
        const char* what;
        bool object, cover;
        int finished, failed;
        // Read only when the move finishes; the 0 in the failing row is a filler.
        float x;
    };
    const row rows[] = {
        {"an object wins over a cover", true, true, 1, 0, 1},
        {"a cover alone", false, true, 1, 0, 7},
        {"nothing behind dest", false, false, 0, 1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The same crate serves every row, so its record is emptied to make the size check below
        // count this row alone.
        crate.moves.clear();
        auto& action = block<vs::action_move>(vfx::move_block(0x1F, {0.5f, 0, 0}));
        aim(action.target, 320);
        // The cover is linked before the object, so in the first row the object cannot win merely
        // by having been linked first.
        if (r.cover) {
            auto& cover = add(graph(), trigger_test::loaded<vs::cover_ref>(vfx::cover_ref_block(1)));
            link(action.dest, cover);
        }
        if (r.object)
            aim(action.dest, 330);
        trigger_test::counter& finished = listen(action.finish);
        trigger_test::counter& failed = listen(action.failed);
        run(graph());
        activate(action);
        EXPECT_EQ(finished.count, r.finished);
        EXPECT_EQ(failed.count, r.failed);
        // A failed row must leave no move at all. The assertion also guards the index into moves
        // below.
        ASSERT_EQ(crate.moves.size(), size_t(r.finished));
        if (r.finished) {
            // The pose is the bare destination and the offset travels beside it: x is 1 for the
            // object, not 1.5.
            EXPECT_FLOAT_EQ(crate.moves[0].pose.c.x, r.x);
            EXPECT_FLOAT_EQ(crate.moves[0].offset.x, 0.5f);
            EXPECT_EQ(crate.moves[0].flags, 0x1F) << "the five flags reach the target";
        }
    }
}

TEST_F(move_actions, the_players_saved_position_is_restored_once)
{
    auto& player = object_at(1, placed_at(4, 0, 0));
    auto& action = block<vs::action_player_savepos>(vfx::move_block(2, {0, 0, 0}, "actions/savepos"));
    trigger_test::counter& saved = listen(action.saved);
    trigger_test::counter& restored = listen(action.restored);
    run(graph());

    // the_player is still null here. The restore after the player is set also proves that this
    // call stored nothing.
    action.savepos();
    EXPECT_EQ(saved.count, 0) << "no player: nothing happens";
    the_level.the_player = &player;
    action.restore();
    EXPECT_EQ(restored.count, 0) << "nothing saved yet";

    // Saves x 4, then x 5, and the player then goes to x 9. The restore must hand back 5, so a
    // newer save replaces the older one.
    action.savepos();
    player.xform = placed_at(5, 0, 0);
    action.savepos();
    EXPECT_EQ(saved.count, 2);
    player.xform = placed_at(9, 0, 0);
    action.restore();
    // The first restore used up the saved position, so this one finds none: it neither moves the
    // player nor fires restored again.
    action.restore();
    ASSERT_EQ(player.moves.size(), 1u) << "a second restore moves nothing";
    EXPECT_FLOAT_EQ(player.moves[0].pose.c.x, 5.0f) << "the latest save";
    EXPECT_EQ(player.moves[0].flags, 2);
    EXPECT_EQ(restored.count, 1);
    EXPECT_EQ(trigger_test::pin_names(action),
              (std::vector<std::string>{"in savepos", "in restore", "out saved", "out restored"}));
}

TEST_F(move_actions, saved_poses_go_back_to_the_targets_in_order_and_are_used_up)
{
    // The x values 1, 2 and 3 mark whose pose a saved record holds.
    auto& a = object_at(320, placed_at(1, 0, 0));
    auto& b = object_at(321, placed_at(2, 0, 0));
    auto& c = object_at(322, placed_at(3, 0, 0));
    // The rows are the axes i, j and k, then the position c, so this pose is unrotated at 6, 6, 6.
    const float movepos[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {6, 6, 6}};
    auto& all = block<vs::action_savepos_move>(vfx::move_restore_block(0, {0, 0, 0}, movepos));
    for (const u16 id : {320, 321, 322})
        aim(all.target, id);
    // Aimed at two of the three objects, so a list of three records leaves one without a target.
    auto& two = block<vs::action_savepos_move>(vfx::move_restore_block(0, {0, 0, 0}, movepos));
    aim(two.target, 320);
    aim(two.target, 321);
    trigger_test::counter& restored = listen(two.restored);
    trigger_test::counter& moved = listen(all.moved);
    run(graph());

    two.restore();
    EXPECT_EQ(restored.count, 0) << "an empty list restores nothing";

    all.savepos();
    ASSERT_EQ(all.savedposes.size(), 3u);
    // The list is copied: what this block uses up does not touch the list of the other one, which
    // must still hold three at the end.
    two.savedposes = all.savedposes;
    two.restore();
    EXPECT_EQ(restored.count, 1);
    // Records pair with targets by position: the first (x 1) goes to a, the second (x 2) to b.
    // Object c is no target of this block and stays put.
    ASSERT_EQ(a.moves.size(), 1u);
    EXPECT_FLOAT_EQ(a.moves[0].pose.c.x, 1.0f);
    ASSERT_EQ(b.moves.size(), 1u);
    EXPECT_FLOAT_EQ(b.moves[0].pose.c.x, 2.0f);
    EXPECT_TRUE(c.moves.empty());
    ASSERT_EQ(two.savedposes.size(), 1u) << "the surplus record stays";
    // The record left over is the third, so records are taken from the front. Saved poses are
    // packed, and from_43T unpacks one for reading.
    EXPECT_FLOAT_EQ(matrix4::from_43T(two.savedposes[0]).c.x, 3.0f);

    // This uses movepos and not the saved poses. It is the first move c receives, so its z of 6
    // can come from nowhere else.
    all.move();
    EXPECT_EQ(moved.count, 1);
    ASSERT_EQ(c.moves.size(), 1u);
    EXPECT_FLOAT_EQ(c.moves[0].pose.c.z, 6.0f);
    EXPECT_EQ(all.savedposes.size(), 3u) << "move leaves the list";
    EXPECT_EQ(trigger_test::pin_names(all),
              (std::vector<std::string>{"in savepos", "in restore", "in move", "out target", "out finish",
                                        "out saved", "out restored", "out moved"}));
}

TEST_F(move_actions, saved_poses_come_back_from_a_save_and_bad_counts_leave_the_list_empty)
{
    struct row {
        const char* what;
        // The count is what the data claims, written is how many poses really follow it. The last
        // row claims 3 and carries 2, although 3 fits the list.
        u32 count, written;
        u32 expected;
        bool logged;
    };
    const row rows[] = {
        {"none", 0, 0, 0, false},
        {"three", 3, 3, 3, false},
        {"more than the list holds", 70000, 2, 0, true},
        {"past the data", 3, 2, 0, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_bool(0, "finish_sig", "bool", false);
            vfx::write_savepos_state(out, r.count, r.written);
        });
        support::log_capture log;
        vs::action_savepos_move action;
        // One pose is put in beforehand, so an expected size of 0 shows that loading empties the
        // old list, and 3 shows that it does not append.
        EXPECT_TRUE(action.savedposes.push_back(m43f_identity));
        action.load_active(*ref_test::reader_of(data), 0);
        ASSERT_EQ(action.savedposes.size(), r.expected);
        // Checked both ways: the two good rows must not log the line.
        EXPECT_EQ(log.has("saved positions do not fit, none kept"), r.logged);
        if (r.expected == 3) {
            EXPECT_FLOAT_EQ(matrix4::from_43T(action.savedposes[2]).c.x, 2.0f);
            // Saving what was loaded must give the same bytes, so load_active and save_active
            // agree on the layout, finish_sig included.
            const trigger_test::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { action.save_active(out); });
            EXPECT_EQ(again, data);
        }
    }
}

TEST_F(move_actions, level_data_reads_back_and_unused_flag_bits_are_dropped)
{
    // A quarter turn: i.y is 1 while j.x is -1. Reading rows as columns would flip the sign
    // checked below.
    const float movepos[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    action_test::reads_back<vs::action_move>(vfx::move_block(0x1F, {1, -2, 0.5f}));
    action_test::reads_back<vs::action_player_savepos>(vfx::move_block(1, {0, 0, 1}, "actions/savepos"));
    action_test::reads_back<vs::action_savepos_move>(vfx::move_restore_block(6, {0, 0, 0}, movepos));
    // All eight bits are set in the data; only the low five survive, so 0xFF is read as 0x1F.
    auto* loaded = trigger_test::loaded<vs::action_move>(vfx::move_block(0xFF, {1, 2, 3}));
    EXPECT_EQ(loaded->move_flags, 0x1F);
    EXPECT_FLOAT_EQ(loaded->offset.y, 2.0f);
    // This block was not added to a graph, so the test deletes it itself.
    delete loaded;
    auto* restore = trigger_test::loaded<vs::action_savepos_move>(vfx::move_restore_block(0, {0, 0, 0}, movepos));
    EXPECT_FLOAT_EQ(matrix4::from_43T(restore->movepos).c.z, 3.0f);
    EXPECT_FLOAT_EQ(matrix4::from_43T(restore->movepos).j.x, -1.0f);
    delete restore;
}

} // namespace
