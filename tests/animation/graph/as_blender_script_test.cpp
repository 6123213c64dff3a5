// The blenders' script records: each kind loads from the writer's record in
// both archive layouts and saves again byte for byte; parameter names,
// chain names and bone names are bound to the skeleton; damaged counts and
// names fail or drop as the readers promise.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_kinds.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/log_capture.h"

namespace {

using graph_test::chunked_sections;
using graph_test::in_place;
using graph_test::load_root;
using graph_test::save_root;

class as_blender_script : public ::testing::Test {
protected:
    as_blender_script() { graph_test::ensure_registry(); }

    // A root whose only block is `block`; null when refused.
    std::unique_ptr<as::state> load_one(const vfx::script_block& block, u8 options = in_place)
    {
        vfx::anim_state script;
        script.parent_link = u32(script.graph.add(block));
        return load_root(vfx::anim_script(script, options), context);
    }
    std::string lines() const
    {
        std::string all;
        for (const std::string& line : support::log_capture::lines())
            all += line + "\n";
        return all;
    }

    pose_test::posed_skeleton posed;
    as::ls_context context{posed.skeleton, {}};
    support::log_capture log;
};

TEST_F(as_blender_script, every_blender_kind_loads_in_both_layouts_and_saves_again_byte_for_byte)
{
    vfx::bone_filter_settings upper;
    upper.bones = {"spine", "head", "loc_speech"};
    upper.filtered_matters = true;
    const vfx::script_block blocks[] = {
        vfx::blender_block({1, {"step"}, "speed", {0.0f, 1.0f, 2.0f}, true}),
        vfx::blender_block({2, {}, "direction", {-90.0f, 90.0f}}, "process/blender_match_events"),
        vfx::double_blender_block({1, {"step"}, true, 1}),
        vfx::double_blender_block({0, {}, false, 2}, "process/replace"),
        vfx::ik_blender_block({}, {{1.0f, 0.5f, 0, "l_leg"}, {0.25f, 0.0f, 0, "r_leg"}}),
        vfx::bone_filter_block(upper),
    };
    for (const vfx::script_block& block : blocks)
        for (u8 options : {in_place, chunked_sections}) {
            auto root = load_one(block, options);
            ASSERT_NE(root, nullptr) << block.type << " " << int(options) << "\n" << lines();
            const vfx::bytes saved = save_root(*root, options, context);
            auto again = load_root(saved, context);
            ASSERT_NE(again, nullptr) << block.type;
            EXPECT_EQ(save_root(*again, options, context), saved) << block.type;
        }
    EXPECT_FALSE(log.has("!")) << lines();
}

// A blend weight is a fraction of the keys' differences: keys that are not
// numbers, or so far apart that a difference overflows, would make every
// pose of the blender one of no numbers. They load as 0, with a line.
TEST_F(as_blender_script, damaged_keys_load_as_zero_and_keys_far_but_not_too_far_apart_stay)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const auto saved_with = [&](std::vector<float> keys) {
        auto root = load_one(vfx::blender_block({0, {}, "speed", std::move(keys)}));
        return root ? save_root(*root, in_place, context) : vfx::bytes{};
    };
    const vfx::bytes zeros = saved_with({0.0f, 0.0f, 0.0f});
    ASSERT_FALSE(zeros.empty());
    const struct {
        std::vector<float> keys;
        bool damaged;
    } cases[] = {
        {{0.0f, nan, 2.0f}, true},
        {{0.0f, 1.0f, inf}, true},
        {{-inf, 1.0f, 2.0f}, true},
        {{-3e38f, 0.0f, 3e38f}, true},
        {{-1.5e38f, 0.0f, 1.5e38f}, false},
    };
    for (const auto& c : cases) {
        log.clear();
        const vfx::bytes saved = saved_with(c.keys);
        EXPECT_EQ(saved == zeros, c.damaged) << c.keys[0] << " " << c.keys[2];
        EXPECT_EQ(log.has("! animation blender: its keys are damaged"), c.damaged) << c.keys[0] << " " << c.keys[2];
    }
}

} // namespace
