// The game's deferred-callback list.

#include <gtest/gtest.h>

#include <vector>

#include "game/level/callback_manager.h"

namespace {

class step {
public:
    void run()
    {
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

// A new wrapper comes from each call, so remove has to match by the bound object and method, not
// by the wrapper that was added.
serializable_callback call(step& s)
{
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
    // The lambda captures nothing, or it would not convert to the plain function pointer; what it
    // needs therefore travels in the step.
    steps[0].on_run = [](step& self) {
        self.list->remove(self.removed);
        self.list->add(self.queued);
    };
    for (int i : {0, 1, 2, 1})
        list.add(call(steps[i]));
    list.add(call(steps[3]));
    list.remove(call(steps[3]));
    list.process();
    // Ids 0, 1, 2, 1 are queued; step 0 drops 2 and adds 3, which has to wait for the next pass,
    // hence 0, 1, 1 and one pending.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(list.pending(), 1u);
    list.process();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 1, 3}));
    list.process();
    EXPECT_EQ(order.size(), 4u);
}

} // namespace
