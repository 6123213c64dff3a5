// An NPC body of the test's own kind in the real engine, on the demo level:
// registered under its class id before the engine starts, placed by code
// through the entity registry, it runs its brain's frame once a frame as
// the scheduler steps it (off the game thread where the task pool takes
// it), and a saved game brings back its angles, its flag bits and its
// scripts; and a soldier of the level plays a script's motion of its
// locomotion layer on its own motion player.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "ai/scripts/ai_script.h"
#include "ai/tasks/common_combat_task.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/u_core.h"
#include "game/npc/human/human_brain_unit.h"
#include "objects/base/base_npc.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/object_actions.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "support/test_body.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace npc_body_engine_cases {

constexpr u16 frame_body_id = 741;

// A brain that counts its frames, run by the thread that updates the body
// (a task-pool worker or the scheduling thread).
class counting_brain final : public ibrain_unit {
public:
    base_brain_unit* base_brain() override { return nullptr; }
    void construct(uobject* owner, ground::holder*) override { body = owner; }
    void destroy() override {}
    void on_frame(u32) override { frames.fetch_add(1, std::memory_order_relaxed); }
    void commit_update_mem() override {}
    u32 uprise_priority_ai(u32) override { return 0; }
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) override {}

    uobject* body = nullptr;
    std::atomic<int> frames{0};
};

// The test's kind: it counts the transform steps the scheduler gives it
// with time passed and a skeleton (each one runs the brain's frame).
class frame_body : public support::test_body {
public:
    void update_xform(u32 dt, _matrix& xform) override
    {
        if (dt && model && skeleton())
            steps.fetch_add(1, std::memory_order_relaxed);
        support::test_body::update_xform(dt, xform);
    }
    std::atomic<int> steps{0};
};

constexpr const char* frame_body_class = "TEST_FRAME_BODY";

bool write_content(const std::string& root)
{
    register_manager<object_manager_dynamic<frame_body>>(class_id_of(frame_body_class));
    return support::write_packed_demo_content(root) && support::write_check_config(root);
}

class npc_body_engine : public support::demo_engine<&write_content> {
protected:
    void SetUp() override { ASSERT_TRUE(support::start_demo_level_for_saves()) << "the demo level did not start"; }
};

base_npc* loaded_frame_body()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared("frame_body")).get() : nullptr;
    return found ? found->dcast_base_npc() : nullptr;
}

TEST_F(npc_body_engine, a_placed_body_runs_its_brain_each_frame_and_a_save_brings_back_its_angles_flags_and_scripts)
{
    uobject* spawned =
        support::spawn_entity(support::body_fields(frame_body_id, "frame_body", {3, 0, 6}, frame_body_class));
    ASSERT_NE(spawned, nullptr) << "the registry made the test kind";
    frame_body* body = static_cast<frame_body*>(spawned->dcast_base_npc());
    ASSERT_NE(body, nullptr);
    auto brain = std::make_unique<counting_brain>();
    counting_brain& seen = *brain;
    body->brain(std::move(brain));
    {
        // Each frame moves engine time (a frame of no time runs no brain).
        const support::fixed_frame_time steps(16);
        support::frames(100);
    }
    EXPECT_GT(body->steps.load(), 0) << "the scheduler stepped the body";
    EXPECT_LE(body->steps.load(), 100);
    EXPECT_EQ(seen.frames.load(), body->steps.load()) << "a brain frame in each step";

    body->head_angles(0.25f, -0.5f, 0);
    body->body_angles = {0, 1.25f, 0};
    body->move_angles = {0, 2, 0};
    body->npc_flags |= base_npc_flag::scripted | base_npc_flag::forbid_melee_kill;
    const u16 flags = body->npc_flags;
    ai_script& motion = body->script(base_npc::motion_script);
    motion._name = str_shared("demo_motion");
    ASSERT_TRUE(motion.parts.add(ai::part_wait));
    body->script(base_npc::fallback_script)._id = ai::scripts(21);
    body->brain(nullptr);
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave npc_body");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_npc_body";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";

    console()->execute("gameload npc_body");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    base_npc* loaded = loaded_frame_body();
    ASSERT_NE(loaded, nullptr) << "the body came back with the save";
    EXPECT_NE(loaded, body);
    EXPECT_NEAR(loaded->head.x, 0.25f, 1e-5f);
    EXPECT_NEAR(loaded->head.y, -0.5f, 1e-5f);
    EXPECT_NEAR(loaded->body_angles.y, 1.25f, 1e-5f);
    EXPECT_NEAR(loaded->move_angles.y, 2, 1e-5f);
    EXPECT_EQ(loaded->npc_flags & base_npc_flag::level_data, flags & base_npc_flag::level_data)
        << "the level-data bits";
    ASSERT_TRUE(loaded->scripts[base_npc::motion_script]) << "the motion script came back";
    EXPECT_STREQ(loaded->scripts[base_npc::motion_script]->_name.c_str(), "demo_motion");
    ASSERT_EQ(loaded->scripts[base_npc::motion_script]->parts.size(), 1u);
    EXPECT_EQ(loaded->scripts[base_npc::motion_script]->parts[0].code, ai::part_wait);
    ASSERT_TRUE(loaded->scripts[base_npc::fallback_script]);
    EXPECT_EQ(loaded->scripts[base_npc::fallback_script]->_id, ai::scripts(21));
}

// A script's motion through the locomotion layer of a soldier, whose
// skeleton runs no graph: the body's own player plays it on the named
// partition, and the block's detach fades it out there.
struct gesture_request final : vs::iaction_play_motion {
    gesture_request()
    {
        animation = str_shared("hit");
        bone_part = str_shared("upper");
        options = u32(vs::force_not_looped) << looped_shift;
        flags = 1;
    }
};

const uskeleton::blend* script_motion_on(uobject& body, const str_shared& part)
{
    uskeleton::skeleton* control = body.skeleton();
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    animated_control* player = control ? control->is_animated() : nullptr;
    return bones && player ? player->find_motion(1, bones->partition_id(part)) : nullptr;
}

TEST_F(npc_body_engine, a_soldier_without_a_graph_plays_a_script_motion_of_its_locomotion_layer_on_its_own_player)
{
    uobject* found = g_entities->e_find(str_shared("demo_soldier_b")).get();
    ASSERT_NE(found, nullptr);
    base_npc* soldier = found->dcast_base_npc();
    ASSERT_TRUE(soldier && soldier->is_alive() && soldier->base_brains());
    const gesture_request gesture;
    const uskeleton::skeleton_value* bones = soldier->skeleton()->model->skeleton.get();
    {
        gtl::intrusive_base::owner_lock hold(*soldier);
        soldier->vs_play_motion(&gesture, {});
        const uskeleton::blend* played = script_motion_on(*soldier, gesture.bone_part);
        ASSERT_NE(played, nullptr) << "played at once, on the upper partition";
        EXPECT_EQ(played->motion, bones->find_motion(gesture.animation));
        EXPECT_FALSE(played->flags & uskeleton::blend::flag_looped);
        EXPECT_EQ(script_motion_on(*soldier, str_shared("default")), nullptr) << "the rest of the body plays on";
        soldier->vs_play_motion_detach(&gesture);
        played = script_motion_on(*soldier, gesture.bone_part);
        EXPECT_TRUE(!played || played->state == uskeleton::blend::state_fading_out || played->amount == 0)
            << "the detach fades it out";
    }
    support::frames(5);
    EXPECT_EQ(script_motion_on(*soldier, gesture.bone_part), nullptr);
}

// The soldier's open-combat task finds the lean, kneel-yaw and move-yaw
// parameters of its skeleton by name, and its frame moves the body's lean
// toward the task's.
TEST_F(npc_body_engine, the_soldiers_open_combat_finds_its_parameters_by_name_and_leans_toward_its_lean)
{
    uobject* found = g_entities->e_find(str_shared("demo_soldier_b")).get();
    ASSERT_NE(found, nullptr);
    base_npc* soldier = found->dcast_base_npc();
    ASSERT_TRUE(soldier && soldier->base_brains());
    human_brain_unit* brain = soldier->base_brains()->is_human_brains();
    ASSERT_TRUE(brain && brain->common_combat_task());
    common_combat_task& task = *brain->common_combat_task();
    const uskeleton::skeleton_value* bones = soldier->skeleton()->model->skeleton.get();
    const auto index_of = [&](const char* name) {
        for (u32 i = 0; i < bones->params.size(); ++i)
            if (bones->params[i].name == str_shared(name))
                return u16(i);
        return u16(0xFFFF);
    };
    ASSERT_NE(index_of("cc_lean"), 0xFFFF) << "the soldier's skeleton has the parameters";
    EXPECT_EQ(task.lean_param, index_of("cc_lean"));
    EXPECT_EQ(task.kneel_yaw_param, index_of("cc_kneel_yaw"));
    EXPECT_EQ(task.move_yaw_param, index_of("move_yaw"));
    gtl::intrusive_base::owner_lock hold(*soldier);
    const float before = brain->animation.param(task.lean_param, 0);
    const float wanted = task.lean;
    task.lean = before + 1;
    EXPECT_TRUE(task.update_params(100));
    EXPECT_NEAR(brain->animation.param(task.lean_param, 0), before + 0.2f, 1e-4f) << "100 ms lean out by 100 / 500";
    task.lean = wanted;
    (void)brain->animation.param_approach(task.lean_param, before, 2);
}

} // namespace npc_body_engine_cases
