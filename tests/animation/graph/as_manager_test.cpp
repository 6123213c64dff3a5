// End to end: the demo skeleton's animation script, a chunk of the packed
// demo's config.bin, loads through the skeleton manager with every block
// kind, nested states linked and motions resolved, and saves again byte for
// byte. The only test of the binary that reads config.bin (the engine keeps
// the first one it reads).

#include <gtest/gtest.h>

#include "animation/animation_fixtures.h"
#include "animation/graph/as_static_motion.h"
#include "animation/skeleton.h"
#include "animation/skeleton_manager_impl.h"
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
    ASSERT_EQ(root->blocks().size(), 32u);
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
    EXPECT_EQ(as_object_factory().size(), 34u);
}

} // namespace
