// Colour animations in archives: stored by name.

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "game/player/coloranim.h"

using namespace archive_test;
using archive_def::key_crc;

namespace {

// Checks the bytes w_color_anim writes: an animation goes out as its name alone, after the leading
// 0x10 passed to write_archive.
TEST(ColourAnimationFields, StoredByName)
{
    coloranim pulse;
    pulse.name = "pulse_red";
    EXPECT_EQ(write_archive(0x10, [&](u_archive& out) { w_color_anim(out, 0, "ca", "ref_coloranim", &pulse); }),
              image().u8v(0x10).text("pulse_red").get());
    EXPECT_EQ(write_archive(0x10, [](u_archive& out) { w_color_anim(out, 0, "c", "ref_coloranim", nullptr); }),
              (bytes{0x10, 0x00}));
    // With key_crc a null animation takes four zero bytes, against the single one above.
    EXPECT_EQ(write_archive(0x10, [](u_archive& out) { w_color_anim(out, key_crc, "c", "ref_coloranim", nullptr); }),
              (bytes{0x10, 0, 0, 0, 0}));
}

} // namespace
