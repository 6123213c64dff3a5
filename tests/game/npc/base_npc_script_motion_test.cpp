// A script's motion on an NPC body: a parameter of the body's graph takes
// the packed motion value its motion nodes play (an unknown parameter
// takes nothing); a dead body takes no script motion either way, and a
// living one without a brain ignores the locomotion layer's motions; a
// body that a script graph reserves takes motions only from its blocks.

#include <gtest/gtest.h>

#include <memory>

#include "ai/ai_animation.h"
#include "animation/animation_fixtures.h"
#include "models/skeleton_writer.h"
#include "objects/base/base_npc.h"
#include "objects/vs/object_actions.h"
#include "objects/vs/vs_block.h"
#include "objects/vs/vs_core.h"

namespace base_npc_script_motion_cases {

TEST(npc_script_motion, a_graph_parameter_takes_the_packed_motion_value)
{
    bool loaded = false;
    const animation_test::skeleton_ptr demo =
        animation_test::load_skeleton(vfx::skeleton_bytes(vfx::demo_body_skeleton()), loaded, "demo_body");
    ASSERT_TRUE(loaded);
    scripted_control::params values;
    ASSERT_TRUE(values.resize(demo->params.size()));
    anim_params body(demo.get(), values);
    const u32 speed = body.param_index(str_shared("speed"));
    ASSERT_NE(speed, anim_params::no_param);
    ASSERT_TRUE(body.set_motion(speed, 7, vs::force_not_looped, 3, 1.5f));
    ASSERT_EQ(values[speed].kind(), uskeleton::variant_packed);
    const uskeleton::variant_packed_record played = values[speed].as_packed();
    EXPECT_EQ(played.v16, 7u);
    EXPECT_EQ(played.v16_ext, u16(vs::force_not_looped));
    EXPECT_EQ(played.v8, 3u);
    EXPECT_EQ(played.v8_ext, 1u) << "active";
    EXPECT_FLOAT_EQ(played.vfp32, 1.5f);
    EXPECT_FALSE(body.set_motion(anim_params::no_param, 7, 0, 0, -1)) << "no such parameter";
    scripted_control::params none;
    EXPECT_FALSE(anim_params(nullptr, none).set_motion(0, 7, 0, 0, -1)) << "a body without a graph";
}

class plain_body final : public base_npc {};

// A block's request as the motion blocks hand it over.
struct request final : vs::iaction_play_motion {
    explicit request(u8 with_flags)
    {
        animation = str_shared("hit");
        bone_part = str_shared("default");
        flags = with_flags;
    }
};

TEST(npc_script_motion, only_a_living_body_takes_a_script_motion_and_a_brainless_one_skips_the_locomotion_layer)
{
    for (const u8 flags : {u8(0), u8(1)}) {
        gtl::intrusive_ptr<plain_body> body(new plain_body);
        const request asked(flags);
        body->health = 0;
        EXPECT_FALSE(body->can_play_vs_motion(nullptr)) << "dead";
        body->vs_play_motion(&asked, {});
        body->vs_play_motion_detach(&asked);
        body->health = 1;
        EXPECT_TRUE(body->can_play_vs_motion(nullptr));
        // Neither a skeleton nor a brain: nothing plays, nothing breaks.
        body->vs_play_motion(&asked, {});
        body->vs_play_motion_detach(&asked);
        body->vs_play_motion(nullptr, {});
        body->vs_play_motion_detach(nullptr);
    }
}

TEST(npc_script_motion, a_body_reserved_by_a_graph_takes_motions_only_from_that_graphs_blocks)
{
    vs::core own, other;
    vs::block mine, foreign, loose;
    mine.parent(&own);
    foreign.parent(&other);
    gtl::intrusive_ptr<plain_body> body(new plain_body);
    body->health = 1;
    struct row {
        const vs::block* asking;
        bool without_graph, with_graph;
    };
    for (const row& each : {row{&mine, true, true}, row{&foreign, true, false}, row{&loose, true, false},
                            row{nullptr, true, false}}) {
        body->locked_vs = nullptr;
        EXPECT_EQ(body->takes_motions_of(each.asking), each.without_graph);
        body->locked_vs = &own;
        EXPECT_EQ(body->takes_motions_of(each.asking), each.with_graph);
        EXPECT_EQ(body->can_play_vs_motion(each.asking), each.with_graph);
        EXPECT_EQ(body->lock_vs(), &own);
    }
}

} // namespace base_npc_script_motion_cases
