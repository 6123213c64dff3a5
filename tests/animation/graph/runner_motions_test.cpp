// The motions chosen at run time under a graph runner over the demo
// skeleton, as a skeleton plays them: a parametric motion follows a packed
// parameter the test changes (the first cross-fade at the incoming
// motion's fade-in, the next at the reserved speed, the one after at the
// derived speed), its outgoing motion's events never reach the owner, and
// a copy of the graph gives the same bones; nine gesture requests fill
// eight channels and replace the weakest; a signal motion's three signals
// reach on_signal in order; on a model with pairs the substitution motion
// plays the replacement.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_register.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/motions/as_gesture_motion.h"
#include "animation/graph/motions/as_param_motion.h"
#include "animation/graph/states/as_state.h"
#include "formats/content_writers.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"
#include "support/test_clock.h"

namespace {

using variant = uskeleton::variant_t<6>;

class listener final : public uskeleton::animated_callback, public uskeleton::scripted_callback {
public:
    void on_event(const uskeleton::time_tag& tag, float, float) override { events.emplace_back(tag.name.c_str()); }
    void on_signal(const str_shared& name) override { signals.emplace_back(name.c_str()); }

    std::vector<std::string> events;
    std::vector<std::string> signals;
};

class runner_motions : public ::testing::Test {
protected:
    runner_motions()
    {
        graph_test::ensure_registry();
        for (const char* name : {"played", "gesture"}) {
            uskeleton::param param;
            param.name = str_shared(name);
            EXPECT_TRUE(pose.skeleton->params.push_back(param));
        }
        EXPECT_TRUE(values.resize(pose.skeleton->params.size()));
        vfx::motion_file tagged_file = pose_test::spine_motion(30, uskeleton::motion::flag_looped);
        tagged_file.tags = std::vector<vfx::motion_tag>{{0.1f, "step", 0}};
        tagged = u16(pose.skeleton->motions->motions.size());
        uskeleton::motion* m = animation_test::load_motion(vfx::motion_file_bytes(tagged_file), "tagged");
        EXPECT_NE(m, nullptr);
        pose.skeleton->motions->names.get(str_shared("tagged")) = tagged;
        EXPECT_TRUE(pose.skeleton->motions->motions.push_back({m, str_shared("tagged")}));
    }

    // A root state whose start block is `block`.
    std::unique_ptr<as::state> graph_of(const vfx::script_block& block)
    {
        vfx::anim_state root;
        root.parent_link = u32(root.graph.add(block));
        return graph_test::load_root(vfx::anim_script(root), {pose.skeleton, model});
    }
    // A runner of the graph's start block (or of the whole state).
    std::unique_ptr<graph_runner> runner_of(as::state& graph, bool whole = false)
    {
        auto runner = std::make_unique<graph_runner>(whole ? &graph : graph.start_block(), pose.skeleton, model);
        runner->init_params(&values);
        runner->init_callback(&heard, &heard);
        runner->start();
        return runner;
    }
    void name(u16 motion, u16 x = 0, u8 k = 0, u8 m = 0, float v = 0)
    {
        values[pose.skeleton->params.size() - 2] = variant::packed({motion, x, k, m, v});
    }
    void run(graph_runner& runner, u32 ms, u32 step = 20)
    {
        for (u32 t = 0; t < ms; t += step) {
            clock.advance(step);
            (void)runner.update_tracks();
        }
    }

    level_test::manual_clock clock;
    pose_test::posed_skeleton pose;
    gtl::intrusive_ptr<uskeleton::model_value> model{new uskeleton::model_value};
    scripted_control::params values;
    listener heard;
    u16 tagged = 0;
};

TEST_F(runner_motions, a_parametric_motion_follows_its_parameter_and_a_copy_gives_the_same_bones)
{
    vfx::param_motion_settings settings;
    settings.param = "played";
    auto graph = graph_of(vfx::param_motion_block(settings));
    ASSERT_NE(graph, nullptr);
    name(tagged, 0, 2);
    auto runner = runner_of(*graph);
    run(*runner, 100);
    const auto& own = [&]() -> const as::param_motion_runtime_data& {
        return *static_cast<const as::param_motion_runtime_data*>(runner->root_data());
    };
    ASSERT_NE(runner->root_data(), nullptr);
    EXPECT_FLOAT_EQ(own().trans_speed, -1.0f) << "the incoming motion's own fade-in";
    run(*runner, 200);
    EXPECT_EQ(own().from_data, nullptr) << "faded in after 0.2 s";
    EXPECT_NE(std::find(heard.events.begin(), heard.events.end(), "step"), heard.events.end());

    // K 2 reserved 5 a second: 0.2 s. This change reserves a derived one.
    heard.events.clear();
    name(pose_test::walk, 10, 4);
    run(*runner, 100);
    EXPECT_FLOAT_EQ(own().trans_speed, 5.0f);
    EXPECT_NE(own().from_data, nullptr) << "mid-blend";
    run(*runner, 200);
    EXPECT_EQ(own().from_data, nullptr);
    EXPECT_EQ(std::count(heard.events.begin(), heard.events.end(), "step"), 0) << "the outgoing motion is muted";

    name(pose_test::idle, 15);
    run(*runner, 20);
    EXPECT_GT(own().trans_speed, 0.001f);
    EXPECT_LE(own().trans_speed, 100.0f);
    EXPECT_NE(own().trans_speed, 3.0f) << "derived from the walk's time left";

    // A copy of the graph, run alike, gives the same bones.
    std::unique_ptr<as::block_data> copy(
        as_object_factory().find(u_identifier_typed<2>("state/state").value())->clone_instance(graph.get()));
    as::state& copied = *copy->dcast_state();
    const std::vector<u16> script_of_changes = {tagged, pose_test::walk, pose_test::idle};
    // Both run side by side on the shared clock through the same changes.
    std::unique_ptr<graph_runner> first = runner_of(*graph), second = runner_of(copied);
    for (u16 motion : script_of_changes) {
        name(motion, 0, 1);
        for (u32 t = 0; t < 120; t += 20) {
            clock.advance(20);
            (void)first->update_tracks();
            (void)second->update_tracks();
        }
    }
    alignas(16) uskeleton::motion_key a[128], b[128];
    u32 count_a = 0, count_b = 0;
    as::bone_mask mask_a, mask_b;
    ASSERT_TRUE(first->evaluate(a, count_a, mask_a));
    ASSERT_TRUE(second->evaluate(b, count_b, mask_b));
    ASSERT_EQ(count_a, count_b);
    for (u32 i = 0; i < count_a; ++i) {
        EXPECT_FLOAT_EQ(a[i].rotation.x, b[i].rotation.x) << i;
        EXPECT_FLOAT_EQ(a[i].rotation.w, b[i].rotation.w) << i;
        EXPECT_FLOAT_EQ(a[i].position.y, b[i].position.y) << i;
    }
}

TEST_F(runner_motions, nine_gesture_requests_fill_eight_channels_and_replace_the_weakest)
{
    auto graph = graph_of(vfx::gesture_motion_block("gesture", "wave"));
    ASSERT_NE(graph, nullptr);
    values[pose.skeleton->params.size() - 1] = variant::packed({pose_test::walk, 1, 0, 0, 0});
    auto runner = runner_of(*graph);
    run(*runner, 20);
    for (u32 i = 0; i < 9; ++i) {
        EXPECT_TRUE(runner->detached_request(str_shared("wave"))) << i;
        run(*runner, 50, 50);
    }
    const auto& own = *static_cast<const as::gesture_motion_runtime_data*>(runner->root_data());
    u32 running = 0;
    for (const as::runtime_data* slot : own.channels)
        running += slot != nullptr;
    EXPECT_EQ(running, 8u);
    const auto time_of = [&](u32 i) { return static_cast<const as::dynamic_motion_runtime_data*>(own.channels[i])->cur_time_f; };
    EXPECT_NEAR(time_of(7), 0.05f, 1e-3f) << "the weakest, the newest, played anew";
    EXPECT_NEAR(time_of(6), 0.15f, 1e-3f);
    EXPECT_NEAR(time_of(0), 0.45f, 1e-3f);
    alignas(16) uskeleton::motion_key keys[128];
    u32 count = 0;
    as::bone_mask mask;
    EXPECT_TRUE(runner->evaluate(keys, count, mask));
}

// The signal motion starts the state, ends its play of "clamped" (19
// frames) and is stopped by the transition "go" to "idle"; the runner's own
// end of the run is silent.
TEST_F(runner_motions, a_signal_motions_three_signals_reach_the_owner)
{
    vfx::anim_state root;
    const s16 signal =
        root.graph.add(vfx::signal_motion_block({"clamped", 0, -1.0f, 0, 0, 1.0f, 0}, {"began", "cut", "done"}));
    const s16 idle = root.graph.add(vfx::static_motion_block({"idle", 0, -1.0f, 0, 0, 1.0f, 0x04}));
    root.parent_link = u32(signal);
    vfx::transition_settings go;
    go.condition.request = "go";
    go.speed = 1000.0f;
    (void)vfx::add_transition(root, go, signal, idle);
    vfx::derive_transition_lists(root);
    auto graph = graph_test::load_root(vfx::anim_script(root), {pose.skeleton, model});
    ASSERT_NE(graph, nullptr);
    auto runner = runner_of(*graph, true);
    run(*runner, 20);
    EXPECT_EQ(heard.signals, std::vector<std::string>{"began"});
    run(*runner, 700);
    ASSERT_GE(heard.signals.size(), 2u);
    EXPECT_EQ(heard.signals[1], "done");
    heard.signals.clear();
    EXPECT_TRUE(runner->request(str_shared("go"), 0.0f, {}, {}, {}, false, false));
    run(*runner, 60);
    ASSERT_FALSE(heard.signals.empty());
    EXPECT_EQ(heard.signals.back(), "cut");
    heard.signals.clear();
    runner->stop();
    run(*runner, 20);
    EXPECT_EQ(heard.signals, std::vector<std::string>{});
}

TEST_F(runner_motions, on_a_model_with_pairs_the_substitution_plays_the_replacement)
{
    EXPECT_TRUE(model->substitutions.push_back({str_shared("walk"), str_shared("crouch")}));
    auto graph = graph_of(vfx::subst_motion_block("walk"));
    ASSERT_NE(graph, nullptr);
    auto runner = runner_of(*graph);
    run(*runner, 40);
    ASSERT_NE(runner->root_data(), nullptr);
    EXPECT_EQ(static_cast<const as::dynamic_motion_runtime_data*>(runner->root_data())->motion_id, pose_test::crouch);
}

} // namespace
