/*
 * Answers a firearm's queries from its state number and two counters, barrel and magazine. Loading
 * works on the total of both: reload_magazine and vs_ignore_ammo pass a new total to ammo_loaded,
 * which splits it again.
 */
#include "game/weapons/weapon_magazined.h"

#include <algorithm>

#include "game/items/inventory.h"

namespace {

bool one_of(u8 state, std::initializer_list<u8> states)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

} // namespace

void weapon_magazined::on_load_static_data()
{
    weapon::on_load_static_data();
    // firearm_record dereferences params, so a record must be set by this point.
    current_cartridge = firearm_record().cartridge;
    reset_attaches();
}

// ---- state queries --------------------------------------------------------------------

bool weapon_magazined::is_firing() const
{
    return ammo_loaded() > 0 && one_of(current_state(), {5, 6, 7, 8, 36, 38, 40, 41, 46, 47, 48});
}

bool weapon_magazined::is_reloading() const
{
    const u8 state = current_state();
    if (one_of(state, {9, 10, 11, 45, 49, 65, 66}))
        return true;
    // States 34 and 54 count as reloading unless the weapon is heading for state 0 or 3.
    return (state == 34 || state == 54) && !one_of(target_state(), {0, 3});
}

bool weapon_magazined::sp_can_fire() const
{
    if (ammo_loaded() == 0 || in(1) || in(43))
        return false;
    return lh_can_fire();
}

bool weapon_magazined::sp_can_switch_fire() const
{
    return one_of(current_state(), {0, 2, 3, 4, 26, 31, 35, 37, 39, 51, 60});
}

bool weapon_magazined::need_drop_shell() const
{
    // These states, or work on an attachment's ammunition, veto the shell; otherwise the shooting
    // part decides.
    if (one_of(current_state(), {31, 33, 34, 50, 51, 52, 53, 54}) || attach_ammo)
        return false;
    return cshooting_object::need_drop_shell();
}

const str_shared& weapon_magazined::idle_comp_track() const
{
    // The query is const but may have to create the view model, hence the cast. If there is still
    // no firearm view, the shared empty string is returned.
    auto* self = const_cast<weapon_magazined*>(this);
    if (!hud_item())
        self->create_hud_item(0);
    weapon_hud_item* view = view_model();
    cweapon_magazined_hud_item* firearm_view = view ? view->dcast_magazined_hud_item() : nullptr;
    return firearm_view ? firearm_view->magazined_params().aim_idle_comp_camera_track : str_shared::empty;
}

// ---- loading --------------------------------------------------------------------------

void weapon_magazined::ammo_loaded(u32 count)
{
    // With room for 1 in the barrel, a count of 31 gives barrel 1 and magazine 30. The minimum
    // also keeps the subtraction from wrapping below zero.
    barrel = std::min(count, max_bullets_in_burrel());
    magazine = count - barrel;
}

u32 weapon_magazined::available_ammo_count(bool with_barrel, u32 subject) const
{
    if (subject != 0)
        return 0;
    return magazine + (with_barrel ? barrel : 0);
}

bool weapon_magazined::ammo_available() const
{
    const ::inventory* carried = owner_inventory();
    const inventory_item* ammo = carried ? carried->get_item_sdata_key(s32(ammo_sdata_key()), 1) : nullptr;
    return ammo && ammo->units() > 0;
}

u32 weapon_magazined::reload_magazine(u32 count, int, int check_only)
{
    const u32 loaded = available_ammo_count(true, 0);
    const u32 capacity = magazine_size();
    // Capacity covers barrel and magazine together: with 30 capacity, 12 loaded and a count of
    // 100, 18 are taken. Testing for full first keeps the unsigned subtraction from wrapping.
    const u32 taken = loaded >= capacity ? 0 : std::min(count, capacity - loaded);
    if (!check_only)
        ammo_loaded(loaded + taken);
    return taken;
}

bool weapon_magazined::can_reloading() const
{
    // A full firearm refuses even with unlimited ammunition.
    if (available_ammo_count(true, 0) >= magazine_size())
        return false;
    return ammo_available() || unlimited_ammo();
}

bool weapon_magazined::vs_ignore_ammo()
{
    // Asking has a side effect: with the flag set, an empty firearm gains one cartridge.
    if (ignore_ammo && ammo_loaded() == 0)
        ammo_loaded(1);
    return ignore_ammo;
}
