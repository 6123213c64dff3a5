/*
 * Feeds, fires, unloads and stores a shotgun's shells for two owners, an attachment under a host
 * firearm and a standalone weapon. The shared steps reach the firearm through
 * get_weapon_magazined, the shell kind through shotgun_params and the count through shells_loaded,
 * so each owner decides where its shells are kept. Reloading takes shells out of the carrier's
 * ammunition box, and a shot turns one shell into several pellets. A missing firearm, parameter
 * block or box makes a step do nothing or return a neutral value. The load and save pairs must
 * keep the same order and section names.
 */
#include "game/weapons/magazined/weapon_shotgun.h"

#include <algorithm>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon_ammo.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"

// ---- the block ------------------------------------------------------------------------------

void shotgun_base::static_params::load(u_archive& in, u16 version)
{
    noobe_ammo_sdata = read_static_data_key(in, "noobe_ammo_sdata", version);
    if (auto section = in.do_r_section(0, "noobe_ammo_sdata"))
        cartridge.load(*section);
    // The key read above overrides any ammunition class that came with the cartridge, and it is
    // set even when the section is absent.
    cartridge.ammo_class = noobe_ammo_sdata;
}

void shotgun_base::static_params::save(u_archive& out) const
{
    out.w_u32(0, "noobe_ammo_sdata", "u32", noobe_ammo_sdata);
    if (auto section = out.do_w_section(0, "noobe_ammo_sdata", "section"))
        cartridge.save(*section);
}

// ---- the mix-in's steps ---------------------------------------------------------------------

weapon_ammo* shotgun_base::carried_box() const
{
    // Each link of the chain may be missing: firearm, inventory, parameter block or item. All of
    // these end as null, so callers test only the box.
    const weapon_magazined* gun = get_weapon_magazined();
    const ::inventory* carried = gun ? gun->owner_inventory() : nullptr;
    const static_params* block = shotgun_params();
    inventory_item* item = carried && block ? carried->get_item_sdata_key(s32(block->noobe_ammo_sdata), 1) : nullptr;
    return item ? item->dcast_weapon_ammo() : nullptr;
}

// Moves shells from the box to the weapon and returns the count loaded afterwards. With a magazine
// of 8, 5 loaded, 2 in the box and a request for 0x7FFFFFFF, the room is 3 and 2 shells move,
// giving 7.
u32 shotgun_base::reload_shells(u32 count, int check_only)
{
    weapon_magazined* gun = get_weapon_magazined();
    if (!gun)
        return 0;
    const u32 wanted = gun->in_tube_mode() ? 1 : count;
    if (!gun->has_view_model()) {
        gun->force_reload();
        return shells_loaded();
    }
    u32 loaded = shells_loaded();
    const u32 size = gun->magazine_size();
    // A full or overfull magazine must leave here, because the unsigned subtraction for the room
    // below would wrap round.
    if (loaded >= size || wanted == 0 || !gun->owner_inventory())
        return loaded;
    // Every request is bounded by the room left, so that no count (the
    // instant reload asks for 0x7FFFFFFF, a full one for 0xFFFFFFFF)
    // passes magazine_size.
    const u32 room = size - loaded;
    weapon_ammo* box = carried_box();
    // A box count that is negative is taken as 0 before the cast; cast directly, it would become a
    // huge supply.
    const u32 held = box && box->box_curr() > 0 ? u32(box->box_curr()) : 0;
    const u32 moved = std::min({wanted, room, held});
    // A check returns the present count, not the one a real reload would reach.
    if (check_only || !box)
        return loaded;
    loaded += moved;
    // The box loses exactly what the weapon gains, so the total carried stays the same.
    box->box_curr(s32(held - moved));
    shells_loaded(loaded);
    return loaded;
}

void shotgun_base::fire_shells(const _vector& pos, const _vector& dir, const _vector& up, int id)
{
    weapon_magazined* gun = get_weapon_magazined();
    const static_params* block = shotgun_params();
    if (!gun || !block || !gun->owner_inventory())
        return;
    gun->start_shot_particles();
    gun->light_start();
    const ccartridge cartridge = block->cartridge;
    weapon_params shot;
    gun->on_get_shot_params(shot);
    shot.extra |= 1;
    // Asked once per shot, so all pellets share one dispersion value.
    const float dispersion = gun->fire_dispersion(true);
    // The sign is tested before the cast, since a negative buck_shot would otherwise turn into a
    // full cap of pellets.
    const u32 pellets = cartridge.buck_shot > 0 ? std::min(u32(cartridge.buck_shot), weapon_magazined::shot_bullet_cap) : 0;
    for (u32 i = 0; i < pellets; ++i)
        gun->fire_bullet(pos, dir, up, dispersion, cartridge, shot, gun->hit_initiator(),
                         uobject::object_ref(static_cast<uobject*>(gun)), false, id, true);
    // One shell is spent however many pellets flew, and a count of 0 stays 0 instead of wrapping.
    const u32 loaded = shells_loaded();
    if (loaded != 0)
        shells_loaded(loaded - 1);
}

void shotgun_base::unload_shells(int keep)
{
    if (keep == 0)
        shells_loaded(0);
}

u32 shotgun_base::shells_available() const
{
    const weapon_ammo* box = carried_box();
    return box && box->box_curr() > 0 ? u32(box->box_curr()) : 0;
}

u32 shotgun_base::shells_slot() const
{
    const weapon_ammo* box = carried_box();
    return box ? box->slot : 255;
}

// The shells are dropped altogether, not cut to fit: with 6 loaded and an amount of 4 the weapon
// ends at 0, not 4. An equal amount keeps them, and so does a taker without a box of the kind.
void shotgun_base::take_shells(human* taker)
{
    cplayer* player = taker ? taker->dcast_cplayer() : nullptr;
    const ::inventory* carried = player ? player->player_inventory() : nullptr;
    const static_params* block = shotgun_params();
    inventory_item* item = carried && block ? carried->get_item_sdata_key(s32(block->noobe_ammo_sdata), 0) : nullptr;
    if (item && item->dcast_weapon_ammo() && carried->how_much(item, 0, 0, 0, nullptr).amount < shells_loaded())
        shells_loaded(0);
}

void shotgun_base::on_shells_tag(const uskeleton::time_tag& tag)
{
    const weapon_magazined* gun = get_weapon_magazined();
    const str_shared& name = gun ? gun->firearm_record().shells_reload : str_shared::empty;
    // The size test keeps an unset tag name from matching a tag that has no name.
    if (name.size() && tag.name == name)
        (void)reload_shells(1, 0);
}

// ---- the under-barrel shotgun ---------------------------------------------------------------

void weapon_item_shotgun::static_params::load(u_archive& in, u16 version)
{
    // Both parts read from the same archive level with no section between them, so the
    // attachment's part must stay first, as in save.
    weapon_item_static_params::load(in, version);
    shotgun.load(in, version);
}

void weapon_item_shotgun::static_params::save(u_archive& out) const
{
    weapon_item_static_params::save(out);
    shotgun.save(out);
}

const shotgun_base::static_params* weapon_item_shotgun::shotgun_params() const
{
    // The record getter dereferences params, so this test has to come before it.
    return params ? &shotgun_item_record().shotgun : nullptr;
}

u32 weapon_item_shotgun::ammo_sdata_key() const
{
    const shotgun_base::static_params* block = shotgun_params();
    return block ? block->noobe_ammo_sdata : weapon_items::no_key;
}

void weapon_item_shotgun::load_dynamic(u_archive& in, u16 version)
{
    weapon_item::load_dynamic(in, version);
    noobe_ammo_loaded = in.r_u32(0, "noobe_ammo_loaded");
    // More shells than the add-on's magazine holds are cut to it.
    const u32 capacity = params ? magazine_size() : 0xFFFFFFFF;
    if (capacity != 0xFFFFFFFF && noobe_ammo_loaded > capacity) {
        rlog("! %s: \"noobe_ammo_loaded\" %u is more than its magazine of %u", name().c_str(), noobe_ammo_loaded,
             capacity);
        noobe_ammo_loaded = capacity;
    }
}

void weapon_item_shotgun::save_dynamic(u_archive& out)
{
    weapon_item::save_dynamic(out);
    out.w_u32(0, "noobe_ammo_loaded", "u32", noobe_ammo_loaded);
}

// ---- the standalone shotgun -----------------------------------------------------------------

void weapon_shotgun::static_params::load(u_archive& in, u16 version)
{
    weapon_magazined::static_params::load(in, version);
    // Without the section the block keeps its defaults, including the shell kind 0xFFFFFFFF.
    if (auto section = in.do_r_section(0, "shotgun"))
        shotgun.load(*section, version);
}

void weapon_shotgun::static_params::save(u_archive& out) const
{
    weapon_magazined::static_params::save(out);
    if (auto section = out.do_w_section(0, "shotgun", "section"))
        shotgun.save(*section);
}

const shotgun_base::static_params* weapon_shotgun::shotgun_params() const
{
    // The cast holds only if the weapon was given this class's own parameter type; a plain
    // magazine weapon's record has no shotgun block to refer to.
    return weapon_magazined::params ? &static_cast<const static_params&>(firearm_record()).shotgun : nullptr;
}

u32 weapon_shotgun::ammo_sdata_key() const
{
    const shotgun_base::static_params* block = shotgun_params();
    return block ? block->noobe_ammo_sdata : weapon_items::no_key;
}

void weapon_shotgun::load_dynamic(u_archive& in, u16 version)
{
    weapon_magazined::load_dynamic(in, version);
    // This field is not the count that the shared steps work on: for the standalone weapon
    // shells_loaded goes to the magazine. Without the section the field keeps its value.
    if (auto section = in.do_r_section(0, "shotgun"))
        noobe_ammo_loaded = section->r_u32(0, "noobe_ammo_loaded");
}

void weapon_shotgun::save_dynamic(u_archive& out)
{
    weapon_magazined::save_dynamic(out);
    if (auto section = out.do_w_section(0, "shotgun", "section"))
        section->w_u32(0, "noobe_ammo_loaded", "u32", noobe_ammo_loaded);
}
