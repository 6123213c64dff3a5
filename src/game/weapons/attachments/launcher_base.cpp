/*
 * Keeps a launcher's grenades as a loaded count and a kind index, and moves units between that
 * count and the inventory item of the current kind. Firing takes one off the count, sets
 * fired_dynamite and ends in fire_dynamite, which clears the flag, readies the carried grenade and
 * sends the throw over the network. Reloading draws units from the item, while unloading and
 * switching kinds give them back. The host weapon and the parameter block are fetched anew in each
 * method and may be null.
 */
#include "game/weapons/attachments/launcher_base.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix.h"
#include "game/items/inventory.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/weapons/magazined/cweapon_magazined_hud_item.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/magazined/weapon_magazined_params.h"
#include "game/weapons/weapon_ammo.h"
#include "game/weapons/weapon_hud_item.h"
#include "network/net_core.h"
#include "objects/spawning/clsid.h"

namespace {

// An item's unit count tops out here (the grenade's and the box's counts
// are signed 32-bit).
constexpr u32 units_max = 0x7FFFFFFF;

// Puts up to `count` units onto `item`, as far as its count holds them;
// the units moved.
u32 give_back(inventory_item& item, u32 count)
{
    // The clamp keeps the subtraction below from wrapping. An item holding 0x7FFFFFFE that is
    // offered 5 takes 1; callers subtract the returned number, so the other 4 stay loaded.
    const u32 held = std::min(item.units(), units_max);
    const u32 moved = std::min(count, units_max - held);
    item.units(held + moved);
    return moved;
}

_vec3<float> xyz(const _vector& v) { return {v.x, v.y, v.z}; }

} // namespace

// ---- the block ------------------------------------------------------------------------------

void launcher_base::static_params::load(u_archive& in, u16 version)
{
    throw_speed = in.r_fp32(0, "throw_speed");
    explosion_delay = in.r_u32(0, "explosion_delay");
    auto_switch_ammo = in.r_bool(0, "auto_switch_ammo");
    noobe_ammo_sdata_arr.clear();
    // Archives up to last_named_keys list the kinds by name, later ones by key. Both fill the same
    // array, and its order matters because ammo_type is an index into it.
    if (version > weapon_magazined_static_params::last_named_keys) {
        in.r_sdata_key_array(0, "noobe_ammo_sdata_arr", noobe_ammo_sdata_arr);
    } else {
        // An empty name still takes a place, so the kinds after it keep their index. Reading stops
        // at the first kind the array does not accept.
        u_vector16<str_shared> names;
        in.do_r_str_array(0, "noobe_ammo_sdata_arr", names, 0);
        // An empty name is no kind: the invalid identifier.
        for (const str_shared& name : names)
            if (!noobe_ammo_sdata_arr.push_back(name.size() ? u_identifier_typed<4>(name)
                                                            : u_identifier_typed<4>(u_identifier::invalid)))
                break;
    }
    if (auto section = in.do_r_section(0, "noobe_ammo_sdata"))
        cartridge.load(*section);
    // Set after the section is read, so the first kind replaces whatever class the section held.
    cartridge.ammo_class = noobe_ammo_sdata_arr.empty() ? u_identifier::invalid : noobe_ammo_sdata_arr[0].value();
    collision_exp_delay = in.r_u32(0, "collision_exp_delay");
}

void launcher_base::static_params::save(u_archive& out) const
{
    out.w_fp32(0, "throw_speed", "fp32", throw_speed);
    out.w_u32(0, "explosion_delay", "u32", explosion_delay);
    out.w_bool(0, "auto_switch_ammo", "bool", auto_switch_ammo);
    // Writes the key form whatever form was loaded, so the result has to be read with a version
    // past last_named_keys.
    out.w_sdata_key_array(0, "noobe_ammo_sdata_arr", "sdata_key_array", noobe_ammo_sdata_arr);
    if (auto section = out.do_w_section(0, "noobe_ammo_sdata", "section"))
        cartridge.save(*section);
    out.w_u32(0, "collision_exp_delay", "u32", collision_exp_delay);
}

// ---- kinds and the inventory ----------------------------------------------------------------

u32 launcher_base::current_key() const
{
    // An index past the list, which includes an empty list, gives no_key, and ammo_available turns
    // that into zero without asking the inventory.
    const static_params* block = current_params();
    if (!block || ammo_type >= block->noobe_ammo_sdata_arr.size())
        return no_key;
    return block->noobe_ammo_sdata_arr[ammo_type].value();
}

::inventory* launcher_base::host_inventory() const
{
    const weapon_magazined* host = get_weapon_magazined();
    return host ? host->owner_inventory() : nullptr;
}

// The flag goes to the inventory lookup unchanged. Null covers a missing block, host or inventory
// as well as a kind past the list.
inventory_item* launcher_base::kind_item(u8 kind, int flag) const
{
    const static_params* block = current_params();
    const ::inventory* carried = host_inventory();
    if (!block || !carried || kind >= block->noobe_ammo_sdata_arr.size())
        return nullptr;
    return carried->get_item_sdata_key(s32(block->noobe_ammo_sdata_arr[kind].value()), flag);
}

inventory_item* launcher_base::current_item(int flag) const { return kind_item(ammo_type, flag); }

// Counts what is carried for the current kind; grenades already loaded are not included.
u32 launcher_base::ammo_available() const
{
    const ::inventory* carried = host_inventory();
    const u32 key = current_key();
    return carried && key != no_key ? carried->units_count(s32(key), 0) : 0;
}

// The current kind's item may be a grenade or an ammo box, and each keeps its own slot; no_slot
// stands for neither, or for no item.
u32 launcher_base::allowed_slot() const
{
    inventory_item* item = current_item(1);
    if (dynamite* grenade = item ? item->dcast_dynamite() : nullptr)
        return grenade->slot;
    if (weapon_ammo* box = item ? item->dcast_weapon_ammo() : nullptr)
        return box->slot;
    return no_slot;
}

// Gives the free places in the magazine, not the grenades in it: size 6 with 4 loaded gives 2.
// With loaded_only set, an empty launcher gives 0 instead of its full size, and a count above the
// size gives 0 instead of wrapping.
u32 launcher_base::current_dynamite(int loaded_only) const
{
    const weapon_magazined* host = get_weapon_magazined();
    const u32 loaded = grenades_loaded();
    if (!host || (loaded_only && loaded == 0))
        return 0;
    const u32 size = host->magazine_size();
    return size > loaded ? size - loaded : 0;
}

// ---- firing ---------------------------------------------------------------------------------

void launcher_base::fire_trace(const _vector& origin, const _vector& direction, const _vector& angles, int)
{
    weapon_magazined* host = get_weapon_magazined();
    const u32 loaded = grenades_loaded();
    // An empty launcher would wrap its count to all ones: nothing fires.
    if (!host || loaded == 0)
        return;
    host->start_shot_particles();
    grenades_loaded(loaded - 1);
    // Must be set before either path below, because fire_dynamite returns at once without it.
    fired_dynamite = true;
    // With a view model the arguments are dropped and on_dynamite_fire asks the owner for its aim
    // again. The last argument also differs, and it picks the class the grenade is credited to.
    if (host->has_view_model())
        on_dynamite_fire(no_time, 1);
    else
        (void)fire_dynamite(origin, direction, angles, no_time, 0);
}

void launcher_base::on_dynamite_fire(u32 time, int noob)
{
    weapon_magazined* host = get_weapon_magazined();
    const uobject::object_ref owner = host ? host->owner() : uobject::object_ref();
    const uobject* who = owner.get();
    // A missing host leaves the owner null too, so this one test also covers the uses of host
    // below.
    if (!who)
        return;
    _vector origin, direction, angles;
    who->fire_params(origin, direction, angles);
    // Observers are told after a throw that went through; a false result sends no notice.
    if (fire_dynamite(origin, direction, angles, time, noob))
        host->fire_notify(uobject::object_ref(static_cast<uobject*>(host)), owner);
}

// Adds in 64 bits and stops at the top: 0xFFFFFFF0 plus 0x20 gives 0xFFFFFFFF, where a 32-bit sum
// would wrap to 0x10 and the deadline would already be past.
u32 launcher_base::launch_deadline(u32 now, u32 delay)
{
    const u64 due = u64(now) + delay;
    return due > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(due);
}

bool launcher_base::fire_dynamite(const _vector& origin, const _vector&, const _vector& angles, u32 time, int noob)
{
    if (!fired_dynamite)
        return false;
    // Cleared before the other checks, so each fire_trace allows one attempt and a failed one
    // cannot be repeated by a later call.
    fired_dynamite = false;
    weapon_magazined* host = get_weapon_magazined();
    const static_params* block = current_params();
    inventory_item* item = current_item(0);
    dynamite* grenade = item ? item->dcast_dynamite() : nullptr;
    if (!host || !block || !grenade)
        return false;
    const u32 clsid = noob ? CLSID_WEAPON_NOOB_LAUNCHER : host->params->info.class_id;
    // Both bases of the grenade have their own weapon_clsid, so each is set by its qualified name;
    // setting one would leave the other stale.
    grenade->missile_weapon::weapon_clsid = clsid;
    grenade->cexplosive::weapon_clsid = clsid;
    grenade->launch_time = launch_deadline(dynamite::now_ms(), block->collision_exp_delay);
    _vec3<float> from = xyz(origin), turn = xyz(angles);
    weapon_hud_item* view = host->has_view_model() ? host->view_model() : nullptr;
    cweapon_magazined_hud_item* magazined = view ? view->dcast_magazined_hud_item() : nullptr;
    _matrix launch;
    // When the view can give a launch transform, it replaces both the origin and the angles, so
    // the grenade leaves from the visible barrel. Otherwise the caller's values stand.
    if (magazined && magazined->update_launch_xform(launch)) {
        grenade->throw_xform = launch;
        from = xyz(launch.c);
        _matrix::get_angles_xyz(turn.x, turn.y, turn.z, launch.i, launch.j, launch.k);
    }
    // no_time asks for the block's explosion_delay; another value is the fuse itself.
    const u32 fuse = time == no_time ? block->explosion_delay : time;
    if (unet)
        (void)unet->send_throw(host->owner(), uobject::object_ref(static_cast<uobject*>(grenade)), from, turn, fuse,
                               0, 0, 0, blank_fire() ? 1 : 0, 1, block->throw_speed);
    return true;
}

// ---- loading and unloading ------------------------------------------------------------------

u32 launcher_base::reload_magazine(u32 count, int, int check_only)
{
    // Returns the count that is loaded afterwards, not the number added. With check_only the same
    // number is worked out but neither the launcher nor the item changes. Without a host, or
    // during a transient action, the answer is 0 whatever is loaded.
    weapon_magazined* host = get_weapon_magazined();
    if (!host)
        return 0;
    const ::inventory* carried = host->owner_inventory();
    if (carried && carried->transient_action())
        return 0;
    // Tube loading goes one grenade at a time. This comes before the all-ones test, so such a
    // request also becomes 1 here and can add to a launcher that already holds some.
    if (host->in_tube_mode())
        count = 1;
    // Without a view model the requested count is ignored and the magazine is filled without
    // taking units from the inventory.
    if (!host->has_view_model()) {
        if (!check_only)
            grenades_loaded(host->magazine_size());
        return host->magazine_size();
    }
    host->show_ammo_UI();
    const u32 loaded = grenades_loaded();
    const u32 size = host->magazine_size();
    if (loaded >= size || count == 0 || !carried)
        return loaded;
    // All ones fills up to one grenade; with one or more loaded that is
    // none (the plain "1 minus the loaded count" would go below zero).
    if (count == 0xFFFFFFFF)
        count = loaded < 1 ? 1 : 0;
    // Never past the magazine, whatever was asked.
    count = std::min(count, size - loaded);
    inventory_item* item = current_item(0);
    if (!item || count == 0)
        return loaded;
    const u32 units = item->units();
    // With size 6, 4 loaded and 5 asked, the count is first cut to 2; an item with 1 unit then
    // gives 1, so 5 are loaded and the item is left with 0.
    const u32 taken = std::min(count, units);
    if (!check_only) {
        grenades_loaded(loaded + taken);
        item->units(units - taken);
    }
    return loaded + taken;
}

void launcher_base::unload_magazine(int keep)
{
    if (keep || !get_weapon_magazined())
        return;
    inventory_item* item = current_item(0);
    if (!item)
        return;
    const u32 loaded = grenades_loaded();
    // Units the item cannot hold stay loaded, so none are lost. With no item of the current kind
    // the method has already returned and the launcher stays loaded.
    grenades_loaded(loaded - give_back(*item, loaded));
}

// ---- kind switching -------------------------------------------------------------------------

u8 launcher_base::next_ammo_type() const
{
    const static_params* block = current_params();
    const ::inventory* carried = host_inventory();
    const u32 kinds = block ? block->noobe_ammo_sdata_arr.size() : 0;
    if (!carried || kinds < 2)
        return ammo_type;
    // Walks the ring from the kind after the current one: with three kinds and kind 1 current it
    // tries 2, then 0. The last step comes back to the current kind and is passed over, so
    // returning ammo_type means no other kind is carried.
    for (u32 step = 1; step <= kinds; ++step) {
        const u8 kind = u8((u32(ammo_type) + step) % kinds);
        if (kind != ammo_type && carried->units_count(s32(block->noobe_ammo_sdata_arr[kind].value()), 0) != 0)
            return kind;
    }
    return ammo_type;
}

void launcher_base::special_reload()
{
    weapon_magazined* host = get_weapon_magazined();
    const static_params* block = current_params();
    if (!host || !block || !host_inventory() || block->noobe_ammo_sdata_arr.size() < 2)
        return;
    const u8 next = next_ammo_type();
    if (next == ammo_type)
        return;
    // The grenades loaded (the firearm's own count on the launcher weapon,
    // which its hook then empties) go back to the old kind's item first.
    const u32 loaded = grenades_loaded();
    // Looked up before ammo_type changes, because current_item goes by that index and would
    // otherwise give the grenades to the new kind.
    inventory_item* old_item = loaded ? current_item(0) : nullptr;
    ammo_type = next;
    if (old_item)
        grenades_loaded(loaded - give_back(*old_item, loaded));
    // Called last, so the hook sees the new kind and the count left after the return.
    on_ammo_type_selected(next, *host);
}

// ---- level data and saved state -------------------------------------------------------------

void launcher_base::load_dynamic(u_archive& in, u16)
{
    noobe_ammo_loaded = in.r_u32(0, "noobe_ammo_loaded");
    // The level data holds no kind, so the first is chosen; load_active has to come after this or
    // its kind would be lost.
    ammo_type = 0;
}

void launcher_base::save_dynamic(u_archive& out) const { out.w_u32(0, "noobe_ammo_loaded", "u32", noobe_ammo_loaded); }

void launcher_base::load_active(u_archive& in, u16)
{
    fired_dynamite = in.r_bool(0, "_fired_dynamite");
    const u8 kind = in.r_u8(0, "_ammo_type");
    const static_params* block = current_params();
    const u32 kinds = block ? block->noobe_ammo_sdata_arr.size() : 0;
    // The saved index is checked against the present list, which may be shorter than when it was
    // saved: index 3 with three kinds becomes 0 and is logged. An index of 0 is accepted silently
    // even when the list is empty.
    ammo_type = kind < kinds ? kind : 0;
    if (kind != 0 && kind >= kinds)
        rlog("! launcher: \"_ammo_type\" %u is past its %u grenade kinds, the first is used", u32(kind), kinds);
}

void launcher_base::save_active(u_archive& out) const
{
    out.w_bool(0, "_fired_dynamite", "bool", fired_dynamite);
    out.w_u8(0, "_ammo_type", "u8", ammo_type);
}
