// The start-up checks on what the driver reports.

#include <gtest/gtest.h>

#include "uRender/backend/device/backend_OGL.h"

namespace {

using urender::cbackend_OGL;

// The major number is compared as a whole, so "10.2" passes although its first digit is below 4,
// and "3.10" fails because a large minor does not lift major 3. Both numbers must be present: "4"
// and "4." are refused, while text after the minor is ignored. Null and empty strings count as
// unsupported.
TEST(driver_check, versions_compare_major_and_minor_with_4_0)
{
    struct {
        const char* version;
        bool supported;
    } const cases[] = {
        {"4.5 (Core Profile) Mesa 22.3.6", true},
        {"4.0", true},
        {"4.6.0 NVIDIA 535.54", true},
        {"10.2", true},
        {"3.3 (Core Profile) Mesa 22.3.6", false},
        {"3.10", false},
        {"4", false},
        {"4.", false},
        {"x4.5", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cbackend_OGL::version_supported(c.version), c.supported) << (c.version ? c.version : "null");
}

// The first word has to match in full: "ATIX" starts with the same three letters and is still
// refused. Null gives false.
TEST(driver_check, only_ati_vendors_get_the_workaround)
{
    struct {
        const char* vendor;
        bool ati;
    } const cases[] = {
        {"ATI Technologies Inc.", true},
        {"ATI Radeon", true},
        {"NVIDIA CORPORATION", false},
        {"Mesa/X.org", false},
        {"ATIX", false},
        {"AMD", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cbackend_OGL::ati_vendor(c.vendor), c.ati) << (c.vendor ? c.vendor : "null");
}

// An unknown renderer, null or empty, counts as hardware.
TEST(driver_check, mesas_software_rasterisers_are_told_by_their_renderer)
{
    struct {
        const char* renderer;
        bool software;
    } const cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cbackend_OGL::software_renderer(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
}

} // namespace
