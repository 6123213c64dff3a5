/*
 * Checks the byte size expected for a texture slot and the unpacking of crunch files into one. A
 * slot image is packed by the writers and must come back byte for byte; a file of another size,
 * block format or level count, or a damaged one, gives no reader and a log line naming the
 * texture.
 */
#include <gtest/gtest.h>

#include "graphics/crn_writer.h"
#include "support/log_capture.h"
#include "graphics/texture_writers.h"
#include "uRender/backend/textures/slot_files.h"

namespace {

using vfx::bytes;

TEST(slot_files, layout_sizes)
{
    // A 512 slot holds the full chain, 21847 blocks of 16 bytes with alpha and 8 without. The 1024
    // and 2048 slots hold the top level alone, and sizes without a slot give 0.
    EXPECT_EQ(textures::slot_data_size(512, true), 349552u);
    EXPECT_EQ(textures::slot_data_size(512, false), 174776u);
    EXPECT_EQ(textures::slot_data_size(1024, false), 524288u);
    EXPECT_EQ(textures::slot_data_size(2048, true), 4194304u);
    EXPECT_EQ(textures::slot_data_size(64, true), 0u);
    EXPECT_EQ(textures::slot_data_size(256, true), 0u);
}

TEST(slot_files, crunch_files_unpack_only_into_the_slot_they_fit)
{
    const bytes slot = vfx::slot_file(vfx::pattern_image(512, 512, 2), 512, true);
    const bytes file = vfx::crn_slot_file(slot, 512, true);
    gtl::intrusive_ptr<vfs::ireader> unpacked = textures::unpack_crn_slot(file.data(), u32(file.size()), 512, true, "a");
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(bytes(unpacked->data(), unpacked->data() + unpacked->size()), slot);

    // A crunch file with only the top level, as for 1024 and 2048 slots.
    std::vector<bytes> top_only{vfx::truncated(slot, 262144)};
    // The 262144 bytes are 128 x 128 blocks of 16.
    const bytes one_level = vfx::crn_file(1, 512, 512, top_only);
    const bytes dxt1 = vfx::crn_slot_file(vfx::slot_file(vfx::pattern_image(512, 512, 2), 512, false), 512, false);
    struct row {
        const char* what;
        const bytes& data;
        u32 slot_size;
        bool alpha;
    };
    // A named object, because the rows below only refer to their data.
    const bytes damaged = vfx::truncated(file, file.size() - 1);
    const row rows[] = {
        {"another size", file, 1024, true},
        {"another block format", dxt1, 512, true},
        {"too few levels", one_level, 512, true},
        {"a size without a slot", file, 256, true},
        {"a damaged file", damaged, 512, true},
    };
    for (const row& r : rows) {
        support::log_capture log;
        EXPECT_FALSE(textures::unpack_crn_slot(r.data.data(), u32(r.data.size()), r.slot_size, r.alpha, "a"))
            << r.what;
        EXPECT_TRUE(log.has("!A crunch texture 'a'")) << r.what;
    }
}

} // namespace
