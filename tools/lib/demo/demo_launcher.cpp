#include "demo/demo_launcher.h"

#include <cstdio>

#include "demo/demo_scene.h"
#include "demo/demo_weapon.h"
#include "demo/throwables/demo_grenade.h"
#include "game/items/inventory.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/weapons/attachments/weapon_launcher.h"
#include "game_data/weapon_data_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// A player who carries the launcher's grenades. It stands in for the
// level's player while it fires: the HUD asks it for the kinds of
// ammunition the level's player carries, and it answers with those.
class grenade_carrier final : public cplayer {
public:
    class carried final : public inventory {
    public:
        inventory_item* get_item_sdata_key(int key, int useful_only) const override
        {
            if (u32(key) == demo_launcher_grenade_static_id)
                return grenade ? grenade->dcast_inventory_item() : nullptr;
            return stood_for ? stood_for->get_item_sdata_key(key, useful_only) : nullptr;
        }
        using inventory::units_count;
        u32 units_count(int key, int) const override
        {
            const inventory_item* item = get_item_sdata_key(key, 0);
            return item ? item->units() : 0;
        }
        dynamite* grenade = nullptr;
        const inventory* stood_for = nullptr;
    };
    ::inventory* player_inventory() const override { return const_cast<carried*>(&items); }
    carried items;
};

// The grenades placed in the level beside the launcher, as the level
// places its own: with the grenade's model and physics model, so that the
// shot's throw finds the body it flies with.
dynamite* placed_grenade(const uobject& launcher)
{
    const float at[3] = {launcher.xform.c.x, launcher.xform.c.y, launcher.xform.c.z};
    uobject* placed = spawn_entity(
        demo_grenade_entity(entities_core::no_id, "demo_launcher_grenade", at, demo_launcher_grenade_static_id));
    inventory_item* item = placed ? placed->dcast_inventory_item() : nullptr;
    dynamite* grenade = item ? item->dcast_dynamite() : nullptr;
    if (!grenade && placed)
        g_entities->e_destroy(uobject::object_ref(placed), 1);
    return grenade;
}

} // namespace

bool demo_launcher_fire(void (*frame)(), int frame_limit)
{
    using namespace demo_keys;
    uobject* found = g_entities ? g_entities->e_find(str_shared("demo_medved")).get() : nullptr;
    weapon_launcher* medved = found ? found->dcast_weapon_launcher() : nullptr;
    if (!medved || !g_level) {
        std::printf("demo_walk: the level has no 'demo_medved' launcher\n");
        return false;
    }
    dynamite* grenade = placed_grenade(*found);
    if (!grenade) {
        std::printf("demo_walk: no 'demo_launcher_grenade' could be placed\n");
        return false;
    }
    constexpr u32 carried = 3;
    grenade->units(carried);
    gtl::intrusive_ptr<grenade_carrier> player(new grenade_carrier);
    player->health = 1;
    player->items.grenade = grenade;
    grenade->parent = uobject::object_ref(player.get());
    medved->do_state_switch(14, 1);
    medved->parent = uobject::object_ref(player.get());
    // The launcher's owner is the level's player while it loads and fires:
    // only the level's player throws in single play.
    uobject* level_player = g_level->player_object;
    player->items.stood_for = demo_level_player_items();
    g_level->player_object = player.get();
    auto frames_until = [&](u8 state) {
        for (int i = 0; i < frame_limit && medved->current_state() != state; ++i) {
            frame();
            medved->update_state(1);
        }
    };
    demo_weapon_log log;
    medved->add_state_listener(&log);
    (void)medved->activate();
    frames_until(0);
    (void)medved->action(weapon_magazined::reload_action, press, 0);
    (void)medved->action(weapon_magazined::reload_action, release, 0);
    frames_until(0);
    const u32 loaded = medved->ammo_loaded();
    std::printf("demo_walk: medved loaded %u of %u by its reload, %u grenades left\n", loaded,
                medved->magazine_size(), grenade->units());
    (void)medved->action(fire, press, 0);
    for (int i = 0; i < 50 && medved->ammo_loaded() == loaded; ++i)
        medved->update_state(20);
    (void)medved->action(fire, release, 0);
    const bool fired = medved->ammo_loaded() + 1 == loaded;
    const u32 stamp = grenade->missile_weapon::weapon_clsid;
    const u32 now = dynamite::now_ms();
    const u32 timer = grenade->launch_time > now ? grenade->launch_time - now : 0;
    const bool before_step = grenade->current_state() != dynamite::e_attack_0;
    std::printf("demo_walk: medved fired: the throw is %s, the grenade stamped %s, launch timer +%u ms\n",
                fired && before_step ? "queued" : "missing",
                stamp == CLSID_WEAPON_MEDVED            ? "WEAPON_MEDVED"
                : stamp == CLSID_WEAPON_NOOB_LAUNCHER ? "WEAPON_NOOB_LAUNCHER"
                                                        : "by no launcher",
                timer);
    frame();
    const u32 fuse_end = grenade->explode_time();
    const u32 fuse = fuse_end != dynamite::no_time && fuse_end > dynamite::now_ms() ? fuse_end - dynamite::now_ms() : 0;
    const bool throwing = grenade->current_state() == dynamite::e_attack_0;
    // The throw is done once the grenade flies: the registry's detach lets
    // it go and its body takes the throw's speed (a grenade without a body
    // is refused, and stays where it was).
    const gtl::weak_ptr<uobject> alive(static_cast<uobject*>(grenade));
    auto flies = [&] { return alive.get() && grenade->missile_state() == missile_weapon::ms_flying; };
    for (int i = 0; throwing && i < frame_limit && alive.get() && !flies(); ++i)
        frame();
    const bool thrown = throwing && flies();
    std::printf("demo_walk: medved grenade: %s at the serial step (state %u), fuse %u ms\n",
                thrown ? "thrown" : throwing ? "refused its throw" : "not thrown",
                unsigned(alive.get() ? grenade->current_state() : 0), (fuse + 50) / 100 * 100);
    g_level->player_object = level_player;
    // Holstered once its holder is no longer the level's player: the view
    // model shown while it was is given back and the holster still ends.
    medved->deactivate();
    frames_until(14);
    const bool holstered = medved->current_state() == 14;
    if (!holstered)
        std::printf("demo_walk: the medved did not holster within %d frames (state %u)\n", frame_limit,
                    unsigned(medved->current_state()));
    medved->remove_state_listener(&log);
    medved->parent.reset();
    // The grenade is taken out of the level once its flight is proven: let
    // fly on, it may land by the crates, whose spare rifle its blast would
    // kill before the swap takes it.
    if (alive.get()) {
        grenade->parent.reset();
        g_entities->e_destroy(uobject::object_ref(static_cast<uobject*>(grenade)), 1);
    }
    for (int i = 0; i < 3; ++i)
        frame();
    if (loaded == 0 || !fired || !thrown || !holstered || stamp == 0xFFFFFFFF) {
        for (const demo_weapon_change& c : log.changes)
            std::printf("demo_walk: medved: %s -> %s\n", demo_state_text(*medved, c.from).c_str(),
                        demo_state_text(*medved, c.to).c_str());
        std::printf("demo_walk: the medved's load, shot, throw or holster went wrong\n");
        return false;
    }
    return true;
}

} // namespace vfx
