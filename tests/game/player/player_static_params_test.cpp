// The player's class record: the fields in order with their load rules
// (vision clamps, ghost-time order, the money item by version, the fixed
// convergence, the restore timeout), the health sets sorted and chosen by
// health, the balance sets in fixed point with their floor, short and empty
// balance arrays, and the flat save.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/strings/u_identifier.h"
#include "game/npc/base_npc_cameras.h"
#include "game/player/player_settings.h"
#include "game/player/player_static_params.h"
#include "game_data/player_class_writer.h"
#include "support/log_capture.h"

namespace player_params_cases {

using params = cplayer::static_params;

// The reader is given a pointer and a length, so callers keep the bytes in a named local for as
// long as they read. The result can be null and is checked before use.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// The record as the class manager reads it: the version, then the rest.
params loaded(const vfx::player_class_fields& fields, u8 options = 0)
{
    const vfx::bytes bytes = vfx::player_class_record(fields, options);
    u_archive_ptr in = reader_of(bytes);
    params p;
    // The version is an argument, so it is read before load starts, and load finds the archive at
    // the first field after it. If no archive could be made, the caller gets default parameters.
    if (in)
        p.load(*in, in->r_u16(0, "version"));
    return p;
}

TEST(player_class, the_demo_record_loads_in_both_forms_and_versions)
{
    // Each version is tried with and without debug information, so a field read under the wrong
    // name or type fails in one form even if the other lets it pass.
    for (u16 version : {u16(26), u16(27)})
        for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " options " << int(options));
            vfx::player_class_fields fields = vfx::demo_player_class();
            fields.version = version;
            // Both the number and the name are given, so the result shows which of them the
            // version made the loader use.
            fields.money_id = 77;
            fields.money_name = "money_pack";
            fields.names["sprint_camera_track"] = "sprint";
            // The marker goes on the set written second and is looked for in set 0 after loading,
            // so it also shows that the particles move with their threshold when the sets are
            // sorted.
            fields.health_sets[1].particles[2] = "blood_bottom";
            // A distinct value in the field read last: one field too many or too few before it
            // would shift the reading and spoil this number.
            fields.numbers["ghost_danger_time"] = 1234;
            support::log_capture log;
            const params p = loaded(fields, options);
            EXPECT_TRUE(p.cameras->first_eye_cam.first_eye) << "the human's part came first";
            EXPECT_EQ(p.physics.jump_speed, 4.5f) << "the body's movement record, before the cameras";
            EXPECT_EQ(p.physics.box_size[0].y, 0.9f);
            EXPECT_EQ(p.physics.mass, 80.0f);
            EXPECT_EQ(p.cameras->station_cam.limit_pitch_min_ratio, 0.2f);
            EXPECT_FLOAT_EQ(p.lean_angle, 0.3f);
            EXPECT_EQ(p.rot_speed.z, 3.0f);
            EXPECT_EQ(p.convergence, params::default_convergence) << "the file's 0.18 is not kept";
            EXPECT_EQ(p.walk_accel, 4.0f);
            EXPECT_EQ(p.joy_walk_threshold, 0.5f);
            EXPECT_EQ(p.sprint_camera_track, str_shared("sprint"));
            EXPECT_FLOAT_EQ(p.boost_threshold, 0.8f);
            // Up to version 26 the item is stored by name and turned into an identifier while
            // loading; version 27 stores the number itself, here 77.
            EXPECT_EQ(p.sdata_money, version <= 26 ? u_identifier("money_pack").value() : 77u);
            EXPECT_EQ(p.after_load_damage_restore_timeout, 3000u);
            EXPECT_EQ(p.ghost_danger_time, 1234u) << "the last field read";
            ASSERT_EQ(p.health_sets.size(), 3u);
            EXPECT_EQ(p.health_sets[0].threshold, 1.0f) << "highest first";
            EXPECT_EQ(p.health_sets[0].particles_bottom, str_shared("blood_bottom"));
            EXPECT_EQ(p.health_sets[2].threshold, 0.3f);
            ASSERT_EQ(p.balance_sets.size(), 6u);
            // 2.0 * 128 = 256.
            EXPECT_EQ(p.balance_sets[4].wound_power, 256) << "2.0 in steps of 1/128";
            EXPECT_EQ(p.balance_sets_xbox.size(), 1u);
            EXPECT_FALSE(log.has("!G")) << "a whole record says nothing";
        }
}

TEST(player_class, a_version_26_file_without_a_money_name_has_no_money_item)
{
    vfx::player_class_fields fields = vfx::demo_player_class();
    fields.version = 26;
    // All bits set is the value for no item; it must not become the identifier of an empty name.
    EXPECT_EQ(loaded(fields).sdata_money, 0xFFFFFFFFu);
}

TEST(player_class, load_rules_clamp_the_vision_order_the_ghost_times_and_mend_the_restore_timeout)
{
    struct row {
        const char* what;
        // The fields to write, by their names in the file; the columns after it are the values
        // expected once load has applied its rules.
        std::map<std::string, double> numbers;
        float range, bwd_range, fov;
        u32 update_time, ghost_max, ghost_strict, restore_timeout;
    };
    // The range is held to 10..1000, the backward range to 5..10, the field of view to 10..179
    // degrees in radians. Strict time is lifted to at least danger time, and max time to at least
    // strict time: 3000, 2000 and a danger of 5000 give 5000 and 5000. A restore timeout of 0 or
    // above 0x80000000 becomes 1, while 0x80000000 itself is kept.
    const row rows[] = {
        {"a fov of 0 is 10 degrees, a short range 10, update times at most 500",
         {{"player_vision_fov", 0}, {"player_vision_range", 1}, {"player_vision_bwd_range", 1},
          {"player_vision_min_update_time", 1000}, {"after_load_damage_restore_timeout", 0}},
         10, 5, 0.1745329f, 500, 0, 0, 1},
        {"a fov of 3.2 is 179 degrees, ranges at their tops",
         {{"player_vision_fov", 3.2}, {"player_vision_range", 5000}, {"player_vision_bwd_range", 20},
          {"after_load_damage_restore_timeout", 0xFFFFFFFF}},
         1000, 10, 3.1241393f, 0, 0, 0, 1},
        {"danger past strict and max lifts both",
         {{"ghost_max_time", 3000}, {"ghost_strict_time", 2000}, {"ghost_danger_time", 5000},
          {"player_vision_range", 70}, {"player_vision_bwd_range", 8}, {"player_vision_fov", 1},
          {"after_load_damage_restore_timeout", 0x80000001}},
         70, 8, 1, 0, 5000, 5000, 1},
        {"ordered times and a timeout of 0x80000000 stay",
         {{"ghost_max_time", 9000}, {"ghost_strict_time", 2000}, {"ghost_danger_time", 1000},
          {"player_vision_range", 70}, {"player_vision_bwd_range", 8}, {"player_vision_fov", 1},
          {"after_load_damage_restore_timeout", 0x80000000}},
         70, 8, 1, 0, 9000, 2000, 0x80000000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vfx::player_class_fields fields = vfx::demo_player_class();
        // Replaces the demo's numbers as a whole, so a field the row leaves out is read as 0. That
        // is why the first two rows expect ghost times of 0.
        fields.numbers = r.numbers;
        const params p = loaded(fields);
        EXPECT_FLOAT_EQ(p.player_vision.range, r.range);
        EXPECT_FLOAT_EQ(p.player_vision.bwd_range, r.bwd_range);
        EXPECT_FLOAT_EQ(p.player_vision.fov, r.fov);
        EXPECT_EQ(p.player_vision.min_update_time, r.update_time);
        EXPECT_EQ(p.ghost_max_time, r.ghost_max);
        EXPECT_EQ(p.ghost_strict_time, r.ghost_strict);
        EXPECT_EQ(p.after_load_damage_restore_timeout, r.restore_timeout);
    }
}

TEST(player_class, balance_values_are_fixed_point_with_seven_fraction_bits)
{
    struct row {
        float v;
        bool floor_small;
        u16 stored;
    };
    // The value times 128 is cut, not rounded: 0.01 gives 1.28 and is stored as 1, 0.005 gives
    // 0.64 and is stored as 0. With the floor on, a result of 0 becomes 1, so a small factor never
    // turns into none. Negative values and NaN end at 0, and 600 * 128 = 76800 stops at the 16-bit
    // top, 65535.
    const row rows[] = {
        {1.0f, false, 128},      {0.5f, false, 64},    {1.0f / 128, false, 1}, {0.005f, true, 1},
        {0.005f, false, 0},      {0.01f, true, 1},     {2.25f, true, 288},     {1000, false, 65535},
        {-1, false, 0},          {-1000, false, 0},    {600, false, 65535},    {0, true, 1},
        {std::numeric_limits<float>::quiet_NaN(), false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.v << (r.floor_small ? " floored" : ""));
        EXPECT_EQ(params::balance_set_rec::quantize(r.v, r.floor_small), r.stored);
    }
    vfx::player_class_fields fields = vfx::demo_player_class();
    // Factor 17 is loaded with the floor on, so 0.005 comes out as 1 and not 0. Factor 0 is a
    // plain 1.0, stored as 128.
    fields.balance_sets[0].factors[17] = 0.005f;
    fields.balance_sets[0].factors[0] = 1.0f;
    fields.balance_sets[0].ranger_mode = true;
    fields.balance_sets[0].filters_cost_mod = 1.5f;
    const params p = loaded(fields);
    EXPECT_EQ(p.balance_sets[0].hit_apply_speed, 1) << "reads back as 0.0078125";
    // Compared exactly, since 1/128 is a power of two and has no rounding error as a float.
    EXPECT_EQ(params::balance_set_rec::factor(p.balance_sets[0].hit_apply_speed), 0.0078125f);
    EXPECT_EQ(p.balance_sets[0].health_restore, 128);
    EXPECT_TRUE(p.balance_sets[0].ranger_mode);
    // This one stays a float and is not put into steps of 1/128.
    EXPECT_EQ(p.balance_sets[0].filters_cost_mod, 1.5f);
}

TEST(player_class, a_short_balance_array_answers_its_last_record_and_an_empty_one_a_neutral_record)
{
    vfx::player_class_fields fields = vfx::demo_player_class();
    fields.balance_sets.resize(2);
    {
        support::log_capture log;
        const params p = loaded(fields);
        // The shortage is reported once, at loading; the lookups below then clamp the difficulty
        // without a word.
        EXPECT_EQ(log.count("!G player: 2 balance sets for 6 difficulties"), 1);
        // Addresses are compared, so this proves that the last record itself is returned and not a
        // copy or a default with equal values.
        EXPECT_EQ(&p.balance_set(5), &p.balance_sets[1]) << "the hardest difficulty reads the last record";
        EXPECT_EQ(&p.balance_set(1), &p.balance_sets[1]);
        EXPECT_EQ(&p.balance_set(0), &p.balance_sets[0]);
    }
    fields.balance_sets.clear();
    const params p = loaded(fields);
    ASSERT_EQ(p.balance_sets.size(), 1u) << "record 0 exists";
    // Difficulty 3 is clamped to the one record there is. Its factors are 128, that is 1.0, so
    // multiplying by them changes nothing.
    const params::balance_set_rec& neutral = p.balance_set(3);
    EXPECT_EQ(neutral.wound_power, 128);
    EXPECT_EQ(neutral.hit_apply_speed, 128);
    EXPECT_EQ(neutral.filters_cost_mod, 1.0f);
    EXPECT_FALSE(neutral.crosshair || neutral.ranger_mode || neutral.change_filter_on_end);
}

TEST(player_class, a_balance_array_keeps_at_most_65535_records_and_never_none)
{
    using record = params::balance_set_rec;
    struct row {
        const char* what;
        u32 written;
        size_t kept;
        int logged;
    };
    // The number of records kept has to fit 16 bits and is never 0, so a lookup has a record to
    // answer with even for an empty array.
    const row rows[] = {
        {"no records: one default", 0, 1, 0},
        {"two as written", 2, 2, 0},
        {"the 16-bit count's top", balance_set_max_records, balance_set_max_records, 0},
        {"two past it are dropped", balance_set_max_records + 2, balance_set_max_records, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const vfx::bytes bytes = vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) {
            {
                // The inner block closes the array before the next field is written; otherwise
                // "after" would land inside the still open array.
                auto records = out.w_array(0, "set", "rec_%04d", r.written);
                record each;
                for (u32 i = 0; i < r.written; ++i) {
                    // Record 1 alone differs, so finding 64 at index 1 shows that the records kept
                    // their order.
                    each.loot = i == 1 ? 64 : record::one;
                    each.save(**records->next());
                }
            }
            out.w_u32(0, "after", "u32", 7);
        });
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        // Starts with three stale records. The load must replace them: with none written the size
        // ends at 1, not at 3 or 4.
        std::vector<record> set(3);
        support::log_capture log;
        load_balance_set(*in, set, "set");
        EXPECT_EQ(set.size(), r.kept);
        EXPECT_EQ(log.count("!G player: set holds 2 records past the 65535"), r.logged);
        // The marker behind the array is found only if the reader has consumed each record
        // written, including those it did not keep.
        EXPECT_EQ(in->r_u32(0, "after"), 7u) << "the dropped records are read past";
        if (r.written >= 2) {
            EXPECT_EQ(set[1].loot, 64) << "0.5 in 1/128 steps";
        }
        if (r.written == 0) {
            EXPECT_EQ(set[0].loot, record::one) << "the default record";
        }
    }

    // The way back: what save_balance_set writes, load_balance_set must read with the same names
    // and order, the factor as well as the flag.
    std::vector<record> saved(2);
    saved[1].loot = 64;
    saved[1].ranger_mode = true;
    const vfx::bytes bytes = vfx::archive_bytes(
        archive_def::inline_sections, [&](u_archive& out) { save_balance_set(out, saved, "set"); });
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    std::vector<record> loaded_back;
    load_balance_set(*in, loaded_back, "set");
    ASSERT_EQ(loaded_back.size(), 2u);
    EXPECT_EQ(loaded_back[1].loot, 64);
    EXPECT_EQ(record::factor(loaded_back[1].loot), 0.5f);
    EXPECT_TRUE(loaded_back[1].ranger_mode);
}

TEST(player_class, the_health_set_is_the_band_that_holds_the_health)
{
    const params p = loaded(vfx::demo_player_class());
    struct row {
        float health;
        float threshold;
    };
    // The demo's thresholds are 1, 0.6 and 0.3, and a set holds the health strictly below its
    // threshold down to the next one. So 0.6 still belongs to the set of 1, and 0.599 to that of
    // 0.6. Full health, and values below 0 or above 1, have no set; a threshold of -1 in a row
    // stands for that.
    const row rows[] = {{0.75f, 1},    {0.6f, 1},   {0.599f, 0.6f}, {0.1f, 0.3f},
                        {0, 0.3f},     {1, -1},     {-0.01f, -1},   {1.5f, -1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.health);
        const params::health_set_rec* set = p.current_health_set(r.health);
        if (r.threshold < 0) {
            EXPECT_EQ(set, nullptr);
        } else {
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->threshold, r.threshold);
        }
    }
    // An empty list must answer null as well, so callers have to check the pointer before use.
    EXPECT_EQ(params().current_health_set(0.5f), nullptr) << "no sets, no band";
}

TEST(player_class, the_flat_save_loads_back_as_the_same_record)
{
    vfx::player_class_fields fields = vfx::demo_player_class();
    fields.money_id = 5;
    fields.numbers["l_strafe_yaw"] = 0.75;
    fields.balance_sets[2].factors[17] = 0.005f;
    fields.names["jump_in_track"] = "jump_in";
    const params first = loaded(fields);
    // Sections in place: the flat form of the animation parameters is that
    // of the file.
    const vfx::bytes flat = vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) {
        // load takes the version as an argument and save does not write it, so it is put in front
        // by hand. With 27 the money item travels as its number 5, without a name.
        out.w_u16(0, "version", "u16", 27);
        first.save(out);
        out.w_u32(0, "after", "u32", 11);
    });
    u_archive_ptr in = reader_of(flat);
    ASSERT_TRUE(in);
    params second;
    second.load(*in, in->r_u16(0, "version"));
    // If save and load disagreed on a single field, this marker would be read from the wrong
    // place.
    EXPECT_EQ(in->r_u32(0, "after"), 11u) << "every field written is read";
    EXPECT_EQ(second.l_strafe_yaw, 0.75f);
    EXPECT_EQ(second.sdata_money, 5u);
    EXPECT_EQ(second.jump_in_track, str_shared("jump_in"));
    // A stored 1 is written as 0.0078125, and that times 128 is exactly 1 again, so repeated
    // saving and loading does not drift.
    EXPECT_EQ(second.balance_sets[2].hit_apply_speed, 1) << "1/128 saved, stored as 1 again";
    EXPECT_EQ(second.balance_sets[4].wound_power, first.balance_sets[4].wound_power);
    EXPECT_EQ(second.health_sets[1].threshold, 0.6f);
    EXPECT_EQ(second.ghost_max_time, first.ghost_max_time);
    EXPECT_EQ(second.player_vision.fov, first.player_vision.fov);
}

TEST(player_class, a_cut_record_reads_what_is_there_and_keeps_defaults_for_the_rest)
{
    vfx::player_class_fields fields = vfx::demo_player_class();
    // The record ends early, right behind the Xbox balance sets, so the fields after them are
    // missing from the archive.
    fields.cut = 28;
    const params p = loaded(fields);
    EXPECT_EQ(p.walk_accel, 4.0f) << "early fields are read";
    EXPECT_EQ(p.balance_sets.size(), 6u);
    EXPECT_EQ(p.balance_sets_xbox.size(), 1u) << "the last field there";
    // Missing numbers come back as 0 and still pass through the load rules: the timeout 0 becomes
    // 1 and the vision range 0 becomes 10. The rules therefore must run on a short record too.
    EXPECT_EQ(p.after_load_damage_restore_timeout, 1u) << "a missing timeout is mended too";
    EXPECT_FLOAT_EQ(p.player_vision.range, 10.0f) << "the archive's 0, clamped";
}

TEST(player_class, the_registered_class_reads_its_six_motions_after_the_players_fields)
{
    vfx::player_class_fields fields = vfx::demo_player_class();
    // Six different names in file order. The checks take the first and the last, so a motion
    // skipped or read twice in between would shift the last one.
    fields.motions = {"g2p", "p2g", "g2g", "mask_on", "mask_off", "stab"};
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::bytes bytes = vfx::player_class_record(fields, options);
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        player_new_static_params p;
        p.load(*in, in->r_u16(0, "version"));
        // A player's own field is checked along with the motions, so the derived load has to run
        // the base part first and leave the archive right at the motions.
        EXPECT_EQ(p.ghost_max_time, 3000u);
        EXPECT_EQ(p.motions[player_new_static_params::gun2pistol], str_shared("g2p"));
        EXPECT_EQ(p.motions[player_new_static_params::knife_fast_stab], str_shared("stab"));
    }
}

} // namespace player_params_cases
