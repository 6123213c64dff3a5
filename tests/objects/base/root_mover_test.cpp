// The root mover: binding, root movement, movement keys, velocity, its saved
// state and the object that carries it through a save; ideal moves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/archive/archive_fixtures.h"
#include "core/math/constants.h"
#include "core/math/quat_math.h"
#include "level/entity_list_writer.h"
#include "object_doubles.h"
#include "objects/motion/ideal_move.h"
#include "objects/motion/root_mover.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using archive_test::reading;
using archive_test::write_archive;
using object_test::test_model;
using object_test::test_player;
using object_test::test_skeleton;
using support::log_capture;
using uskeleton::motion_key;
using uskeleton::move_ideal;

using mover_thing = uobject_t<uobject, 1, 27>;
using mover_ptr = gtl::intrusive_ptr<mover_thing>;

// Sine and cosine of 45 degrees, half of a 90 degree turn. With both set to it the quaternion has
// length 1, since 0.5 + 0.5 = 1, so normalising leaves it as it is.
constexpr float root_half = 0.70710678f;
// A quarter turn about y; its rotation rows take x to z.
constexpr _quat quarter_y = {0, root_half, 0, root_half};

// Compares x, y and z within 1e-5 and leaves w out, so a test that cares about the w of a position
// row has to check it separately.
void expect_row(const _vector& row, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(row.x, x, 1e-5f) << what;
    EXPECT_NEAR(row.y, y, 1e-5f) << what;
    EXPECT_NEAR(row.z, z, 1e-5f) << what;
}

// Looks at the three rotation rows and not at the position row c. A matrix that has moved still
// passes, and a scaled one fails.
void expect_identity_rotation(const _matrix& m, const char* what)
{
    expect_row(m.i, 1, 0, 0, what);
    expect_row(m.j, 0, 1, 0, what);
    expect_row(m.k, 0, 0, 1, what);
}

// The rotation is stored as given, without normalising. Tests rely on that to hand in keys of
// length 0 or 5 and see what the code under test makes of them.
motion_key key_at(float x, float y, float z, _quat rotation = {0, 0, 0, 1})
{
    motion_key key;
    key.rotation = rotation;
    key.position = {x, y, z, 0};
    return key;
}

// Builds a new skeleton and player on each call, so two objects made here share no player state.
// The save test needs that: what the second object shows must have come from the archive.
mover_ptr animated_object()
{
    mover_ptr object(new mover_thing);
    object->name(str_shared("walker"));
    auto control = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"});
    control->animated = true;
    object->model = new test_model("walker", std::move(control));
    return object;
}

// googletest builds a new fixture for each test, so a test starts with a fresh walker that has no
// mover yet. Tests then set the placement first and call mover() after it, because creating the
// mover is what captures the placement.
class root_mover : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the scheduler is emptied while the
    // object still exists.
    void TearDown() override { g_entity_scheduler.destroy(); }
    // The unchecked cast is valid because animated_object() gives the model a test_skeleton. An
    // object with another kind of control must not be put into this fixture.
    test_player& player() const { return static_cast<test_skeleton*>(object->skeleton())->player; }
    test_skeleton& bones() const { return *static_cast<test_skeleton*>(object->skeleton()); }
    // Creates the mover in the wanted mode and returns a reference into the object. Tests that
    // change the mode call delete_rootmover() first, and a reference taken before that must not be
    // used afterwards.
    u_object_root_mover& mover(bool root_movement, bool local = false)
    {
        object->create_rootmover(root_movement, local);
        return *object->root_mover;
    }

    mover_ptr object = animated_object();
};

TEST_F(root_mover, binding_captures_the_unit_placement_and_switches_root_movement)
{
    // Rows of length 2, 3 and 1 tell a normalised base from a copied one: a plain copy would keep
    // 2 and 3 on the diagonal, where the test wants 1.
    object->xform = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
    u_object_root_mover& m = mover(true);
    expect_identity_rotation(m.base, "unit rows");
    expect_row(m.base.c, 5, 6, 7, "position kept");
    expect_row(m.last_position, 5, 6, 7, "last position");
    EXPECT_TRUE(player().rmove_on);
    object->delete_rootmover();
    EXPECT_FALSE(player().rmove_on);

    u_object_root_mover& local = mover(false, true);
    // The object still stands at (5, 6, 7), so a zero position shows that local mode does not take
    // the placement into its base.
    expect_row(local.base.c, 0, 0, 0, "local base is the identity");
    object->delete_rootmover();
    // The two entries come from the first mover, true on creation and false on deletion. The
    // second mover was made without root movement and must add nothing at either end.
    EXPECT_EQ(player().rmove_switches, (std::vector<bool>{true, false})) << "only root-movement mode switches";
}

TEST_F(root_mover, root_movement_keys_are_normalised_and_applied_to_the_base)
{
    object->xform = m4f_identity;
    object->xform.c = {5, 6, 7, 1};
    // There is no column for j, because a turn about y leaves that row at (0, 1, 0) whatever the
    // angle.
    struct row {
        const char* what;
        _quat rotation;
        _vector i, k;
    };
    const row rows[] = {
        {"length 2", {0, 0, 0, 2}, {1, 0, 0, 0}, {0, 0, 1, 0}},
        {"zero length is the identity", {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}},
        {"quarter turn", quarter_y, {0, 0, 1, 0}, {-1, 0, 0, 0}},
        {"quarter turn of length 3", {0, 3 * root_half, 0, 3 * root_half}, {0, 0, 1, 0}, {-1, 0, 0, 0}},
    };
    // One mover serves the whole table. The result is built from the captured base and not from
    // the previous result, so the position is the same for each row: (5, 6, 7) + (1, 2, 3) = (6,
    // 8, 10).
    u_object_root_mover& m = mover(true);
    for (const row& r : rows) {
        player().root_rotation = r.rotation;
        player().root_position = {1, 2, 3, 0};
        _matrix out = object->xform;
        m.update(out, object->scale, 0);
        expect_row(out.i, r.i.x, r.i.y, r.i.z, r.what);
        expect_row(out.j, 0, 1, 0, r.what);
        expect_row(out.k, r.k.x, r.k.y, r.k.z, r.what);
        expect_row(out.c, 6, 8, 10, r.what);
        // The root position carries w = 0, and adding it must leave the 1 that marks the row as a
        // position.
        EXPECT_FLOAT_EQ(out.c.w, 1.0f) << r.what;
    }
}

TEST_F(root_mover, the_objects_update_is_the_movers_and_a_forced_placement_rebinds_it)
{
    object->xform.c = {5, 0, 0, 1};
    mover(true);
    player().root_position = {0, 0, 2, 0};
    object->scheduler_update(100);
    expect_row(object->xform.c, 5, 0, 2, "base plus root movement");
    // The exact list also fixes the order and the count: one update asks for the mover first and
    // then runs one root movement step.
    EXPECT_EQ(bones().tags, (std::vector<std::string>{"has_rootmover", "rmove_update"}));
    // Two units in 100 ms are 20 per second. The smoothing takes 0.8 of the new speed and 0.2 of
    // the old one, here 0: 0.8 * 20 = 16.
    EXPECT_NEAR(object->lin_vel().z, 16.0f, 1e-4f);

    _matrix placed = m4f_identity;
    placed.c = {-3, 0, 0, 1};
    // The player's root position stays at (0, 0, 2), so the next update shows which base is in
    // use: -3 on x if the placement was rebound, 5 if the old base survived.
    object->force_transform(placed, 0);
    object->scheduler_update(100);
    expect_row(object->xform.c, -3, 0, 2, "the new base");
}

TEST_F(root_mover, a_scaled_object_scales_the_root_rotation_rows)
{
    struct row {
        float scale_x;
        float row_length;
    };
    // The middle row is a scale so near 1 that it counts as none: 1.004 has to come out as 1,
    // while 1.1 and 0.9 are carried into the row.
    const row rows[] = {{1.1f, 1.1f}, {1.004f, 1.0f}, {0.9f, 0.9f}};
    for (const row& r : rows) {
        // On the first pass there is no mover yet, so this also relies on the call accepting an
        // object without one.
        object->delete_rootmover();
        object->xform = m4f_identity;
        u_object_root_mover& m = mover(true);
        _matrix out = m4f_identity;
        out.i.x = r.scale_x;
        m.update(out, {r.scale_x, 1, 1}, 0);
        EXPECT_NEAR(out.i.x, r.row_length, 1e-6f) << r.scale_x;
        // The scale is given for x alone, so row j has to stay at length 1.
        EXPECT_NEAR(out.j.y, 1.0f, 1e-6f) << r.scale_x;
    }
}

TEST_F(root_mover, velocity_is_smoothed_and_kept_without_time)
{
    u_object_root_mover& m = mover(true);
    _matrix out = m4f_identity;
    player().root_position = {1, 0, 0, 0};
    // With no time passed there is no speed to compute. Keeping the last position as well means
    // the distance is not lost: the next timed update still sees the full step from 0 to 1.
    m.update(out, object->scale, 0);
    EXPECT_FLOAT_EQ(m.velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(m.last_position.x, 0.0f) << "dt 0 keeps the last position";

    m.update(out, object->scale, 100);
    // One unit in 100 ms is 10 per second, and 0.8 * 10 + 0.2 * 0 = 8.
    EXPECT_FLOAT_EQ(m.velocity.x, 8.0f);
    EXPECT_FLOAT_EQ(m.last_position.x, 1.0f);
    m.update(out, object->scale, 100);
    // The root position did not change, so the new speed is 0 and a fifth of the old one remains:
    // 0.2 * 8 = 1.6.
    EXPECT_NEAR(m.velocity.x, 1.6f, 1e-5f);
    EXPECT_NEAR(object->lin_vel().x, 1.6f, 1e-5f) << "the object reports the mover's velocity";
    // Standing still, it settles at exactly 0 after a few updates, so the
    // state a save takes is the one the updates after a load keep.
    u32 updates = 2;
    // The count starts at 2 for the two timed updates above. The limit of 40 ends the loop if the
    // velocity does not settle, and the checks below then fail instead of the test hanging.
    for (; updates < 40 && m.velocity.x != 0.0f; ++updates)
        m.update(out, object->scale, 100);
    // Exact equality is intended. Shrinking to a fifth per update would still leave about 1e-9
    // after 15 updates, so 0 is reached this early only if small speeds are cut off.
    EXPECT_EQ(m.velocity.x, 0.0f);
    EXPECT_LT(updates, 16u) << "well before it would pass through the subnormal numbers";
}

TEST_F(root_mover, movement_keys_apply_on_top_of_the_placement_or_alone_in_local_mode)
{
    player().movement_key = key_at(1, 0, 0, quarter_y);
    _matrix placed = m4f_identity;
    placed.c = {5, 0, 0, 1};

    _matrix out = placed;
    // The key is added to the matrix passed in, 5 + 1 = 6. The same key in local mode below gives
    // 1, because the incoming placement is replaced.
    mover(false).update(out, object->scale, 0);
    expect_row(out.c, 6, 0, 0, "key on top of the placement");
    expect_row(out.i, 0, 0, 1, "key rotation");
    object->delete_rootmover();

    out = placed;
    mover(false, true).update(out, object->scale, 0);
    expect_row(out.c, 1, 0, 0, "local: the key alone");
    object->delete_rootmover();

    // The animated player still holds its own key (1, 0, 0) with a quarter turn. Had that one been
    // used, x would be 6 and the rotation would not be the identity.
    bones().scripted = true;
    bones().script.movement_key = key_at(0, 2, 0, {0, 0, 0, 0});
    out = placed;
    mover(false).update(out, object->scale, 0);
    expect_row(out.c, 5, 2, 0, "the scripted player's key wins");
    expect_identity_rotation(out, "a zero rotation key is the identity");
}

TEST_F(root_mover, a_player_without_movement_leaves_the_matrix_and_velocity)
{
    struct row {
        bool animated_gives, scripted, scripted_gives;
    };
    // The first row has a scripted player that gives movement but is not active, so it must not
    // count. The other two show that with an active scripted player one source giving movement is
    // not enough: if either gives none, nothing moves.
    const row rows[] = {{false, false, true}, {true, true, false}, {false, true, true}};
    for (const row& r : rows) {
        object->delete_rootmover();
        player().gives_movement = r.animated_gives;
        player().movement_key = key_at(1, 0, 0);
        bones().scripted = r.scripted;
        bones().script.gives_movement = r.scripted_gives;
        u_object_root_mover& m = mover(false);
        // A step of 100 ms without displacement would smooth this 3 down to 0.2 * 3 = 0.6. An
        // untouched 3 therefore shows that the velocity step was skipped, which the position alone
        // could not tell.
        m.velocity = {3, 0, 0, 0};
        _matrix out = m4f_identity;
        m.update(out, object->scale, 100);
        expect_row(out.c, 0, 0, 0, "unchanged");
        EXPECT_FLOAT_EQ(m.velocity.x, 3.0f);
    }
}

TEST_F(root_mover, movement_with_an_ideal_target_is_bent_toward_it)
{
    move_ideal& ideal = player().movement_ideal;
    ideal.flags = move_ideal::target_position_given | move_ideal::current_key_given | move_ideal::start_key_given;
    ideal.target_position = {10, 0, 0, 0};
    ideal.window_start = 0;
    ideal.window_end = 1;
    ideal.time = 0.5f;
    _matrix out = m4f_identity;
    // k = (0.5 - 0) / (1 - 0) = 0.5, where the blend weight is 0.5 too, so x is half of the
    // target's 10.
    mover(false).update(out, object->scale, 0);
    expect_row(out.c, 5, 0, 0, "half way at k = 0.5");
}

TEST_F(root_mover, the_saved_state_round_trips_and_damage_is_refused)
{
    // Both modes are on here and both are off in the mover that loads, so the flags checked later
    // can only come from the saved state. The turned base does the same for the rows, which an
    // identity would not reveal.
    u_object_root_mover& saved = mover(true, true);
    saved.base = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {4, 5, 6, 1}};
    saved.last_position = {1, 2, 3, 0};
    saved.velocity = {-1, 0.5f, 2, 0};
    const auto state = write_archive(0, [&](u_archive& out) { saved.save_active(out); });
    object->delete_rootmover();

    u_object_root_mover& loaded = mover(false);
    {
        reading in(state);
        loaded.load_active(*in, 30);
    }
    EXPECT_TRUE(loaded.root_movement());
    EXPECT_TRUE(loaded.local());
    expect_row(loaded.base.k, 1, 0, 0, "base");
    expect_row(loaded.base.c, 4, 5, 6, "base position");
    expect_row(loaded.last_position, 1, 2, 3, "last position");
    expect_row(loaded.velocity, -1, 0.5f, 2, "velocity");
    // Saving the loaded mover again must give the same bytes. This also covers what the row checks
    // skip, such as the w components if they are written.
    EXPECT_EQ(write_archive(0, [&](u_archive& out) { loaded.save_active(out); }), state);

    log_capture log;
    // Fields, names and order are those of a good state, and the NaN is the one bad value. The
    // flags say no root movement, so a load that took over part of the state before refusing it
    // would show in root_movement() below.
    const auto damaged = write_archive(0, [&](u_archive& out) {
        out.w_pose(0, "bind_xform", "pose", m4f_identity);
        out.w_vec3f(0, "pos_last", "vec3f", {0, 0, 0});
        out.w_vec3f(0, "lin_vel", "vec3f", {std::numeric_limits<float>::quiet_NaN(), 0, 0});
        out.w_bool8(0, "flags", "bool8", {{"rmove", false}});
    });
    reading in(damaged);
    loaded.load_active(*in, 30);
    EXPECT_TRUE(log.has("! root mover: the saved state is damaged"));
    EXPECT_TRUE(loaded.root_movement());
    expect_row(loaded.velocity, -1, 0.5f, 2, "velocity kept");
}

TEST_F(root_mover, an_object_saved_mid_motion_loads_with_its_mover)
{
    object->xform.c = {3, 0, 0, 1};
    u_object_root_mover& moving = mover(true);
    moving.velocity = {2, 0, 0, 0};
    // The base is changed after binding, so it differs from both the object's position and the
    // last position, which stays at (3, 0, 0). Mixing up the three in the archive would be
    // noticed.
    moving.base.c = {9, 9, 9, 1};
    const auto state = write_archive(0, [&](u_archive& out) { object->save_active(out); });

    mover_ptr loaded = animated_object();
    // A count other than 0 before the load shows that loading resets it.
    loaded->still_count(6);
    {
        reading in(state);
        loaded->load_active(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    ASSERT_NE(loaded->root_mover, nullptr);
    EXPECT_TRUE(loaded->root_mover->root_movement());
    EXPECT_FALSE(loaded->root_mover->local());
    expect_row(loaded->root_mover->base.c, 9, 9, 9, "saved base");
    expect_row(loaded->root_mover->velocity, 2, 0, 0, "saved velocity");
    EXPECT_EQ(loaded->still_count(), 0u);
    EXPECT_TRUE(static_cast<test_skeleton*>(loaded->skeleton())->player.rmove_on);
    EXPECT_EQ(static_cast<test_skeleton*>(loaded->skeleton())->player.loaded_count, 0) << "the player's state first";

    // Ties the hand-written fixture data to what the object really saves. Other tests feed such
    // data straight into load_active, so a change of the saved layout has to be made in the
    // fixture writer as well.
    const auto written = vfx::object_state_data({.id = object->id,
                                                 .base_id = object->base_id,
                                                 .object_flags = object->object_flags & ~object_flag::still_count,
                                                 .has_control = true,
                                                 .control_type = 0x01 | 0x08 | 0x10,
                                                 .mover_base = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {9, 9, 9}},
                                                 .mover_last = {3, 0, 0},
                                                 .mover_velocity = {2, 0, 0},
                                                 .mover_flags = 0x01});
    EXPECT_EQ(state, written) << "the fixture writer writes what the object saves";
}

TEST_F(root_mover, a_saved_player_this_control_lacks_leaves_the_control_state_unread)
{
    log_capture log;
    // The saved control type names a player that the walker, with its animated player alone
    // switched on, does not have. The load then has to stop before the rest of the control state,
    // so no mover appears.
    const auto state = vfx::object_state_data({.has_control = true, .control_type = 0x02 | 0x08});
    reading in(state);
    object->load_active(*in, 30);
    EXPECT_EQ(object->root_mover, nullptr);
    EXPECT_TRUE(log.has("walker: the saved animation state does not fit the model's players"));
}

// ---- ideal moves ----------------------------------------------------------------

struct ideal_case {
    const char* what;
    // Two separate progress values from 0 to 1: s moves the position and t turns the heading. The
    // table runs one at a time to show that neither affects the other.
    float s, t;
    _vector position;
    _quat rotation;
};

TEST(ideal_move, moving_to_the_ideal_key_takes_position_and_heading_by_progress)
{
    const motion_key k1 = key_at(1, 0, 0);
    const motion_key still = key_at(0, 0, 0);
    const motion_key k5 = key_at(0, 0, 5, quarter_y);
    const ideal_case rows[] = {
        {"nothing moves", 0, 0, {3, 4, 5, 0}, {0, 0, 0, 1}},
        {"position at the target", 1, 0, {1, 0, 5, 0}, {0, 0, 0, 1}},
        {"heading at the target", 0, 1, {3, 4, 5, 0}, quarter_y},
    };
    for (const ideal_case& r : rows) {
        // The rows have length 2, yet the expected rows have length 1 even where s and t are 0:
        // the step rebuilds the rotation and drops the scale.
        _matrix m = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {3, 4, 5, 1}};
        process_ideal_move_to(m, k1, still, still, r.s, r.t, still, k5);
        _matrix expected;
        // Fills i, j and k of the expected matrix. Its position row stays unset and must not be
        // compared; the table holds the position.
        rotation_rows(r.rotation, expected.i, expected.j, expected.k);
        expect_row(m.i, expected.i.x, expected.i.y, expected.i.z, r.what);
        expect_row(m.j, expected.j.x, expected.j.y, expected.j.z, r.what);
        expect_row(m.k, expected.k.x, expected.k.y, expected.k.z, r.what);
        expect_row(m.c, r.position.x, r.position.y, r.position.z, r.what);
        EXPECT_FLOAT_EQ(m.c.w, 1.0f);
    }
}

TEST(ideal_move, zero_length_rotation_keys_give_the_identity_never_nan)
{
    const motion_key zero = key_at(1, 2, 3, {0, 0, 0, 0});
    // Dividing a zero quaternion by its length would be 0 / 0, which is NaN and would spread
    // through the matrix. Both ends and the middle are tried, since a blend may take another path
    // than its end points.
    for (float t : {0.0f, 0.5f, 1.0f}) {
        _matrix m = m4f_identity;
        process_ideal_move_to(m, zero, zero, zero, 0.5f, t, zero, zero);
        EXPECT_TRUE(std::isfinite(m.i.x) && std::isfinite(m.k.z) && std::isfinite(m.c.x)) << t;
        expect_identity_rotation(m, "zero keys");
    }
}

// A record whose current and start keys are given, with a target position.
move_ideal blend_record(float time)
{
    // The flags say that the current and start keys are given, but both stay as constructed, so
    // the x of the result comes from the target alone. The window is 2 long: k = (time - 1) / 2.
    move_ideal ideal;
    ideal.flags = move_ideal::target_position_given | move_ideal::current_key_given | move_ideal::start_key_given;
    ideal.target_position = {10, 0, 0, 0};
    ideal.window_start = 1;
    ideal.window_end = 3;
    ideal.time = time;
    return ideal;
}

TEST(ideal_move, the_window_and_the_blend_weight_follow_the_time)
{
    struct row {
        float time;
        float x;
    };
    // The weight is 3k² - 2k³. For time 1.5, k is 0.25 and the weight 0.1875 - 0.03125 = 0.15625,
    // which puts x at 1.5625 of 10.
    const row rows[] = {
        {0.998f, 0},      // 0.002 before the window: nothing happens
        {0.9995f, 0},     // within the slack: runs with k = 0
        {1.5f, 1.5625f},  // k = 0.25: weight 0.15625
        {2.0f, 5},        // k = 0.5: weight 0.5
        {3.0005f, 10},    // within the slack at the end: k = 1
        {3.002f, 0},      // after the window: nothing
    };
    for (const row& r : rows) {
        _matrix m = m4f_identity;
        m.i.x = 2;  // a scale that only a run of the step removes
        // The move is not local and the record brings both of its keys, so neither an object nor a
        // scripted motion is needed here.
        ideal_move::process_ideal(m, blend_record(r.time), 0, {}, nullptr);
        EXPECT_NEAR(m.c.x, r.x, 1e-4f) << r.time;
        // The slack is 0.001 on either side of the window from 1 to 3. At 0.9995 the position
        // stays 0 as it does outside, so the removed scale is what tells a run from a skip.
        const bool ran = r.time > 0.999f && r.time < 3.001f;
        EXPECT_NEAR(m.i.x, ran ? 1.0f : 2.0f, 1e-5f) << r.time;
    }
}

TEST(ideal_move, a_window_without_length_ends_the_move_without_nan)
{
    move_ideal ideal = blend_record(2);
    // Time, start and end are all 2, so a plain k would be 0 / 0. The move counts as finished
    // instead and x lands on the target.
    ideal.window_start = ideal.window_end = 2;
    _matrix m = m4f_identity;
    ideal_move::process_ideal(m, ideal, 0, {}, nullptr);
    EXPECT_NEAR(m.c.x, 10.0f, 1e-5f);
}

TEST(ideal_move, local_blends_start_from_the_object_and_aim_at_the_relative_key)
{
    mover_ptr object = animated_object();
    object->xform.c = {2, 0, 0, 1};
    move_ideal ideal = blend_record(2);
    ideal.current = key_at(4, 0, 0);
    _matrix m = m4f_identity;
    ideal_move::process_ideal(m, ideal, 1, gtl::weak_ptr<uobject>(object.get()), nullptr);
    // Half way between the object at 2 and the current key at 4 is 3. The target position of 10
    // plays no part: blending toward it would give 6.
    EXPECT_NEAR(m.c.x, 3.0f, 1e-5f);

    m = m4f_identity;
    ideal_move::process_ideal(m, ideal, 1, {}, nullptr);
    EXPECT_NEAR(m.c.x, 0.0f, 1e-6f) << "without the object nothing happens";
    // This test has no fixture to clean up, so it empties the scheduler itself, while the object
    // is still alive.
    g_entity_scheduler.destroy();
}

TEST(ideal_move, keys_the_record_lacks_come_from_the_scripted_motion)
{
    object_test::test_scripted scripted;
    move_ideal ideal = blend_record(2);
    ideal.flags = move_ideal::target_position_given;
    _matrix m = m4f_identity;
    // The scripted motion has no keys yet and refuses the request. The step must then leave the
    // matrix alone instead of going on with an unset key.
    ideal_move::process_ideal(m, ideal, 0, {}, &scripted);
    EXPECT_NEAR(m.c.x, 0.0f, 1e-6f) << "refused keys change nothing";
    ideal_move::process_ideal(m, ideal, 0, {}, nullptr);
    EXPECT_NEAR(m.c.x, 0.0f, 1e-6f);

    // The keys are filed under 2, the time of the record, and 1, the start of its window: the two
    // moments whose keys the record does not bring. The rotation of length 5 must be normalised to
    // give the identity.
    scripted.keys[2.0f] = key_at(0, 0, 0, {0, 0, 0, 5});
    scripted.keys[1.0f] = key_at(0, 0, 0);
    ideal_move::process_ideal(m, ideal, 0, {}, &scripted);
    EXPECT_NEAR(m.c.x, 5.0f, 1e-5f);
    expect_identity_rotation(m, "the asked key is normalised");
}

// A move toward the end key from B at the origin to E, currently at A.
move_ideal toward_end_record(float end_x, float current_x, float time)
{
    move_ideal ideal;
    ideal.flags = move_ideal::toward_end | move_ideal::target_position_given | move_ideal::current_key_given |
                  move_ideal::start_key_given | move_ideal::end_key_given;
    ideal.start = key_at(0, 0, 0);
    ideal.current = key_at(current_x, 0, 0);
    ideal.end = key_at(end_x, 0, 0);
    // The target lies along z while the keys lie along x, so the z of the result shows the
    // progress apart from the keys' own movement.
    ideal.target_position = {0, 0, 8, 0};
    ideal.window_start = 0;
    ideal.window_end = 1;
    ideal.time = time;
    return ideal;
}

_matrix moved_toward_end(const move_ideal& ideal)
{
    _matrix m = m4f_identity;
    ideal_move::process_ideal(m, ideal, 0, {}, nullptr);
    return m;
}

TEST(ideal_move, progress_by_distance_falls_back_to_time_for_keys_too_close)
{
    struct row {
        const char* what;
        float end_x, current_x, time;
        float progress;  // the time of a run by time that gives the same result
    };
    // In the first row the distances alone would give 2e-8 / 5e-8 = 0.4, so a result for 0.3
    // proves the fall back to time. In the second, 2 of 4 units is 0.5 although the time says 0.8.
    const row rows[] = {
        {"keys 5e-8 apart", 0.00000005f, 0.00000002f, 0.3f, 0.3f},
        {"half the distance", 4, 2, 0.8f, 0.5f},
    };
    for (const row& r : rows) {
        move_ideal by_distance = toward_end_record(r.end_x, r.current_x, r.time);
        by_distance.flags |= move_ideal::progress_by_distance;
        const _matrix got = moved_toward_end(by_distance);
        const _matrix expected = moved_toward_end(toward_end_record(r.end_x, r.current_x, r.progress));
        expect_row(got.c, expected.c.x, expected.c.y, expected.c.z, r.what);
        // Two runs that both did nothing would also agree, so this makes sure that there was a
        // movement to compare.
        EXPECT_GT(std::fabs(got.c.z), 0.1f) << r.what << ": the move did run";
    }
}

TEST(ideal_move, moving_toward_the_end_key_reaches_the_target_at_the_end)
{
    const _matrix done = moved_toward_end(toward_end_record(4, 4, 1));
    expect_row(done.c, 0, 0, 8, "the target");
    move_ideal local = toward_end_record(4, 4, 1);
    _matrix m = m4f_identity;
    // The same finished record as above, now local and without an object. Following its toward_end
    // flag would put z at 8.
    ideal_move::process_ideal(m, local, 1, {}, nullptr);
    expect_row(m.c, 0, 0, 0, "local moves blend instead and need the object");
}

} // namespace
