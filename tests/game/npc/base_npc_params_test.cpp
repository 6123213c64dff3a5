// The NPC class record's own fields after the cameras: volumes clamped to
// [0, 2] (not a number: 0), "correct_hill_orient" kept as 0 or 1, the push
// factors within [0, 300], the sound types read in the file's order
// (sprint before crouch) into the record's, the screen blood the player's
// hits read, and a record saved and loaded again equal to itself.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "objects/base/base_npc.h"

namespace base_npc_params_cases {

// Writes class records as bytes, loads them through the archive and compares the fields, or the
// bytes of a second save. Written records start with a version that must be read before load is
// called, while bytes from saved() go to load directly with a version given by the test. The cases
// cover values out of range, a full round trip and a record that ends early.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

base_npc::static_params loaded(const vfx::npc_class_fields& npc)
{
    const vfx::bytes bytes = vfx::npc_static_data_record({}, {}, {}, {}, npc);
    base_npc::static_params record;
    u_archive_ptr in = reader_of(bytes);
    // Without an archive the record is returned as constructed, so the caller's field checks have
    // to catch it.
    if (in) {
        const u16 version = in->r_u16(0, "version");
        record.load(*in, version);
    }
    return record;
}

// Saves the record alone; no version is read from these bytes before they are loaded again.
vfx::bytes saved(const base_npc::static_params& record)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { record.save(out); });
}

TEST(npc_class_record, out_of_range_values_read_back_within_their_bounds)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* what;
        float volume, pforce;
        u8 hill;
        float volume_back, pforce_back;
        u32 hill_back;
    };
    const row rows[] = {
        {"in range", 1.5f, 12, 1, 1.5f, 12, 1},
        {"a volume of 5 and a hill byte of 7", 5, 400, 7, 2, 300, 1},
        {"a volume of -1", -1, -3, 0, 0, 0, 0},
        {"not numbers", nan, nan, 0, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vfx::npc_class_fields npc;
        // Each row's value goes into both volumes, and its push factor into both the minimum and
        // the maximum, so each field of a pair must be bounded by itself.
        npc.foot_step_volume = npc.net_foot_step_volume = r.volume;
        npc.min_pforce_coef = npc.max_pforce_coef = r.pforce;
        npc.correct_hill_orient = r.hill;
        const base_npc::static_params record = loaded(npc);
        // Exact comparison also catches a value that stayed not a number, since that equals
        // nothing, not even itself.
        EXPECT_EQ(record.foot_step_volume, r.volume_back);
        EXPECT_EQ(record.net_foot_step_volume, r.volume_back);
        EXPECT_EQ(record.min_pforce_coef, r.pforce_back);
        EXPECT_EQ(record.max_pforce_coef, r.pforce_back);
        EXPECT_EQ(record.correct_hill_orient, r.hill_back);
    }
}

TEST(npc_class_record, the_fields_come_back_as_written_and_save_again_the_same)
{
    vfx::npc_class_fields npc;
    // File order: walk, run, sprint, crouch, jump, landing.
    for (u32 i = 0; i < 6; ++i)
        npc.sound_types[i] = 10 + i;
    npc.death_init_anim = "";
    npc.wall_blood_distance = 2.5f;
    npc.wall_blood_animate = true;
    npc.hud_blood_distance = 4;
    npc.hud_blood_distance_shotgun = 6;
    npc.hud_blood_particles = "blood_hud";
    npc.hud_blood_particles_gm = "blood_hud_gm";
    npc.hud_blood_particles_shotgun = "blood_hud_sg";
    npc.hud_blood_particles_shotgun_gm = "blood_hud_sg_gm";
    const base_npc::static_params record = loaded(npc);
    using p = base_npc::static_params;
    EXPECT_EQ(record.sound_types[p::st_walk], 10u);
    EXPECT_EQ(record.sound_types[p::st_run], 11u);
    EXPECT_EQ(record.sound_types[p::st_sprint], 12u) << "the file's third is sprint";
    EXPECT_EQ(record.sound_types[p::st_crouch], 13u);
    EXPECT_EQ(record.sound_types[p::st_landing], 15u);
    EXPECT_EQ(record.death_init_anim.size(), 0u);
    EXPECT_EQ(record.wall_blood_distance, 2.5f);
    EXPECT_TRUE(record.wall_blood_animate);
    EXPECT_EQ(record.hud_blood_distance_shotgun, 6.0f);
    EXPECT_STREQ(record.hud_blood_particles.c_str(), "blood_hud");
    EXPECT_STREQ(record.hud_blood_particles_shotgun_gm.c_str(), "blood_hud_sg_gm");

    const vfx::bytes once = saved(record);
    base_npc::static_params again;
    u_archive_ptr in = reader_of(once);
    ASSERT_TRUE(in);
    again.load(*in, 1);
    // Checked before the bytes are compared, so a read that ran out of data is reported as such.
    EXPECT_FALSE(in->failed());
    // Comparing whole saves also covers saved fields that have no check of their own above, such
    // as the jump sound.
    EXPECT_EQ(saved(again), once);
    // If saving kept the record's order, the next load would swap the pair once more and crouch
    // would come back as 12.
    EXPECT_EQ(again.sound_types[p::st_crouch], 13u) << "the swap is undone on saving";
}

TEST(npc_class_record, a_record_cut_after_the_cameras_keeps_the_defaults_after_them)
{
    const vfx::bytes whole = vfx::npc_static_data_record({}, {}, {}, {}, {.hud_blood_distance = 3});
    const vfx::bytes cameras_only = vfx::npc_static_data_record({}, {}, {}, {});
    // Dropping the last 8 bytes makes the data end before the fields under test, so load has to
    // cope with an archive that runs out.
    vfx::bytes cut(cameras_only.begin(), cameras_only.end() - 8);
    base_npc::static_params record;
    u_archive_ptr in = reader_of(cut);
    ASSERT_TRUE(in);
    // The version is read while the arguments are evaluated, so the archive already stands past it
    // when load begins.
    record.load(*in, in->r_u16(0, "version"));
    EXPECT_EQ(record.hud_blood_distance, 0.0f);
    // Only the bounds are checked, so the default volume may change as long as it stays within [0,
    // 2].
    EXPECT_GE(record.foot_step_volume, 0.0f);
    EXPECT_LE(record.foot_step_volume, 2.0f);
    // The full record is not loaded; its size shows that the cut one really lacks data.
    EXPECT_GT(whole.size(), cut.size());
}

} // namespace base_npc_params_cases
