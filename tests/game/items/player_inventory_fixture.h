#pragma once
// The player inventory tests' body and weapons: a player body that takes
// control (and so holds the player's inventory) in a level that runs, and
// weapons of a slot that hear the actions given them and whose motions end
// at once.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/items/inventory_player.h"
#include "game/player/player_new.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/engine/cengine.h"
#include "formats/content_writers.h"
#include "game_data/weapon_data_writer.h"

namespace inventory_player_test {

using object_ref = gtl::weak_ptr<uobject>;

class test_weapon : public weapon {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
    bool action(u32 kind, u32 flags, u32) override
    {
        heard.push_back({kind, flags});
        return true;
    }
    std::vector<std::pair<u32, u32>> heard;
    // Its motions end at once: it may always be put away, unless a test
    // holds it busy.
    bool can_deactivate() const override { return !held_busy; }
    bool held_busy = false;
    bool can_changed() const override { return changeable; }
    bool changeable = true;
    bool draw_inactive() const override { return drawn; }
    void owner_die_drop() override { ++die_drops; }
    bool drawn = false;
    int die_drops = 0;
    u32 keepsakes_count() const override { return keeps; }
    void on_keepsakes_max() override { ++told_max; }
    u32 keeps = 0;
    int told_max = 0;
};
using weapon_object = uobject_t<test_weapon, 1, 25>;
using weapon_ptr = gtl::intrusive_ptr<weapon_object>;
using player_object = uobject_t<player_new, 0, 25>;
using ammo_manager = object_manager<weapon_ammo, 1, 25>;
using box_ptr = gtl::intrusive_ptr<weapon_ammo>;

class player_inventory : public ::testing::Test {
public:
    void SetUp() override
    {
        g_level = &level;
        level.the_player = player.get();
        level.frames = 10;
        player->health = 1;
        player->init_control();
    }
    void TearDown() override
    {
        engine.network_mode = 0;
        for (weapon_ptr& gun : guns)
            (void)gun->set_parent(object_ref(), parent_context{});
        player->deinit_control();
        g_level = nullptr;
    }
    inventory_player& items() { return *static_cast<inventory_player*>(player->player_inventory()); }
    // A weapon of the slot lying at x.
    weapon_object& gun(u32 slot, float x = 0)
    {
        weapon_ptr made(new weapon_object);
        made->params = &record;
        made->health = 1;
        made->slot = slot;
        made->xform.c = {x, 0, 0, 1};
        guns.push_back(made);
        return *made;
    }
    void take(uobject& object) { (void)object.set_parent(object_ref(player.get()), parent_context{}); }
    // Weapons of the slots, taken in that order (each keeping its slot
    // whatever the take chose), and let go again.
    std::vector<weapon_object*> carry(const std::vector<u32>& slots)
    {
        std::vector<weapon_object*> held;
        for (u32 slot : slots) {
            weapon_object& each = gun(slot);
            take(each);
            each.slot = slot;
            held.push_back(&each);
        }
        return held;
    }
    static void let_go(const std::vector<weapon_object*>& held)
    {
        for (weapon_object* each : held)
            (void)each->set_parent(object_ref(), parent_context{});
    }
    // The hands come to rest: each carried weapon being shown or put away
    // ends its motion (its report steps the hands), the owner's timed
    // steps come and the inventory's frame runs, in frames of 200 ms.
    void settle(int frames = 12)
    {
        for (int i = 0; i < frames; ++i) {
            items().update();
            for (weapon_ptr& carried : guns)
                if (carried->parent.get() == player.get() &&
                    (carried->current_state() == 12 || carried->current_state() == 13))
                    carried->on_animation_end(str_shared(), carried->current_state());
            clock.advance(200);
            engine.timing().queue().execute(engine.timing().engine_time());
        }
    }
    box_ptr box(s32 count, u32 static_id = 1)
    {
        if (!known(static_id)) {
            const vfx::bytes record_bytes = vfx::ammo_static_record({});
            records.load_static_data({CLSID_AMMO, static_id}, create_u_archive_stream(support::owning_reader(
                                                                   record_bytes.data(), record_bytes.size())));
        }
        box_ptr made(static_cast<weapon_ammo*>(records.object_instance(static_id)));
        made->box_curr(count);
        made->health = 1;
        return made;
    }
    bool known(u32 static_id) const
    {
        for (u32 i = 0; i < records.cached(); ++i)
            if (records.cached_key(i).static_id == static_id)
                return true;
        return false;
    }

    level_test::manual_clock clock;
    support::player_level level;
    gtl::intrusive_ptr<player_object> player{new player_object};
    weapon::static_params record;
    std::vector<weapon_ptr> guns;
    ammo_manager records{CLSID_AMMO};
};

} // namespace inventory_player_test
