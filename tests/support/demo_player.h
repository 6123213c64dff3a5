#pragma once
// The demo level's player with its own inventory, as the weapons' engine
// cases hand it their weapons: the demo level started ("map 000") when no
// level runs, its player's inventory made when it has none; and the item
// in the player's hands stepped frame by frame, with a log of the states
// it enters.
//
//   cplayer* player = nullptr;
//   inventory* items = nullptr;
//   ASSERT_TRUE(support::demo_player_with_inventory(player, items));

#include <vector>

#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "support/engine_frames.h"
#include "vEdiroz/level/igame_level.h"

namespace support {

// False when the level does not start or has no player with an inventory.
inline bool demo_player_with_inventory(cplayer*& player, inventory*& items)
{
    if (!start_demo_level(6))
        return false;
    uobject* body = g_level->player();
    player = body ? body->dcast_cplayer() : nullptr;
    if (!player)
        return false;
    if (inventory_owner* owner = body->dcast_inventory_owner())
        owner->create_inventory_player();
    items = player->player_inventory();
    return items != nullptr;
}

// The states a weapon enters while the log lives.
struct state_log final : weapon_state_listener {
    explicit state_log(weapon& w) : listened(&w) { w.add_state_listener(this); }
    ~state_log() override
    {
        if (listened)
            listened->remove_state_listener(this);
    }
    state_log(const state_log&) = delete;
    state_log& operator=(const state_log&) = delete;
    void on_weapon_state(u8, u8 to) override { states.push_back(to); }
    void on_weapon_gone(weapon&) override { listened = nullptr; }
    weapon* listened;
    std::vector<u8> states;
};

// Frames until `done`, the item in the hands stepped after each, its view
// model shown while the player sees through the hud (the player's frame
// does not step it yet), as the demo weapons are. `done` is asked once
// before each frame and once after the last.
template <class F>
bool hand_frames_until(weapon& held, F done, int limit)
{
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        frame();
        held.update_state(16);
        static_cast<chud_item_container&>(held).update_state(g_level->player());
    }
    return done();
}

} // namespace support
