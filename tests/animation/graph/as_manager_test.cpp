// End to end: the demo skeleton's animation script, a chunk of the packed
// demo's config.bin, loads through the skeleton manager with every block
// kind, nested states linked and motions resolved, and saves again byte for
// byte; its chooser of three motions plays on an owned instance. The only
// tests of the binary that read config.bin (the engine keeps the first one
// it reads, which every packing of the demo writes alike).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/graph/as_kinds.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/loco.h"
#include "animation/graph/motions/as_static_motion.h"
#include "animation/graph/redirectors/as_redirector.h"
#include "animation/graph/transitions/as_transition.h"
#include "animation/graph/transitions/as_transition_dg.h"
#include "animation/skeleton/cskeleton.h"
#include "core/math/urandom.h"
#include "graph_doubles.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/skeleton/skeleton.h"
#include "graph_fixtures.h"

namespace {

class demo_script : public animation_test::packed_demo {
protected:
    demo_script() { graph_test::ensure_registry(); }
    ~demo_script() override { skeletons().clear_script_container(); }
};

TEST_F(demo_script, loads_through_the_skeleton_manager_and_saves_again_byte_for_byte)
{
    const gtl::intrusive_ptr<vfs::ireader> none;
    const auto model = skeletons().create_model_def(str_shared("demo_body"), none, 1);
    ASSERT_NE(model, nullptr);
    const auto skeleton = model->skeleton;
    ASSERT_NE(skeleton, nullptr);
    as::state* root = skeletons().create_script_def(skeleton, model, false);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(skeletons().create_script_def(skeleton, model, false), root);
    ASSERT_EQ(root->blocks().size(), 49u)
        << "every kind, a chooser of three motions, three blenders, the demo state, the walk set, the pose match";
    for (u32 i = 0; i < 32; ++i)
        EXPECT_EQ(root->blocks()[i]->block_clsid(), vfx::block_type_id(vfx::anim_block_kinds()[i]));
    as::state* nested = root->start_block()->dcast_state();
    ASSERT_NE(nested, nullptr);
    const auto* idle = static_cast<const as::static_motion*>(nested->start_block());
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->motion(), skeleton->find_motion(str_shared("idle")));
    EXPECT_NE(idle->motion(), 0xFFFF);

    const as::ls_context context{skeleton, model};
    const vfx::bytes saved = graph_test::save_root(*root, graph_test::in_place, context);
    auto again = graph_test::load_root(saved, context);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(graph_test::save_root(*again, graph_test::in_place, context), saved);

    std::unique_ptr<as::state> fresh(skeletons().create_script_def(skeleton, model, true));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh.get(), root);
    EXPECT_EQ(skeletons().scripts().size(), 1u);

    // An instance's scripted control asks by the instance: the same script,
    // its skeleton named once among the script's models.
    uskeleton::skeleton instance;
    instance.model = model;
    EXPECT_EQ(skeletons().load_state(&instance, 0), root);
    ASSERT_EQ(skeletons().scripts()[0].as_models.size(), 1u);
    EXPECT_EQ(skeletons().scripts()[0].as_models[0], skeleton->name);
    skeletons().mpf_clear_as_models();
    EXPECT_EQ(skeletons().scripts()[0].as_models.size(), 0u);
}

// The demo script's blenders, bound to the demo skeleton, each run by
// itself: the parameter blender follows "speed", the filter and the IK
// blender give a pose.
TEST_F(demo_script, its_blenders_bind_to_the_skeleton_and_play)
{
    const gtl::intrusive_ptr<vfs::ireader> none;
    const auto model = skeletons().create_model_def(str_shared("demo_body"), none, 1);
    ASSERT_NE(model, nullptr);
    as::state* root = skeletons().create_script_def(model->skeleton, model, false);
    ASSERT_NE(root, nullptr);
    auto* speeds = static_cast<as::blender_block*>(root->blocks()[vfx::demo_blender_block]);
    ASSERT_NE(speeds->dcast_blender_block(), nullptr);
    const auto* filter = static_cast<const as::bone_filter*>(root->blocks()[vfx::demo_bone_filter_block]);
    EXPECT_TRUE(filter->attachments.test(1) && filter->attachments.test(2));
    EXPECT_EQ(filter->attachments.count(), 2u);
    const auto* legs = static_cast<const as::IK_blender_block*>(root->blocks()[vfx::demo_ik_blender_block]);
    ASSERT_EQ(legs->ik_locks_ex.size(), 2u);
    EXPECT_EQ(legs->ik_locks_ex[1].chain, 1u);

    scripted_control::params values;
    ASSERT_TRUE(values.resize(2));
    values[0] = uskeleton::variant::number(1.5f);
    for (as::block_data* block : {static_cast<as::block_data*>(speeds), root->blocks()[vfx::demo_bone_filter_block],
                                  root->blocks()[vfx::demo_ik_blender_block]}) {
        graph_runner runner(block, model->skeleton, model);
        runner.init_params(&values);
        graph_test::start_now(runner);
        ASSERT_TRUE(runner.step(100));
        uskeleton::motion_key keys[128];
        u32 count = 0;
        as::bone_mask mask;
        EXPECT_TRUE(runner.evaluate(keys, count, mask));
        EXPECT_EQ(count, model->skeleton->bones.size());
        if (block != speeds)
            continue;
        const auto& blend = as::blender_block::record(runner.root_data());
        EXPECT_EQ(blend.index_a, 1u);
        EXPECT_FLOAT_EQ(blend.weight_a, 0.5f);
        EXPECT_FLOAT_EQ(blend.weight_b, 0.5f);
    }
}

// A fresh copy of the demo script and an instance of the demo body owned by
// an object, for runners of its blocks; the demo is packed once for these.
class demo_instance : public animation_test::packed_demo_suite {
protected:
    void SetUp() override
    {
        graph_test::ensure_registry();
        const gtl::intrusive_ptr<vfs::ireader> none;
        model = skeletons().create_model_def(str_shared("demo_body"), none, 1);
        ASSERT_NE(model, nullptr);
        root.reset(skeletons().create_script_def(model->skeleton, model, true));
        ASSERT_NE(root, nullptr);
        object = gtl::intrusive_ptr<uobject>(new uobject);
        bones = std::make_unique<cskeleton>();
        bones->model = model;
        bones->construct();
        bones->owner = object.get();
    }
    void TearDown() override
    {
        runner.reset();
        bones.reset();
        skeletons().clear_script_container();
    }
    // A runner of `block` on the instance.
    std::unique_ptr<graph_runner> make_runner(as::block_data* block)
    {
        auto made = std::make_unique<graph_runner>(block, model->skeleton, model);
        made->owner = bones.get();
        return made;
    }

    gtl::intrusive_ptr<uskeleton::model_value> model;
    std::unique_ptr<as::state> root;
    gtl::intrusive_ptr<uobject> object;
    std::unique_ptr<cskeleton> bones;
    std::unique_ptr<graph_runner> runner;
};

// The demo's locomotion set, asked through the whole script: eleven items
// of resident motions and the entry blend of "idle" and "walk" by "speed";
// its blend space of walk directions, laid out in polar form by
// "move_speed" and "move_yaw_deg" (skeleton parameters 2 and 3), weights
// the centre's idle and the stride of the direction asked.
TEST_F(demo_instance, the_walk_set_describes_its_motions_and_its_space_plays)
{
    runner = make_runner(root.get());
    as::loco_items items;
    as::loco_blends blends;
    u32 index = 0;
    EXPECT_FALSE(runner->loco_params(str_shared("strangers"), items, blends, index));
    ASSERT_TRUE(runner->loco_params(str_shared("demo_walkers"), items, blends, index));
    EXPECT_EQ(items.size(), 11u);
    ASSERT_EQ(blends.size(), 1u);
    EXPECT_EQ(index, 0u);
    ASSERT_EQ(blends[0].items.size(), 2u);
    ASSERT_NE(blends[0].items[0], nullptr);
    ASSERT_NE(blends[0].items[1], nullptr);
    EXPECT_NE(blends[0].items[0], blends[0].items[1]);
    EXPECT_GT(blends[0].items[1]->length, 0.0f);

    as::state* set = root->blocks()[vfx::demo_walk_set_block]->dcast_state();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(model->skeleton->params[2].name, str_shared("move_speed"));
    ASSERT_EQ(model->skeleton->params[3].name, str_shared("move_yaw_deg"));
    // Blend point 1 + k is the stride at -180 + 45k degrees.
    const struct {
        float speed, yaw_deg;
        std::map<s32, float> corners;
    } cases[] = {
        {0.5f, 0.0f, {{0, 0.5f}, {5, 0.5f}}},
        {0.5f, 90.0f, {{0, 0.5f}, {7, 0.5f}}},
        {1.0f, -90.0f, {{3, 1.0f}}},
        {0.5f, 180.0f, {{0, 0.5f}, {1, 0.5f}}},
        {0.0f, 45.0f, {{0, 1.0f}}},
    };
    for (const auto& c : cases) {
        scripted_control::params values;
        ASSERT_TRUE(values.resize(4));
        values[2] = uskeleton::variant::number(c.speed);
        values[3] = uskeleton::variant::number(c.yaw_deg);
        runner = make_runner(set);
        runner->init_params(&values);
        graph_test::start_now(*runner);
        ASSERT_TRUE(runner->step(100));
        const auto& space = as::multi_blender::record(as::state::own(runner->root_data()).process_data);
        EXPECT_TRUE(space.valid) << "the space weights its corners";
        std::map<s32, float> active;
        for (u32 k = 0; k < 4; ++k)
            if (space.active_index[k] >= 0)
                active[space.active_index[k]] = space.weight[k];
        ASSERT_EQ(active.size(), c.corners.size()) << "speed " << c.speed << " yaw " << c.yaw_deg;
        for (const auto& [corner, weight] : c.corners) {
            ASSERT_EQ(active.count(corner), 1u) << "corner " << corner << " at yaw " << c.yaw_deg;
            EXPECT_NEAR(active[corner], weight, 1e-4f) << "corner " << corner << " at yaw " << c.yaw_deg;
        }
        uskeleton::motion_key keys[128];
        u32 count = 0;
        as::bone_mask mask;
        EXPECT_TRUE(runner->evaluate(keys, count, mask));
        EXPECT_EQ(count, model->skeleton->bones.size());
    }
}

// The demo script's chooser of three motions run by itself.
class demo_chooser : public demo_instance {
protected:
    void SetUp() override
    {
        demo_instance::SetUp();
        ASSERT_NE(root, nullptr);
        chooser = static_cast<as::chooser*>(root->blocks()[vfx::demo_chooser_block]);
        ASSERT_NE(chooser->dcast_base_chooser(), nullptr);
        runner = make_runner(chooser);
    }
    const as::chooser_runtime_data& record() const
    {
        return *static_cast<const as::chooser_runtime_data*>(runner->root_data());
    }
    s32 playing() const
    {
        for (u32 i = 0; i < 3; ++i)
            if (record().process == chooser->choice().sources[i].block)
                return s32(i);
        return -1;
    }
    // Steps of 33 ms until the chooser starts a target again (the same one,
    // it may be); the moment of that step, after checking it is the step in
    // which the old target reached its length.
    u32 run_until_the_next_choice()
    {
        const u32 started = runner->time();
        float length = 0, before = 0, now = 0;
        EXPECT_TRUE(chooser->length(runner->root_data(), {}, length));
        const u32 end = started + u32(std::ceil(length * 1000.0f));
        EXPECT_TRUE(chooser->current_time_f(runner->root_data(), {}, before));
        for (;;) {
            EXPECT_TRUE(runner->step(runner->time() + 33));
            EXPECT_TRUE(chooser->current_time_f(runner->root_data(), {}, now));
            if (now < before || runner->time() > end + 1000)
                break;
            before = now;
        }
        EXPECT_EQ(now, 0.0f) << "started in this update";
        EXPECT_GE(runner->time(), end) << "not before the target ended";
        EXPECT_LT(runner->time(), end + 33) << "in the very update in which it ended";
        return runner->time();
    }

    as::chooser* chooser = nullptr;
};

TEST_F(demo_chooser, without_randomize_the_likeliest_motion_plays_every_time)
{
    chooser->choice().randomize = false;
    graph_test::start_at(*runner, 1000);
    for (int turn = 0; turn < 3; ++turn) {
        EXPECT_EQ(playing(), 0) << "turn " << turn;
        (void)run_until_the_next_choice();
    }
    runner->calculate_bones({}, {});
}

TEST_F(demo_chooser, randomized_choices_follow_the_seeded_game_generator_each_in_the_update_the_last_one_ends)
{
    const as::base_random_chooser& choice = chooser->choice();
    graph_doubles::score_model expected{{choice.probs[0], choice.probs[1], choice.probs[2]}, choice.fade, 31337, 0,
                                        {0, 0, 0}};
    urandom::game.seed = 31337;
    graph_test::start_at(*runner, 1000);
    u32 moment = 1000;
    for (int turn = 0; turn < 7; ++turn) {
        ASSERT_EQ(playing(), expected.choose(moment)) << "turn " << turn;
        EXPECT_EQ(choice.last_chosen(u32(playing())), moment);
        moment = run_until_the_next_choice();
    }
}

TEST_F(demo_chooser, a_saved_chooser_loads_with_its_target_and_its_record)
{
    graph_test::start_at(*runner, 500);
    ASSERT_TRUE(runner->step(800));
    const s32 chosen = playing();
    ASSERT_GE(chosen, 0);
    const as::ls_context ls{model->skeleton, model};
    const vfx::bytes saved = vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) {
        chooser->save_active(runner->root_data(), root.get(), out, ls);
    });
    as::arena_state arena;
    as::update_context context(arena);
    context.skeleton_data = model->skeleton.get();
    as::runtime_data* loaded = nullptr;
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
    chooser->load_active(loaded, root.get(), *in, 0, context);
    ASSERT_FALSE(in->failed());
    ASSERT_NE(loaded, nullptr);
    const auto& again = *static_cast<const as::chooser_runtime_data*>(loaded);
    EXPECT_EQ(again.process, chooser->choice().sources[u32(chosen)].block);
    float was = 0, now = 0;
    ASSERT_TRUE(chooser->current_time_f(runner->root_data(), {}, was));
    ASSERT_TRUE(chooser->current_time_f(loaded, {}, now));
    EXPECT_FLOAT_EQ(now, was);
    EXPECT_EQ(vfx::archive_bytes(graph_test::in_place,
                                 [&](u_archive& out) { chooser->save_active(loaded, root.get(), out, ls); }),
              saved);
    chooser->stop(loaded, 800, context, 0);
}

// ---- the demo state, run whole ----------------------------------------------------

// The demo's pose match: the writer computed its transition's points from
// walk into idle over the demo body's partition "dg". A request "match"
// picks the point of least weight (distance + 2 x seconds into idle), the
// step is cut at the moment walk reaches that point's frame, the transition
// fires there and idle starts at the point's own frame.
TEST_F(demo_instance, the_pose_match_fires_at_its_stored_point_and_starts_idle_at_its_frame)
{
    as::state* match = root->blocks()[vfx::demo_match_block]->dcast_state();
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(match->blocks().size(), 3u) << "walk, idle, the transition";
    auto* dg = static_cast<as::dg_transition*>(match->blocks()[2]);
    ASSERT_NE(dg->dcast_base_chooser(), nullptr);
    ASSERT_EQ(dg->transes.size(), 1u);
    const auto& points = dg->transes[0].transes;
    ASSERT_GT(points.size(), 0u) << "walk and idle meet somewhere";
    u32 best = 0;
    for (u32 k = 0; k < points.size(); ++k) {
        EXPECT_LT(points[k].distance, 40.0f);
        if (points[k].distance + 2.0f * points[k].to_frame / 30.0f <
            points[best].distance + 2.0f * points[best].to_frame / 30.0f)
            best = k;
    }
    const float from_time = float(points[best].from_frame) * as::dg_transition::frame;
    const float to_time = float(points[best].to_frame) * as::dg_transition::frame;

    runner = make_runner(match);
    graph_test::start_at(*runner, 1000);
    ASSERT_TRUE(runner->step(1010));
    ASSERT_TRUE(runner->request(str_shared("match"), 0.0f, {}, {}, {}, true, false));
    // Each step packs the records anew: the state's is looked up each time.
    const auto own = [&]() -> const as::state_runtime_data& { return as::state::own(runner->root_data()); };
    // Steps of 40 ms: the one that passes the point's frame is cut there.
    for (int guard = 0; !own().process->dcast_transition() && guard < 200; ++guard)
        ASSERT_TRUE(runner->step(runner->time() + 40));
    ASSERT_NE(own().process->dcast_transition(), nullptr) << "the transition fired";
    const auto& fired = *static_cast<const as::dg_transition_runtime_data*>(own().process_data);
    EXPECT_EQ(fired.source_idx, 0u);
    EXPECT_EQ(fired.trans_idx, best);
    // Walk (one second, looped) played from 1000 ms at its own speed: the
    // transition started when its time reached the point's frame.
    const float phase = std::fmod(float(runner->time() - 1000) * 0.001f - from_time + 0.5f, 1.0f) - 0.5f;
    EXPECT_NEAR(phase, 0.0f, 0.0015f) << "fired at " << runner->time();
    EXPECT_NE((runner->time() - 1010) % 40, 0u) << "a step cut short";
    float idle_time = -1;
    ASSERT_NE(fired.to_data, nullptr);
    ASSERT_TRUE(match->blocks()[1]->current_time_f(fired.to_data, {}, idle_time));
    EXPECT_NEAR(idle_time, to_time, 1e-5f) << "idle starts at the point's frame";
    for (int guard = 0; own().process != match->blocks()[1] && guard < 100; ++guard)
        ASSERT_TRUE(runner->step(runner->time() + 33));
    EXPECT_EQ(own().process, match->blocks()[1]) << "idle plays once the blend completes";
}

// The demo state, the script's start block, run by a runner of the root on
// an owned instance of the demo body.
class demo_state : public demo_instance {
protected:
    void SetUp() override
    {
        demo_instance::SetUp();
        ASSERT_NE(root, nullptr);
        state = root->start_block()->dcast_state();
        ASSERT_NE(state, nullptr);
        runner = make_runner(root.get());
        graph_test::start_at(*runner, 1000);
    }
    bool request(graph_runner& on, const char* name, bool for_looped = true)
    {
        return on.request(str_shared(name), 0.0f, calls.on_begin0(), calls.on_begin1(), calls.on_end(), for_looped,
                          false);
    }
    // The demo state's record and its current block's index.
    static const as::state_runtime_data& inner(const graph_runner& on)
    {
        return as::state::own(as::state::own(on.root_data()).process_data);
    }
    u32 current(const graph_runner& on) const { return state->block_idx(inner(on).process); }

    // Called by the runner, which the base lets go of first.
    graph_doubles::callback_recorder calls;
    as::state* state = nullptr;
};

TEST_F(demo_state, a_transition_predicted_to_complete_at_2_per_second_from_1000_ms_cuts_the_step_at_1501)
{
    ASSERT_EQ(current(*runner), 0u) << "idle";
    ASSERT_TRUE(request(*runner, "walk"));
    ASSERT_TRUE(runner->step(1000)) << "the transition starts at 1000 ms";
    ASSERT_NE(inner(*runner).process->dcast_transition(), nullptr);
    ASSERT_TRUE(runner->step(2000));
    EXPECT_EQ(runner->time(), 1501u);
    EXPECT_EQ(current(*runner), 1u) << "the update at the completion leaves walk";
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0", "begin1"}));
}

TEST_F(demo_state, a_three_step_path_fires_its_steps_and_calls_back_in_order)
{
    ASSERT_TRUE(runner->request(str_shared("turn"), 0.0f, {}, {}, {}, false, false)) << "with no end to call";
    for (int guard = 0; current(*runner) != 2u && guard < 100; ++guard)
        ASSERT_TRUE(runner->step(runner->time() + 33));
    ASSERT_EQ(current(*runner), 2u) << "turn";
    ASSERT_TRUE(request(*runner, "stride"));
    EXPECT_EQ(inner(*runner).request.level, 3) << "back to idle, to walk, to stride";
    std::vector<u32> passed;
    for (int guard = 0; calls.calls.size() < 3 && guard < 600; ++guard) {
        ASSERT_TRUE(runner->step(runner->time() + 33));
        if (passed.empty() || passed.back() != current(*runner))
            passed.push_back(current(*runner));
    }
    EXPECT_EQ(calls.calls, std::vector<std::string>({"begin0", "begin1", "end"}));
    // Blocks 4 to 8 are the transitions "walk", "turn", "stride", "idle" and
    // the forced one; each next one starts in the update where the last
    // ends, so idle and walk are current only inside those updates.
    EXPECT_EQ(passed, std::vector<u32>({2, 8, 4, 6, 3})) << "turn, to idle, to walk, to stride, stride";
}

// A world object that hears the requests it made, by name, as a save keeps
// it: the only object of a world of saveable call targets, under entity 5.
class request_listener final : public uobject {
public:
    void on_request_begin0(const str_shared& name) override { heard.push_back("begin0 " + std::string(name.c_str())); }
    void on_request_begin1(const str_shared& name) override { heard.push_back("begin1 " + std::string(name.c_str())); }
    void on_request_end(const str_shared& name) override { heard.push_back("end " + std::string(name.c_str())); }

    serializable_callback begin0() { return serializable_callback::bind<&uobject::on_request_begin0>(this, mark); }
    serializable_callback begin1() { return serializable_callback::bind<&uobject::on_request_begin1>(this, mark); }
    serializable_callback end() { return serializable_callback::bind<&uobject::on_request_end>(this, mark); }

    static constexpr u64 mark = serializable_callback::mark_object;
    std::vector<std::string> heard;
};

class listener_world final : public icallback_targets {
public:
    explicit listener_world(request_listener* first) : found(first) { g_callback_targets = this; }
    ~listener_world() { g_callback_targets = nullptr; }
    listener_world(const listener_world&) = delete;
    listener_world& operator=(const listener_world&) = delete;

    bool object_identity(const void*, str_shared& name, u16& entity) override
    {
        name = str_shared("listener");
        entity = 5;
        return true;
    }
    void* find_object(u16 entity) override { return entity == 5 ? static_cast<uobject*>(found) : nullptr; }
    bool block_identity(const void*, block_ref&) override { return false; }
    void* find_block(const block_ref&) override { return nullptr; }

    // The object entity 5 is found as; a load after a save may find another.
    request_listener* found;
};

TEST_F(demo_state, a_save_mid_transition_loads_into_a_fresh_runner_that_goes_on_alike)
{
    request_listener original, restored;
    listener_world world(&original);
    ASSERT_TRUE(runner->request(str_shared("walk"), 0.0f, original.begin0(), original.begin1(), original.end(),
                                true, false));
    ASSERT_TRUE(runner->step(1000));
    ASSERT_TRUE(runner->step(1200));
    ASSERT_NE(inner(*runner).process->dcast_transition(), nullptr) << "mid-transition";
    EXPECT_EQ(original.heard, std::vector<std::string>({"begin0 walk"})) << "the last transition started";
    const vfx::bytes saved =
        vfx::archive_bytes(graph_test::in_place, [&](u_archive& out) { runner->save_active(out); });
    original.heard.clear();
    // The original takes its own save back: the run it replaces ends
    // without completing its request, and no callback of it is called.
    u_archive_ptr again = create_u_archive_stream(graph_test::reader_of(saved));
    runner->load_active(*again, 0);
    ASSERT_FALSE(again->failed());
    EXPECT_EQ(original.heard, std::vector<std::string>()) << "the replaced run calls nothing";
    std::unique_ptr<graph_runner> fresh = make_runner(root.get());
    u_archive_ptr in = create_u_archive_stream(graph_test::reader_of(saved));
    world.found = &restored;
    fresh->load_active(*in, 0);
    ASSERT_FALSE(in->failed());
    ASSERT_EQ(fresh->time(), runner->time());
    for (int i = 0; i < 30; ++i) {
        const u32 to = runner->time() + 33;
        ASSERT_EQ(runner->step(to), fresh->step(to)) << i;
        ASSERT_EQ(runner->time(), fresh->time()) << i;
        uskeleton::motion_key first[128], second[128];
        u32 first_count = 0, second_count = 0;
        as::bone_mask first_mask, second_mask;
        ASSERT_EQ(runner->evaluate(first, first_count, first_mask), fresh->evaluate(second, second_count, second_mask));
        ASSERT_EQ(first_count, second_count) << i;
        for (u32 b = 0; b < first_count; ++b) {
            EXPECT_EQ(std::memcmp(&first[b].rotation, &second[b].rotation, sizeof(_quat)), 0) << i << " bone " << b;
            EXPECT_EQ(std::memcmp(&first[b].position, &second[b].position, sizeof(_vector)), 0) << i << " bone " << b;
        }
        uskeleton::motion_key first_move, second_move;
        uskeleton::move_ideal first_ideal, second_ideal;
        int first_absolute = 0, second_absolute = 0;
        ASSERT_EQ(runner->movement(first_move, first_ideal, first_absolute),
                  fresh->movement(second_move, second_ideal, second_absolute));
        EXPECT_EQ(std::memcmp(&first_move.position, &second_move.position, sizeof(_vector)), 0) << i;
        ASSERT_EQ(restored.heard, original.heard) << i << ": the saved callbacks answer alike";
    }
    EXPECT_EQ(current(*fresh), 1u) << "walk";
    EXPECT_EQ(current(*runner), 1u);
    ASSERT_FALSE(original.heard.empty());
    EXPECT_EQ(original.heard.front(), "begin1 walk") << "once the transition ends";
}

// A real instance makes its control from the model's script and runs it as
// it updates.
TEST_F(demo_state, create_scripted_gives_the_instance_a_runner_of_its_script)
{
    cskeleton instance;
    instance.model = model;
    instance.construct();
    instance.owner = object.get();
    instance.create_scripted(nullptr);
    scripted_control* control = instance.is_scripted();
    ASSERT_NE(control, nullptr);
    auto* made = static_cast<graph_runner*>(control);
    EXPECT_TRUE(made->requested());
    EXPECT_EQ(made->root_data(), nullptr) << "the start waits for the first update";
    EXPECT_TRUE(made->update_tracks());
    ASSERT_NE(made->root_data(), nullptr);
    EXPECT_EQ(as::state::own(made->root_data()).process, skeletons().load_state(&instance, 0)->start_block());
    // Requests reach the graph through the control alone.
    EXPECT_TRUE(control->request(str_shared("walk"), 0.0f, {}, {}, {}, false, false));
    EXPECT_FALSE(control->request(str_shared("nobody"), 0.0f, {}, {}, {}, false, false));
    instance.create_scripted(state);
    ASSERT_NE(instance.is_scripted(), nullptr) << "a given graph replaces the control";
    EXPECT_NE(instance.is_scripted(), control);
}

TEST_F(demo_script, a_skeleton_without_a_script_has_no_graph)
{
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
    skeleton->name = str_shared("no_such_body");
    EXPECT_EQ(skeletons().create_script_def(skeleton, nullptr, false), nullptr);
    EXPECT_EQ(skeletons().create_script_def(nullptr, nullptr, false), nullptr);
    EXPECT_EQ(skeletons().scripts().size(), 0u);
}

} // namespace

namespace {

// The manager's start fills the registry and its stop empties it with the
// scripts it keeps.
TEST(skeleton_manager_scripts, live_from_the_managers_start_to_its_stop)
{
    skeletons()._destroy();
    EXPECT_EQ(as_object_factory().size(), 0u);
    EXPECT_EQ(skeletons().scripts().size(), 0u);
    skeletons()._initialize(nullptr);
    EXPECT_EQ(as_object_factory().size(), 32u);
    graph_test::ensure_registry();
    EXPECT_EQ(as_object_factory().size(), 36u);
}

} // namespace
