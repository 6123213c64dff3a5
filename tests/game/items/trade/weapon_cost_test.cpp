// calc_weapon_cost over a real firearm with two attachments installed, one
// of them a default (not-for-sale) one, at the player's "weapon_price".

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/items/trade/trade_wpn_bar.h"
#include "game/player/player_static_params.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/firearms.h"
#include "game_data/weapon_data_writer.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "support/level_doubles.h"
#include "support/plain_game.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using abzac_manager = object_manager_hud<weapon_abzac, weapon_abzac_hud_item, 0>;
using plain_manager = object_manager_hud<weapon_item, weapon_item_hud_item, 0>;

// Callers pass freshly built temporaries, which live until the end of the load call that reads
// them.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// The game's prices by interface type (no coefficients asked).
class priced_game final : public support::plain_game {
public:
    // An unlisted type costs 0 instead of failing, so a lookup under a wrong key shows up as a
    // missing amount in the sum. The two expectations run on each lookup and pin how the cost code
    // asks.
    s32 get_item_cost(u32 key, u8, int coefficients, bool ammo) override
    {
        EXPECT_EQ(coefficients, 0);
        EXPECT_FALSE(ammo);
        const auto found = prices.find(key);
        return found == prices.end() ? 0 : found->second;
    }
    std::map<u32, s32> prices;
};

// Difficulty 0 matches the single balance set that the test puts into the player's record.
class trader_player final : public cplayer {
public:
    u8 difficulty_id() const override { return 0; }
};

// Besides the flag, the two records differ in their kind: 3 for the default attachment, 4 for the
// one that is for sale.
vfx::bytes attachment_bytes(bool default_one)
{
    vfx::attachment_record_fields fields;
    fields.version = 30;
    fields.kinds = {default_one ? u16(3) : u16(4)};
    fields.flags[1] = default_one;  // "not_for_sale"
    return vfx::attachment_static_record(fields);
}

TEST(trade_weapon_cost, the_weapon_and_each_attachment_not_default_at_the_players_weapon_price)
{
    priced_game game;
    // Both globals are swapped for the doubles before anything is loaded or created, and put back
    // as the last step.
    igame* previous_game = std::exchange(g_game, &game);
    support::player_level level;
    igame_level* previous_level = std::exchange(g_level, &level);

    abzac_manager abzacs{CLSID_WEAPON_ABZAC};
    plain_manager plain{CLSID_WEAPON_ITEM};
    vfx::weapon_record_fields weapon;
    weapon.version = 30;
    weapon.hud_fire_bone = weapon.hud_shell_bone = "";
    vfx::firearm_fields firearm;
    firearm.mag_size = 30;
    // The second number of each key is the one object_instance takes below, so each record has to
    // be loaded before its object is made.
    abzacs.cache().load_static_data({CLSID_WEAPON_ABZAC, 1},
                                    reader_of(vfx::firearm_static_record("WEAPON_ABZAC", weapon, firearm)));
    plain.cache().load_static_data({CLSID_WEAPON_ITEM, 1}, reader_of(attachment_bytes(false)));
    plain.cache().load_static_data({CLSID_WEAPON_ITEM, 2}, reader_of(attachment_bytes(true)));
    uobject* gun = static_cast<uobject*>(abzacs.object_instance(1));
    uobject* scope = static_cast<uobject*>(plain.object_instance(1));
    uobject* stock = static_cast<uobject*>(plain.object_instance(2));
    weapon_magazined* host = gun->dcast_weapon_magazined();
    ASSERT_NE(host, nullptr);
    host->add_attaches(scope->dcast_weapon_item());
    host->add_attaches(stock->dcast_weapon_item());
    inventory_item* item = gun->dcast_inventory_item();
    // The map is keyed by interface type, so the three types must differ: a duplicate key would
    // keep just its first price. The stock's 1000 is far above the rest, so counting it by mistake
    // would give 1134 instead of 101 + 33 = 134.
    game.prices = {{item->ui_type(), 101}, {scope->dcast_inventory_item()->ui_type(), 33},
                   {stock->dcast_inventory_item()->ui_type(), 1000}};

    // No player: the factor is 1.
    EXPECT_EQ(trade_wpn_bar::calc_weapon_cost(nullptr, item), 134u);

    // "weapon_price" 0.75: 75 + 24, each term truncated; the default
    // attachment adds nothing.
    gtl::intrusive_ptr<trader_player> player(new trader_player);
    cplayer::static_params record;
    record.balance_sets.resize(1);
    // 96 acts as the factor 0.75. 101 gives 75.75, cut to 75, and 33 gives 24.75, cut to 24, 99
    // together. Truncating once, after summing, would give 134 * 0.75 = 100.5, cut to 100, so the
    // test tells the two ways apart.
    record.balance_sets[0].weapon_price = 96;
    player->current_params(record);
    level.the_player = player.get();
    EXPECT_EQ(trade_wpn_bar::calc_weapon_cost(nullptr, item), 99u);
    // Something that is no firearm: its own price alone.
    EXPECT_EQ(trade_wpn_bar::calc_weapon_cost(nullptr, scope->dcast_inventory_item()), 24u);
    // No item costs 0, even with a player and a factor present.
    EXPECT_EQ(trade_wpn_bar::calc_weapon_cost(nullptr, nullptr), 0u);

    // The level must not keep pointing at the player, whose owning pointer ends with this scope.
    level.the_player = nullptr;
    // The hud item is reached through its object, so it goes first. This runs while g_level and
    // g_game still point to the doubles and both managers are alive.
    for (uobject* object : {gun, scope, stock}) {
        object->dcast_chud_item_container()->destroy_hud_item();
        factory_destroy(object);
    }
    g_level = previous_level;
    g_game = previous_game;
}

} // namespace
