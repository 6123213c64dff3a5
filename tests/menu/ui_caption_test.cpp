// A caption's rectangle saves back as the integers it was read from: a
// corner past what an s32 holds (a float rounds INT32_MAX up to 2^31) is
// written saturated, a NaN as 0.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/archive/archive_fixtures.h"
#include "menu/ui_caption.h"

namespace {

TEST(ui_caption, a_rectangle_out_of_the_integers_saves_saturated)
{
    umainmenu::ui_caption label;
    label.rect = {float(INT32_MAX), -3e9f, std::numeric_limits<float>::quiet_NaN(), 7.9f};
    const archive_test::bytes saved =
        archive_test::write_archive(0, [&](u_archive& out) { label.save(out); });
    archive_test::reading in(saved);
    const _vec4<s32> box = in->r_vec4i(0, "rect");
    EXPECT_EQ(box.x, INT32_MAX);
    EXPECT_EQ(box.y, INT32_MIN);
    EXPECT_EQ(box.z, 0);
    EXPECT_EQ(box.w, 7);
}

} // namespace
