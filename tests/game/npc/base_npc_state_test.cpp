// The NPC body's level data and save state: the level data's keys come back
// as written (the off-mesh penalty held in thousandths, the flag byte's
// bits 0-5 only, a death kind past 2 a normal death), a saved body loaded
// into a fresh one saves the same bytes, and damaged saves (immunity ids
// past their tables, a huge parameter count or script part count, the
// camera bit of a body without cameras) load what is sound with one "!"
// line. The six saved scripts come back with their ids, names and parts.

#include <gtest/gtest.h>

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "formats/content_writers.h"
#include "game/npc/base_npc_cameras.h"
#include "game/npc/simple.h"
#include "level/entity_list_writer.h"
#include "level/level_state_writers.h"
#include "objects/entities/entities_server.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace base_npc_state_cases {

using simple_body = uobject_t<simple, 0, 25>;

// Written after the last record of every archive built here and read back by both load helpers. A
// loader that takes a field too many or too few leaves the reader elsewhere and the value no
// longer matches, so a record out of step shows even when the fields before it look right.
constexpr u32 sentinel = 0x5EA1ED;
constexpr u16 layer_version = 30;

// Callers keep the bytes alive until the archive is gone, so the reader may point straight into
// them.
u_archive_ptr reading(const vfx::bytes& bytes)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// Level data for one body, with its records in the order load_dynamic takes them: the NPC and
// entity heads come first, then the object, effect and entity records, and the NPC's own data
// last. The yaw, in radians, reaches the body only through the object's pose.
vfx::bytes placement(const vfx::npc_level_fields& npc, u8 options, float yaw = 0,
                     const vfx::effect_spawn_fields& effect = {})
{
    _matrix turned = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    turned.set_angles_xyz_preserve_pos_scale(0, yaw, 0);
    vfx::object_spawn_fields object = {.name = "extra"};
    const _vector* rows[3] = {&turned.i, &turned.j, &turned.k};
    // Copies the x, y and z of the three axis rows; the position keeps the spawn record's default.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            object.pose[r][c] = (&rows[r]->x)[c];
    return vfx::archive_bytes(options, [&](u_archive& out) {
        vfx::write_npc_level_head(out, npc);
        vfx::entity_spawn_fields entity;
        vfx::write_entity_head(out, entity);
        vfx::write_object_spawn(out, object);
        vfx::write_effect_spawn(out, effect);
        vfx::write_entity_spawn(out, entity);
        vfx::write_npc_level_data(out, npc);
        out.w_u32(0, "after", "u32", sentinel);
    });
}

// The simple body's save state; its brain's records are the defaults when
// `npc` gives none.
vfx::bytes saved_state(vfx::npc_active_fields npc, u8 options)
{
    if (!npc.brain)
        npc.brain = [](u_archive& out) { vfx::write_simple_brain_active(out, {}); };
    return vfx::archive_bytes(options, [&](u_archive& out) {
        // Object, effect, entity, NPC: the order load_active reads them in. Unlike the level data,
        // the save state has no heads in front.
        vfx::write_object_state(out, {.id = 314});
        vfx::write_effect_state(out, {});
        vfx::write_entity_state(out, {});
        vfx::write_npc_active(out, npc);
        out.w_u32(0, "after", "u32", sentinel);
    });
}

// Points the entity, game and level globals at its own members for one test and moves the clock
// off zero before any body is made. The static helpers pair up: load_placement with placement_of
// for level data, load_state with state_of for the save state.
class base_npc_state : public ::testing::Test {
protected:
    base_npc_state()
    {
        g_entities = &registry;
        g_game = &game;
        g_level = &level;
        clock.advance(10000);
    }
    ~base_npc_state() override
    {
        // The bodies go first, while the globals still lead to living objects. Left to the member
        // destructors, they would be released after the globals are null. The registry is likewise
        // disconnected while g_entities still names it.
        bodies.clear();
        g_level = nullptr;
        g_game = nullptr;
        registry.disconnect();
        g_entities = nullptr;
    }
    // The fixture holds the body until the test ends, so the reference stays good while later
    // calls grow the vector, which moves only the pointers. Health is set before _construct, so
    // the body is alive when it is built.
    simple_body& make_body()
    {
        gtl::intrusive_ptr<simple_body> made(new simple_body);
        made->health = 100;
        made->_construct();
        bodies.push_back(made);
        return *made;
    }
    // True only when the body read exactly its own records and the archive met no failure; a false
    // result says nothing about which fields were set before that point.
    static bool load_placement(base_npc& body, const vfx::bytes& bytes)
    {
        u_archive_ptr in = reading(bytes);
        body.load_dynamic(*in, layer_version);
        return in->r_u32(0, "after") == sentinel && !in->failed();
    }
    static bool load_state(base_npc& body, const vfx::bytes& bytes)
    {
        u_archive_ptr in = reading(bytes);
        body.load_active(*in, layer_version);
        return in->r_u32(0, "after") == sentinel && !in->failed();
    }
    // Ends with the sentinel like placement does, so the result can go straight back into
    // load_placement.
    static vfx::bytes placement_of(base_npc& body, u8 options)
    {
        return vfx::archive_bytes(options, [&](u_archive& out) {
            body.save_dynamic(out);
            out.w_u32(0, "after", "u32", sentinel);
        });
    }
    static vfx::bytes state_of(base_npc& body, u8 options)
    {
        return vfx::archive_bytes(options, [&](u_archive& out) {
            body.save_active(out);
            out.w_u32(0, "after", "u32", sentinel);
        });
    }

    level_test::manual_clock clock;
    entities_server registry;
    support::plain_game game;
    support::frame_level level;
    std::vector<gtl::intrusive_ptr<simple_body>> bodies;
};

TEST_F(base_npc_state, the_level_data_comes_back_as_written)
{
    struct row {
        const char* what;
        vfx::npc_level_fields written;
        // What the body keeps when it differs from what was written.
        u8 flags_back;
        u8 dying_from_back;
    };
    vfx::npc_level_fields plain;
    vfx::npc_level_fields full = {.fully_dead = true,
                                  .dying_from = 2,
                                  .flags = 0x3F,
                                  .luminocity = 0.25f,
                                  .shoot_dispersion_coef = 1.5f,
                                  .hit_power_coef = 0.5f,
                                  .hit_impulse_coef = 2,
                                  .offmesh_penalty = 3,
                                  .offmesh_reuse_delay = 700,
                                  .offmesh_inter_reuse_delay = 900,
                                  .damage_handle_preset = 4,
                                  .dying = false};
    vfx::npc_level_fields high_bits = plain;
    // 0xC2 has bits 7, 6 and 1 set; keeping bits 0-5 leaves 0x02, the value its row expects.
    high_bits.flags = 0xC2;
    vfx::npc_level_fields past_two = plain;
    past_two.dying_from = 7;
    vfx::npc_level_fields huge_penalty = plain;
    // In thousandths this is 1073741824 * 1000, about 1.07e12, far past the 2147483647 an s32 can
    // hold.
    huge_penalty.offmesh_penalty = 1 << 30;
    const row rows[] = {
        {"the defaults", plain, 0, 0},
        {"every key set", full, 0x3F, 2},
        {"bits 6 and 7 of the flag byte", high_bits, 0x02, 0},
        {"a death kind past 2", past_two, 0, 0},
    };
    {
        // Kept out of the table because the row check multiplies the written penalty by 1000 and
        // knows no upper bound. The expected 2147483520 is 2^31 - 128, the largest float below
        // 2^31.
        simple_body& body = make_body();
        ASSERT_TRUE(load_placement(body, placement(huge_penalty, 0x10)));
        EXPECT_EQ(body.offmesh_penalty_value, 2147483520) << "a penalty past an s32 holds the largest it keeps";
    }
    for (u8 options : {u8(0x10)})
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            simple_body& body = make_body();
            const vfx::bytes written = placement(r.written, options);
            ASSERT_TRUE(load_placement(body, written));
            EXPECT_EQ(body.fully_dead, r.written.fully_dead);
            EXPECT_EQ(body.dying_from, r.dying_from_back);
            // The level's flag byte is only a field inside npc_flags, so it is masked and shifted
            // down before it is compared; the IK bit checked next lies outside what the level
            // wrote.
            EXPECT_EQ((body.npc_flags & base_npc_flag::level_data) >> base_npc_flag::level_data_shift, r.flags_back);
            EXPECT_NE(body.npc_flags & base_npc_flag::update_ik, 0u) << "the level sets the IK bit";
            EXPECT_EQ(body.luminocity, r.written.luminocity);
            EXPECT_EQ(body.shoot_dispersion_coef, r.written.shoot_dispersion_coef);
            EXPECT_EQ(body.hit_power_coef, r.written.hit_power_coef);
            EXPECT_EQ(body.hit_impulse_coef, r.written.hit_impulse_coef);
            // The penalty is the one delay or cost here that changes units: 3 in the level data is
            // held as 3000, while 700 and 900 stay as they are.
            EXPECT_EQ(body.offmesh_penalty_value, r.written.offmesh_penalty * 1000);
            EXPECT_EQ(body.offmesh_reuse_delay_value, r.written.offmesh_reuse_delay);
            EXPECT_EQ(body.offmesh_inter_reuse_delay_value, r.written.offmesh_inter_reuse_delay);
            EXPECT_EQ(body.damage_handle_preset, r.written.damage_handle_preset);
            EXPECT_EQ(body.vs_immunities[13], 1.0f);
            // The second save is compared with the first, not with the bytes written at the start:
            // a row whose flag bits or death kind were dropped on loading no longer holds what was
            // written. From the first save on, nothing may change.
            const vfx::bytes saved = placement_of(body, options);
            simple_body& fresh = make_body();
            ASSERT_TRUE(load_placement(fresh, saved));
            EXPECT_EQ(fresh.offmesh_penalty_value, body.offmesh_penalty_value) << "written back in the file's units";
            EXPECT_EQ(fresh.npc_flags, body.npc_flags);
            EXPECT_EQ(fresh.dying_from, body.dying_from);
            EXPECT_EQ(placement_of(fresh, options), saved) << "loaded and saved again, the same bytes";
        }
}

TEST_F(base_npc_state, the_level_sets_the_body_angles_from_its_transform_wrapped)
{
    struct row {
        float angle, wrapped;
    };
    // Angles come back within half a turn of zero: 3.5 becomes 3.5 - 6.2832 = -2.7832, and 7
    // becomes 0.7168. The positive half turn in the last row comes back negative.
    const row rows[] = {{0, 0}, {1, 1}, {-1, -1}, {3.5f, 3.5f - 6.28318531f}, {-3.5f, 6.28318531f - 3.5f},
                        {7, 7 - 6.28318531f}, {3.14159265f, -3.14159265f}};
    for (const row& r : rows)
        EXPECT_NEAR(base_npc::wrap_angle(r.angle), r.wrapped, 1e-5f) << r.angle;

    // The 0.75 goes in as a rotation matrix and must come out as the same angle, for the head as
    // well as the body, so the two start aligned.
    simple_body& body = make_body();
    ASSERT_TRUE(load_placement(body, placement({}, 0x10, 0.75f)));
    EXPECT_NEAR(body.body_angles.y, 0.75f, 1e-5f);
    EXPECT_NEAR(body.head.y, 0.75f, 1e-5f);
}

// A body placed with a start-up animation is left alone by its brain:
// the brain's target action is "do_not_disturb".
TEST_F(base_npc_state, a_startup_animation_asks_the_brain_not_to_disturb)
{
    // The control case: without it, a brain that always asked not to be disturbed would pass.
    simple_body& plain_body = make_body();
    ASSERT_TRUE(load_placement(plain_body, placement({}, 0x10)));
    ASSERT_NE(plain_body.base_brains(), nullptr);
    EXPECT_NE(plain_body.base_brains()->target_action, str_shared("do_not_disturb"));
    simple_body& animated = make_body();
    ASSERT_TRUE(load_placement(animated, placement({}, 0x10, 0, {.startup_animation = "idle"})));
    EXPECT_EQ(animated.base_brains()->target_action, str_shared("do_not_disturb"));
}

TEST_F(base_npc_state, a_saved_body_loaded_into_a_fresh_one_saves_the_same_bytes)
{
    // Both bodies load the same placement first, so what differs between them afterwards comes
    // from the save state alone. The values set below are mostly distinct, which makes two swapped
    // fields show.
    simple_body& first = make_body();
    ASSERT_TRUE(load_placement(first, placement({}, 0x10)));
    first.head = {0.1f, 0.2f, 0.3f};
    first.body_angles = {0.4f, 0.5f, 0.6f};
    first.move_angles = {-1, -2, -3};
    first.ai_pos = {1, 2, 3};
    first.cur_vis_frame = 40;
    first.prev_vis_frame = 39;
    first.anim_speed_coef_value = 0.5f;
    first.vs_immunities_set = true;
    first.vs_immunities[5] = 0.25f;
    first.vs_immunities_scr[2] = 3;
    first.npc_flags |= base_npc_flag::ai_pos_pending;
    // script() gives a script to fill in for the slot; the checks further down read scripts[]
    // instead, where a slot without a script stays null.
    ai_script& motion = first.script(base_npc::motion_script);
    motion._id = ai::scripts(16);
    motion._name = str_shared("demo_motion");
    ai_script_part* stop = motion.parts.add(ai::parts(97), uskeleton::variant::number(2.5f), {}, {}, {});
    ASSERT_TRUE(stop);
    // Set before the next part is added, so the pointer need not survive the list growing.
    stop->_on_enter = true;
    motion.parts.add_on_exit(ai::parts(90));
    motion._interrupts.set(ai::precond_see_enemy);
    motion._neg_interrupts.set(ai::precond_too_close_in_melee);
    first.script(base_npc::interest_script)._name = str_shared("demo_crate");
    // Named on purpose: an untouched script would be missing after the load in any case, and its
    // absence would prove nothing.
    first.script(base_npc::cover_escape_script)._name = str_shared("not_saved");
    for (u8 options : {u8(0x10)}) {
        const vfx::bytes saved = state_of(first, options);
        simple_body& second = make_body();
        ASSERT_TRUE(load_placement(second, placement({}, 0x10)));
        ASSERT_TRUE(load_state(second, saved));
        EXPECT_EQ(second.head.y, 0.2f);
        EXPECT_EQ(second.move_angles.z, -3.0f);
        EXPECT_EQ(second.ai_pos.x, 1.0f);
        EXPECT_EQ(second.prev_vis_frame, 39u);
        EXPECT_EQ(second.anim_speed_coef(), 0.5f);
        EXPECT_TRUE(second.vs_immunities_set);
        EXPECT_EQ(second.vs_immunities[5], 0.25f);
        EXPECT_EQ(second.vs_immunities_scr[2], 3.0f);
        EXPECT_NE(second.npc_flags & base_npc_flag::ai_pos_pending, 0u);
        ASSERT_TRUE(second.scripts[base_npc::motion_script]);
        const ai_script& loaded = *second.scripts[base_npc::motion_script];
        EXPECT_EQ(loaded._id, ai::scripts(16));
        EXPECT_STREQ(loaded._name.c_str(), "demo_motion");
        ASSERT_EQ(loaded.parts.size(), 2u);
        EXPECT_EQ(loaded.parts[0].code, ai::parts(97));
        EXPECT_TRUE(loaded.parts[0]._on_enter && !loaded.parts[0]._on_exit && loaded.parts[1]._on_exit);
        EXPECT_EQ(loaded.parts[0]._data_0.fp32(), 2.5f);
        EXPECT_TRUE(loaded._interrupts == motion._interrupts && loaded._neg_interrupts == motion._neg_interrupts);
        ASSERT_TRUE(second.scripts[base_npc::interest_script]);
        EXPECT_STREQ(second.scripts[base_npc::interest_script]->_name.c_str(), "demo_crate");
        EXPECT_FALSE(second.scripts[base_npc::goto_script]) << "an empty record makes no script";
        EXPECT_FALSE(second.scripts[base_npc::cover_escape_script]) << "the cover-escape script is not saved";
        // Comparing whole saves also covers the fields not checked one by one above.
        EXPECT_EQ(state_of(second, options), saved);
    }
}

// A body that saves and loads with the same mistake still passes its own round trip; records from
// a separate writer catch that.
TEST_F(base_npc_state, the_writers_form_is_the_bodys_own)
{
    simple_body& body = make_body();
    ASSERT_TRUE(load_placement(body, placement({}, 0x10)));
    const vfx::bytes written = saved_state({.brain = [](u_archive& out) { vfx::write_simple_brain_active(out, {}); }}, 0x10);
    EXPECT_TRUE(load_state(body, written)) << "the body reads the writer's records to their end";
}

TEST_F(base_npc_state, damaged_saves_load_what_is_sound)
{
    struct row {
        const char* what;
        vfx::npc_active_fields fields;
        const char* line;
    };
    vfx::npc_active_fields past_table;
    // The table's last id is 13, so 14 and 255 must be refused, while 3 before them and 13 after
    // them are good.
    past_table.immunities = {{3, 0.5f}, {14, 9}, {255, 9}, {13, 0.75f}};
    vfx::npc_active_fields past_scr;
    past_scr.immunities_scr = {{3, 9}, {1, 2}};
    vfx::npc_active_fields huge_count;
    huge_count.param_count = 0xFFFFFFFF;
    vfx::npc_active_fields huge_script;
    // Only one part code is stored, so the 70000 is a false count with nothing behind it.
    huge_script.scripts = {{.name = "demo_goto", .part_codes = {1}, .part_count = 70000}};
    const row rows[] = {
        {"a script of 70000 parts", huge_script, "a saved AI script 'demo_goto' of 70000 parts"},
        {"immunity ids 14 and 255", past_table, "\"_vs_immunities\" entry 14"},
        {"a script immunity id 3", past_scr, "\"_vs_immunities_scr\" entry 3"},
        {"a parameter count of 0xFFFFFFFF", huge_count, "saved graph parameters"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        simple_body& body = make_body();
        ASSERT_TRUE(load_placement(body, placement({}, 0x10)));
        // The load's result is ignored because a false count may leave the reader off the
        // sentinel; the rows ask only for the error line and for a body whose graph values stayed
        // empty. For 0xFFFFFFFF that means the count was never used as a size.
        support::log_capture log;
        (void)load_state(body, saved_state(r.fields, 0x10));
        EXPECT_TRUE(log.has_error(r.line));
        EXPECT_EQ(body.graph_values().size(), 0u);
    }
    simple_body& body = make_body();
    ASSERT_TRUE(load_placement(body, placement({}, 0x10)));
    // Here the load must succeed: a refused immunity entry is still read, value included, so the
    // next entry and the sentinel are found in their places.
    ASSERT_TRUE(load_state(body, saved_state(past_table, 0x10)));
    EXPECT_EQ(body.vs_immunities[3], 0.5f);
    EXPECT_EQ(body.vs_immunities[13], 0.75f) << "the entries after a bad one load";
}

// Past the 255 parts a script once held, and a count past the list's
// 65,535 with its parts missing: that one reads no part and makes no slot.
TEST_F(base_npc_state, a_script_loads_whole_up_to_the_lists_bound)
{
    // With ~0u the writer stores the true number of codes, so the first case loads as 300 parts.
    // In the second, 65536 is one past the bound and only two codes follow it.
    const struct {
        u32 parts, stored_count;
        bool read;
    } cases[] = {{300, ~0u, true}, {2, 65536, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored_count);
        simple_body& body = make_body();
        ASSERT_TRUE(load_placement(body, placement({}, 0x10)));
        vfx::npc_active_fields fields;
        fields.scripts = {{.name = "long",
                           .part_codes = std::vector<u32>(c.parts, u32(ai::part_wait)),
                           .part_count = c.stored_count}};
        support::log_capture log;
        EXPECT_EQ(load_state(body, saved_state(fields, 0x10)), c.read);
        EXPECT_EQ(bool(body.scripts[base_npc::motion_script]), c.read);
        // A refused script leaves the slot null, so its parts are looked at only when one was
        // read.
        if (c.read) {
            EXPECT_EQ(body.scripts[base_npc::motion_script]->parts.size(), c.parts);
        }
        EXPECT_EQ(log.has_error("a saved AI script 'long'"), !c.read);
    }
}

TEST_F(base_npc_state, the_camera_bit_makes_the_cameras_before_reading_them)
{
    simple_body& body = make_body();
    ASSERT_TRUE(load_placement(body, placement({}, 0x10)));
    ASSERT_EQ(body.cameras(), nullptr);
    vfx::npc_active_fields fields;
    // These bits announce the shot effector and the cameras, neither of which the body has yet;
    // loading must make both before it can read their records.
    fields.flags = 0x04 | 0x08;
    // The effector's record stands before the cameras', so a camera speed of 3 comes back only if
    // the effector's was read to its end.
    fields.effector.old_h = 0.5f;
    fields.cameras.speed = 3;
    fields.cameras.third_person_view = 1;
    ASSERT_TRUE(load_state(body, saved_state(fields, 0x10)));
    ASSERT_NE(body.cameras(), nullptr);
    EXPECT_EQ(body.cameras()->speed, 3.0f) << "the set's record follows the effector's";
    EXPECT_EQ(body.third_person_view, 1);
    ASSERT_NE(body.shot_effector(), nullptr);

    simple_body& plain = make_body();
    ASSERT_TRUE(load_placement(plain, placement({}, 0x10)));
    const vfx::bytes without = state_of(plain, 0x10);
    // Gives the body its cameras after the first save was taken, so the same body is measured
    // without and with them.
    plain.init_view();
    EXPECT_GT(state_of(plain, 0x10).size(), without.size()) << "only a body with cameras writes their records";
}

} // namespace base_npc_state_cases
