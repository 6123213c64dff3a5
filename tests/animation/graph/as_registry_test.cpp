// The block registry: the 32 registrations, their editor names and the kinds
// their ids make, including the aliases of older scripts.

#include <gtest/gtest.h>

#include <string>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_kinds.h"
#include "animation/graph/motions/as_static_motion.h"
#include "graph_fixtures.h"

namespace {

u32 id_of(const std::string& name)
{
    return u_identifier_typed<2>(name.c_str()).value();
}

const visual::object_manager_i<as::block_data>* maker_of(const std::string& name)
{
    return as_object_factory().find(id_of(name));
}

TEST(as_registry, holds_every_kind_once_with_24_editor_names)
{
    graph_test::ensure_registry();
    u32 named = 0;
    for (const std::string& kind : vfx::anim_block_kinds()) {
        const auto* maker = maker_of(kind);
        ASSERT_NE(maker, nullptr) << kind;
        if (maker->editor_path().size() != 0)
            ++named;
    }
    EXPECT_EQ(vfx::anim_block_kinds().size(), 32u);
    EXPECT_EQ(named, 24u);
    EXPECT_STREQ(maker_of("process/add")->editor_path().c_str(), "process/double");
    EXPECT_EQ(maker_of("process/replace")->editor_path().size(), 0u);
}

TEST(as_registry, stamps_the_id_its_block_is_saved_with)
{
    graph_test::ensure_registry();
    for (const std::string& kind : vfx::anim_block_kinds()) {
        std::unique_ptr<as::block_data> block(maker_of(kind)->object_instance());
        ASSERT_NE(block, nullptr) << kind;
        EXPECT_EQ(block->block_clsid(), id_of(kind)) << kind;
        EXPECT_STREQ(block->block_clsid_str().c_str(), kind.c_str());
        EXPECT_EQ(block->result_pin().block, block.get());
    }
}

// Aliases make the kind of the name they stand beside; an editor name that
// differs from its class name is no class id.
TEST(as_registry, make_the_same_kind_for_an_alias)
{
    graph_test::ensure_registry();
    struct row {
        const char* alias;
        const char* kind;
    };
    const row rows[] = {
        {"process/gesture_blender", "process/add"},    {"process/replace", "process/add"},
        {"source/physics", "source/motion"},           {"state/transition_match_events", "state/transition"},
        {"process/blender_phased", "process/blender"}, {"process/blender_match_events", "process/blender"},
        {"procedural/driven", "procedural/constrained"}, {"procedural/dynamic", "procedural/constrained"},
    };
    for (const row& r : rows) {
        std::unique_ptr<as::block_data> alias(maker_of(r.alias)->object_instance());
        std::unique_ptr<as::block_data> kind(maker_of(r.kind)->object_instance());
        // Same class: same virtual table.
        EXPECT_EQ(*reinterpret_cast<void**>(alias.get()), *reinterpret_cast<void**>(kind.get())) << r.alias;
    }
    EXPECT_EQ(maker_of("process/double"), nullptr);
    EXPECT_EQ(maker_of("state/param transition"), nullptr);
}

TEST(as_registry, casts_answer_for_their_kinds)
{
    graph_test::ensure_registry();
    std::unique_ptr<as::block_data> state(maker_of("state/locomotion state")->object_instance());
    std::unique_ptr<as::block_data> transition(maker_of("state/dg_transition")->object_instance());
    std::unique_ptr<as::block_data> motion(maker_of("source/motion")->object_instance());
    EXPECT_NE(state->dcast_state(), nullptr);
    EXPECT_NE(transition->dcast_transition(), nullptr);
    EXPECT_EQ(motion->dcast_transition(), nullptr);
    EXPECT_NE(std::unique_ptr<as::block_data>(maker_of("process/replace")->object_instance())->dcast_double_blender_block(),
              nullptr);
}

// A clone of a state copies its children and links the copies alike.
TEST(as_registry, clone_a_state_with_its_own_children)
{
    graph_test::ensure_registry();
    vfx::anim_state script;
    const s16 first = script.graph.add(vfx::transition_block({}));
    const s16 holder = script.graph.add(graph_test::holder_block());
    (void)first;
    script.parent_link = u32(holder);
    script.trans = {0};
    script.pure_from = {1};
    auto root = graph_test::load_root(vfx::anim_script(script));
    ASSERT_NE(root, nullptr);
    std::unique_ptr<as::block_data> copy(maker_of("state/state")->clone_instance(root.get()));
    as::state& cloned = *copy->dcast_state();
    ASSERT_EQ(cloned.blocks().size(), 2u);
    EXPECT_NE(cloned.blocks()[0], root->blocks()[0]);
    EXPECT_EQ(cloned.start_block(), cloned.blocks()[1]);
    ASSERT_EQ(cloned.transitions().size(), 1u);
    EXPECT_EQ(cloned.transitions()[0], cloned.blocks()[0]);
    EXPECT_EQ(graph_test::save_root(cloned), graph_test::save_root(*root));
}

} // namespace
