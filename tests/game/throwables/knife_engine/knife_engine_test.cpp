// The throwing knives in the real engine, on the running demo level, with
// the demo player's own inventory and the single-play core: the demo
// player carries five knives; one thrown at the hall's west wall through
// the throw event leaves the hands as one knife (the player keeps four),
// stops in the wall and is put into it 120 ms later; picked up while the
// slot holds more than its limit it stays, with two carried it joins them. Everything waits on frames or
// engine time, never on time.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/items/inventory.h"
#include "game/throwables/knife/dagger.h"
#include "game_data/dagger_demo.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "support/demo_engine.h"
#include "support/demo_player.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace knife_engine_cases {

bool write_content(const std::string& root) { return support::write_packed_demo_content(root); }

// The hall's west wall (the floor is demo_floor_size square about the
// origin).
constexpr float west_wall_x = -20;

u32 now() { return engine.timing().engine_time(); }

dagger* demo_knives()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared("demo_knives")).get() : nullptr;
    return found ? found->dcast_dagger() : nullptr;
}

class knife_engine : public support::demo_engine<&write_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::demo_player_with_inventory(player, items)) << "the demo level or its player";
    }

    cplayer* player = nullptr;
    inventory* items = nullptr;
};

TEST_F(knife_engine, a_knife_thrown_at_a_wall_sticks_in_it_and_picked_up_joins_the_carried_knives)
{
    dagger* knife = demo_knives();
    ASSERT_NE(knife, nullptr) << "the demo player's knives";
    ASSERT_TRUE(support::frames_until([&] { return knife->parent.get() == static_cast<uobject*>(player); }, 200))
        << "the player carries the knives";
    EXPECT_EQ(knife->units(), vfx::demo_carried_knife_count);
    EXPECT_EQ(knife->slot_max_num(), 3u);

    // The player 5 m before the hall's west wall, looking at it, lifted so
    // that the knife leaves above the floor.
    const _vector west = {-1, 0, 0, 0};
    _matrix place = missile_pose(west, {west_wall_x + 5, 1.5f, -6, 1}, 2);
    player->force_transform(place, 0);
    player->head_angles(0, -float(M_PI) / 2, 0);
    support::frames(5);

    knife->on_throw();
    ASSERT_TRUE(support::frames_until(
        [&] { return knife->parent.get() == nullptr && knife->missile_state() == missile_weapon::ms_flying; }, 200))
        << "the knife never left the hands";
    EXPECT_FLOAT_EQ(knife->net_priority(), 5.0f) << "flying";
    ASSERT_TRUE(support::frames_until([&] { return items->get_item(eslot::knife, 0) != nullptr; }, 200))
        << "the player kept no knives";
    inventory_item* carried = items->get_item(eslot::knife, 0);
    EXPECT_NE(carried, static_cast<inventory_item*>(knife));
    EXPECT_EQ(carried->units(), vfx::demo_carried_knife_count - 1) << "one knife thrown";
    EXPECT_EQ(knife->units(), 1u) << "the one that flies";

    ASSERT_TRUE(support::frames_until([&] { return knife->missile_state() == missile_weapon::ms_rest; }, 2000))
        << "never stopped (at x " << knife->xform.c.x << ")";
    const u32 stopped_at = now();
    EXPECT_NEAR(knife->xform.c.x, west_wall_x, 0.6f) << "it stopped at the wall";
    ASSERT_TRUE(support::frames_until([&] { return knife->pinned_to_static; }, 2000)) << "never put into the wall";
    EXPECT_GE(now() - stopped_at, 100u) << "the pin waits its 120 ms (frame ends round it)";
    EXPECT_FLOAT_EQ(knife->net_priority(), 1.0f) << "lying";
    EXPECT_TRUE(knife->can_be_taken()) << "a landed knife is takeable";

    // The slot holds four, past its limit of three: the pick-up is refused.
    knife->use_begin(uobject::object_ref(player));
    support::frames(5);
    EXPECT_EQ(knife->parent.get(), nullptr) << "taken into a full slot";
    EXPECT_EQ(carried->units(), vfx::demo_carried_knife_count - 1);

    // With two carried, picked up, its knife joins them.
    carried->units(2);
    knife->use_begin(uobject::object_ref(player));
    ASSERT_TRUE(support::frames_until([&] { return carried->units() == 3; }, 200))
        << "the knife did not join the carried ones (" << carried->units() << "; flags0 " << int(knife->flags0)
        << ", parent " << knife->parent.get() << ")";
}

} // namespace knife_engine_cases
