// The console variables of the sun's shadows, the global-illumination
// solver and the analysis' motion blur: each is registered under its name
// with its range, its default and whether the configuration saves it.

#include <gtest/gtest.h>

#include "uRender/front/render_analysis.h"
#include "uRender/lights/gi_solver.h"
#include "uRender/lights/sun_renderer.h"
#include "uRender/targets/crt_server.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/variables.h"

namespace {

using uconsole::command;

constexpr u8 plain = command::flag_enabled | command::flag_lower_case;
constexpr u8 saved = plain | command::flag_saved;

struct variable {
    const char* name;
    float least;
    float greatest;
    float initial;
    // Flags that must be set; the saved flag must match.
    u8 flags;
};

// The values are the ones the renderer starts with; every case reads them
// before anything sets them.
const variable variables[] = {
    {"r_gi", 0, 1, 0, plain},
    {"r_sun_near_range", 1, 20, 6, plain},
    {"r_sun_mid_range", 2, 50, 16, plain},
    {"r_sun_ortho_offcenter", 0, 3, 2, plain},
    {"r_sun_cop_initial_offs", 100, 3000, 1000, saved},
    {"r_sun_ortho_initial_offs", 100, 3000, 750, saved},
    {"r_sun_intracull", 0, 1, 1, plain},
    {"r_gi_snap_fwd", 0, 1, 0.33f, command::flag_enabled},
    {"r_gi_dbg_grid", 0, 1, 0, command::flag_enabled},
    {"r_gi_pattern", 0, 4, 0, command::flag_enabled},
    {"r_gi_volume", 0.5f, 5, 1, command::flag_enabled | command::flag_saved},
    {"r_lmb_treshold", 0, 0.01f, 0.0001f, command::flag_enabled},
};

TEST(sun_console, each_variable_has_its_range_default_and_saving)
{
    for (const variable& v : variables) {
        command* found = console()->command_find(v.name);
        ASSERT_NE(found, nullptr) << v.name;
        EXPECT_EQ(found->flags() & v.flags, v.flags) << v.name;
        EXPECT_EQ(found->flags() & command::flag_saved, v.flags & command::flag_saved) << v.name;
        if (uconsole::cmd_float* f = found->as_float()) {
            EXPECT_FLOAT_EQ(f->get_min(), v.least) << v.name;
            EXPECT_FLOAT_EQ(f->get_max(), v.greatest) << v.name;
            EXPECT_FLOAT_EQ(f->get_value(), v.initial) << v.name;
        } else if (uconsole::cmd_integer* i = found->as_integer()) {
            EXPECT_EQ(i->get_min(), s32(v.least)) << v.name;
            EXPECT_EQ(i->get_max(), s32(v.greatest)) << v.name;
            EXPECT_EQ(i->get_value(), s32(v.initial)) << v.name;
        } else {
            ADD_FAILURE() << v.name << " is neither a float nor an integer";
        }
    }
}

// A value outside the range is refused and the variable keeps its own.
TEST(sun_console, values_outside_the_range_are_refused)
{
    const float near_range = urender::r_sun_near_range;
    console()->execute("r_sun_near_range 25");
    EXPECT_EQ(urender::r_sun_near_range, near_range);
    console()->execute("r_gi_pattern 5");
    EXPECT_EQ(urender::r_gi_pattern, 0);
    console()->execute("r_gi 2");
    EXPECT_EQ(urender::r_gi, 0);
}

} // namespace
