// The brain's class record: a round trip with and without names, the
// angles kept in radians, empty arrays, the delta presets' choice, and
// damaged records (counts past the data or the cap, distances that are no
// number) leaving the class's defaults with a "!" line.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game_data/human_brain_writer.h"
#include "objects/kinds/brain_static_params.h"
#include "support/log_capture.h"

namespace brain_static_params_cases {

using params = ai_brain_unit_static_params;

u_archive_ptr reading(const vfx::bytes& stored)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(stored.data(), s32(stored.size()))));
}

// Loads into a freshly constructed record, so a field that save or load skipped would show its
// default instead of the written value.
params read_back(const params& written, u8 options)
{
    params read;
    read.load(*reading(vfx::archive_bytes(options, [&](u_archive& out) { written.save(out); })), 0);
    return read;
}

TEST(brain_static_params, a_record_reads_back_in_file_order_with_or_without_names)
{
    params written = vfx::demo_human_brain_record();
    // -90 degrees is about -1.5708 radians. The record holds degrees, so the value is converted on
    // save and again on load, and the check below allows 1e-3 degrees for rounding.
    written.delta_presets[0].hit_min_angle = -90.0f * 0.017453292f;
    written.group_melee_dist = 7;
    for (const u8 options : {u8(0), u8(0x34)}) {
        SCOPED_TRACE(int(options));
        const params read = read_back(written, options);
        EXPECT_EQ(read.crit_damage_falloff, 50.0f);
        EXPECT_EQ(read.silent_death_restore_time, 5000u);
        EXPECT_EQ(read.look_head_clamp_y[2].x, 1.2f);
        ASSERT_EQ(read.melee_attacks.size(), 1u);
        EXPECT_EQ(read.melee_attacks[0].key, str_shared("demo_punch"));
        EXPECT_EQ(read.melee_attacks[0].is_moving, -1) << "read as signed";
        EXPECT_EQ(read.melee_attacks[0].melee_dist, 1.2f);
        ASSERT_EQ(read.delta_presets.size(), 1u);
        EXPECT_NEAR(read.delta_presets[0].hit_min_angle * 57.295776f, -90.0f, 1e-3f) << "degrees in the file";
        EXPECT_EQ(read.delta_presets[0].motion, str_shared("hit"));
        EXPECT_EQ(read.player_melee_dist_plus, 0.5f);
        EXPECT_EQ(read.group_melee_dist, 7.0f);
    }
    // Empty arrays: no attacks, no presets, the distances still read.
    params bare;
    // The one field set by hand lies past both arrays, so its arrival shows that an empty array
    // takes up just its count.
    bare.optimal_melee_dist = 2.5f;
    const params read = read_back(bare, 0);
    EXPECT_EQ(read.melee_attacks.size(), 0u);
    EXPECT_EQ(read.delta_presets.size(), 0u);
    EXPECT_EQ(read.optimal_melee_dist, 2.5f);
}

// An empty string becomes "" without its c_str() being used, so "no motion" can be compared with
// the empty entries of the rows.
std::string text(const str_shared& s)
{
    return s.size() ? s.c_str() : "";
}

TEST(brain_static_params, a_delta_preset_fits_its_angles_parts_and_kind)
{
    params p;
    params::delta_preset front;
    front.dh_preset = 3;
    front.motion = str_shared("front");
    front.hit_min_angle = -45.0f * 0.017453292f;
    front.hit_max_angle = 45.0f * 0.017453292f;
    front.body_part1 = 7;
    front.body_part2 = 9;
    ASSERT_TRUE(p.delta_presets.push_back(front));
    // A draw of 0 is at or below 1/n for any n, so a fitting preset is taken for certain and the
    // rows test the filters alone.
    const auto first = [] { return 0.0f; };
    struct row {
        float angle;
        u32 part;
        bool critical;
        u32 preset;
        bool player;
        const char* motion;
    };
    // 45 degrees is 0.7854 radians. 0.7863 lies 0.0009 past it and still fits, 0.7866 lies 0.0012
    // past it and does not, so the limits have a slack of about 0.001. The other empty rows each
    // break one condition: a part that is neither 7 nor 9, a critical hit, another preset number,
    // a player.
    const row rows[] = {
        {0.7863f, 7, false, 3, false, "front"}, {0.7866f, 7, false, 3, false, ""},
        {-0.7863f, 9, false, 3, false, "front"}, {0, 8, false, 3, false, ""},
        {0, 7, true, 3, false, ""},             {0, 7, false, 2, false, ""},
        {0, 7, false, 3, true, ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(text(p.delta_motion(r.angle, r.part, r.critical, r.preset, r.player, first)), r.motion)
            << r.angle << " part " << r.part;
    // Two fitting presets: the second replaces the first when its draw of
    // n = 2 lands at or below a half.
    params::delta_preset any = front;
    // The copy keeps the angles and the preset number of the first. With 1 as its first part it
    // fits parts 7 and 8, neither of which it names.
    any.motion = str_shared("any");
    any.body_part1 = 1;
    ASSERT_TRUE(p.delta_presets.push_back(any));
    EXPECT_EQ(p.delta_motion(0, 7, false, 3, false, [] { return 0.5f; }), str_shared("any"));
    EXPECT_EQ(p.delta_motion(0, 7, false, 3, false, [] { return 0.6f; }), str_shared("front"));
    // Here n is 1 for the second preset, because the first does not fit part 8, so even a draw of
    // 0.9 is low enough.
    EXPECT_EQ(p.delta_motion(0, 8, false, 3, false, [] { return 0.9f; }), str_shared("any")) << "only it fits";
}

TEST(brain_static_params, damaged_records_keep_the_class_defaults)
{
    support::log_capture log;
    params many;
    ASSERT_TRUE(many.melee_attacks.resize(300));
    many.optimal_melee_dist = NAN;
    // The target starts with one attack and one preset of its own. The refused attacks leave its
    // attack in place, while the valid empty preset array replaces its preset, giving sizes 1 and
    // 0.
    params read = vfx::demo_human_brain_record();
    read.load(*reading(vfx::archive_bytes(0, [&](u_archive& out) { many.save(out); })), 0);
    EXPECT_EQ(read.melee_attacks.size(), 1u) << "300 attacks are more than the cap";
    EXPECT_EQ(read.delta_presets.size(), 0u) << "the array after them still reads";
    EXPECT_EQ(read.optimal_melee_dist, 1.0f);
    EXPECT_TRUE(log.has("! brain class record: \"melee_attacks\" holds 300 records"));
    EXPECT_TRUE(log.has("! brain class record: \"optimal_melee_dist\" is not a number"));

    // Twelve attacks are read; a count past the data keeps the defaults.
    params twelve;
    ASSERT_TRUE(twelve.melee_attacks.resize(12));
    EXPECT_EQ(read_back(twelve, 0).melee_attacks.size(), 12u);
    // With half the bytes gone the twelve attacks run past the end of the data. The attack the
    // target already had must survive; a partly filled array would be wrong.
    vfx::bytes cut = vfx::archive_bytes(0, [&](u_archive& out) { twelve.save(out); });
    cut.resize(cut.size() / 2);
    params short_read = vfx::demo_human_brain_record();
    short_read.load(*reading(cut), 0);
    EXPECT_EQ(short_read.melee_attacks.size(), 1u);
    EXPECT_TRUE(log.has("! brain class record: \"melee_attacks\" "));
}

} // namespace brain_static_params_cases
