// The magazine weapon's level data and saved state, and the rules of its
// unlimited and money ammunition.

#include <algorithm>
#include <iterator>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/player/ps_actor_flags.h"
#include "game/weapons/weapon_ammo.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/items/inventory.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The level data's attachment flags, in file order, with their bits.
struct attach_key {
    const char* key;
    // A bit position, not a mask. bit_of turns it into one, so {"ad_laser", 8} stands for the mask
    // 0x100.
    u32 bit;
};
// load_dynamic and save_dynamic both walk this table, so a flag added here is read and written
// together. Positions 7, 9 and 14 have no entry: the level data cannot change 7 and 9, which stay
// as the record sets them.
constexpr attach_key attach_keys[] = {
    {"ad_scope", 0},   {"ad_kalimator", 12},  {"ad_envg", 13},        {"ad_silencer", 1},    {"ad_barrel", 2},
    {"ad_barrel_2", 3}, {"ad_laser", 8},      {"ad_pivot", 6},        {"ad_butt_1", 4},      {"ad_butt_2", 5},
    {"ad_magazine_1", 10}, {"ad_magazine_2", 11}, {"ad_noobtube", 15}, {"ad_noobgun", 16}};
static_assert(std::size(attach_keys) == 14, "fourteen attachment flags");

// The one is widened to 64 bits before the shift, so the mask has the width of the attachment
// flags it is combined with.
constexpr u64 bit_of(u32 bit) { return u64(1) << bit; }

// Bits of the active record's "flags0".
enum active_bit : u8 {
    // These positions are part of the saved state. Renumbering one would make existing saves set
    // the wrong flag.
    shot_request_bit = 1u << 0,
    script_fire_bit = 1u << 1,
    spare_bit = 1u << 2,
    script_unlimited_bit = 1u << 3,
    tube_bit = 1u << 4,
    clip_out_bit = 1u << 5,
    clip_out_second_bit = 1u << 6,
    ignore_ammo_bit = 1u << 7,
};

// Written as "_ammo" when no ammunition object is linked, and checked on load before the entity
// lookup.
constexpr u16 no_entity = 0xFFFF;

} // namespace

// ---- level data ------------------------------------------------------------------------------

void weapon_magazined::load_dynamic(u_archive& in, u16 version)
{
    // The base reads its part first, matching save_dynamic, which also writes the base part first.
    weapon::load_dynamic(in, version);
    // Run-time state is put back to its start before the reads, so the early return on short data
    // leaves none of an earlier use behind.
    ammo_item = {};
    script_fire = shot_request = spare_flag = need_crosshair_flag = false;
    tube_flag = clip_out = clip_out_second = ignore_ammo = false;
    burst_min = burst_max = pause_min = pause_max = queue_length = shot_num = 0;
    shots_enabled = true;
    first_empty_click(0);
    check_ammo_balanced();
    current_cartridge = firearm_record().cartridge;
    // Both the starting flags and the fallback for short data. Bit 14 is cleared here and has no
    // key in the table, so the record cannot switch it on through this path.
    const u64 defaults = firearm_record().attach_flags & ~bit_of(14);
    u64 flags = defaults;
    for (const attach_key& k : attach_keys) {
        if (in.r_bool(0, k.key))
            flags |= bit_of(k.bit);
        else
            flags &= ~bit_of(k.bit);
    }
    flags = with_addon_choice(flags);
    const u8 chamber = in.r_u8(0, "bullets_in_burrel");
    // Checked once after the last read. The flags gathered so far may mix real and failed reads,
    // so they are dropped whole rather than used in part.
    if (in.failed()) {
        rlog("!G magazine weapon %u: level data cut short: the record's attachments and an empty chamber", id);
        set_attaches(defaults);
        barrel = 0;
        return;
    }
    set_attaches(flags);
    // The count is limited to what the chamber holds: 5 in the data with room for 1 becomes 1.
    barrel = std::min<u32>(chamber, max_bullets_in_burrel());
}

// Adds the under-barrel add-on that noobe_subj asks for, 2 for the noobgun and 1 for the noobtube.
// It does so only if the other one is not already set and the kind is available. Flags that arrive
// with both skip the two additions and lose the noobgun at the end.
u64 weapon_magazined::with_addon_choice(u64 flags) const
{
    constexpr u32 launcher_kind = 12, shotgun_kind = 13;
    if (noobe_subj == 2 && !(flags & noobtube_flag) && attach_available(shotgun_kind, 0))
        flags |= noobgun_flag;
    if (noobe_subj == 1 && !(flags & noobgun_flag) && attach_available(launcher_kind, 0))
        flags |= noobtube_flag;
    // The launcher wins.
    if (flags & noobtube_flag)
        flags &= ~noobgun_flag;
    return flags;
}

void weapon_magazined::save_dynamic(u_archive& out)
{
    weapon::save_dynamic(out);
    for (const attach_key& k : attach_keys) {
        bool on = (attachments & bit_of(k.bit)) != 0;
        // The launcher wins: the file never holds both under-barrel add-ons.
        if (k.bit == 16 && (attachments & noobtube_flag))
            on = false;
        out.w_bool(0, k.key, "bool", on);
    }
    // The field is one byte, so the count stops at 255; a bare cast would turn 256 into 0.
    out.w_u8(0, "bullets_in_burrel", "u8", u8(std::min<u32>(barrel, 0xFF)));
}

// ---- saved state -----------------------------------------------------------------------------

u8 weapon_magazined::active_flags() const
{
    return u8((shot_request ? shot_request_bit : 0) | (script_fire ? script_fire_bit : 0) | (spare_flag ? spare_bit : 0) |
              (script_unlimited ? script_unlimited_bit : 0) | (tube_flag ? tube_bit : 0) |
              (clip_out ? clip_out_bit : 0) | (clip_out_second ? clip_out_second_bit : 0) |
              (ignore_ammo ? ignore_ammo_bit : 0));
}

// The reverse of the packing above. All eight flags are replaced, so a clear bit switches its flag
// off: 0x0A leaves just script_fire and script_unlimited on.
void weapon_magazined::active_flags(u8 bits)
{
    shot_request = bits & shot_request_bit;
    script_fire = bits & script_fire_bit;
    spare_flag = bits & spare_bit;
    script_unlimited = bits & script_unlimited_bit;
    tube_flag = bits & tube_bit;
    clip_out = bits & clip_out_bit;
    clip_out_second = bits & clip_out_second_bit;
    ignore_ammo = bits & ignore_ammo_bit;
}

void weapon_magazined::load_active(u_archive& in, u16 version)
{
    weapon::load_active(in, version);
    // The reads follow the order of the writes in save_active. They go into locals first, so a
    // state cut short changes none of this class's own fields.
    const u8 flags = in.r_bool8(0, "flags0");
    const u16 ammo_id = in.r_u16(0, "_ammo");
    (void)in.r_u8(0, "_bullets_in_burrel");
    const _vec3<float> pos = in.r_vec3f(0, "_start_pos");
    const _vec3<float> dir = in.r_vec3f(0, "_start_dir");
    const _vec3<float> right = in.r_vec3f(0, "_start_right");
    const u32 loaded = in.r_u32(0, "_ammo_loaded");
    const u32 buff = in.r_u32(0, "_buff_ammo_total");
    const u32 queue = in.r_u32(0, "_queue_size");
    const u32 shots = in.r_u32(0, "_shot_num");
    const u32 unlimited_real = in.r_u32(0, "_unlim_ammo_real");
    if (in.failed()) {
        rlog("!G magazine weapon %u: saved state cut short: the level data's counts kept", id);
        return;
    }
    active_flags(flags);
    // An id of another kind of object leaves the link empty.
    uobject* linked = ammo_id != no_entity && g_entities ? g_entities->e_find(ammo_id).get() : nullptr;
    // The link also stays empty when the entity list is absent or holds no object with this id.
    ammo_item = linked && linked->dcast_weapon_ammo() ? object_ref(linked) : object_ref();
    // The fourth component is 1 for a point and 0 for the two directions, so a matrix's
    // translation moves the position but not the directions.
    start_pos = {pos.x, pos.y, pos.z, 1};
    start_dir = {dir.x, dir.y, dir.z, 0};
    start_right = {right.x, right.y, right.z, 0};
    // The chamber read is replaced by the split of the loaded count.
    ammo_loaded(loaded);
    buff_ammo_total = buff;
    queue_length = queue;
    shot_num = shots;
    unlim_ammo_real = unlimited_real;
}

void weapon_magazined::save_active(u_archive& out)
{
    weapon::save_active(out);
    out.w_bool8_bits(0, "flags0", "bool8", active_flags());
    const uobject* linked = ammo_item.get();
    out.w_u16(0, "_ammo", "u16", linked ? linked->id : no_entity);
    // The loader skips this byte and takes the chamber from "_ammo_loaded" instead, but it must
    // stay in place to keep the fields in step.
    out.w_u8(0, "_bullets_in_burrel", "u8", u8(std::min<u32>(barrel, 0xFF)));
    out.w_vec3f(0, "_start_pos", "vec3f", {start_pos.x, start_pos.y, start_pos.z});
    out.w_vec3f(0, "_start_dir", "vec3f", {start_dir.x, start_dir.y, start_dir.z});
    out.w_vec3f(0, "_start_right", "vec3f", {start_right.x, start_right.y, start_right.z});
    out.w_u32(0, "_ammo_loaded", "u32", ammo_loaded());
    out.w_u32(0, "_buff_ammo_total", "u32", buff_ammo_total);
    out.w_u32(0, "_queue_size", "u32", queue_length);
    out.w_u32(0, "_shot_num", "u32", shot_num);
    out.w_u32(0, "_unlim_ammo_real", "u32", unlim_ammo_real);
}

// ---- unlimited and money ammunition ------------------------------------------------------

bool weapon_magazined::npc_unlimited() const
{
    // The script switch and the actor flag hold for any owner, even none. Past them, only a human
    // owner other than the level's player is unlimited.
    if (script_unlimited || (ps_actor_flags & ps_actor::unlimited_ammo))
        return true;
    uobject* owner = parent.get();
    return owner && owner->dcast_human() && !owner_is_level_player();
}

bool weapon_magazined::unlimited_ammo() const
{
    // For a cartridge with this flag the reserve alone decides; the script switch and the owner
    // are not asked.
    if (cartridge().flags & unlimited_while_reserve_flag)
        return ammo_available();
    return npc_unlimited();
}

void weapon_magazined::vs_unlimited_ammo(bool on)
{
    if (on) {
        script_unlimited = true;
        // Keeps the count to put back when the mode ends: switched on with 7 loaded, the weapon
        // holds 7 again after switching off, however many were fired.
        unlim_ammo_real = ammo_loaded();
        return;
    }
    // 0xFFFFFFFF means no count is stored, so switching off then changes nothing, script_unlimited
    // included.
    if (unlim_ammo_real == 0xFFFFFFFF)
        return;
    script_unlimited = false;
    ammo_loaded(unlim_ammo_real);
    // Redraws the cartridges on the model and must follow the restored count, since it reads the
    // magazine.
    unlim_ammo_update();
    unlim_ammo_real = 0xFFFFFFFF;
}

void weapon_magazined::unlim_ammo_update() { update_on_show_anim(magazine); }

u32 weapon_magazined::money_count() const
{
    return cartridge().is_money() ? ammo_loaded() : 0;
}

// Pays from the loaded money and leaves the unpaid part in amount. With 30 loaded and 50 asked,
// the weapon ends at 0 and amount at 20, which the caller can take from elsewhere.
void weapon_magazined::money_spend(s32& amount)
{
    if (amount <= 0 || !cartridge().is_money())
        return;
    const u32 loaded = ammo_loaded();
    // The cast is sound because amounts of zero or less have already returned. The smaller value
    // wins, so the loaded count cannot wrap below zero.
    const u32 paid = std::min(u32(amount), loaded);
    amount -= s32(paid);
    ammo_loaded(loaded - paid);
}

// ---- unloading -------------------------------------------------------------------------------

void weapon_magazined::unload_magazine(int full, int chamber)
{
    cplayer* player = owner_player();
    if (!player && g_level && g_level->player())
        player = g_level->player()->dcast_cplayer();
    // With nobody to receive the rounds the magazine is simply emptied; the chamber is left alone.
    if (!player) {
        magazine = 0;
        return;
    }
    // Unlimited rounds are dropped without being handed back, or unloading would create
    // ammunition.
    if (!full && npc_unlimited()) {
        magazine = 0;
        return;
    }
    // Recorded before process_unload_ammo, which can change the count of a carried box. A negative
    // count is raised to 0 before the cast, which would otherwise make it huge.
    if (full)
        if (const weapon_ammo* box = owner_box())
            ammo_statistic(*player, *box, 2, u32(std::max(box->box_curr(), 0)));
    (void)process_unload_ammo(player, ammo_sdata(), full != 0, chamber != 0);
}

namespace {

// Whether the item in the hands is a magazine weapon loading the key.
bool hands_use(const ::inventory& carried, u32 key)
{
    inventory_item* active = carried.active_item(0, 0, 0);
    weapon_magazined* gun = active ? active->dcast_weapon_magazined() : nullptr;
    return gun && gun->ammo_sdata_key() == key;
}

} // namespace

u32 weapon_magazined::process_unload_ammo(cplayer* player, u32 key, bool full, bool chamber)
{
    // Counted before anything is emptied, since the lines below clear the magazine and perhaps the
    // chamber.
    const u32 loaded = available_ammo_count(full || chamber, 0);
    // A plain unload empties the weapon at once. A full one waits until the inventory is known to
    // have room.
    if (!full) {
        magazine = 0;
        if (chamber)
            barrel = 0;
    }
    const u32 subject = player->ammo_subj(key);
    ::inventory* carried = player->player_inventory();
    inventory_item* item = carried ? carried->get_item_sdata_key(s32(key), 1) : nullptr;
    weapon_ammo* box = item ? item->dcast_weapon_ammo() : nullptr;
    const bool unlimited = unlimited_ammo();
    if (!box) {
        // Without a carried box the whole count is spawned for the player, or nothing when the
        // ammunition is unlimited.
        if (!unlimited)
            player->ammo_spawn(subject, loaded);
        return loaded;
    }
    // Counted in 64 bits: a factor or a capacity from data never wraps.
    u64 handed = loaded;
    // A full unload is scaled by the loot balance and rounded to the nearest round, but yields at
    // least one. 10 loaded at 0.25 gives 3; 3 loaded at 0.1 gives 0, raised to 1.
    if (full && !ignore_difficulty_flag() && loaded > 0)
        handed = std::max<u64>(1, u64(cplayer::balance(player->loot) * double(loaded) + 0.5));
    // A loot factor above 1 cannot hand over more than the weapon holds: 20 loaded at factor 2
    // gives 40, cut to 30 for a magazine of 30 without the chamber.
    handed = std::min<u64>(handed, u64(magazine_size()) + (chamber ? max_bullets_in_burrel() : 0));
    u64 rest = handed;
    // Only the level's living player goes through the inventory limit and the box; for others the
    // whole amount is spawned below.
    if (g_level && g_level->player() == player && player->is_alive()) {
        const u32 room = carried->how_much(item, full ? 1 : 0, 0, 0, nullptr).amount;
        rest = std::min<u64>(rest, room);
        if (full) {
            if (room != 0) {
                magazine = 0;
                barrel = 0;
            } else {
                // No room: the weapon keeps its rounds and nothing is handed over.
                rest = 0;
            }
        }
        handed = rest;
        if (rest != 0 && !unlimited) {
            // recharge_ammo works on a signed count, so the 64-bit amount is capped before the
            // cast. What remains in left after the call is spawned at the end.
            s32 left = s32(std::min<u64>(rest, 0x7FFFFFFF));
            const s32 taken = box->recharge_ammo(left);
            rest = u64(left);
            if (full && taken > 0)
                player->hud_on_ammo_taken(box, u32(taken));
        }
        // The hands' weapon hears that less came back than was loaded.
        if (handed != loaded && hands_use(*carried, key))
            carried->on_ammo_changed();
    }
    if (!unlimited && rest > 0)
        player->ammo_spawn(subject, u32(rest));
    return u32(handed);
}
