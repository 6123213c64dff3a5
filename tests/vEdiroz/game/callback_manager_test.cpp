// The game's deferred-callback list.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/archive/callback_targets_fake.h"
#include "core/archive/u_archive_storage.h"
#include "support/log_capture.h"
#include "vEdiroz/game/callback_manager.h"

namespace {

// A callback target that logs its id in a shared vector, so a test can read back which queued
// calls ran and in what order. The hook on_run is a plain function pointer and cannot capture, so
// what it needs (the list, the callback to remove, the one to queue) travels in the step itself.
// Tests fill the fields by position, so a new field belongs at the end.
class step {
public:
    void run()
    {
        // The id is logged before the hook runs, so the step shows up even when its hook changes
        // the list. The vector must be set: it is used unchecked.
        order->push_back(id);
        if (on_run)
            on_run(*this);
    }

    int id = 0;
    std::vector<int>* order = nullptr;
    void (*on_run)(step& self) = nullptr;
    game_callback_manager* list = nullptr;
    serializable_callback removed;
    serializable_callback queued;
};

serializable_callback call(step& s)
{
    // The callback holds the step's address, so a step must stay in place while calls to it are
    // queued. Two results for the same step compare equal, which lets remove and exist find a
    // queued entry by a freshly made one.
    return serializable_callback::bind<&step::run>(&s, 0);
}

TEST(callback_manager, runs_each_callback_once_in_order_and_honours_removals)
{
    game_callback_manager list;
    std::vector<int> order;
    step steps[4];
    for (int i = 0; i < 4; ++i)
        steps[i] = step{i, &order, nullptr, &list, {}, {}};
    // Step 0 removes step 2 from the running list and queues step 3 anew.
    steps[0].removed = call(steps[2]);
    steps[0].queued = call(steps[3]);
    steps[0].on_run = [](step& self) {
        self.list->remove(self.removed);
        self.list->add(self.queued);
    };
    for (int i : {0, 1, 2, 1})
        list.add(call(steps[i]));
    list.add(call(steps[3]));
    list.remove(call(steps[3]));
    // With step 3 added and taken out again, the list is 0, 1, 2, 1. Step 0 blanks 2 and queues 3,
    // so this run logs 0, 1, 1 and leaves one entry; the second run logs 3 and the third finds
    // nothing.
    list.process();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(list.pending(), 1u);
    list.process();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 1, 3}));
    list.process();
    EXPECT_EQ(order.size(), 4u);
}

TEST(callback_manager, equal_callbacks_queue_twice_and_go_together)
{
    game_callback_manager list;
    std::vector<int> order;
    step steps[3];
    for (int i = 0; i < 3; ++i)
        steps[i] = step{i, &order, nullptr, &list, {}, {}};
    for (int i : {0, 1, 0, 2})
        list.add(call(steps[i]));
    EXPECT_TRUE(list.exist(call(steps[0])));
    list.remove(call(steps[0]));
    EXPECT_FALSE(list.exist(call(steps[0])));
    // One remove takes both equal entries, so 4 becomes 2. Closing the gaps reorders the rest: 1
    // was queued before 2 yet runs after it.
    EXPECT_EQ(list.pending(), 2u);
    list.process();
    // The last entry fills the first gap: 2 moved before 1.
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(callback_manager, a_callback_that_queues_itself_runs_again_next_time)
{
    game_callback_manager list;
    std::vector<int> order;
    step again{5, &order, nullptr, &list, {}, {}};
    again.queued = call(again);
    again.on_run = [](step& self) { self.list->add(self.queued); };
    list.add(call(again));
    // A call added during a run waits for the next run. If process also took its own additions,
    // this callback would keep it busy for ever.
    list.process();
    EXPECT_EQ(order, std::vector<int>{5});
    EXPECT_TRUE(list.exist(call(again)));
    list.process();
    EXPECT_EQ(order, (std::vector<int>{5, 5}));
}

TEST(callback_manager, lists_beyond_the_inline_room_run_in_order)
{
    game_callback_manager list;
    std::vector<int> order;
    // Sized up front and then assigned in place, because a vector that grew would move the steps
    // away from the addresses already queued.
    std::vector<step> steps(100);
    for (int i = 0; i < 100; ++i) {
        steps[i] = step{i, &order, nullptr, &list, {}, {}};
        list.add(call(steps[i]));
    }
    list.process();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(list.pending(), 0u);
}

TEST(callback_manager, append_erase_moves_the_other_list_in_order)
{
    game_callback_manager list, other;
    std::vector<int> order;
    step steps[4];
    for (int i = 0; i < 4; ++i)
        steps[i] = step{i, &order, nullptr, &list, {}, {}};
    // The result is the number of entries moved, 0 for an empty source.
    EXPECT_EQ(list.append_erase(other), 0u);
    list.add(call(steps[0]));
    for (int i : {1, 2, 3})
        other.add(call(steps[i]));
    EXPECT_EQ(list.append_erase(other), 3u);
    EXPECT_EQ(other.pending(), 0u);
    // Runs before list on purpose: an entry left behind in other would log its id ahead of 0 and
    // spoil the order checked below.
    other.process();
    list.process();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// A remove on another thread while the list runs: the entry not yet called
// is skipped.
TEST(callback_manager, a_removal_from_another_thread_blanks_the_running_entry)
{
    game_callback_manager list;
    std::vector<int> order;
    step steps[2];
    for (int i = 0; i < 2; ++i)
        steps[i] = step{i, &order, nullptr, &list, {}, {}};
    steps[0].removed = call(steps[1]);
    steps[0].on_run = [](step& self) {
        std::thread remover([&self] { self.list->remove(self.removed); });
        // The join happens inside the running callback, so remove has to finish on the other
        // thread while process is still under way. A lock that process held over the call and
        // remove also needed would hang the test here.
        remover.join();
    };
    list.add(call(steps[0]));
    list.add(call(steps[1]));
    list.process();
    EXPECT_EQ(order, std::vector<int>{0});
}

// A dying target takes every call aimed at it, whatever its marks, from the
// pending list and from a run in progress; a call queued after the removal
// stays.
TEST(callback_manager, a_removed_target_takes_all_its_calls_pending_or_running)
{
    game_callback_manager list;
    std::vector<int> order;
    step steps[4];
    for (int i = 0; i < 4; ++i)
        steps[i] = step{i, &order, nullptr, &list, {}, {}};
    steps[0].removed = call(steps[1]);
    steps[0].queued = call(steps[1]);
    steps[0].on_run = [](step& self) {
        // The removal comes before the add. The other way round, the newly queued call would be
        // taken along with the old ones and the second run would log nothing.
        self.list->remove_target(self.removed.target());
        self.list->add(self.queued);
    };
    // The mark makes a callback unequal to the plain one for the same step, so remove with a plain
    // callback would leave it behind; remove_target goes by address alone.
    const u64 temporary = serializable_callback::mark_temporary;
    list.add(call(steps[0]));
    list.add(call(steps[1]));
    list.add(serializable_callback::bind<&step::run>(&steps[1], temporary));
    list.add(call(steps[2]));
    list.add(serializable_callback::bind<&step::run>(&steps[2], temporary));
    list.add(call(steps[3]));
    list.remove_target(&steps[2]);
    EXPECT_EQ(list.pending(), 4u);
    list.process();
    EXPECT_EQ(order, (std::vector<int>{0, 3}));
    list.process();
    EXPECT_EQ(order, (std::vector<int>{0, 3, 1}));
}

// ---- saved lists -----------------------------------------------------------------

u_archive_storage_ptr saved(const game_callback_manager& list)
{
    u_archive_storage_ptr archive = create_u_archive_storage(nullptr, 1, 0x10, nullptr);
    list.save_active(*archive);
    // Turns the archive just written into one that can be read, so it must follow the save.
    archive->reset_for_reading(nullptr);
    return archive;
}

TEST(callback_manager, a_saved_list_loads_the_same_callbacks_by_code)
{
    callback_test::world world;
    callback_test::toy lamp("lamp", 12), door("door", 40);
    callback_test::block end(3);
    world.add(&lamp);
    world.add(&door);
    world.add(&end);
    game_callback_manager list;
    list.add(lamp.timer());
    list.add(end.end());
    // A temporary callback is left out of the save. Four are queued, three come back, and
    // door:on_other is heard once, from the object-marked call below.
    list.add(serializable_callback::bind<&callback_test::toy::on_other>(&door, serializable_callback::mark_temporary));
    list.add(serializable_callback::bind<&callback_test::toy::on_other>(&door, serializable_callback::mark_object));
    u_archive_storage_ptr archive = saved(list);

    game_callback_manager loaded;
    callback_test::toy stale("stale", 99);
    loaded.add(stale.timer());  // replaced by the load
    loaded.load_active(*archive, 30);
    EXPECT_FALSE(archive->failed());
    EXPECT_EQ(loaded.pending(), 3u);
    loaded.process();
    EXPECT_EQ(callback_test::calls(), (std::vector<std::string>{"lamp:on_timer", "block3:on_end", "door:on_other"}));

    game_callback_manager none;
    archive = saved(none);
    loaded.add(lamp.timer());
    // Loading an empty list still clears what was there, here the lamp's timer.
    loaded.load_active(*archive, 30);
    EXPECT_EQ(loaded.pending(), 0u);
}

TEST(callback_manager, a_damaged_saved_list_loads_empty)
{
    callback_test::world world;
    callback_test::toy lamp("lamp", 12);
    world.add(&lamp);
    struct damage {
        const char* what;
        u32 count;
        u32 records;  // lamp records that follow
    };
    const damage cases[] = {
        {"a count above the list's limit", 65536, 1},
        {"a count beyond the data", 1000, 1},
        {"records cut short", 3, 2},
    };
    for (const damage& each : cases) {
        SCOPED_TRACE(each.what);
        u_archive_storage_ptr archive = create_u_archive_storage(nullptr, 1, 0x10, nullptr);
        // Builds the saved form by hand, a count and then the records, so that the two can
        // disagree.
        archive->w_u32(0, "cb", "u32", each.count);
        const serializable_callback record = lamp.timer();
        for (u32 i = 0; i < each.records; ++i)
            serializable_callback::serialize(*archive, "cb", &record);
        archive->reset_for_reading(nullptr);
        support::log_capture log;
        game_callback_manager list;
        list.add(lamp.timer());
        list.load_active(*archive, 30);
        // A load takes the whole list or nothing: with 3 announced and 2 intact records, neither
        // of the two is kept, and the entry queued before the load is gone as well.
        EXPECT_EQ(list.pending(), 0u);
        EXPECT_TRUE(log.has_error("callback list"));
        list.process();
        EXPECT_TRUE(callback_test::calls().empty());
    }
}

} // namespace
