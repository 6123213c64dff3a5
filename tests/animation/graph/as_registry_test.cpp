// The block registry: the 32 registrations, their editor names and the kinds
// their ids make, including the aliases of older scripts.

#include <gtest/gtest.h>

#include <string>

#include "models/anim_graph_writer.h"
#include "animation/graph/as_kinds.h"
#include "animation/graph/motions/as_static_motion.h"
#include "animation/motion/motions_value.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "graph_fixtures.h"
#include "pose_fixtures.h"

namespace {

// The id is computed from the name alone, so a name that was never registered gives an id too;
// whether it means anything shows only in the lookup.
u32 id_of(const std::string& name)
{
    return u_identifier_typed<2>(name.c_str()).value();
}

// Null for a name that is no class id. Most callers use the result at once, so they have to pass a
// registered name.
const visual::object_manager_i<as::block_data>* maker_of(const std::string& name)
{
    return as_object_factory().find(id_of(name));
}

TEST(as_registry, holds_every_kind_once_with_24_editor_names)
{
    // These tests have no fixture, so each one fills the registry itself before its first lookup.
    // Repeated calls are fine: the tests share one factory in the same process.
    graph_test::ensure_registry();
    u32 named = 0;
    for (const std::string& kind : vfx::anim_block_kinds()) {
        const auto* maker = maker_of(kind);
        ASSERT_NE(maker, nullptr) << kind;
        // An empty editor path marks a kind without an editor name. 32 kinds with 24 names leaves
        // 8 without, and process/replace is one of them.
        if (maker->editor_path().size() != 0)
            ++named;
    }
    EXPECT_EQ(vfx::anim_block_kinds().size(), 32u);
    EXPECT_EQ(named, 24u);
    EXPECT_STREQ(maker_of("process/add")->editor_path().c_str(), "process/double");
    EXPECT_EQ(maker_of("process/replace")->editor_path().size(), 0u);
}

// A fresh block must carry the id it was made by, or a saved script would name another kind when
// loaded. Its result pin refers to the block itself, unlike that of a copy, which a later test
// looks at.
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
    // The comparison reads the first pointer-sized word of each object, so it relies on a layout
    // that keeps the virtual table pointer there. Both objects are held until it is done.
    for (const row& r : rows) {
        std::unique_ptr<as::block_data> alias(maker_of(r.alias)->object_instance());
        std::unique_ptr<as::block_data> kind(maker_of(r.kind)->object_instance());
        // Same class: same virtual table.
        EXPECT_EQ(*reinterpret_cast<void**>(alias.get()), *reinterpret_cast<void**>(kind.get())) << r.alias;
    }
    // This is the editor path of process/add, as the first test shows. It is text for display and
    // finds no manager.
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
    // The temporary owner lives until the end of the whole expression, so the cast pointer is
    // compared while its block still exists.
    EXPECT_NE(std::unique_ptr<as::block_data>(maker_of("process/replace")->object_instance())->dcast_double_blender_block(),
              nullptr);
}

// A clone of a state copies its children and links the copies alike.
TEST(as_registry, clone_a_state_with_its_own_children)
{
    graph_test::ensure_registry();
    vfx::anim_state script;
    // The transition becomes block 0 and the holder block 1. The links below are given as these
    // indices: the state starts at 1 and lists 0 as its transition.
    const s16 first = script.graph.add(vfx::transition_block({}));
    const s16 holder = script.graph.add(graph_test::holder_block());
    (void)first;
    script.parent_link = u32(holder);
    script.trans = {0};
    script.pure_from = {1};
    auto root = graph_test::load_root(vfx::anim_script(script));
    ASSERT_NE(root, nullptr);
    std::unique_ptr<as::block_data> copy(maker_of("state/state")->clone_instance(root.get()));
    // A view into copy, which stays the owner; cloned must not be used after copy is gone.
    as::state& cloned = *copy->dcast_state();
    ASSERT_EQ(cloned.blocks().size(), 2u);
    // Different pointers show that the children were copied. The start block and the transition
    // are then looked for among the copies, since a link left pointing into root would dangle once
    // root is destroyed.
    EXPECT_NE(cloned.blocks()[0], root->blocks()[0]);
    EXPECT_EQ(cloned.start_block(), cloned.blocks()[1]);
    ASSERT_EQ(cloned.transitions().size(), 1u);
    EXPECT_EQ(cloned.transitions()[0], cloned.blocks()[0]);
    // Equal bytes cover the fields that are not checked one by one above.
    EXPECT_EQ(graph_test::save_root(cloned), graph_test::save_root(*root));
}

// Every row of the table: a fresh block and a copy of it are of the row's
// kind, and a copy of a copy refers to the block its chain began with.
TEST(as_registry, every_row_makes_its_kind_and_copies_refer_to_the_first_block)
{
    graph_test::ensure_registry();
    for (const std::string& kind : vfx::anim_block_kinds()) {
        const auto* maker = maker_of(kind);
        std::unique_ptr<as::block_data> first(maker->object_instance());
        std::unique_ptr<as::block_data> copy(maker->clone_instance(first.get()));
        // Cloned from the copy and not from first. The result pin must still lead to first, so a
        // chain of copies does not depend on the copy in its middle.
        std::unique_ptr<as::block_data> copy_of_copy(maker->clone_instance(copy.get()));
        ASSERT_NE(copy_of_copy, nullptr) << kind;
        EXPECT_EQ(*reinterpret_cast<void**>(copy.get()), *reinterpret_cast<void**>(first.get())) << kind;
        EXPECT_EQ(copy_of_copy->block_clsid(), id_of(kind)) << kind;
        // A state's copy is a deep one that owns its blocks: it is its own.
        if (!first->dcast_state()) {
            EXPECT_EQ(copy_of_copy->result_pin().block, first.get()) << kind;
        }
    }
}

// The four motions chosen at run time: the defaults of a new block.
TEST(as_registry, the_run_time_motions_start_from_their_defaults)
{
    graph_test::ensure_registry();
    std::unique_ptr<as::block_data> signal(maker_of("source/signal_motion")->object_instance());
    std::unique_ptr<as::block_data> subst(maker_of("source/subst_motion")->object_instance());
    std::unique_ptr<as::block_data> param(maker_of("source/param_motion")->object_instance());
    std::unique_ptr<as::block_data> gesture(maker_of("source/gesture_motion")->object_instance());
    const auto& s = static_cast<const as::signal_motion&>(*signal);
    // The sizes are unsigned, so a sum of 0 means that none of the three names is set.
    EXPECT_EQ(s.on_start.size() + s.on_stop.size() + s.on_end.size(), 0u);
    // 0xFFFF is the motion index of a block that has no motion yet.
    EXPECT_EQ(s.motion(), 0xFFFF);
    EXPECT_NE(signal->dcast_motion_info(), nullptr);
    EXPECT_EQ(static_cast<const as::subst_motion&>(*subst).motion_name.size(), 0u);
    const auto& p = static_cast<const as::param_motion&>(*param);
    EXPECT_EQ(p.param, as::block_data::no_param);
    EXPECT_EQ(p.settings().switches, as::move_ideal::move_to | as::move_ideal::precise_dest);
    EXPECT_EQ(p.settings().rot_target, as::block_data::no_param);
    EXPECT_NE(param->dcast_move_ideal(), nullptr);
    const auto& g = static_cast<const as::gesture_motion&>(*gesture);
    EXPECT_EQ(g.param, as::block_data::no_param);
    EXPECT_EQ(g.request_name.size(), 0u);
}

// Every block of the every-kind script, copied through its row, saves the
// same fields as the block it copies (the parametric motion's ideal move,
// the signal names, the gesture's request among them); "process/replace"
// loads as a double blender and "source/physics" as a static motion.
TEST(as_registry, a_copy_keeps_every_field_of_every_kind)
{
    graph_test::ensure_registry();
    pose_test::posed_skeleton pose;
    // The parameters have to be on the skeleton before the script is loaded, because the blocks
    // look them up by name. A name that is not found would leave no_param, which the parametric
    // motion is checked against below.
    for (const char* name : {"speed", "direction"}) {
        uskeleton::param param;
        param.name = str_shared(name);
        ASSERT_TRUE(pose.skeleton->params.push_back(param));
    }
    const as::ls_context ls{pose.skeleton, nullptr};
    auto root = graph_test::load_root(vfx::anim_script(vfx::every_kind_script({"idle", "walk"})), ls);
    ASSERT_NE(root, nullptr);
    // Saves one block on its own. Original and copy are written with the same root and the same
    // context, so a difference in the bytes comes from the block's fields.
    const auto fields = [&](const as::block_data& block) {
        return vfx::archive_bytes(graph_test::in_place,
                                  [&](u_archive& out) { block.save_dynamic(root.get(), out, ls); });
    };
    u32 copied = 0;
    for (as::block_data* block : root->blocks()) {
        // Looked up by the id in the loaded block and not by a name from a list, so an id lost in
        // loading would show here as a null manager.
        const auto* maker = as_object_factory().find(block->block_clsid());
        ASSERT_NE(maker, nullptr);
        std::unique_ptr<as::block_data> copy(maker->clone_instance(block));
        const std::string kind = block->block_clsid_str().c_str();
        // A state's copy owns copies of its children, so its fields are not compared with this
        // root; the test of the cloned state compares a whole state.
        if (!copy->dcast_state()) {
            EXPECT_EQ(fields(*copy), fields(*block)) << kind;
        }
        if (kind == "process/replace") {
            EXPECT_NE(copy->dcast_double_blender_block(), nullptr);
        }
        if (kind == "source/physics") {
            EXPECT_EQ(*reinterpret_cast<void**>(copy.get()),
                      *reinterpret_cast<void**>(std::unique_ptr<as::block_data>(maker_of("source/motion")->object_instance()).get()));
        }
        if (kind == "source/param_motion") {
            const auto& p = static_cast<const as::param_motion&>(*copy);
            // no_param is what a new block starts with, so any other value was carried over from
            // the loaded one.
            EXPECT_NE(p.param, as::block_data::no_param);
            EXPECT_FLOAT_EQ(p.settings().dest_offset_t.z, 0.5f);
        }
        if (kind == "source/gesture_motion") {
            EXPECT_STREQ(static_cast<const as::gesture_motion&>(*copy).request_name.c_str(), "gesture");
        }
        if (kind == "source/signal_motion") {
            EXPECT_STREQ(static_cast<const as::signal_motion&>(*copy).on_end.c_str(), "motion_ended");
        }
        ++copied;
    }
    // Guards the loop itself: a kind missing from the script would otherwise go unchecked without
    // a failure.
    EXPECT_EQ(copied, 32u);
}

TEST(as_registry, a_second_registration_of_a_name_keeps_the_first_manager)
{
    graph_test::ensure_registry();
    const auto* first = maker_of("source/gesture_motion");
    // The factory is shared with the other tests, so the refused registration must leave both its
    // size and the manager as they were.
    const u32 size = as_object_factory().size();
    // The manager offered makes another class under a taken id. register_constructor answers false
    // and the first one stays, so the order of registration decides which class an id makes.
    EXPECT_FALSE(as_object_factory().register_constructor(
        std::make_unique<visual::object_manager<as::empty, as::block_data>>(id_of("source/gesture_motion"), str_shared())));
    EXPECT_EQ(maker_of("source/gesture_motion"), first);
    EXPECT_EQ(as_object_factory().size(), size);
}

} // namespace
