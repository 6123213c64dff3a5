/*
 * Walks a weapon through draw, shot, aim and holster while a listener records its state changes,
 * then compares them with a fixed list. demo_weapon_actions only gathers the changes and
 * print_demo_weapon judges them, so a step that ran out of frames shows up there, as a missing or
 * different change.
 */
#include "demo/demo_weapon.h"

#include <cstdio>

#include "game/items/inventory_owner.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

std::string demo_state_text(const weapon& gun, u8 state)
{
    const str_shared name = gun.state_name(state);
    return name.size() ? std::string(name.c_str()) : std::to_string(state);
}

std::vector<demo_weapon_change> demo_weapon_expected()
{
    return {{14, 12}, {12, 0}, {0, 5}, {5, 0}, {0, 2}, {2, 3}, {3, 4}, {4, 0}, {0, 13}, {13, 14}};
}

std::vector<demo_weapon_change> demo_weapon_actions(weapon& gun, uobject& holder, void (*frame)(), int frame_limit)
{
    using namespace demo_keys;
    demo_weapon_log log;
    // Put into state 14 before the log is attached, so this switch is not recorded and the first
    // expected change is 14 to 12.
    gun.do_state_switch(14, 1);
    gun.parent = uobject::object_ref(&holder);
    gun.add_state_listener(&log);
    auto frames_until = [&](u8 state) {
        // Gives up without a word after frame_limit frames; a state already reached costs no
        // frame.
        for (int i = 0; i < frame_limit && gun.current_state() != state; ++i) {
            frame();
            gun.update_state(1);
        }
    };
    (void)gun.activate();
    frames_until(0);
    (void)gun.action(fire, press, 0);
    frame();
    (void)gun.action(fire, release, 0);
    frame();
    (void)gun.action(aim, press, 0);
    frames_until(3);
    (void)gun.action(aim, release, 0);
    frames_until(0);
    gun.deactivate();
    frames_until(14);
    // The log is a local, so it has to be detached before the return, or the weapon would be left
    // with a listener that no longer exists.
    gun.remove_state_listener(&log);
    gun.parent.reset();
    return log.changes;
}

bool print_demo_weapon(const weapon& gun, const std::vector<demo_weapon_change>& changes)
{
    for (const demo_weapon_change& c : changes)
        std::printf("demo_walk: weapon: %s -> %s\n", demo_state_text(gun, c.from).c_str(),
                    demo_state_text(gun, c.to).c_str());
    if (changes != demo_weapon_expected()) {
        std::printf("demo_walk: the weapon's states were not those of fire and aim (%zu changes)\n", changes.size());
        return false;
    }
    std::printf("demo_walk: the weapon answered fire and aim\n");
    return true;
}

inventory* demo_level_player_items()
{
    uobject* body = g_level ? g_level->player() : nullptr;
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    if (inventory_owner* owner = player ? player->dcast_inventory_owner() : nullptr)
        owner->create_inventory_player();
    return player ? player->player_inventory() : nullptr;
}

} // namespace vfx
