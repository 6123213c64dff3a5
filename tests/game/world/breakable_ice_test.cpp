// Breakable ice and the harpies on it: who it follows through its trigger,
// which harpy cracks it in an update (a live one by its flag, any by its
// ice-crack stamp, a dead one only on whole ice), one crack an update, and
// the dead harpy's stamp moved back once it cracked the ice.

#include <gtest/gtest.h>

#include "game/monsters/harpy/harpy.h"
#include "game/world/breakable_ice.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_trigger.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace breakable_ice_cases {

using ice_object = uobject_t<breakable_ice, 1, 25>;
using harpy_body = uobject_t<harpy, 0, 25>;
using rat_body = uobject_t<centity, 1, 25>;

// The harpies are built by hand and reach the ice through its trigger handler, so no level or
// physics step takes part; the tests call crack_under_harpies themselves in place of an update.
class ice_under_harpies : public ::testing::Test {
protected:
    void SetUp() override { clock.advance(200); }
    u32 now() const { return engine.timing().engine_time(); }
    // stamp is an absolute engine time or harpy::no_stamp, not an age. The caller gets the strong
    // pointer and has to hold it, since the touch event carries only a weak one.
    gtl::intrusive_ptr<harpy_body> harpy_at(float x, float health, bool always, u32 stamp)
    {
        gtl::intrusive_ptr<harpy_body> bird{new harpy_body};
        bird->xform.c = {x, 0, 0, 1};
        bird->health = health;
        bird->always_crack_ice = always;
        bird->ice_crack = stamp;
        return bird;
    }
    void touch(uobject& who, s32 kind)
    {
        hit_trigger event;
        event.other = gtl::weak_ptr<uobject>(&who);
        event.kind = kind;
        ice->on_trigger(event);
    }

    level_test::manual_clock clock;
    gtl::intrusive_ptr<ice_object> ice{new ice_object};
};

TEST_F(ice_under_harpies, a_harpy_cracks_it_by_its_flag_or_its_stamp_and_a_dead_one_only_whole_ice)
{
    // The 500 and 501 ms rows fix the border of the stamp's window: an age of 500 still cracks,
    // one more does not. Health 0 stands for dead, and such a harpy needs both a fresh stamp and
    // whole ice.
    const struct {
        const char* what;
        float health;
        bool always;
        s32 stamp_age;  // ms before now; -1: no stamp
        bool cracked_before, cracks;
    } cases[] = {
        {"alive, always cracking", 1, true, -1, false, true},
        {"alive, no flag, no stamp", 1, false, -1, false, false},
        {"alive, stamped 500 ms ago", 1, false, 500, false, true},
        {"alive, stamped 501 ms ago", 1, false, 501, false, false},
        {"dead, stamped 300 ms ago", 0, false, 300, false, true},
        {"dead over cracked ice", 0, false, 300, true, false},
        {"alive over cracked ice", 1, true, -1, true, true},
        {"dead with the flag but no stamp", 0, true, -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ice = gtl::intrusive_ptr<ice_object>(new ice_object);
        ice->cracked = c.cracked_before;
        // The clock stands still inside the loop, so the age is exact when the ice compares: 501
        // gives now() - 501, and crack_under_harpies gets the same now().
        const u32 stamp = c.stamp_age < 0 ? harpy::no_stamp : now() - u32(c.stamp_age);
        gtl::intrusive_ptr<harpy_body> bird = harpy_at(2, c.health, c.always, stamp);
        touch(*bird, hit_trigger::touch_began);
        // Dead harpies are followed as well. With the occupant proven here, a false result below
        // comes from the crack rule and not from an empty list.
        ASSERT_EQ(ice->occupant_count(), 1u);
        EXPECT_EQ(ice->crack_under_harpies(now()), c.cracks);
        EXPECT_EQ(ice->occupant_count(), c.cracks ? 0u : 1u) << "the harpy that cracked it leaves";
        if (!c.cracks)
            continue;
        EXPECT_TRUE(ice->cracked);
        EXPECT_FLOAT_EQ(ice->crack_point.x, 2) << "toward the harpy";
        EXPECT_EQ(ice->crack_variant, breakable_ice::toward_point);
        // The dead row goes from a stamp of now() - 300 to now() - 400; a live harpy keeps the
        // stamp it came with, no_stamp included.
        EXPECT_EQ(bird->ice_crack, c.health > 0 ? stamp : now() - 400) << "a dead one's stamp moves back";
    }
}

TEST_F(ice_under_harpies, it_follows_harpies_alone_once_each_and_cracks_once_an_update)
{
    gtl::intrusive_ptr<harpy_body> first = harpy_at(1, 1, true, harpy::no_stamp);
    gtl::intrusive_ptr<harpy_body> second = harpy_at(3, 1, true, harpy::no_stamp);
    gtl::intrusive_ptr<rat_body> rat{new rat_body};
    touch(*rat, hit_trigger::touch_began);
    EXPECT_EQ(ice->occupant_count(), 0u) << "not a harpy";
    EXPECT_EQ(ice->update_type(), 0u) << "whole and empty: no updates";
    touch(*first, hit_trigger::touch_began);
    touch(*first, hit_trigger::touch_began);
    touch(*second, hit_trigger::touch_began);
    EXPECT_EQ(ice->occupant_count(), 2u) << "each once";
    EXPECT_NE(ice->update_type(), 0u);
    EXPECT_TRUE(ice->crack_under_harpies(now()));
    EXPECT_FLOAT_EQ(ice->crack_point.x, 1) << "the first in the list";
    EXPECT_EQ(ice->occupant_count(), 1u) << "one crack an update";
    touch(*second, hit_trigger::touch_ended);
    EXPECT_EQ(ice->occupant_count(), 0u);
    EXPECT_FALSE(ice->crack_under_harpies(now()));
    // The first harpy left the list when it cracked the ice and the second on touch_ended, so only
    // the cracked flag is left to keep the updates on.
    first.reset();
    EXPECT_NE(ice->update_type(), 0u) << "cracked ice keeps updating";
}

TEST_F(ice_under_harpies, a_harpy_gone_from_the_level_cracks_nothing)
{
    gtl::intrusive_ptr<harpy_body> bird = harpy_at(1, 1, true, harpy::no_stamp);
    touch(*bird, hit_trigger::touch_began);
    // No touch_ended is sent here. The ice has only a weak pointer, which is now expired, and the
    // update has to pass over it.
    bird.reset();
    EXPECT_FALSE(ice->crack_under_harpies(now()));
    EXPECT_FALSE(ice->cracked);
}

} // namespace breakable_ice_cases
