// The force and attraction records as their owning blocks keep them in
// level data: the stored order (with and without field tags), the
// defaults, and damaged data leaving the record as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "core/archive/archive_types.h"
#include "level/script_writer.h"
#include "u_character/iaction_force.h"

namespace {

using bytes = std::vector<u8>;

// Answers the satellite queries with nothing, since these tests look at the stored fields alone.
class attraction final : public vs::iaction_attraction {
public:
    u32 get_satellites_count() const override { return 0; }
    gtl::weak_ptr<uobject> get_satellite(u32) const override { return {}; }
};

// Each record test runs once per option byte, because the option changes the stored bytes that
// both reading and writing must agree on.
const u8 options[] = {u8(0), u8(archive_def::debug_info)};

TEST(action_records, the_force_reads_and_writes_its_fields_in_stored_order)
{
    const vs::iaction_force fresh;
    EXPECT_EQ(fresh.max_influence_dst, 50.0f);
    EXPECT_EQ(fresh.flags0, 0);

    vfx::force_settings settings;
    settings.min_amount = 2;
    settings.max_amount = 7;
    settings.max_influence_dst = 30;
    settings.bone = "bip01_head";
    settings.dir[1] = 1;
    settings.flags0 = vs::iaction_force::local | vs::iaction_force::impulse;
    for (const u8 option : options) {
        SCOPED_TRACE(int(option));
        // The expected bytes come from the separate settings writer, not from save_fields, so a
        // field order that load_fields and save_fields got wrong in the same way would still show.
        const bytes stored = vfx::archive_bytes(option, [&](u_archive& out) { vfx::write_force_settings(out, settings); });
        vs::iaction_force force;
        archive_test::reading in(stored);
        ASSERT_TRUE(force.load_fields(*in));
        EXPECT_EQ(force.min_amount, 2.0f);
        EXPECT_EQ(force.max_amount, 7.0f);
        EXPECT_EQ(force.max_influence_dst, 30.0f);
        EXPECT_STREQ(force.bone.c_str(), "bip01_head");
        EXPECT_EQ(force.dir.y, 1.0f);
        EXPECT_TRUE(force.flags0 & vs::iaction_force::impulse);
        // Comparing whole archives also covers what is not checked one by one, such as the local
        // flag and the other components of dir.
        EXPECT_EQ(vfx::archive_bytes(option, [&](u_archive& out) { force.save_fields(out); }), stored);

        vs::iaction_force damaged;
        // Only the last byte is missing, so nearly everything can be read before the load fails. A
        // load that filled the record as it went could leave 30 in max_influence_dst instead of
        // the default 50.
        archive_test::reading cut(bytes(stored.begin(), stored.end() - 1));
        EXPECT_FALSE(damaged.load_fields(*cut));
        EXPECT_EQ(damaged.max_influence_dst, 50.0f) << "the record stays as it was";
        EXPECT_EQ(damaged.bone.size(), 0u);
    }
}

TEST(action_records, the_attraction_reads_and_writes_its_fields_in_stored_order)
{
    const attraction fresh;
    EXPECT_EQ(fresh.min_distance, 0.0f);
    EXPECT_EQ(fresh.start_modif, 1.0f);
    EXPECT_EQ(fresh.later_modif, 1.0f);

    // Twelve different values, so two swapped fields cannot pass unnoticed: values[0] arrives in
    // min_distance, values[5] in far_power, values[7] in finish_time and values[11] in
    // later_modif.
    const float values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const u8 option : options) {
        SCOPED_TRACE(int(option));
        const bytes stored =
            vfx::archive_bytes(option, [&](u_archive& out) { vfx::write_attraction_settings(out, values, "bip01"); });
        attraction record;
        archive_test::reading in(stored);
        ASSERT_TRUE(record.load_fields(*in));
        EXPECT_EQ(record.min_distance, 1.0f);
        EXPECT_EQ(record.far_power, 6.0f);
        EXPECT_EQ(record.finish_time, 8.0f);
        EXPECT_EQ(record.later_modif, 12.0f);
        EXPECT_STREQ(record.satellite_bone.c_str(), "bip01");
        EXPECT_EQ(vfx::archive_bytes(option, [&](u_archive& out) { record.save_fields(out); }), stored);

        attraction damaged;
        // A cut of two bytes must fail the whole load: min_distance keeps its default 0 although
        // the stored value is 1.
        archive_test::reading cut(bytes(stored.begin(), stored.end() - 2));
        EXPECT_FALSE(damaged.load_fields(*cut));
        EXPECT_EQ(damaged.min_distance, 0.0f) << "the record stays as it was";
        EXPECT_EQ(damaged.early_modif, 1.0f);
    }
}

} // namespace
