// World-object hierarchies run frame by frame in the engine's scheduler:
// roots that allow it on the task pool, children inside their root's
// update, render commits through the commit jobs, and sleeping.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "scheduler_fixture.h"
#include "objects/base/object_doubles.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/uobject_t.h"

namespace {

using object_test::test_model;
using object_test::test_skeleton;
using sched_test::scheduler;

std::atomic<u32> g_sequence{0};

// Records the thread and the place in the sequence of its state steps.
class member : public uobject {
public:
    void update_state(u32 time) override
    {
        uobject::update_state(time);
        thread = gtl::intrusive_base::current_thread_id();
        order = g_sequence.fetch_add(1);
        updates.fetch_add(1);
    }

    std::atomic<u32> thread{0};
    std::atomic<u32> order{0};
    std::atomic<u32> updates{0};
};

using parallel_member = uobject_t<member, 1, 25>;
using serial_member = uobject_t<member, 0, 25>;
using member_ptr = gtl::intrusive_ptr<member>;

struct family {
    member_ptr root;
    member_ptr hand;   // attached to the point "hand"
    member_ptr plain;  // a child that is not attached to a point
};

member_ptr make(bool parallel, float x, bool skeletal)
{
    member_ptr m(parallel ? static_cast<member*>(new parallel_member) : static_cast<member*>(new serial_member));
    m->xform.c = {x, 0, 0, 1};
    m->object_flags |= object_flag::visible;
    std::unique_ptr<test_skeleton> bones;
    if (skeletal) {
        bones = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root", "hand"});
        // A reason to stay scheduled.
        bones->needs_update = true;
        bones->points[1] = {{{1, 0, 0, 0}, {0, 1, 0, 2}, {0, 0, 1, 0}}};
    }
    m->model = new test_model("m", std::move(bones));
    m->on_create_model();
    return m;
}

family make_family(bool parallel_root, bool parallel_children, float x)
{
    family f{make(parallel_root, x, true), make(parallel_children, 0, false), make(parallel_children, 0, false)};
    f.root->attach(f.hand.get(), str_shared("hand"), m43f_identity, 0, 0, 0);
    f.plain->set_parent(f.root.get(), parent_context{});
    f.root->apply_update_type();
    return f;
}

TEST_F(scheduler, hierarchies_update_commit_and_fall_asleep_frame_by_frame)
{
    engine.pool().spawnworkers(2);
    std::vector<family> families;
    for (int i = 0; i < 12; ++i)
        families.push_back(make_family(true, true, float(i)));
    // A child without off-thread permission keeps its root on this thread.
    families.push_back(make_family(true, false, 20));
    families.push_back(make_family(false, false, 21));
    for (const family& f : families)
        ASSERT_TRUE(f.root->sched_registered.load());
    EXPECT_TRUE(families[0].root->sched_parallel_update.load());
    EXPECT_FALSE(families[12].root->sched_parallel_update.load());
    EXPECT_FALSE(families[13].root->sched_parallel_update.load());

    game_half(16);
    EXPECT_EQ(sched().stats().parallel, 12u);
    drain();
    serial_half();
    const u32 self = gtl::intrusive_base::current_thread_id();
    for (const family& f : families) {
        ASSERT_EQ(f.root->updates, 1u);
        // Children are updated inside their root's update, after it.
        EXPECT_EQ(f.hand->thread, f.root->thread);
        EXPECT_EQ(f.plain->thread, f.root->thread);
        EXPECT_GT(f.hand->order, f.root->order);
        // The attached child follows the root's attach point.
        EXPECT_EQ(f.hand->xform.c.x, f.root->xform.c.x);
        EXPECT_EQ(f.hand->xform.c.y, 2);
        // The commits reached the render states through the commit jobs.
        ASSERT_NE(f.root->render_state(), nullptr);
        ASSERT_NE(f.hand->render_state(), nullptr);
        EXPECT_EQ(f.root->render_state()->slots, 1u);
        EXPECT_EQ(f.root->render_state()->next.get(), f.hand.get());
        EXPECT_EQ(f.plain->render_state(), nullptr);
        EXPECT_NE(f.root->query_flags() & query_flag::drawn, 0);
    }
    EXPECT_EQ(families[12].root->thread, self);
    EXPECT_EQ(families[13].root->thread, self);

    // Resting objects fall asleep after six still updates; a move wakes one.
    for (int n = 0; n < 8; ++n)
        frame(16);
    for (const family& f : families) {
        EXPECT_GE(f.root->updates, 7u);
        EXPECT_TRUE(f.root->sleeping());
    }
    families[0].root->xform.c.x += 5;
    frame(16);
    EXPECT_FALSE(families[0].root->sleeping());
    EXPECT_EQ(families[0].hand->xform.c.x, families[0].root->xform.c.x);
    EXPECT_TRUE(families[1].root->sleeping());
    engine.pool().exitworkers();
}

} // namespace
