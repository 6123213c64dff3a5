// A magazine weapon taken, dropped and looked at: its ammunition moving
// into the taker's reserve, the designer's balance of its loaded count,
// the values the level editor sets, the use prompt, a remote player's
// reload sound and the queries over the level's attachment templates.

#include <algorithm>
#include <cmath>

#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/level/level_params.h"
#include "game/player/player_static_params.h"
#include "game/records/level_table_recs.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/weapon_ammo.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u32 net_reload_sound = 15;
// The level's frames after which a take or drop counts as the player's.
constexpr s32 running_frames = 5;

bool network_game() { return engine.network_mode != 0; }

::inventory* player_items_of(const human* taker)
{
    // A null taker and a taker who is not a player both give null, so callers need a single test.
    const cplayer* player = taker ? const_cast<human*>(taker)->dcast_cplayer() : nullptr;
    return player ? player->player_inventory() : nullptr;
}

// Null passes through, which lets callers hand over an inventory lookup without testing it first.
weapon_ammo* box_of(inventory_item* item) { return item ? item->dcast_weapon_ammo() : nullptr; }

// A box's count as the sums here take it: an unset box holds nothing.
s64 box_count_of(const weapon_ammo& box) { return std::max<s32>(box.box_curr(), 0); }

// The sums are made in 64 bits and cut to the range of the box's signed count only here: a
// negative sum is stored as 0, and a large one can't turn negative.
void set_box_count(weapon_ammo& box, s64 count) { box.box_curr(s32(std::clamp<s64>(count, 0, 0x7FFFFFFF))); }

u32 template_key(const uobject& object) { return object.params ? object.params->info.static_id : 0xFFFFFFFFu; }

} // namespace

// A template passes when one of the weapon's spawner entries names its key, it lists the wanted
// kind and the caller's test accepts it. The walk stops at the first such template; without a
// loaded level the answer is false.
template <typename Test>
bool weapon_magazined::find_template(u32 kind, Test test) const
{
    if (!g_level || !g_level->params)
        return false;
    const auto& spawners = firearm_record().weapon_items_spawner;
    for (u_link& link : g_level->params->items) {
        uobject* object = link.object().get();
        const weapon_item* item = object ? object->dcast_weapon_item() : nullptr;
        // Templates without parameters are skipped first, so the key taken below is a real one and
        // not the 0xFFFFFFFF that template_key gives in their place.
        if (!item || !item->params)
            continue;
        const u32 key = template_key(*object);
        const bool counts = std::any_of(spawners.begin(), spawners.end(),
                                        [key](const auto& spawner) { return spawner.att_sdata_key == key; });
        const bool of_kind = std::find(item->kinds().begin(), item->kinds().end(), kind) != item->kinds().end();
        if (counts && of_kind && test(*item))
            return true;
    }
    return false;
}

// ---- the editor's values ----------------------------------------------------------------------

u32 weapon_magazined::param_u32(u32 index) const
{
    switch (index) {
    case 1: return magazine;
    case 2: return ammo_balance;
    case 3: return carried_ammunition;
    case 4: return noobe_subj;
    default: return 0;
    }
}

void weapon_magazined::param_u32(u32 index, u32 value)
{
    // Only index 4 is checked: a value that is not among the tokens leaves the old one standing.
    // An unknown index changes nothing, and the getter answers 0 for it.
    switch (index) {
    case 1: magazine = value; break;
    case 2: ammo_balance = value; break;
    case 3: carried_ammunition = value; break;
    case 4:
        for (const noobe_token& token : noobe_subj_tokens)
            if (token.value == value)
                noobe_subj = value;
        break;
    default: break;
    }
}

// ---- the balance --------------------------------------------------------------------------------

void weapon_magazined::check_ammo_balanced()
{
    // An unset balance becomes a full magazine and a larger one is cut to it. A balance of 0 is
    // kept.
    if (ammo_balance == balance_unset || ammo_balance > magazine_size())
        ammo_balance = magazine_size();
}

// Resets the loaded count from the factor, or from ammo_balance when the factor is negative or not
// finite. An empty weapon stays empty.
void weapon_magazined::update_balance(float& factor)
{
    const u32 loaded = ammo_loaded();
    if (loaded == 0)
        return;
    u32 target = ammo_balance;
    // Halves round up: 7 loaded at a factor of 0.5 gives 3.5, then 4. The lower bound of 1 means
    // that even a factor of 0 leaves one round.
    if (std::isfinite(factor) && factor >= 0.0f) {
        // In 64 bits and clamped: a large factor never wraps the count.
        const double scaled = std::floor(double(loaded) * double(factor) + 0.5);
        target = u32(std::clamp(scaled, 1.0, double(0xFFFFFFFEu)));
    }
    // In a network game the loaded count is left alone whatever the factor says.
    if (network_game() || target == balance_unset)
        return;
    if (barrel != 0)
        ammo_loaded(target);
    else
        magazine = target;
}

// ---- taking -------------------------------------------------------------------------------------

u32 weapon_magazined::upgrades_ammunition() const
{
    // The tube is asked before the gun, here and in the setter below. The two orders must agree,
    // or a count would be read from one add-on and written to the other.
    if (noobetube_visible())
        return addon_ammunition[0];
    if (noobegun_visible())
        return addon_ammunition[1];
    return 0;
}

void weapon_magazined::upgrades_ammunition(u32 count)
{
    // With neither add-on visible the count is dropped without a trace.
    if (noobetube_visible())
        addon_ammunition[0] = count;
    else if (noobegun_visible())
        addon_ammunition[1] = count;
}

u32 weapon_magazined::addon_ammo_sdata_key() const
{
    const weapon_item* addon = noobetube_visible() || noobegun_visible() ? noobe(false) : nullptr;
    return addon ? addon->ammo_sdata_key() : weapon_items::no_key;
}

// Moves the add-on's spare rounds into the taker's box, cuts what exceeds the room, and returns
// the count that the add-on should keep loaded. With 20 in the box, 10 spare and room for 4, the
// box goes to 30 and then back to 24. Without a box of the kind nothing moves and the spare rounds
// stay.
u32 weapon_magazined::apply_ammunition(human* taker, u32 key, u32 loaded)
{
    ::inventory* items = player_items_of(taker);
    inventory_item* item = items ? items->get_item_sdata_key(s32(key), 1) : nullptr;
    weapon_ammo* box = box_of(item);
    if (!box)
        return loaded;
    // The room is read before the box grows; read later, it would already include the spare
    // rounds.
    const s64 room = items->how_much(item, 0, 0, 0, nullptr).amount;
    const s64 extra = upgrades_ammunition();
    // Cleared at once so that a later take can't add the same rounds again.
    upgrades_ammunition(0);
    const s64 grown = box_count_of(*box) + extra;
    set_box_count(*box, grown);
    if (extra <= room)
        return loaded;
    const s64 lowered = grown - (extra - room);
    if (lowered < 0)
        return u32(std::max<s64>(0, s64(loaded) + lowered));
    set_box_count(*box, lowered);
    return loaded;
}

// Settles the attachments' ammunition first and the weapon's own after it. A taker without a
// player inventory changes nothing.
void weapon_magazined::force_item_take(human* taker, bool flag)
{
    ::inventory* items = player_items_of(taker);
    if (!items)
        return;
    // Outside a network game the spare rounds are discarded before anything is counted, so only a
    // network game can add them to the box.
    if (!network_game())
        carried_ammunition = 0;
    for (u32 i = 0; i < installed_count(); ++i) {
        weapon_item* item = installed_item(i);
        if (!item || !item->activated())
            continue;
        // The flag is raised only around the attachment's own take and then put back to its saved
        // value, so a flag that was already set stays set.
        const bool tube_before = tube_flag;
        tube_flag = true;
        item->force_item_take(taker, flag);
        tube_flag = tube_before;
        // The loaded count is read after the attachment's own take, which may have changed it; an
        // under-barrel shotgun can have emptied itself by then.
        item->ammo_loaded(apply_ammunition(taker, item->ammo_sdata_key(), item->ammo_loaded()));
    }
    inventory_item* own = items->get_item_sdata_key(s32(ammo_sdata_key()), 1);
    weapon_ammo* box = box_of(own);
    if (!box)
        return;
    const s64 room = items->how_much(own, 1, 0, 0, this).amount;
    const s64 loaded = ammo_loaded();
    // The loaded rounds claim the room first. With room for 50, 30 loaded and 40 spare, the box
    // gains the smaller of 20 and 40, so 20.
    if (room > loaded) {
        set_box_count(*box, box_count_of(*box) + std::min<s64>(room - loaded, carried_ammunition));
    } else {
        // The excess comes out of the box first and out of the weapon only when the box runs
        // short. With room for 10 and 30 loaded, a box of 50 drops to 30. A box of 5 gives -15, so
        // the box ends at 0 and the weapon keeps 15.
        const s64 changed = box_count_of(*box) + (room - loaded);
        if (changed < 0) {
            ammo_loaded(u32(std::max<s64>(0, loaded + changed)));
            set_box_count(*box, 0);
        } else {
            set_box_count(*box, changed);
        }
    }
    // Spare rounds that did not fit are lost here. The early return for a missing box leaves them
    // on the weapon.
    carried_ammunition = 0;
}

void weapon_magazined::ammo_statistic(cplayer& player, const weapon_ammo& box, u8 category, u32 amount)
{
    player.update_statistic(u8(box.ammo_type() | 0x80), engine.timing().engine_time(), category, amount);
}

// Only records the loaded rounds in the player's statistics, and only if the player already
// carries a box of this kind. The answer is false on every path.
bool weapon_magazined::before_item_take(uobject* taker, bool, bool, take_info, bool)
{
    cplayer* player = taker ? taker->dcast_cplayer() : nullptr;
    ::inventory* items = player ? player->player_inventory() : nullptr;
    if (const weapon_ammo* box = items ? box_of(items->get_item_sdata_key(s32(ammo_sdata_key()), 1)) : nullptr)
        ammo_statistic(*player, *box, 5, ammo_loaded());
    return false;
}

// Cuts the loaded count so that the holder's total keeps within the class limit. With a limit of
// 90, a total of 100 and 30 loaded, 20 stay loaded. The box is never touched, so a small magazine
// may go to 0 with the total still above the limit. Without a player's inventory the result is
// 0xFFFFFFFF.
u32 weapon_magazined::clamp_ammo_loaded()
{
    uobject* holder = parent.get();
    const cplayer* player = holder ? holder->dcast_cplayer() : nullptr;
    const ::inventory* items = player ? player->player_inventory() : nullptr;
    if (!items)
        return 0xFFFFFFFF;
    const u32 loaded = ammo_loaded();
    // The box record holds no limit of its own: only a multiplayer class
    // limits the ammunition, per type in the order of the game's types.
    const weapon_ammo* box = box_of(items->get_item_sdata_key(s32(ammo_sdata_key()), 1));
    const mp_class_type_rec* cls = g_level ? g_level->mp_class_type(player->mp_class) : nullptr;
    // The type is used as an index into the class's list, so a type beyond its end must leave
    // here; it counts as unlimited.
    if (!box || !cls || box->ammo_type() >= cls->ammo.size())
        return loaded;
    const s64 limit = std::max<s32>(cls->ammo[box->ammo_type()].max_amount, 0);
    const s64 total = items->ammo_count(s32(ammo_sdata_key()), 1, nullptr);
    if (total > limit)
        ammo_loaded(u32(std::max<s64>(0, s64(loaded) - (total - limit))));
    return ammo_loaded();
}

void weapon_magazined::on_item_take(int)
{
    // The HUD is given the parent, so the weapon must already be attached to its taker when this
    // runs.
    if (chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr)
        hud->on_wpn_taken(parent, 0);
    if (g_level && g_level->load_state() >= running_frames)
        soft_destroy(false);
}

void weapon_magazined::item_drop()
{
    for (u32 i = 0; i < installed_count(); ++i)
        if (weapon_item* item = installed_item(i); item && item->activated())
            item->attacher_drop();
}

void weapon_magazined::on_item_drop()
{
    // Drops while the level is still starting, and all drops outside a network game, skip this
    // block; on_attacher_droped runs for every drop.
    if (network_game() && g_level && g_level->load_state() >= running_frames) {
        set_object_flag(object_flag::net_relevant, true);
        soft_destroy(true);
    }
    on_attacher_droped();
}

// ---- the use prompt -----------------------------------------------------------------------------

bool weapon_magazined::free_slot_for(const cplayer& player) const
{
    // In a network game, and for a weapon of any other slot, the prompt is always the replacing
    // one.
    if (network_game() || (slot != 1 && slot != 2 && slot != 16))
        return false;
    const ::inventory* items = player.player_inventory();
    if (!items)
        return false;
    // Either of slots 1 and 2 being empty is enough, whichever of them the weapon names. Slot 16
    // counts only when both are filled, and a class in ranger mode may not use it.
    if (!items->get_item(1, 0) || !items->get_item(2, 0))
        return true;
    const mp_class_type_rec* cls = g_level ? g_level->mp_class_type(player.mp_class) : nullptr;
    return (!cls || !cls->ranger_mode) && !items->get_item(16, 0);
}

void weapon_magazined::use_action(const cplayer* player, str_shared& action, str_shared& caption)
{
    if (!player)
        return;
    // An action already set by the caller is kept. The ammunition step comes after this so that
    // the box gets a filled action to work on.
    if (!action.size())
        action = free_slot_for(*player) ? item_params().using_action : item_params().using_action_replace;
    use_action_ammo(player, action, caption);
    if (chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr)
        hud->show_weapon_to_replace(object_ref(static_cast<uobject*>(this)));
}

// The player must not be null; use_action tests it before calling. The caption is emptied when the
// player's difficulty does not allow ammunition from weapons. With no box, or no room left, the
// caption stays as it came in.
void weapon_magazined::use_action_ammo(const cplayer* player, str_shared& action, str_shared& caption)
{
    const cplayer::static_params* record = player->player_params();
    if (!record || record->balance_sets.empty() || !record->balance_set(player->difficulty_id()).ammo_from_weapon) {
        caption = str_shared::empty;
        return;
    }
    const ::inventory* items = player->player_inventory();
    inventory_item* item = items ? items->get_item_sdata_key(s32(ammo_sdata_key()), 1) : nullptr;
    weapon_ammo* box = box_of(item);
    if (box && items->how_much(item, 1, 0, 0, nullptr).amount != 0)
        box->use_action(player, action, caption);
}

// ---- a remote player's reload --------------------------------------------------------------------

void weapon_magazined::net_reloads()
{
    // A weapon with a view model plays nothing here.
    if (view_model())
        return;
    play_sound(net_reload_sound, firearm_record().snd_reload_ai_type, 0, 1, "magazined::net_reload", 0.0f);
}

// ---- the level's templates ------------------------------------------------------------------------

bool weapon_magazined::attach_available(u32 kind, int for_sale) const
{
    // With for_sale at 0 any matching template will do; otherwise those marked not_for_sale are
    // left out.
    return find_template(kind, [for_sale](const weapon_item& item) {
        return !for_sale || !item.attachment_params().not_for_sale;
    });
}

bool weapon_magazined::is_default_attach(u32 kind) const
{
    // A kind can be both default and for sale when the level holds one marked and one unmarked
    // template of it.
    return find_template(kind, [](const weapon_item& item) { return item.attachment_params().not_for_sale; });
}
