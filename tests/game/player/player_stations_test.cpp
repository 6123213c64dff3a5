// What the player's keys reach beyond the level's triggers, without an
// engine: a manned station and a ladder take keys before the inventory, a
// disabled HUD keeps presses from the items, the active item's state machine
// sees the key first, the forward key links the player to the ladder of its
// zone, the ladder's set and reset with its civil mode, a HUD that takes a
// press stops every move, the charger's key and a mounted gun's crosshair.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/hud/chudmanager.h"
#include "game/items/battery/charger.h"
#include "game/items/inventory.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/uobject_t.h"
#include "game/throwables/kulemet.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace player_stations_cases {

namespace ps = player_state;

// The actions it is handed and the civil modes it is put in.
class civil_inventory final : public inventory {
public:
    // Each action offered is noted as "id/flags" before the answer is given, so refused ones show
    // up too. In these tests a press arrives with flags 1 and a release with 2: "29/1" is action
    // 29 pressed. All actions get the same answer, `takes`.
    bool action(u32 id, u32 flags) override
    {
        got.push_back(std::to_string(id) + "/" + std::to_string(flags));
        return takes;
    }
    // A slot the test has not filled answers null; the second argument plays no part.
    inventory_item* get_item(u32 slot, int) const override
    {
        const auto found = slots.find(slot);
        return found == slots.end() ? nullptr : found->second;
    }
    inventory_item* active_item(int, int, int) const override { return held; }
    // The reasons are a set of bits: switching on adds the mask's bits, switching off clears those
    // alone. From 0x4, a mask of 0x1 gives 0x5 when on and 0x4 again when off, so ending one
    // reason leaves the others standing.
    void civil_mode(int on, const serializable_callback&, u32 mask, bool, int, vs::block*) override
    {
        reasons = on ? reasons | mask : reasons & ~mask;
    }

    std::vector<std::string> got;
    std::map<u32, inventory_item*> slots;
    inventory_item* held = nullptr;
    bool takes = false;
    u32 reasons = 0;
};

class test_player : public cplayer {
public:
    test_player() { health = 1; }
    ::inventory* player_inventory() const override { return carried; }
    // Not owned. The fixture points it at its own inventory, which is declared before the player
    // and so is destroyed after it.
    civil_inventory* carried = nullptr;
};

// Takes the keys listed in `takes` and records every key offered.
template <class Base>
class key_taker : public Base {
public:
    bool action(int action, u32 flags, int) override
    {
        got.push_back(std::to_string(action) + "/" + std::to_string(flags));
        return action == takes;
    }
    std::vector<std::string> got;
    // No test presses a key of -1, so until a test sets this, the double refuses what it is
    // offered and the key travels on.
    int takes = -1;
    // Read by the ladder double alone, as its answer when the player asks to be linked to it.
    bool attaches = true;
};

class test_station : public key_taker<station> {};
class test_ladder : public key_taker<ladder> {
public:
    bool player_to_ladder(cplayer&) override { return attaches; }
};

// An item whose state machine watches the keys it is offered.
class watching_device : public device {
public:
    bool action(u32 action, u32 flags, u32) override
    {
        seen.push_back(std::to_string(action) + "/" + std::to_string(flags));
        return action == takes;
    }
    std::vector<std::string> seen;
    u32 takes = 0;
};

class pressing_hud final : public chudmanager {
public:
    // The answer is the same whichever key is pressed, so a test picks a key for its effect
    // further down the chain.
    bool on_key_press(int, int, u32, human*) override { return takes; }
    bool takes = false;
};

class player_stations : public ::testing::Test {
protected:
    // The timer queue belongs to the global engine and outlives a test. It is emptied first so
    // that a test counting its entries sees just its own.
    void SetUp() override
    {
        player->carried = &items;
        game.hud = &hud;
        g_game = &game;
        engine.timing().queue().clear();
    }
    // Runs before the fixture's members are destroyed: timers queued by the test are dropped and
    // the global game pointer is cleared while the objects behind them still exist.
    void TearDown() override
    {
        engine.timing().queue().clear();
        g_game = nullptr;
    }

    level_test::manual_clock clock;
    civil_inventory items;
    gtl::intrusive_ptr<uobject_t<test_player, 0, 25>> player = new uobject_t<test_player, 0, 25>;
    gtl::intrusive_ptr<uobject_t<test_station, 0, 25>> seat = new uobject_t<test_station, 0, 25>;
    gtl::intrusive_ptr<uobject_t<test_ladder, 0, 25>> steps = new uobject_t<test_ladder, 0, 25>;
    pressing_hud hud;
    support::plain_game game;
};

TEST_F(player_stations, a_manned_station_takes_keys_before_everything_else)
{
    seat->health = 1;
    player->set_parent(seat.get(), parent_context{});
    ASSERT_EQ(player->parent.get(), seat.get());
    player->att_bone_id = 0;
    seat->takes = 29;
    // The seat is already the player's parent but is not active, so the key goes past it to the
    // inventory. That refuses it as well, hence the false result.
    EXPECT_FALSE(player->rcv_key_press(29, 0, 0, 0));
    EXPECT_EQ(items.got, (std::vector<std::string>{"29/1"})) << "not manned: the station is only a holder";
    EXPECT_TRUE(seat->got.empty());

    // Being active is the one thing that changes between the two presses. The same key now ends at
    // the seat, and the press reports true.
    seat->active = true;
    items.got.clear();
    EXPECT_TRUE(player->rcv_key_press(29, 0, 0, 0));
    EXPECT_EQ(seat->got, (std::vector<std::string>{"29/1"}));
    EXPECT_TRUE(items.got.empty()) << "the station took the fire key";
    EXPECT_EQ(player->manned_station(), seat.get());
}

TEST_F(player_stations, the_ladder_takes_keys_and_the_forward_key_links_to_the_zones_ladder)
{
    // The zone is set by hand, as no trigger runs here. The link is weak, so it does not keep the
    // ladder alive.
    player->ladder_zone = gtl::weak_ptr<uobject>(steps.get());
    steps->attaches = false;
    player->rcv_key_press(1, 0, 0, 0);
    EXPECT_EQ(player->state_target, ps::forward) << "the ladder refused the player";
    // The key is let go so that the state after the next press comes from that press and not from
    // the refused one.
    player->rcv_key_release(1, 0, 0, 0);

    steps->attaches = true;
    // A speed other than zero, so that the link's reset of it can be seen. Linking adds the ladder
    // bit and keeps forward; it is the set below, called with its stop flag, that drops forward.
    player->move_speed = 3;
    player->rcv_key_press(1, 0, 0, 0);
    EXPECT_EQ(player->state_target, ps::forward | ps::ladder);
    EXPECT_EQ(player->move_speed, 0.0f);

    player->ladder_set(steps.get(), true);
    EXPECT_EQ(player->on_ladder(), steps.get());
    EXPECT_EQ(player->state_target & ps::forward, 0u) << "set with the stop flag";
    EXPECT_EQ(items.reasons, cplayer::civil_reason_ladder) << "the weapons go on the ladder";
    EXPECT_EQ(player->view_target.target.get(), steps.get());
    EXPECT_NE(player->lock_bits & cplayer::lock_centring, 0);

    // The double now takes key 2, which would otherwise ask for a move back. The state must stay
    // without that bit, since a key taken by the ladder ends there.
    steps->takes = 2;
    EXPECT_TRUE(player->rcv_key_press(2, 0, 0, 0));
    EXPECT_EQ(steps->got.back(), "2/1");
    EXPECT_EQ(player->state_target & ps::back, 0u) << "the ladder took the key";

    // Given a value first so that its return to zero is visible. The reset has to undo all that
    // the set did: the ladder link, the civil reason and the view locks, and the zone as well, or
    // the next forward press could link again.
    player->mouse_inertion_factor = 1;
    player->ladder_reset();
    EXPECT_EQ(player->on_ladder(), nullptr);
    EXPECT_EQ(player->ladder_zone.get(), nullptr);
    EXPECT_EQ(items.reasons, 0u);
    EXPECT_EQ(player->lock_bits, 0);
    EXPECT_EQ(player->mouse_inertion_factor, 0.0f);

    // A ladder of custom civil mode leaves the weapons alone.
    steps->custom_civil_mode = true;
    // A reason from elsewhere, there before the ladder is set. It must come through both the set
    // and the reset unchanged.
    items.reasons = 0x4;
    player->ladder_set(steps.get(), false);
    player->ladder_reset();
    EXPECT_EQ(items.reasons, 0x4u);
}

TEST_F(player_stations, the_active_item_sees_keys_first_and_a_disabled_hud_keeps_presses_from_it)
{
    gtl::intrusive_ptr<uobject_t<watching_device, 0, 25>> held = new uobject_t<watching_device, 0, 25>;
    items.held = static_cast<inventory_item*>(held.get());
    held->takes = 31;
    EXPECT_TRUE(player->rcv_key_press(31, 0, 0, 0));
    EXPECT_EQ(held->seen, (std::vector<std::string>{"31/1"}));
    EXPECT_TRUE(items.got.empty()) << "the item's own action took it";
    // The item takes 31 only, so it sees 32 and lets it pass; the inventory refuses it too and the
    // release reports false.
    EXPECT_FALSE(player->rcv_key_release(32, 0, 0, 0));
    EXPECT_EQ(held->seen.back(), "32/2");

    held->seen.clear();
    hud.ui_mode(chudmanager::ui_menu);
    player->rcv_key_press(31, 0, 0, 0);
    EXPECT_TRUE(held->seen.empty()) << "a disabled HUD keeps presses from the items";
    player->rcv_key_release(31, 0, 0, 0);
    EXPECT_EQ(held->seen, (std::vector<std::string>{"31/2"})) << "releases still reach them";
    hud.ui_mode(chudmanager::ui_game);
}

TEST_F(player_stations, a_hud_that_takes_a_press_stops_every_move)
{
    // None of the three keys is released in this test, so the zero state at the end can come only
    // from the press the HUD takes.
    player->rcv_key_press(1, 0, 0, 0);
    player->rcv_key_press(3, 0, 0, 0);
    player->rcv_key_press(14, 0, 0, 0);
    EXPECT_EQ(player->state_target, ps::forward | ps::left | ps::sprint);
    hud.takes = true;
    EXPECT_TRUE(player->rcv_key_press(70, 0, 0, 0));
    EXPECT_EQ(player->state_target, 0u) << "the keys are still down, the player stops";
}

TEST_F(player_stations, the_charger_key_tells_the_charger_how_to_end)
{
    gtl::intrusive_ptr<uobject_t<charger, 0, 25>> crank = new uobject_t<charger, 0, 25>;
    // The player looks for the charger in slot 12, whatever item is in the hands.
    items.slots[12] = crank.get();
    // The inventory accepts the action this time. Acceptance is what lets the player go on to set
    // how the charger ends.
    items.takes = true;
    player->rcv_key_press(76, 0, 0, 0);
    EXPECT_EQ(items.got, (std::vector<std::string>{"76/1"}));
    EXPECT_FALSE(crank->auto_deactivate) << "outside pad mode the charger stays out";

    // Refused with a full battery: the notice, no other action.
    items.takes = false;
    crank->update_voltage(1.0f);
    items.got.clear();
    player->rcv_key_press(76, 0, 0, 0);
    EXPECT_EQ(items.got, (std::vector<std::string>{"76/1"}));

    // The weapons pop-up key while the charger is cranked cranks it.
    crank->operable_item::do_state_switch(charger::state_pumping, 1);
    items.got.clear();
    player->rcv_key_press(70, 0, 0, 0);
    EXPECT_EQ(items.got, (std::vector<std::string>{"76/1"}));
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "no pop-up timer";
    // A held torch key ends the crank, not the torch.
    player->rcv_key_press(34, 0, 0, 0);
    // Whatever the press queued or sent is thrown away, so that the first entry checked next
    // belongs to the release.
    engine.timing().queue().clear();
    items.got.clear();
    player->rcv_key_release(34, 0, 0, 0);
    EXPECT_EQ(items.got.front(), "76/2");

    // A charger being put away takes no key at all.
    crank->operable_item::do_state_switch(device::state_removing, 1);
    items.got.clear();
    EXPECT_FALSE(player->rcv_key_press(44, 0, 0, 0));
    EXPECT_TRUE(items.got.empty());
}

TEST_F(player_stations, a_mounted_gun_shows_its_crosshair_to_its_gunner)
{
    gtl::intrusive_ptr<uobject_t<kulemet, 0, 25>> gun = new uobject_t<kulemet, 0, 25>;
    // The argument decides whether the crosshair matters: true asks for the gun in any case, false
    // for the gun only while its crosshair is on. The need for a crosshair agrees with the second
    // form at both settings.
    EXPECT_EQ(player->station_kulemet(true), nullptr);
    EXPECT_FALSE(player->need_crosshair()) << "no weapon, no gun";
    player->set_parent(gun.get(), parent_context{});
    EXPECT_EQ(player->station_kulemet(true), gun.get());
    EXPECT_EQ(player->station_kulemet(false), nullptr) << "its crosshair is off";
    EXPECT_FALSE(player->need_crosshair());
    gun->crosshair = true;
    EXPECT_EQ(player->station_kulemet(false), gun.get());
    EXPECT_TRUE(player->need_crosshair());
}

} // namespace player_stations_cases
