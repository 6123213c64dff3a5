// The ideal-move processor's graph form over a block (a probe whose
// progress, movement and jump frames the test sets) and the graph's
// parameter array, its generic form, the correction of a running
// point-to-point move on a time jump, and the settings' stored form.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graph_doubles.h"
#include "graph_fixtures.h"
#include "animation/graph/as_move_ideal.h"
#include "animation/player/ideal_move_processor.h"
#include "animation/player/move_ideal_pool.h"
#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/math/quat_math.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"

namespace {

using graph_doubles::probe;
using graph_doubles::probe_record;
using uskeleton::move_ideal;
using support::log_capture;
using uskeleton::variant;

// Nonzero, so the check on `reserved` after a start can tell a stored time from a zero.
constexpr u32 now = 700;
// A quarter turn about y: the object's forward axis (row k) points along -x.
const _quat quarter_y = {0, 0.70710677f, 0, 0.70710677f};

// Builds a placement with the rotation's axes as rows and the position in `c`. A step along local
// z therefore follows row k: 2 m forward from placed(quarter_y, 3, 0, 4) ends at x = 1, z = 4, the
// numbers the aiming test expects.
_matrix placed(const _quat& q, float x, float y, float z)
{
    _matrix m;
    rotation_rows(q, m.i, m.j, m.k);
    m.c = {x, y, z, 1};
    return m;
}

bool finite(const _vector& v)
{
    // The fourth component is left out: it carries no coordinate here.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const _quat& q)
{
    // Unlike the vector form this includes w, as a rotation with one undefined part is no
    // rotation.
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A probe block over a walker-owned instance, its record, and graph
// parameters: 0 a number, 1 the target entity, 2 an "attp_offset" value.
class graph_move : public ::testing::Test {
protected:
    graph_move()
    {
        // Away from the origin on both x and z, so key 0 read from the owner cannot be mistaken
        // for an identity.
        env.object->xform = placed(quat_identity, 1, 0, 2);
        // The fixture keeps the owning reference. The parameter array gets a weak one, which does
        // not keep the entity alive.
        target = gtl::intrusive_ptr<uobject>(new uobject);
        // Turned as well as moved: a destination offset applied along world z instead of the
        // target's own forward axis would land elsewhere.
        target->xform = placed(quarter_y, 3, 0, 4);
        (void)values.push_back(variant::number(0));
        variant at;
        at.assign(gtl::weak_ptr<uobject>(target));
        (void)values.push_back(at);
        (void)values.push_back(variant());
        // The context points at the fixture's array, so a value a test replaces later is what the
        // next update reads.
        env.context.params = &values;
        block.moves = true;
        // 2 m forward over progress 0 to 1, so a distance between two progresses is twice their
        // difference: from 0.5 to 0.75 it is 0.5 m.
        block.whole_move = {0, 0, 2, 0};
        block.jump_frame = 0.25f;
        block.land_frame = 0.75f;
        record.progress = 0.5f;
        // Both targets name the same entity by default; a test that wants them apart changes one
        // index.
        settings.pos_target = 1;
        settings.rot_target = 1;
    }

    // Built anew for each call from the current settings, block and record, so what a test changes
    // between start and update reaches the update.
    as::block_move_source source() { return as::block_move_source(settings, {block, &record, env.context}); }
    bool start(move_ideal& ideal)
    {
        // The answer is passed on unchecked, because a refused start is one of the results under
        // test.
        return ideal_move::processor::start(ideal, now, env.skeleton.owner, source());
    }
    bool update(move_ideal& ideal) { return ideal_move::processor::update(ideal, source()); }

    graph_doubles::graph_context env;
    probe block;
    probe_record record;
    as::param_values values;
    as::move_ideal settings;
    gtl::intrusive_ptr<uobject> target;
};

// One block state and the jump window and keys a start must derive from it. `jump` and `land` are
// what the block answers; `jump_from` and `jump_to` are the window after it is fitted to the
// progress.
struct start_case {
    const char* what;
    float jump, land, progress;
    // The two switches make the probe withhold its progress or its movement, which are separate
    // fallbacks.
    bool answers_progress, moves;
    float jump_from, jump_to;
    // Forward (z) travel of keys 1, 2 (to take-off), 4 (to landing), 5 (to
    // the end); the probe moves 2 m over its whole progress.
    float key1, key2, key4, key5;
};

TEST_F(graph_move, start_takes_the_jump_window_and_keys_from_the_block)
{
    // The window starts at the later of take-off and progress and ends at least 0.001 after that.
    // Key 1 is the travel up to the progress, and keys 2, 4 and 5 are measured from there. At
    // progress 0.1 with a window of 0.25 to 0.75: key 1 is 2 * 0.1 = 0.2, key 2 is 2 * 0.15 = 0.3,
    // key 4 is 2 * 0.65 = 1.3 and key 5 is 2 * 0.9 = 1.8.
    const std::vector<start_case> cases = {
        {"under way past take-off", 0.25f, 0.75f, 0.5f, true, true, 0.5f, 0.75f, 1.0f, 0, 0.5f, 1.0f},
        {"before take-off", 0.25f, 0.75f, 0.1f, true, true, 0.25f, 0.75f, 0.2f, 0.3f, 1.3f, 1.8f},
        {"past landing: the window keeps its least width", 0.9f, 0.9f, 0.95f, true, true, 0.95f, 0.951f, 1.9f, 0,
         0.002f, 0.1f},
        {"no progress: the window as the block gives it", 0.25f, 0.75f, 0.5f, false, true, 0.25f, 0.75f, 0, 0.5f,
         1.5f, 2.0f},
        {"no movement: every key a copy of key 1", 0.25f, 0.75f, 0.5f, true, false, 0.5f, 0.75f, 0, 0, 0, 0},
    };
    for (const start_case& c : cases) {
        block.jump_frame = c.jump;
        block.land_frame = c.land;
        block.answers_progress = c.answers_progress;
        block.moves = c.moves;
        record.progress = c.progress;
        move_ideal ideal;
        // A leftover position in key 3, which the start has to overwrite; otherwise a reused move
        // would begin with old travel.
        ideal.current.position = {9, 9, 9, 0};
        ASSERT_TRUE(start(ideal)) << c.what;
        EXPECT_EQ(ideal.reserved, now) << c.what;
        EXPECT_NEAR(ideal.key0.position.x, 1.0f, 1e-6f) << c.what << ": key 0 is the owner's placement";
        EXPECT_NEAR(ideal.key0.position.z, 2.0f, 1e-6f) << c.what;
        EXPECT_NEAR(ideal.window_start, c.jump_from, 1e-5f) << c.what;
        EXPECT_NEAR(ideal.window_end, c.jump_to, 1e-5f) << c.what;
        EXPECT_NEAR(ideal.key1.position.z, c.key1, 1e-5f) << c.what;
        // The field names do not show the key numbers: `start` is key 2, `current` key 3, `end`
        // key 4 and `correction` key 5.
        EXPECT_NEAR(ideal.start.position.z, c.key2, 1e-5f) << c.what;
        EXPECT_NEAR(ideal.end.position.z, c.key4, 1e-5f) << c.what;
        EXPECT_NEAR(ideal.correction.position.z, c.key5, 1e-5f) << c.what;
        EXPECT_EQ(ideal.current.position.z, 0.0f) << c.what << ": key 3 starts as the identity";
    }
    // A negative frame makes the probe answer no jump window, and the start must report this
    // instead of inventing one.
    block.jump_frame = -1;
    move_ideal ideal;
    EXPECT_FALSE(start(ideal)) << "a block without jump frames starts no move";
}

// A choice of switches and offset parameter with the flag bits they must produce. `flags` holds
// just the bits within 0xC; the test adds 0x3 for the two usable targets.
struct switch_case {
    const char* what;
    u8 settings;
    variant offset;
    u32 flags;
};

TEST_F(graph_move, update_aims_at_the_parameters_by_index_with_the_offset_turned_by_the_rotation_target)
{
    // Given in the target's frame: 2 m along its forward axis turns into a step from x = 3 to x =
    // 1 in the world.
    settings.dest_offset_t = {0, 0, 2, 0};
    // 45 degrees about y, half of the target's own turn. The parts are the sine and cosine of half
    // that angle, 22.5 degrees.
    const _quat half_about_y = {0, 0.38268343f, 0, 0.9238795f};
    settings.dest_offset_q = half_about_y;
    // Where an offset value is present its own bits replace the settings' switches and are not
    // merged with them. In the third case move_to is set in the settings, yet 0x4 is missing from
    // the result because the value carries just 0x2.
    const std::vector<switch_case> cases = {
        {"no offset value: the settings' switches", as::move_ideal::move_to, variant(), 0x4},
        {"both settings' switches", as::move_ideal::move_to | as::move_ideal::precise_dest, variant(), 0xC},
        {"an offset value of kind 10 overrides them", as::move_ideal::move_to, variant::uint16(0x2), 0x8},
        {"and of kind 13", 0, variant::attp(0x3, 0, str_shared()), 0xC},
    };
    for (const switch_case& c : cases) {
        settings.switches = c.settings;
        values[2] = c.offset;
        // The index is set in the first two cases too. The parameter there is empty, so this also
        // covers an offset that is bound but holds nothing.
        settings.attp_offset = 2;
        move_ideal ideal;
        ASSERT_TRUE(start(ideal)) << c.what;
        ASSERT_TRUE(update(ideal)) << c.what;
        EXPECT_EQ(ideal.flags & 0xFu, 0x3u | c.flags) << c.what;
        EXPECT_EQ(ideal.flags & 0xFA0u, 0xFA0u) << c.what << ": the step's flags";
        // The bit for frozen targets; without the freeze switch it has to stay clear, or the next
        // update would keep old targets.
        EXPECT_EQ(ideal.flags & 0x40u, 0u) << c.what;
        // 2 m along the target's forward axis, which points along -x.
        EXPECT_NEAR(ideal.target_position.x, 1.0f, 1e-5f) << c.what;
        EXPECT_NEAR(ideal.target_position.z, 4.0f, 1e-5f) << c.what;
        // The target's rotation comes first and the offset second, so the offset turns within the
        // target's frame.
        const _quat want = quat_mul(quarter_y, half_about_y);
        // The absolute value is compared because q and -q are the same rotation.
        EXPECT_NEAR(std::fabs(quat_dot(ideal.target_rotation, want)), 1.0f, 1e-5f) << c.what;
        EXPECT_NEAR(ideal.time, 0.5f, 1e-6f) << c.what;
        EXPECT_NEAR(ideal.current.position.z, 0.0f, 1e-6f) << c.what << ": no progress since the start";
    }
}

TEST_F(graph_move, frozen_targets_are_taken_once_while_progress_and_key_3_follow_the_block)
{
    // Assigned, not added, so move_to and precise_dest are off and the freeze is the one switch at
    // work.
    settings.switches = as::move_ideal::freeze_posrot_targets;
    move_ideal ideal;
    ASSERT_TRUE(start(ideal));
    ASSERT_TRUE(update(ideal));
    // The first update both reads the targets and sets this bit; later updates find it and leave
    // the stored targets alone.
    EXPECT_NE(ideal.flags & 0x40u, 0u) << "the switch freezes the targets";
    EXPECT_NEAR(ideal.target_position.x, 3.0f, 1e-6f);
    // Moved between the two updates: a second read of the entity would give x = -8.
    target->xform.c = {-8, 0, -8, 1};
    record.progress = 0.8f;
    ASSERT_TRUE(update(ideal));
    EXPECT_NEAR(ideal.target_position.x, 3.0f, 1e-6f) << "kept, though the target moved";
    EXPECT_NEAR(ideal.target_position.z, 4.0f, 1e-6f);
    EXPECT_EQ(ideal.flags & 0x3u, 0x3u) << "still reported usable";
    EXPECT_NEAR(ideal.time, 0.8f, 1e-6f);
    // Travel since the start at progress 0.5: 2 * (0.8 - 0.5) = 0.6.
    EXPECT_NEAR(ideal.current.position.z, 0.6f, 1e-5f) << "key 3: from key 1 on to the progress";
}

TEST_F(graph_move, without_progress_the_update_answers_0_after_taking_the_targets)
{
    move_ideal ideal;
    ASSERT_TRUE(start(ideal));
    // Recognisable values for progress and key 3, so that a write of zero or of a recomputed
    // travel would show.
    ideal.time = 0.125f;
    ideal.current.position = {0, 0, 7, 0};
    // Withheld after the start, so the move is running when its block stops answering.
    block.answers_progress = false;
    EXPECT_FALSE(update(ideal));
    EXPECT_NEAR(ideal.target_position.x, 3.0f, 1e-6f) << "the targets are taken all the same";
    EXPECT_EQ(ideal.flags & 0x3u, 0x3u);
    EXPECT_EQ(ideal.time, 0.125f) << "the earlier progress stays";
    EXPECT_EQ(ideal.current.position.z, 7.0f) << "and so does key 3";
    // One of the 0xFA0 bits a completed update sets. It stays clear because this update ended
    // before that step.
    EXPECT_EQ(ideal.flags & 0x400u, 0u);

    // Parameters that name nothing leave targets and flags alone.
    settings.pos_target = settings.rot_target = as::block_data::no_param;
    block.answers_progress = true;
    // The earlier update left 0x3 set. Clearing it shows that unbound parameters do not set the
    // bits again.
    ideal.flags = 0;
    ideal.target_position = {6, 6, 6, 0};
    ASSERT_TRUE(update(ideal));
    EXPECT_EQ(ideal.flags & 0x3u, 0u);
    EXPECT_EQ(ideal.target_position.x, 6.0f);
}

TEST_F(graph_move, collapsed_owners_targets_at_their_pivot_and_undefined_progress_give_numbers)
{
    // The three axis rows are zero and the position is valid, as for an owner scaled to nothing.
    // No rotation can be taken from such rows, so key 0 must fall back to the identity.
    env.object->xform = _matrix{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 2, 1}};
    // Comparisons with a value that is not a number are false, so the progress has to be replaced
    // before it is compared with the take-off frame. Counted as 0, it leaves the window start at
    // 0.25.
    record.progress = std::nanf("");
    move_ideal ideal;
    ASSERT_TRUE(start(ideal));
    EXPECT_TRUE(finite(ideal.key0.rotation)) << "a collapsed owner matrix";
    EXPECT_NEAR(ideal.key0.rotation.w, 1.0f, 1e-6f);
    EXPECT_EQ(ideal.window_start, 0.25f) << "a progress that is not a number counts as 0";
    EXPECT_TRUE(finite(ideal.key1.position));

    // The position target stands on the rotation target's own point, with
    // a distance limit of 0.
    gtl::intrusive_ptr<uobject> pivot(new uobject);
    // Exactly the rotation target's position: the direction from one to the other has no length
    // and cannot be normalised.
    pivot->xform = placed(quat_identity, 3, 0, 4);
    // Replaces the plain number at index 0, which gives the position a target of its own while the
    // rotation stays with parameter 1.
    values[0].assign(gtl::weak_ptr<uobject>(pivot));
    settings.pos_target = 0;
    values[2] = variant::uint16(0x3);  // switches only: a limit of 0 m
    settings.attp_offset = 2;
    ASSERT_TRUE(update(ideal));
    EXPECT_TRUE(finite(ideal.target_position));
    EXPECT_NEAR(ideal.target_position.x, 3.0f, 1e-6f) << "the position stays on the pivot";
    EXPECT_NEAR(ideal.target_position.z, 4.0f, 1e-6f);
    EXPECT_EQ(ideal.time, 0.0f);
}

// A running point-to-point move takes only numbers from its block: what
// a block answers from a damaged record would be saved and refused on
// loading.
TEST_F(graph_move, a_running_move_takes_no_progress_or_movement_that_is_not_a_number)
{
    // The move hangs off the record and is created by hand, so the test pairs this with the
    // destroy at its end.
    ASSERT_TRUE(create_p2p_move_ideal(record));
    record.p2p_move_ideal->key1.position = {0, 0, 0.5f, 0};
    record.progress = std::nanf("");
    // The update takes the record through a pointer variable of the base type, so the fixture's
    // record needs one here.
    as::runtime_data* slot = &record;
    ASSERT_TRUE(block.update(slot, 0, 16, env.context, nullptr));
    ASSERT_NE(record.p2p_move_ideal, nullptr);
    EXPECT_EQ(record.p2p_move_ideal->time, 0.0f) << "counts as 0";
    EXPECT_TRUE(finite(record.p2p_move_ideal->current.position));
    record.progress = 0.5f;
    // The progress is valid again, so this step isolates the movement: `time` must advance to 0.5
    // although the travel is rejected.
    block.whole_move = {0, 0, INFINITY, 0};
    ASSERT_TRUE(block.update(slot, 16, 32, env.context, nullptr));
    EXPECT_EQ(record.p2p_move_ideal->time, 0.5f);
    EXPECT_EQ(record.p2p_move_ideal->current.position.z, 0.5f) << "no movement: key 3 is key 1";
    // Loaded keys of huge numbers, each finite, whose key relative to the
    // block's movement overflows: no movement either.
    record.p2p_move_ideal->key1.position = {0, 0, -3e38f, 0};
    // Both numbers fit a float, whose limit is about 3.4e38, but their difference does not: even
    // half of this movement, 1.5e38, set against -3e38 gives 4.5e38. Checking just the inputs
    // would therefore miss it; the result has to be checked.
    block.whole_move = {0, 0, 3e38f, 0};
    ASSERT_TRUE(block.update(slot, 32, 48, env.context, nullptr));
    EXPECT_TRUE(finite(record.p2p_move_ideal->current.position));
    EXPECT_EQ(record.p2p_move_ideal->current.position.z, -3e38f) << "no movement: key 3 is key 1";
    destroy_p2p_move_ideal(record);
}

TEST(generic_move, counts_its_move_finished)
{
    gtl::intrusive_ptr<uobject> target(new uobject);
    target->xform = placed(quat_identity, 0, 0, 5);
    ideal_move::mi_proc proc;
    // The rotation target is left empty, which is why 0x2 is missing from the flags below and the
    // rotation ends as the identity.
    proc.pos.assign(gtl::weak_ptr<uobject>(target));
    move_ideal ideal;
    // With no block there is no travel to add, so key 3 must come out equal to this key.
    ideal.key1.position = {0, 0, 1.5f, 0};
    ASSERT_TRUE(ideal_move::processor::update(ideal, proc));
    EXPECT_EQ(ideal.time, 1.0f);
    EXPECT_EQ(ideal.current.position.z, 1.5f) << "key 3 is key 1";
    EXPECT_EQ(ideal.flags & 0xFu, 0x1u | 0x4u | 0x8u);
    EXPECT_NEAR(ideal.target_position.z, 5.0f, 1e-6f);
    EXPECT_NEAR(ideal.target_rotation.w, 1.0f, 1e-6f) << "no rotation target: the identity";
}

// A jump in progress and the resulting shift along the target's own forward axis; negative means
// back.
struct recalc_case {
    const char* what;
    float from, to;
    bool moves;
    float shift;
};

TEST_F(graph_move, a_forward_jump_moves_the_targets_back_by_the_movement_skipped)
{
    // The shift is minus the travel between the two progresses: 0.2 to 0.5 skips 2 * 0.3 = 0.6 m.
    // The third jump, of 0.005, is under the 0.01 from which a jump is corrected, and a backward
    // jump is not corrected at all.
    const std::vector<recalc_case> cases = {
        {"0.2 to 0.5", 0.2f, 0.5f, true, -0.6f},
        {"an eighth", 0.25f, 0.375f, true, -0.25f},
        {"below 0.01", 0.2f, 0.205f, true, 0},
        {"backward", 0.5f, 0.2f, true, 0},
        {"a block without movement", 0.2f, 0.5f, false, 0},
    };
    for (const recalc_case& c : cases) {
        block.moves = c.moves;
        move_ideal ideal;
        // The move is not started: the correction works on the stored target alone.
        ideal.target_position = {3, 0, 4, 0};
        ideal.target_rotation = quarter_y;
        // An arbitrary pattern, to show that the correction leaves the flags as they were.
        ideal.flags = 0x1234;
        as::move_ideal_p2p::recalc(ideal, c.from, c.to, block, &record, env.context);
        // The skipped travel runs along the target's forward axis, -x.
        EXPECT_NEAR(ideal.target_position.x, 3.0f - c.shift, 1e-5f) << c.what;
        EXPECT_NEAR(ideal.target_position.z, 4.0f, 1e-5f) << c.what;
        EXPECT_NEAR(std::fabs(quat_dot(ideal.target_rotation, quarter_y)), 1.0f, 1e-6f) << c.what;
        EXPECT_EQ(ideal.flags, 0x1234u) << c.what;
    }
}

// ---- the settings' stored form ---------------------------------------------------------------

gtl::intrusive_ptr<uskeleton::skeleton_value> target_params()
{
    gtl::intrusive_ptr<uskeleton::skeleton_value> out(new uskeleton::skeleton_value);
    // The order fixes the indices the tests below rely on: speed 0, goal 1, facing 2, how 3.
    for (const char* name : {"speed", "goal", "facing", "how"}) {
        uskeleton::param p;
        p.name = str_shared(name);
        (void)out->params.push_back(p);
    }
    return out;
}

as::move_ideal read_settings(const vfx::bytes& data, const as::ls_context& context, bool& failed)
{
    probe block;
    as::move_ideal settings;
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(data));
    settings.load_dynamic(*in, block, context);
    // Asked after the load, since the stream records a failure while the fields are being read.
    failed = in->failed();
    return settings;
}

TEST(move_ideal_settings, save_and_load_by_parameter_name_in_their_order)
{
    as::ls_context context;
    context.skeleton_data = target_params();
    as::move_ideal settings;
    // Indices in memory, names in the archive: 1 is stored as "goal" and 2 as "facing", and
    // loading looks the names up again.
    settings.pos_target = 1;
    settings.rot_target = 2;
    settings.attp_offset = as::block_data::no_param;
    // move_to is left out on purpose, so that switches stored in a mixed-up order would not load
    // back to the same set.
    settings.switches = as::move_ideal::precise_dest | as::move_ideal::freeze_posrot_targets;
    settings.dest_offset_q = quarter_y;
    settings.dest_offset_t = {0.5f, 0, -1, 0};
    probe block;
    // Run in both archive layouts, since the fields must survive either one.
    for (u8 options : {graph_test::in_place, graph_test::chunked_sections}) {
        const vfx::bytes saved =
            vfx::archive_bytes(options, [&](u_archive& out) { settings.save_dynamic(out, block, context); });
        bool failed = true;
        const as::move_ideal loaded = read_settings(saved, context, failed);
        EXPECT_FALSE(failed);
        EXPECT_EQ(loaded.pos_target, 1);
        EXPECT_EQ(loaded.rot_target, 2);
        EXPECT_EQ(loaded.attp_offset, as::block_data::no_param);
        EXPECT_EQ(loaded.switches, settings.switches);
        EXPECT_EQ(loaded.dest_offset_q.y, quarter_y.y);
        EXPECT_EQ(loaded.dest_offset_t.x, 0.5f);
        EXPECT_EQ(loaded.dest_offset_t.z, -1.0f);
        EXPECT_EQ(vfx::archive_bytes(options, [&](u_archive& out) { loaded.save_dynamic(out, block, context); }),
                  saved)
            << "saves again as it was read";
    }
    // The fields in their order, as a writer of the format lays them down.
    const vfx::bytes written = vfx::archive_bytes(graph_test::in_place, [](u_archive& out) {
        // Fields are read in sequence, so this order is part of the format. "facing" must come
        // back as index 2.
        out.w_str(0, "pos_target", "stringz", str_shared("facing"));
        out.w_str(0, "rot_target", "stringz", str_shared("missing"));
        out.w_str(0, "attp_offset", "stringz", str_shared("how"));
        out.w_bool(0, "move_to", "bool", true);
        out.w_bool(0, "precise_dest", "bool", false);
        out.w_bool(0, "freeze_posrot_targets", "bool", false);
        out.w_vec4f(0, "dest_offset_Q", "vec4f", {0, 0, 0, 1});
        // Three components in the archive, although the field in memory has a fourth.
        out.w_vec3f(0, "dest_offset_T", "vec3f", {0, 1, 0});
        out.w_str(0, "target_pose", "stringz", str_shared("idle"));
        out.w_u8(0, "cover_pose", "u8", 2);
    });
    bool failed = true;
    const as::move_ideal loaded = read_settings(written, context, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(loaded.pos_target, 2);
    EXPECT_EQ(loaded.rot_target, as::block_data::no_param) << "a name that is not a parameter";
    EXPECT_EQ(loaded.attp_offset, 3);
    EXPECT_EQ(loaded.switches, as::move_ideal::move_to);
    EXPECT_EQ(loaded.dest_offset_t.y, 1.0f);
}

TEST(move_ideal_settings, a_damaged_offset_keeps_the_default_with_a_line)
{
    const float nan = std::nanf("");
    struct offset_case {
        const char* what;
        _vec4<float> q;
        _vec3<float> t;
    };
    for (const offset_case& c : {offset_case{"a rotation that is not a number", {nan, 0, 0, 1}, {0, 0, 0}},
                                 offset_case{"a rotation of no length", {0, 0, 0, 0}, {0, 0, 0}},
                                 offset_case{"an infinite translation", {0, 0, 0, 1}, {0, INFINITY, 0}}}) {
        // The rest of the record is complete and valid, so the offset alone can cause the logged
        // line.
        const vfx::bytes written = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
            for (const char* key : {"pos_target", "rot_target", "attp_offset"})
                out.w_str(0, key, "stringz", str_shared());
            for (const char* key : {"move_to", "precise_dest", "freeze_posrot_targets"})
                out.w_bool(0, key, "bool", true);
            out.w_vec4f(0, "dest_offset_Q", "vec4f", c.q);
            out.w_vec3f(0, "dest_offset_T", "vec3f", c.t);
            out.w_str(0, "target_pose", "stringz", str_shared());
            out.w_u8(0, "cover_pose", "u8", 6);
        });
        // A new capture for each case, so a line logged by the previous case cannot satisfy this
        // one.
        log_capture log;
        bool failed = true;
        const as::move_ideal loaded = read_settings(written, {}, failed);
        EXPECT_TRUE(log.has("destination offset is damaged")) << c.what;
        EXPECT_EQ(loaded.dest_offset_q.w, 1.0f) << c.what;
        EXPECT_EQ(loaded.dest_offset_t.y, 0.0f) << c.what;
        EXPECT_EQ(loaded.pos_target, as::block_data::no_param) << c.what;
    }
    // Cut short: the defaults, no line about the offset.
    const vfx::bytes cut = vfx::archive_bytes(graph_test::in_place, [](u_archive& out) {
        out.w_str(0, "pos_target", "stringz", str_shared("goal"));
    });
    log_capture log;
    // Starts as false so that the expected true has to come from the load.
    bool failed = false;
    as::ls_context context;
    context.skeleton_data = target_params();
    const as::move_ideal loaded = read_settings(cut, context, failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(loaded.dest_offset_q.w, 1.0f);
}

} // namespace
