// Binding, swapping and replacing an object's model; fx and the root mover.

#include <gtest/gtest.h>

#include "object_doubles.h"
#include "objects/motion/root_mover.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using object_test::model_server;
using object_test::test_model;
using object_test::test_skeleton;
using support::log_capture;

using thing = uobject_t<uobject, 1, 25>;
using thing_ptr = gtl::intrusive_ptr<thing>;

class models : public ::testing::Test {
protected:
    // The model must be assigned before on_create_model, which binds the skeleton of the model the
    // object already holds. The global renderer is replaced first, since the tests later swap
    // models by name alone.
    void SetUp() override
    {
        previous = g_render;
        g_render = &render;
        object = new thing;
        object->name(str_shared("crate"));
        object->model = render.model_create(str_shared("crate"), nullptr, 1);
        object->on_create_model();
    }
    void TearDown() override
    {
        g_render = previous;
        g_entity_scheduler.destroy();
    }
    test_skeleton* bones() const { return static_cast<test_skeleton*>(object->skeleton()); }

    model_server render;
    urender::server* previous = nullptr;
    // Declared after render, so the object and its model are released before the server that made
    // the model.
    thing_ptr object;
};

TEST_F(models, binding_makes_the_object_the_owner_with_an_animated_control)
{
    ASSERT_NE(bones(), nullptr);
    EXPECT_EQ(bones()->owner.get(), object.get());
    EXPECT_TRUE(bones()->animated);
    EXPECT_EQ(bones()->animated_for, static_cast<uskeleton::animated_callback*>(object.get()));
}

TEST_F(models, swap_keeps_the_animation_and_replace_starts_afresh)
{
    test_skeleton* before = bones();
    // The tag marks this skeleton instance: it is still there if the skeleton is carried over and
    // gone if a new one is made.
    before->tags.push_back("playing");
    object->swap_model(str_shared("barrel"));
    EXPECT_EQ(object->model->name(), str_shared("barrel"));
    EXPECT_EQ(bones(), before);
    EXPECT_EQ(render.last_flags, 1u);

    object->replace_model(str_shared("box"));
    EXPECT_EQ(object->model->name(), str_shared("box"));
    ASSERT_NE(bones(), nullptr);
    EXPECT_TRUE(bones()->tags.empty());
    EXPECT_TRUE(bones()->animated);
}

TEST_F(models, a_name_the_renderer_cannot_make_keeps_the_current_model)
{
    log_capture log;
    // Compared by address, so even a new model of the same name would fail the test.
    const urender::model* current = object->model.get();
    object->swap_model(str_shared("missing"));
    object->replace_model(str_shared("missing"));
    EXPECT_EQ(object->model.get(), current);
    EXPECT_TRUE(bones()->animated);
    EXPECT_TRUE(log.has("!G crate: cannot make model [missing]"));
}

TEST_F(models, a_scaled_object_gives_its_model_the_transform)
{
    object->scale = {2, 2, 2};
    object->swap_model(str_shared("barrel"));
    auto* fresh = static_cast<test_model*>(object->model.get());
    EXPECT_EQ(fresh->visy_updates, 1);
    EXPECT_TRUE(fresh->visy_with_xform);
}

TEST_F(models, fx_are_made_only_where_enabled)
{
    // An object without a model has no skeleton to carry fx, so the attempt must fail without
    // reading one.
    thing_ptr bare(new thing);
    EXPECT_FALSE(bare->try_create_fx());
    EXPECT_FALSE(object->try_create_fx());
    EXPECT_FALSE(bones()->fx);
    bones()->fx_allowed = true;
    EXPECT_TRUE(object->try_create_fx());
    // The repeated call also succeeds: fx that already exist count as a success, not as a refusal.
    EXPECT_TRUE(object->try_create_fx());
}

TEST_F(models, deleting_the_model_deletes_the_root_mover_first)
{
    object->create_rootmover(1, 0);
    ASSERT_NE(object->root_mover, nullptr);
    object->update_xform(16, object->xform);
    // The skeleton records its calls in order, so this checks both that the update asks for a root
    // mover first and that it then runs the mover's update once.
    EXPECT_EQ(bones()->tags, (std::vector<std::string>{"has_rootmover", "rmove_update"}));
    object->on_delete_model();
    EXPECT_EQ(object->root_mover, nullptr);
    EXPECT_EQ(object->model.get(), nullptr);

    // Without a model the mover must still be dropped, so its deletion cannot depend on there
    // being a skeleton.
    thing_ptr bare(new thing);
    bare->create_rootmover(0, 1);
    bare->on_delete_model();
    EXPECT_EQ(bare->root_mover, nullptr);
}

} // namespace
