/*
 * Places a bundle holding ammunition and knives near the player's start, then has the player use
 * it in a running level and measures what it gave. The run needs an inventory, the rifle and an
 * empty box of its ammunition in place before the use is sent. The gains are read as differences:
 * cartridges in the box that started at zero, and knives gone from the bundle's count.
 */
#include "demo/throwables/demo_loot.h"

#include <cstdio>

#include "formats/static_data_writer.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/throwables/loot/heap.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "game_data/dagger_demo.h"
#include "game_data/weapon_data_writer.h"
#include "level/level_writer.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// Null when there is no entity registry or no object of that name, so callers test before casting.
uobject* level_named(const char* name)
{
    return g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
}

} // namespace

void add_demo_loot_static_data(chunk_file& config)
{
    // The same id goes into the bundle's spawn record below, which is how the placed bundle names
    // this data.
    config.chunk(static_data_chunk_id(CLSID_HEAP, CLSID_HEAP, demo_heap_static_id), heap_static_data({}, 0));
}

std::vector<entity_fields> demo_loot_entities()
{
    const float at[3] = {demo_player_position[0] + 1, demo_player_position[1], demo_player_position[2]};
    heap_entity_record bundle;
    bundle.id = demo_heap_id;
    bundle.name = "demo_heap";
    bundle.static_id = u16(demo_heap_static_id);
    for (u32 axis = 0; axis < 3; ++axis)
        bundle.position[axis] = at[axis];
    bundle.heap.ammo_loaded = demo_heap_cartridges;
    bundle.heap.counts[0] = 2;
    bundle.heap.counts[7] = 3;
    // The rifle's ammunition: the demo rifle's cartridge names no class,
    // which is the demo box's key (0).
    entity_fields ammo = ammo_entity(demo_heap_ammo_id, "demo_heap_ammo", at, {.box_value = 0});
    // Ammunition and knife become the bundle's children through its id; their own position is just
    // the bundle's.
    ammo.spawn.parent_id = demo_heap_id;
    entity_fields knife = demo_knife_entity(demo_heap_knife_id, "demo_heap_knife", at, 1);
    knife.spawn.parent_id = demo_heap_id;
    return {heap_entity(bundle), ammo, knife};
}

demo_loot_result demo_loot(void (*frame)(), int frame_limit)
{
    demo_loot_result result;
    uobject* body = g_level ? g_level->player() : nullptr;
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    uobject* bundle_object = level_named("demo_heap");
    heap* bundle = bundle_object ? bundle_object->dcast_heap() : nullptr;
    uobject* rifle = level_named("demo_ak74");
    // The player's inventory is created first, as the next step asks for it.
    if (inventory_owner* owner = player ? player->dcast_inventory_owner() : nullptr)
        owner->create_inventory_player();
    inventory* items = player ? player->player_inventory() : nullptr;
    weapon* gun = rifle ? rifle->dcast_weapon() : nullptr;
    if (!items || !bundle || !gun || !unet) {
        result.missing = !items ? "player's inventory" : !bundle ? "bundle 'demo_heap'" : !gun ? "rifle 'demo_ak74'"
                                                                                                 : "network core";
        return result;
    }
    // An empty box of the rifle's ammunition, made by the class registry.
    u32 class_id = CLSID_AMMO, static_id = gun->ammo_sdata_key();
    // The static id comes from the rifle itself, so the box fits whatever ammunition the rifle's
    // data names.
    uobject* made = static_cast<uobject*>(factory_create(&class_id, &static_id));
    weapon_ammo* box = made ? made->dcast_weapon_ammo() : nullptr;
    if (!box) {
        // An object of another class is handed back to the factory, since nothing holds it yet.
        if (made)
            factory_destroy(made);
        result.missing = "box for the rifle";
        return result;
    }
    // Held for the rest of the run: the player's inventory names it weakly.
    static gtl::intrusive_ptr<uobject> s_box;
    // Static, so the box outlives this function; a second run replaces it and drops this reference
    // to the old one.
    s_box = made;
    // Emptied so that a count above zero afterwards can only have been added during the run.
    box->box_curr(0);
    items->take_task(rifle->dcast_inventory_item());
    items->take_task(box);
    for (int i = 0; i < 3; ++i)
        frame();
    unet->send_use(uobject::object_ref(player), uobject::object_ref(bundle), net_core::use_begin, 0);
    // The bundle may be destroyed during a frame. The loop therefore checks this after each one,
    // before its condition reads the bundle again.
    const gtl::weak_ptr<uobject> alive(bundle_object);
    const u32 knives = bundle->count_of(loot_info::knife);
    // The cartridges go with the use; the knives when its loot event is
    // applied, a serial step later.
    for (int i = 0; i < frame_limit && (box->box_curr() == 0 || bundle->count_of(loot_info::knife) == knives); ++i) {
        frame();
        if (!alive.get())
            break;
    }
    // A negative count becomes 0; cast directly, -1 would read as 4294967295.
    result.cartridges = u32(box->box_curr() < 0 ? 0 : box->box_curr());
    // With 3 knives before and 2 after, this gives 1. If the bundle is gone its count cannot be
    // read, and 0 is reported.
    result.knives = alive.get() ? knives - bundle->count_of(loot_info::knife) : 0;
    return result;
}

// Success rests on the cartridges alone; the knives are printed but do not decide the result.
bool print_demo_loot(const demo_loot_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", result.missing.c_str());
        return false;
    }
    std::printf("demo_combat: the bundle gave %u cartridges\n", result.cartridges);
    std::printf("demo_combat: its loot event gave %u knives\n", result.knives);
    return result.cartridges > 0;
}

} // namespace vfx
