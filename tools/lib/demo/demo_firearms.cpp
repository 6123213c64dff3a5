#include "demo/demo_firearms.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "demo/demo_weapon.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon_ammo.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/rifles/weapon_5_45.h"
#include "game_data/weapon_data_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

uobject* level_object(const char* name)
{
    return g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
}

// The level's firearm `name` and its box "demo_ammo"; both null, with a
// line saying which is missing, unless both are there as their classes.
std::pair<weapon_magazined*, weapon_ammo*> level_firearm_and_box(const char* name, const char* what)
{
    uobject* gun_object = level_object(name);
    uobject* box_object = level_object("demo_ammo");
    weapon_magazined* gun = gun_object ? gun_object->dcast_weapon_magazined() : nullptr;
    weapon_ammo* box = box_object ? box_object->dcast_weapon_ammo() : nullptr;
    if (gun && box)
        return {gun, box};
    if (box)
        std::printf("demo_walk: the level has no '%s' %s\n", name, what);
    else
        std::printf("demo_walk: the level has no 'demo_ammo' box\n");
    return {nullptr, nullptr};
}

// A player who carries one box of cartridges: the rifle's reserve. It
// stands in for the level's player while it holds the rifle: the HUD asks
// it for the other kinds the level's player carries, and it answers with
// those.
class box_carrier final : public cplayer {
public:
    class carried final : public inventory {
    public:
        carried() : stood_for(demo_level_player_items()) {}
        inventory_item* get_item_sdata_key(int key, int useful_only) const override
        {
            for (weapon_ammo* each : {box, second})
                if (each && each->params->info.static_id == u32(key))
                    return each;
            return stood_for ? stood_for->get_item_sdata_key(key, useful_only) : nullptr;
        }
        weapon_ammo* box = nullptr;
        // A second kind (the 5.45 rifle's golden cartridges).
        weapon_ammo* second = nullptr;
        const inventory* stood_for = nullptr;
    };
    ::inventory* player_inventory() const override { return const_cast<carried*>(&items); }
    carried items;
};

// Drawn (14, 12, 0), aimed (2, 3) and lowered (4, 0), the empty reload
// (49) back to rest, holstered (13, 14).
const std::vector<demo_weapon_change> rifle_expected = {{14, 12}, {12, 0}, {0, 2},  {2, 3},   {3, 4},
                                                        {4, 0},   {0, 49}, {49, 0}, {0, 13}, {13, 14}};

// A firearm's installed attachments, cloned from the level's templates
// after its flags were set: one line each.
void print_attachments(const char* label, const weapon_magazined& gun)
{
    for (u32 i = 0; i < gun.installed_count(); ++i)
        if (const weapon_item* item = gun.installed_item(i))
            std::printf("demo_walk: %s carries %s at %s%s\n", label, item->name().c_str(),
                        item->item_params().attach_hud_loc.c_str(), item->activated() ? "" : " (inactive)");
    if (gun.installed_count() == 0)
        std::printf("demo_walk: %s carries no attachment\n", label);
}

// The level's data set the firearm's flags, which armed its 64 ms check:
// the check clones its attachments, and the copies arrive at a serial step.
void wait_for_attachments(const weapon_magazined& gun, void (*frame)())
{
    for (int i = 0; i < 60 && !(gun.installed_count() > 0 && gun.items_are_processed()); ++i)
        frame();
}

} // namespace

bool demo_rifle_actions(void (*frame)(), int frame_limit)
{
    using namespace demo_keys;
    const auto [found_gun, box] = level_firearm_and_box("demo_ak74", "rifle");
    // A plain pointer: the frame lambda below takes it.
    weapon_magazined* gun = found_gun;
    if (!gun)
        return false;
    wait_for_attachments(*gun, frame);
    print_attachments("rifle", *gun);
    if (uobject* abzac = level_object("demo_abzac"); abzac && abzac->dcast_weapon_magazined()) {
        wait_for_attachments(*abzac->dcast_weapon_magazined(), frame);
        print_attachments("abzac", *abzac->dcast_weapon_magazined());
    }
    gtl::intrusive_ptr<box_carrier> player(new box_carrier);
    player->items.box = box;
    demo_weapon_log log;
    gun->do_state_switch(14, 1);
    gun->parent = uobject::object_ref(player.get());
    gun->add_state_listener(&log);
    auto frames_until = [&](u8 state) {
        for (int i = 0; i < frame_limit && gun->current_state() != state; ++i) {
            frame();
            gun->update_state(1);
        }
    };
    (void)gun->activate();
    frames_until(0);
    (void)gun->action(aim, press, 0);
    frames_until(3);
    (void)gun->action(aim, release, 0);
    frames_until(0);
    (void)gun->action(weapon_magazined::reload_action, press, 0);
    (void)gun->action(weapon_magazined::reload_action, release, 0);
    frames_until(0);
    gun->deactivate();
    frames_until(14);
    gun->remove_state_listener(&log);
    gun->parent.reset();
    for (const demo_weapon_change& c : log.changes)
        std::printf("demo_walk: rifle: %s -> %s\n", demo_state_text(*gun, c.from).c_str(),
                    demo_state_text(*gun, c.to).c_str());
    if (log.changes != rifle_expected) {
        std::printf("demo_walk: the rifle's states were not those of aim and reload (%zu changes)\n",
                    log.changes.size());
        return false;
    }
    std::printf("demo_walk: the rifle answered aim and reload\n");
    return true;
}

bool demo_rifle_burst(void (*frame)(), int frame_limit)
{
    using namespace demo_keys;
    const auto [found_gun, level_box] = level_firearm_and_box("demo_ak74", "rifle");
    // A plain pointer: the frame lambda below takes it.
    weapon_magazined* gun = found_gun;
    if (!gun || !g_level)
        return false;
    // The rifle's own box, of the level box's kind, made by the class
    // registry from its record.
    u32 class_id = CLSID_AMMO, static_id = level_box->params->info.static_id;
    uobject* made = static_cast<uobject*>(factory_create(&class_id, &static_id));
    weapon_ammo* box = made ? made->dcast_weapon_ammo() : nullptr;
    if (!box) {
        std::printf("demo_walk: no box could be made for the rifle\n");
        if (made)
            factory_destroy(made);
        return false;
    }
    constexpr s32 carried = 60;
    box->box_curr(carried);
    gtl::intrusive_ptr<box_carrier> player(new box_carrier);
    player->items.box = box;
    gun->do_state_switch(14, 1);
    gun->parent = uobject::object_ref(player.get());
    auto frames_until = [&](u8 state) {
        for (int i = 0; i < frame_limit && gun->current_state() != state; ++i) {
            frame();
            gun->update_state(1);
        }
    };
    (void)gun->activate();
    frames_until(0);
    // Carried by the level's player only while it fires and reloads (no
    // frame runs meanwhile): any other human's weapon never runs dry.
    uobject* level_player = g_level->player_object;
    g_level->player_object = player.get();
    // The empty reload above loaded the rifle at its motion's finish tag;
    // this part counts from an empty rifle and its own box.
    gun->ammo_loaded(0);
    gun->action_reload();
    std::printf("demo_walk: rifle loaded: %u (chamber %u), its box %d of %d\n", gun->ammo_loaded(), gun->barrel,
                box->box_curr(), carried);
    const s32 box_before = box->box_curr();
    const u32 before = gun->ammo_loaded();
    gun->queue_size(3, 5);
    const u32 burst = gun->queue_length;
    (void)gun->action(fire, press, 0);
    for (int i = 0; i < 200 && before - gun->ammo_loaded() < burst; ++i)
        gun->update_state(20);
    (void)gun->action(fire, release, 0);
    const u32 shots = before - gun->ammo_loaded();
    const u32 after_burst = gun->ammo_loaded();
    gun->action_reload();
    g_level->player_object = level_player;
    gun->deactivate();
    frames_until(14);
    gun->parent.reset();
    std::printf("demo_walk: rifle burst: %u shots of a burst of %u, loaded %u of %u\n", shots, burst, after_burst,
                before);
    std::printf("demo_walk: rifle reload: loaded %u (chamber %u), its box %d of %d\n", gun->ammo_loaded(), gun->barrel,
                box->box_curr(), carried);
    const bool reloaded = before != 0 && gun->ammo_loaded() >= gun->magazine_size() &&
                          box->box_curr() == box_before - s32(gun->ammo_loaded() - after_burst);
    factory_destroy(made);
    for (int i = 0; i < 3; ++i)
        frame();
    if (shots != burst || burst < 3 || burst > 4 || !reloaded) {
        std::printf("demo_walk: the rifle's burst or reload went wrong\n");
        return false;
    }
    return true;
}

namespace {

// A box of the record `static_id` made by the class registry, holding
// `count`; null, with a line, when none could be made.
weapon_ammo* made_box(u32 static_id, s32 count)
{
    u32 class_id = CLSID_AMMO;
    uobject* made = static_cast<uobject*>(factory_create(&class_id, &static_id));
    weapon_ammo* box = made ? made->dcast_weapon_ammo() : nullptr;
    if (!box) {
        std::printf("demo_walk: no box of the record %u could be made\n", static_id);
        if (made)
            factory_destroy(made);
        return nullptr;
    }
    box->box_curr(count);
    return box;
}

const char* golden_kind_text(u8 kind)
{
    static const char* const names[] = {"normal", "to golden", "to normal", "golden"};
    return kind < 4 ? names[kind] : "unknown";
}

} // namespace

bool demo_rifle_golden(void (*frame)(), int frame_limit)
{
    const auto [found_gun, level_box] = level_firearm_and_box("demo_golden_ak74", "golden-loot rifle");
    weapon_5_45* rifle = found_gun ? found_gun->dcast_weapon_5_45() : nullptr;
    if (!rifle || !g_level)
        return false;
    weapon_ammo* normal = made_box(level_box->params->info.static_id, 60);
    weapon_ammo* golden = normal ? made_box(demo_golden_ammo_static_id(), demo_golden_ammo_count) : nullptr;
    if (!golden) {
        if (normal)
            factory_destroy(normal);
        return false;
    }
    gtl::intrusive_ptr<box_carrier> player(new box_carrier);
    player->items.box = normal;
    player->items.second = golden;
    rifle->do_state_switch(14, 1);
    rifle->parent = uobject::object_ref(player.get());
    uobject* level_player = g_level->player_object;
    g_level->player_object = player.get();
    auto frames_while = [&](auto&& waiting) {
        for (int i = 0; i < frame_limit && waiting(); ++i) {
            frame();
            rifle->update_state(1);
        }
    };
    (void)rifle->activate();
    frames_while([&] { return rifle->current_state() != 0; });
    // Placed with golden cartridges ("golden_loot"): five normal ones
    // instead, so that the held key asks for the golden kind.
    rifle->golden_ammo = weapon_5_45::ga_normal;
    rifle->ammo_loaded(5);
    const u8 before = rifle->golden_ammo;
    // Held: the key's timer asks for the switch, the empty reload carries
    // it out at its motion's tags.
    (void)rifle->action(weapon_magazined::reload_action, 1, 0);
    frames_while([&] { return rifle->golden_ammo != weapon_5_45::ga_golden || rifle->current_state() != 0; });
    (void)rifle->action(weapon_magazined::reload_action, 2, 0);
    const u8 after = rifle->golden_ammo;
    const u32 loaded = rifle->ammo_loaded();
    const s32 golden_left = golden->box_curr();
    std::printf("demo_walk: rifle ammunition: %s -> %s (kind %u), loaded %u, the golden box %d of %u\n",
                golden_kind_text(before), golden_kind_text(after), unsigned(after), loaded, golden_left,
                unsigned(demo_golden_ammo_count));
    g_level->player_object = level_player;
    rifle->deactivate();
    frames_while([&] { return rifle->current_state() != 14; });
    rifle->parent.reset();
    factory_destroy(golden);
    factory_destroy(normal);
    for (int i = 0; i < 3; ++i)
        frame();
    const bool switched = before == weapon_5_45::ga_normal && after == weapon_5_45::ga_golden &&
                          loaded >= rifle->magazine_size() && golden_left == s32(demo_golden_ammo_count - loaded);
    if (!switched)
        std::printf("demo_walk: the rifle did not switch to golden cartridges on the held reload key\n");
    return switched;
}

bool print_demo_firearms()
{
    auto [gun, box] = level_firearm_and_box("demo_abzac", "firearm");
    if (!gun)
        return false;
    std::printf("demo_walk: ammo: demo_ammo holds %d of %u\n", box->box_curr(), unsigned(box->ammo_params().box_size));
    std::printf("demo_walk: firearm: demo_abzac (WEAPON_ABZAC) loaded %u of %u\n", gun->ammo_loaded(),
                gun->magazine_size());
    return true;
}

} // namespace vfx
