// The motion, move, clone and cut-scene blocks in the real engine on the
// demo level "000", from a probe graph that nothing triggers: a motion
// control plays the demo body's walk forward on the animated demo object
// and its "fwd_end" echoes once, a second "fwd" on its way not restarting
// it; a second motion control on the body's upper partition, told "bwd"
// at 30 % of the walk, plays it backward from 70 %, and its pending end
// travels in a save and fires after the load; a move with flags 2 puts a
// crate of the demo row onto the probe's holder keeping its rotation; a
// clone with count 2 and tag "copy" of the demo effect object makes two
// labelled copies through the network core's serial step, "ok" twice and
// "cloned" after; a cut scene's skip key signals "skipped" and gives the
// input back.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "level/entity_list_writer.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "objects/base/uobject.h"
#include "objects/effects/uobject_effect.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/motion/vs_attach_actions.h"
#include "vs_blocks/motion/vs_clone_action.h"
#include "vs_blocks/motion/vs_motion_actions.h"
#include "vs_blocks/motion/vs_move_actions.h"

namespace {

constexpr u16 probe_id = 61;
constexpr float probe_position[3] = {2, 0, 6};
// The animated demo object, which shows the demo body.
constexpr u16 animated_id = 201;
// A crate of the demo row is moved; the demo effect object, which keeps
// labels (the row's static props keep none), is copied.
constexpr u16 moved_crate = vfx::demo_row_first_id + 3, cloned_source = vfx::demo_effect_id;
constexpr s16 probe_motion = 0, probe_move = 3, probe_clone = 6, probe_cut_scene = 9, probe_reverse = 11;

vfx::script_graph probe_graph()
{
    vfx::script_graph graph;
    vfx::motion_control_record walk;
    walk.anim_fwd = walk.anim_bwd = "walk";
    walk.bone_part = "default";
    const s16 motion = graph.add(vfx::motion_control_block(walk));
    graph.link(motion, 0, graph.add(vfx::entity_ref_block(animated_id)), 0);  // "target"
    graph.link(motion, 1, graph.add(vfx::console_action_block("actions/console echo", "probe: motion end")), 0);

    const s16 move = graph.add(vfx::move_block(2, {0, 0, 0}));
    graph.link(move, 0, graph.add(vfx::entity_ref_block(moved_crate)), 0);  // "target"
    graph.link(move, 2, graph.add(vfx::entity_ref_block(probe_id)), 0);     // "dest"

    const s16 clone = graph.add(vfx::clone_block(10000, 2, "copy", cloned_source, probe_id));
    graph.link(clone, 3, graph.add(vfx::console_action_block("actions/console echo", "probe: clone ok")), 0);
    graph.link(clone, 5, graph.add(vfx::console_action_block("actions/console echo", "probe: cloned")), 0);

    const s16 scene = graph.add({"actions/engine/cut_scene", {}});
    graph.link(scene, 0, graph.add(vfx::console_action_block("actions/console echo", "probe: skipped")), 0);
    EXPECT_EQ(motion, probe_motion);
    EXPECT_EQ(move, probe_move);
    EXPECT_EQ(clone, probe_clone);

    vfx::motion_control_record reverse = walk;
    reverse.bone_part = "upper";
    reverse.flags = 0x04;  // the backward motion reversed
    const s16 back = graph.add(vfx::motion_control_block(reverse));
    graph.link(back, 0, graph.add(vfx::entity_ref_block(animated_id)), 0);  // "target"
    graph.link(back, 2, graph.add(vfx::console_action_block("actions/console echo", "probe: backward end")), 0);
    EXPECT_EQ(scene, probe_cut_scene);
    EXPECT_EQ(back, probe_reverse);
    return graph;
}

// No case reads pixels: the frames draw the check configuration's.
bool write_content(const std::string& root)
{
    return support::write_packed_demo_content_with(
               root,
               {vfx::with_graph(vfx::script_holder_entity(probe_id, "motion_probe", probe_position), probe_graph)}) &&
           support::write_check_config(root);
}

using support::logged;

uobject* object(u16 id)
{
    return g_entities ? g_entities->e_find(id).get() : nullptr;
}

template <class T>
T* probe_block(s16 index)
{
    uobject* holder = object(probe_id);
    vs::core* graph = holder ? holder->vs_vs() : nullptr;
    return graph ? static_cast<T*>(graph->blocks()[u32(index)]) : nullptr;
}

// The control-layer blend of the animated object's partition, or null.
uskeleton::blend* channel(const char* part)
{
    uobject* body = object(animated_id);
    uskeleton::skeleton* control = body ? body->skeleton() : nullptr;
    animated_control* player = control ? control->is_animated() : nullptr;
    const uskeleton::skeleton_value* bones =
        control && control->model ? control->model->skeleton.get() : nullptr;
    return player && bones ? player->find_motion(1, bones->partition_id(str_shared(part))) : nullptr;
}

// The objects of the level with the name.
int named(const char* name)
{
    int count = 0;
    for (u32 id = 0; id < 0xFFFF; ++id)
        if (const uobject* found = object(u16(id)))
            count += std::strcmp(found->name().c_str(), name) == 0;
    return count;
}

class motion_engine : public support::demo_engine<&write_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        ASSERT_TRUE(support::end_start_up_profile_load()) << "the start-up profile never loaded";
        ASSERT_TRUE(support::start_demo_level(8)) << "the demo level did not start";
    }
};

TEST_F(motion_engine, a_forward_motion_ends_once_and_a_second_fwd_on_its_way_does_not_restart_it)
{
    auto* motion = probe_block<vs::action_motion_control>(probe_motion);
    ASSERT_TRUE(motion && object(animated_id));
    {
        // Frames of 16 ms of game time while the case looks on the walk's
        // way: a loaded machine's long frames (clamped to 200 ms even at a
        // tenth of game time) carried ten of them past its end.
        const support::fixed_frame_time steps(16);
        motion->fwd();
        ASSERT_TRUE(support::frames_until([] { return channel("default") != nullptr; }, 600))
            << "the walk never began";
        support::frames(10);
        EXPECT_EQ(logged("probe: motion end"), 0) << "the walk takes longer than ten frames";
        const float on_its_way = channel("default")->time;
        EXPECT_GT(on_its_way, 0.0f);
        motion->fwd();
        support::frames(2);
        ASSERT_NE(channel("default"), nullptr);
        EXPECT_GE(channel("default")->time, on_its_way) << "not restarted";
    }
    // The rest of the walk and the frames after its end in frames of
    // 33 ms: game time, not what a frame costs, ends it.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until([] { return logged("probe: motion end") > 0; }, 20000))
        << "the walk never ended";
    support::frames(30);
    EXPECT_EQ(logged("probe: motion end"), 1);
}

TEST_F(motion_engine, bwd_at_30_percent_plays_backward_from_70_percent_and_its_end_survives_a_save)
{
    auto* back = probe_block<vs::action_motion_control>(probe_reverse);
    ASSERT_TRUE(back);
    // In frames of 33 ms: the walk to 30 %, the save's 5 s of game time
    // between its packing and its file and the backward walk's ends are
    // game time; the backward check allows the time its frames took.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::frames_until(support::save_ready, 20000));
    back->fwd();
    ASSERT_TRUE(support::frames_until(
        [] {
            const uskeleton::blend* walk = channel("upper");
            return walk && walk->length > 0 && walk->time >= 0.3f * walk->length;
        },
        20000))
        << "the walk never reached 30 %";
    const float length = channel("upper")->length;
    const float at = channel("upper")->time;
    const u32 read_at = engine.timing().engine_time();
    back->bwd();
    ASSERT_TRUE(support::frames_until(
        [] { return channel("upper") && (channel("upper")->flags & uskeleton::blend::flag_backward) != 0; }, 600));
    // From the mirrored moment of the command, which came a frame or two
    // after `at`, running down since: within the motion time those frames
    // took (a loaded machine draws long frames) and a margin.
    const float passed = float(engine.timing().engine_time() - read_at) / 1000.0f;
    EXPECT_NEAR(channel("upper")->time / length, 1 - at / length, passed / length + 0.05f);

    const int before = logged("probe: backward end");
    console()->execute("gamesave motion");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_motion";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    ASSERT_TRUE(support::frames_until([&] { return logged("probe: backward end") > before; }, 20000))
        << "the running game ended the backward walk";
    console()->execute("gameload motion");
    ASSERT_TRUE(support::frames_until(
        [] { return support::level_running() && g_level->loaded_from_save && g_level->frames_since_load > 8; }, 20000))
        << "the load did not finish";
    EXPECT_TRUE(support::frames_until([&] { return logged("probe: backward end") > before + 1; }, 20000))
        << "the saved end callback fired after the load";
}

TEST_F(motion_engine, a_move_with_flags_2_lands_the_crate_on_the_holder_keeping_its_rotation)
{
    auto* move = probe_block<vs::action_move>(probe_move);
    uobject* crate = object(moved_crate);
    ASSERT_TRUE(move && crate);
    const _matrix before = crate->xform;
    move->activate();
    ASSERT_TRUE(support::frames_until([&] { return crate->xform.c.x == probe_position[0]; }, 600))
        << "the crate never arrived";
    EXPECT_FLOAT_EQ(crate->xform.c.z, probe_position[2]);
    EXPECT_FLOAT_EQ(crate->xform.i.x, before.i.x);
    EXPECT_FLOAT_EQ(crate->xform.k.z, before.k.z);
}

TEST_F(motion_engine, a_clone_of_count_2_makes_two_copies_then_signals_ok_twice_and_cloned)
{
    auto* clone = probe_block<vs::action_clone>(probe_clone);
    ASSERT_TRUE(clone && object(cloned_source));
    const std::string name = object(cloned_source)->name().c_str();
    const int before = named(name.c_str());
    clone->activate();
    ASSERT_TRUE(support::frames_until([] { return logged("probe: cloned") >= 2; }, 2000)) << "no copy came";
    EXPECT_EQ(logged("probe: clone ok"), 2);
    EXPECT_EQ(named(name.c_str()), before + 2);
    ASSERT_NE(clone->last_clone.get(), nullptr);
    EXPECT_NE(clone->last_clone.get(), object(cloned_source));
    const uobject_effect* copy = clone->last_clone.get()->dcast_uobject_effect();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->labels.size(), 1u);
    EXPECT_STREQ(copy->labels[0].c_str(), "copy");
}

TEST_F(motion_engine, the_skip_key_signals_skipped_and_gives_the_input_back)
{
    auto* scene = probe_block<vs::action_cut_scene>(probe_cut_scene);
    ASSERT_TRUE(scene && g_input);
    vs::skip_cutscene_receiver& receiver = vs::skip_cutscene_receiver_instance;
    scene->activate_input();
    ASSERT_TRUE(support::frames_until([&] { return g_input->captured(&receiver); }, 600));
    // The key bound to "use".
    receiver.r_on_key_press(35, int(uinput::key_return), 0, 0);
    EXPECT_FALSE(g_input->captured(&receiver));
    EXPECT_TRUE(support::frames_until([] { return logged("probe: skipped") == 1; }, 600));
}

} // namespace
