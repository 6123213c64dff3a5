// The world actions in the real engine, on the running demo level: the
// magnet's graph pulls two cargo crates toward it, pushes the third up and
// echoes "demo: pulled" once the first moves, and all of it ends at its
// time; a scripted hit of the bones "head,spine" by the player hits the statue (the
// level's physics entity) twice, each time heard by its hit trigger; a
// lightning block strikes a bolt into the environment's lightning; a
// texture preset swaps the demo prop's model to "demo\crate@,rust" and
// back; an aura keeps the breakable crate drawn whatever its distance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "demo/throwables/demo_blast.h"
#include "level/demo/demo_magnet.h"
#include "game/world/environment/environment.h"
#include "level/level_writer.h"
#include "level/world_action_writer.h"
#include "objects/base/uobject.h"
#include "objects/kinds/centity.h"
#include "physics/world/nx_world.h"
#include "u_character/commander.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "uRender/effects/env_lightning.h"
#include "uRender/models/model.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/game/environment.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/actions/world/vs_hit_actions.h"
#include "vs_blocks/actions/world/vs_lightning_actions.h"
#include "vs_blocks/actions/world/vs_look_actions.h"
#include "vs_blocks/actions/world/vs_physics_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace world_actions_demo_cases {

bool write_content(const std::string& root) { return support::write_packed_demo_content(root); }

uobject* object_of(u16 id) { return g_entities->e_find(id).get(); }

// The block's output aimed at the object of `id`, through a reference.
void aim(vs::pin_output& out, vs::entity_ref& ref, u16 id)
{
    ref.e_set_target(id);
    vs::input_pins inputs;
    vs::collect_inputs(ref, inputs);
    ASSERT_FALSE(inputs.empty());
    ASSERT_TRUE(out.link(inputs[0]));
}

// The highest the pushed cargo crate has stood since the level started:
// watched from the level's first frames, since a slow build may spend the
// push's half second before a case runs.
float pushed_crate_highest = -1;

void watch_pushed_crate()
{
    uobject* crate = g_entities ? object_of(u16(vfx::demo_cargo_first_id + 2)) : nullptr;
    if (crate)
        pushed_crate_highest = std::max(pushed_crate_highest, crate->xform.c.y);
}

class world_actions_demo : public support::demo_engine<&write_content> {
protected:
    void SetUp() override
    {
        if (support::level_running())
            return;
        // The magnet's push runs in the level's first half second: frames
        // of a fixed 16 ms step the physics through all of it.
        const support::fixed_frame_time steps(16);
        console()->execute_deferred("map 000");
        ASSERT_TRUE(support::frames_until(
            [] {
                watch_pushed_crate();
                return support::level_running() && g_level->frames > 6;
            },
            20000))
            << "the demo level did not start";
    }
};

// First in this file, so that it watches the level from its start.
TEST_F(world_actions_demo, the_magnet_pulls_two_crates_pushes_the_third_up_and_stops_at_its_time)
{
    uobject* magnet = object_of(vfx::demo_magnet_id);
    ASSERT_NE(magnet, nullptr);
    centity* crates[3] = {};
    for (u16 i = 0; i < 3; ++i) {
        uobject* found = object_of(u16(vfx::demo_cargo_first_id + i));
        crates[i] = found ? found->dcast_centity() : nullptr;
        ASSERT_TRUE(crates[i] && crates[i]->physics_shell) << "cargo " << i << " has no shell";
    }
    const auto apart = [&](const centity& crate) {
        return std::hypot(crate.xform.c.x - magnet->xform.c.x, crate.xform.c.z - magnet->xform.c.z);
    };
    // Frames of 16 ms of game time: a long frame on a loaded machine steps
    // the physics by at most its substeps' worth, so frames of the wall
    // clock lost part of the pull and the push (at an eighth of game time a
    // machine of load 100 still lost some).
    const support::fixed_frame_time steps(16);
    // Watched until the graph's end, plus time for the last pulls to come to rest.
    const u32 end = engine.timing().engine_time() + vfx::demo_magnet_end_ms + 1000;
    ASSERT_TRUE(support::frames_until([&] {
        watch_pushed_crate();
        return engine.timing().engine_time() >= end;
    }, 20000));
    const float highest = pushed_crate_highest;
    EXPECT_GE(support::logged(vfx::demo_pulled_line), 1);
    for (u16 i = 0; i < 2; ++i)
        EXPECT_LT(apart(*crates[i]), vfx::demo_cargo_offset - 0.5f) << "cargo " << i << " was not pulled in";
    // Above 5 cm it left the floor it rested on.
    EXPECT_GT(highest, 0.05f) << "the third crate was not pushed up";
    EXPECT_LT(crates[2]->xform.c.y, 0.1f) << "the push outlived its deactivation";
    EXPECT_EQ(physics_world()->commander()->size(), 0u) << "the pull or the push stayed queued";
}

TEST_F(world_actions_demo, a_scripted_hit_of_two_bones_hits_the_statue_twice)
{
    centity* statue = object_of(vfx::demo_statue_id)->dcast_centity();
    ASSERT_NE(statue, nullptr);
    vs::action_hit hit;
    hit.amount = 0.5f;
    hit.bones = str_shared("head,spine");
    hit.hit_type = hit_info::type_bullet;
    hit.initiator = u_link(vfx::demo_player_id);
    vs::entity_ref ref;
    aim(hit.target, ref, vfx::demo_statue_id);
    const float before = statue->health;
    const int heard = support::logged("demo: statue hit");
    hit.execute(gtl::weak_ptr<uobject>(statue));
    support::frames(2);  // the echoes act in the next game frame
    EXPECT_FLOAT_EQ(statue->health, before - 1.0f) << "two hits of 0.5";
    EXPECT_EQ(support::logged("demo: statue hit") - heard, 2) << "the player's hits of type 5, one a bone";
}

TEST_F(world_actions_demo, a_lightning_block_strikes_a_bolt_into_the_environment)
{
    auto* environment = static_cast<cenvironment*>(g_environment);
    ASSERT_NE(environment, nullptr);
    cenv_effect_lightning* effect = environment->lightning_effect();
    ASSERT_NE(effect, nullptr);
    vs::action_lightning lightning;
    lightning.model_name = str_shared("demo\\crate");
    lightning.coloranim_name = str_shared("demo_glow");
    lightning.do_activate();
    EXPECT_EQ(effect->stroke_count(), 0u) << "not linked: nothing";
    lightning.link();
    ASSERT_TRUE(lightning.model) << "the demo crate's model is the bolt";
    ASSERT_NE(lightning.color_anim, nullptr);
    const u32 before = effect->stroke_count();
    lightning.do_activate();
    EXPECT_EQ(effect->stroke_count(), before + 1);
    lightning.unlink();
    EXPECT_FALSE(lightning.model);
}

TEST_F(world_actions_demo, a_texture_preset_swaps_the_prop_to_the_rust_modifier_and_back)
{
    uobject* prop = object_of(1);
    ASSERT_TRUE(prop && prop->model);
    EXPECT_STREQ(prop->model->name().c_str(), "demo\\crate");
    vs::action_apply_texture_preset preset;
    preset.tex_preset = str_shared("rust");
    preset.execute(gtl::weak_ptr<uobject>(prop));
    ASSERT_TRUE(prop->model);
    EXPECT_STREQ(prop->model->name().c_str(), "demo\\crate@,rust");
    EXPECT_EQ(support::logged("Can't find model preset modificator [rust]"), 0) << "the crate has the preset";
    preset.execute_detach(gtl::weak_ptr<uobject>(prop));
    EXPECT_STREQ(prop->model->name().c_str(), "demo\\crate");
    support::frames(2);
}

TEST_F(world_actions_demo, an_aura_keeps_the_breakable_crate_drawn_and_lets_it_go)
{
    uobject* crate = object_of(vfx::demo_blast_crate_id);
    ASSERT_NE(crate, nullptr);
    ASSERT_FALSE(crate->type_flags.load() & query_flag::fixed_sector) << "bound to its sector before";
    vs::action_aura aura;
    aura.execute(gtl::weak_ptr<uobject>(crate));
    EXPECT_TRUE(crate->type_flags.load() & query_flag::fixed_sector);
    EXPECT_TRUE(crate->renderable_flags & renderable::flag_direct_parts);
    support::frames(3);
    EXPECT_EQ(u32(crate->vis_next_test), 0xFFFFFFFFu) << "no occlusion test came back to it";
    aura.execute_detach(gtl::weak_ptr<uobject>(crate));
    EXPECT_FALSE(crate->renderable_flags & renderable::flag_direct_parts);
    EXPECT_FALSE(crate->type_flags.load() & query_flag::fixed_sector);
    support::frames(2);
}

} // namespace world_actions_demo_cases
