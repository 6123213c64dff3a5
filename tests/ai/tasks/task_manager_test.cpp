// The task manager: the first task in list order that can be active
// becomes current with the hooks in their fixed order, a switch runs the
// new task's update twice in its heavy update, a list with no eligible
// task keeps its current one, the current task's index survives the
// active data, a fifth task moves the list to the heap, and a list without
// a task does nothing (and says so once). The combat tasks' mask follows
// the body's life.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_brain_unit.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/brain/base_group_brain_unit.h"
#include "ai/squads/brain_unit_group.h"
#include "ai/tasks/base_combat_task.h"
#include "ai/tasks/base_task.h"
#include "ai/tasks/base_task_manager.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace task_manager_cases {

using body_type = uobject_t<centity, 0, 25>;

// The one ordered log that the task hooks and the brain's notification append to, so comparing it
// with a vector checks the order across objects and not just the calls. Being static it outlives a
// test, which is why the fixture empties it in SetUp and the tests empty it again before the step
// they measure.
std::vector<std::string>& events()
{
    static std::vector<std::string> lines;
    return lines;
}

// A task whose answer to can_be_active is set by hand and whose hooks only log. The name starts
// each line, so lines of different tasks can share one log.
class recording_task final : public base_task {
public:
    explicit recording_task(const char* name) : name(name) {}
    int can_be_active(int, int) const override { return eligible; }
    // Declaring on_activate and on_deactivate here hides the base's other overloads of those
    // names; the using declarations below keep them callable on this type.
    void on_activate() override { events().push_back(name + " activate"); }
    void on_deactivate(int reason) override { events().push_back(name + " deactivate " + std::to_string(reason)); }
    void update(u32) override { events().push_back(name + " update"); }
    const char* debug_info() const override { return name.c_str(); }
    using base_task::on_activate;
    using base_task::on_deactivate;

    std::string name;
    // Tasks start ineligible, so a test names just the ones that may win.
    int eligible = 0;
};

class recording_brain final : public base_brain_unit {
public:
    // prev is null when nothing was current and is logged as "-". next is dereferenced unchecked,
    // so a call needs a real new task.
    void on_task_changed(base_task* prev, base_task* next) override
    {
        events().push_back(std::string("changed ") + (prev ? prev->debug_info() : "-") + " " + next->debug_info());
    }
};

class task_manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        events().clear();
        body->health = 100;
        brain.construct(body.get(), nullptr);
        // The order of adding is the order of selection and gives the indices the tests use: a is
        // 0, b is 1, c is 2.
        for (recording_task* task : {&a, &b, &c})
            ASSERT_TRUE(brain.tasks.add_task(task));
    }

    level_test::manual_clock clock;
    gtl::intrusive_ptr<body_type> body{new body_type};
    recording_brain brain;
    recording_task a{"a"}, b{"b"}, c{"c"};
};

TEST_F(task_manager, a_switch_runs_the_hooks_in_order_and_the_new_task_twice)
{
    b.eligible = c.eligible = 1;
    brain.tasks.update(100, 0, 0);
    // c is eligible too but stands after b, so it leaves no line. Nothing was current, hence no
    // deactivate line.
    EXPECT_EQ(events(), (std::vector<std::string>{"b activate", "changed - b", "b update", "b update"}));

    events().clear();
    a.eligible = 1;
    brain.tasks.update(100, 0, 0);
    // b is still eligible here and loses by order alone. The brain is told only after the old task
    // has ended and the new one has begun.
    EXPECT_EQ(events(), (std::vector<std::string>{"b deactivate 0", "a activate", "changed b a", "a update", "a update"}))
        << "an earlier task pre-empts the current one";

    events().clear();
    brain.tasks.update(100, 0, 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"a update"})) << "without a switch, one update";
}

TEST_F(task_manager, with_no_eligible_task_the_current_one_keeps_running)
{
    c.eligible = 1;
    brain.tasks.update(100, 0, 0);
    // The running task itself now refuses, so no task in the list is eligible. The single update
    // line shows that c was neither stopped nor started again.
    c.eligible = 0;
    events().clear();
    brain.tasks.update(100, 0, 0);
    EXPECT_EQ(brain.tasks.cur_task(), &c);
    EXPECT_EQ(events(), (std::vector<std::string>{"c update"}));
}

TEST_F(task_manager, try_select_task_stops_at_the_first_eligible_task)
{
    // Never added to the list, so it has no position to be selected from.
    recording_task stranger{"stranger"};
    b.eligible = 1;
    EXPECT_EQ(brain.tasks.try_select_task(&a, 0, 0), 1) << "the first task, whatever it says";
    EXPECT_EQ(brain.tasks.try_select_task(&b, 0, 0), 1) << "not asked itself";
    EXPECT_EQ(brain.tasks.try_select_task(&c, 0, 0), 0) << "an earlier one can be active";
    EXPECT_EQ(brain.tasks.try_select_task(&stranger, 0, 0), 0);
    // Answers 1 for a change and 0 when the winner is already current. That the first call still
    // reports a change shows that the queries above left the current task alone.
    EXPECT_EQ(brain.tasks.select_task(0, 0), 1);
    EXPECT_EQ(brain.tasks.select_task(0, 0), 0);
    EXPECT_EQ(brain.tasks.cur_task(), &b);
}

TEST_F(task_manager, the_current_index_goes_through_the_active_data_without_hooks)
{
    struct row {
        u32 saved;
        base_task* loaded;
    };
    // With three tasks, 2 is the last valid index and 3 the first one past the end; an index
    // outside the list must load as no task.
    for (const row& each : {row{base_task_manager::no_task, nullptr}, row{2, &c}, row{3, nullptr}, row{77, nullptr}}) {
        gtl::intrusive_ptr<vfs::istorage> storage = new vfs::istorage;
        {
            // The inner scope ends the writer before the storage's begin and size are read.
            u_archive_ptr out = create_u_archive_stream(storage, 1);
            out->w_u32(0, "_cur_task", "u32", each.saved);
        }
        // b is made current first, so a null result shows that loading dropped the old task and
        // not that none was ever set.
        brain.tasks.cur_task_idx(1);
        brain.tasks.on_load_dynamic();
        events().clear();
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
        brain.tasks.load_active(*in, 30);
        EXPECT_EQ(brain.tasks.cur_task(), each.loaded) << each.saved;
        EXPECT_TRUE(events().empty()) << "no activation hook";
    }
    // The last row left nothing current, so ignoring the value still reads back as no_task.
    brain.tasks.cur_task_idx(base_task_manager::no_task);
    EXPECT_EQ(brain.tasks.cur_task_idx(), base_task_manager::no_task) << "no_task leaves the current one";
    brain.tasks.cur_task_idx(1);
    EXPECT_EQ(brain.tasks.cur_task_idx(), 1u);
}

TEST_F(task_manager, a_fifth_task_moves_to_the_heap_and_clear_tasks_returns)
{
    recording_task d{"d"}, e{"e"};
    // d is the fourth task and still fits the capacity of 4; e is the one that makes the list
    // grow.
    ASSERT_TRUE(brain.tasks.add_task(&d));
    EXPECT_EQ(brain.tasks.capacity(), 4u);
    ASSERT_TRUE(brain.tasks.add_task(&e));
    EXPECT_GT(brain.tasks.capacity(), 4u);
    // e has to be current before the list is cleared, so that there is an active task to drop
    // without its deactivate hook.
    e.eligible = 1;
    brain.tasks.update(100, 0, 0);
    events().clear();
    brain.tasks.clear_tasks();
    EXPECT_EQ(brain.tasks.capacity(), 4u);
    EXPECT_EQ(brain.tasks.size(), 0u);
    EXPECT_EQ(brain.tasks.cur_task(), nullptr);
    EXPECT_EQ(e.manager, nullptr);
    EXPECT_FALSE(e.is_active());
    EXPECT_TRUE(events().empty()) << "no hook";
}

TEST_F(task_manager, an_empty_list_does_nothing_and_says_so_once)
{
    brain.tasks.clear_tasks();
    support::log_capture log;
    brain.tasks.update(100, 0, 0);
    brain.tasks.update(100, 0, 0);
    EXPECT_EQ(brain.tasks.cur_task(), nullptr);
    EXPECT_EQ(log.count("has no task to select"), 1);
    EXPECT_TRUE(events().empty());
}

// Reason 1 tells this call from a switch, which passes 0. The brain gets no change notice, as
// there is no next task to name.
TEST_F(task_manager, deactivate_runs_the_hook_with_one_and_leaves_no_task)
{
    a.eligible = 1;
    brain.tasks.update(100, 0, 0);
    events().clear();
    brain.tasks.deactivate();
    EXPECT_EQ(events(), (std::vector<std::string>{"a deactivate 1"}));
    EXPECT_EQ(brain.tasks.cur_task(), nullptr);
}

TEST(base_combat_task, the_mask_bit_follows_the_body_while_it_lives)
{
    level_test::manual_clock clock;
    gtl::intrusive_ptr<body_type> first{new body_type}, second{new body_type};
    first->health = second->health = 100;
    ai_brain_unit brain;
    brain.construct(second.get(), nullptr);
    brain.group = base_group_brain_unit::make(str_shared("squad"));
    agent_manager_member& members = brain.group->members();
    // The order of adding sets the member index: first gets 0 and second 1. The brain belongs to
    // second, so its bit is 1 << 1 = 2.
    ASSERT_TRUE(members.add(first.get()));
    ASSERT_TRUE(members.add(second.get()));

    // Raised by hand so that its fall below can only come from the mask changing.
    members.combat_members_valid = true;
    base_combat_task::on_activate(brain);
    EXPECT_EQ(members.combat_mask, 2u) << "the bit of member index 1";
    EXPECT_FALSE(members.combat_members_valid);
    EXPECT_EQ(brain.mental_state, ai::mental_danger);

    members.combat_members_valid = true;
    base_combat_task::on_activate(brain);
    EXPECT_TRUE(members.combat_members_valid) << "an unchanged mask keeps the flag";

    // Health decides whether deactivating clears the bit: at 0 the mask stays 2, and after health
    // returns to 100 the same call brings it to 0.
    second->health = 0;
    base_combat_task::on_deactivate(brain);
    EXPECT_EQ(members.combat_mask, 2u) << "a body that died fighting keeps its bit";
    second->health = 100;
    base_combat_task::on_deactivate(brain);
    EXPECT_EQ(members.combat_mask, 0u);

    // Removing the first member moves second from index 1 to 0, so the bit becomes 1 << 0 = 1. It
    // must be worked out from the present index at each activation, not remembered.
    members.remove_member(first.get());
    base_combat_task::on_activate(brain);
    EXPECT_EQ(members.combat_mask, 1u) << "the record moved to index 0";
}

} // namespace task_manager_cases
