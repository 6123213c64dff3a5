// Hit statistics: one entry per attacker in first-hit order, fading values,
// dead attackers dropped.

#include <gtest/gtest.h>

#include <vector>

#include "game/cgame/hit_stats.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using object_ptr = gtl::intrusive_ptr<uobject>;

// The engine time, moved by hand.
class hand_clock final : public timing_host {
public:
    u64 counter() override { return ticks; }
    u64 frequency() override { return 1000; }
    u64 ticks = 0;
};

class hit_statistics : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.timing().set_host(&clock);
        engine.timing().initialize();
        engine.timing().update();
    }
    void TearDown() override { engine.timing().set_host(nullptr); }
    void advance(u32 ms)
    {
        // Moving the ticks alone changes nothing the statistics can see; the engine time follows
        // at the next update.
        clock.ticks += ms;
        engine.timing().update();
    }
    object_ptr attacker()
    {
        made.push_back(new uobject);
        return made.back();
    }

    hand_clock clock;
    // Keeps the attackers alive. Clearing a slot kills its object, as the statistics do not hold
    // it.
    std::vector<object_ptr> made;
    hit_stats stats;
};

TEST_F(hit_statistics, hits_by_one_attacker_add_up_under_the_time_of_the_last)
{
    const object_ptr a = attacker(), b = attacker();
    stats.add(a, 10);
    stats.add(b, 3);
    advance(50);
    const u32 second = engine.timing().engine_time();
    // A new weak pointer to the same object has to find the existing entry, giving 10 + 5 = 15
    // instead of a third entry.
    stats.add(gtl::weak_ptr<uobject>(a.get()), 5);
    ASSERT_EQ(stats.stats().size(), 2u);
    EXPECT_EQ(stats.stats()[0].object.get(), a.get()) << "first-hit order";
    EXPECT_FLOAT_EQ(stats.stats()[0].value, 15);
    EXPECT_EQ(stats.stats()[0].time, second);
    EXPECT_NE(stats.stats()[1].time, second);
}

TEST_F(hit_statistics, update_fades_values_and_drops_what_faded_or_died)
{
    const object_ptr a = attacker(), b = attacker();
    stats.add(a, 10);
    stats.add(b, 1);
    // The only owner of this one is made[2], after a and b in slots 0 and 1.
    stats.add(attacker(), 10);
    const object_ptr d = attacker();
    stats.add(d, 4);
    made[2] = nullptr; // the third dies with value left
    // The decay is 0.5 x 4 = 2, so 10 becomes 8 and 4 becomes 2, while 1 falls below zero.
    stats.update(0.5f, 4); // decay 2: b fades out
    ASSERT_EQ(stats.stats().size(), 2u);
    EXPECT_EQ(stats.stats()[0].object.get(), a.get());
    EXPECT_FLOAT_EQ(stats.stats()[0].value, 8);
    EXPECT_EQ(stats.stats()[1].object.get(), d.get()) << "order kept";
    EXPECT_FLOAT_EQ(stats.stats()[1].value, 2);
    // The decay is 1 x 2 = 2: 8 becomes 6, and d's 2 becomes exactly 0 and is dropped.
    stats.update(1, 2); // exactly 0 is not above 0
    ASSERT_EQ(stats.stats().size(), 1u);
    stats.update(100, 1);
    EXPECT_TRUE(stats.stats().empty());
}

} // namespace
