// The game's answers over its weapon tables: icons, names, descriptions,
// attachment masks, trade offers and prices.

#include <cmath>

#include "core/log/log.h"
#include "core/math/saturate.h"
#include "game/cgame/cgame.h"
#include "game/level/level_params.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Answers for an unknown key in the lookups that return a number. All its bits are set, so a
// result of get_attach_prop has to be compared with it before single bits are tested.
constexpr u32 no_weapon_record = 0xFFFFFFFFu;

// The difficulty's and the level's price factor of `key`; 1 (with a "!P"
// line) when there is no player to take the difficulty from.
float price_coefficient(u32 key, bool ammo)
{
    // Each link needs the one before it: a level, an entity under control, that entity being a
    // player. A balance that is not null therefore proves that g_level is set, which the last line
    // relies on.
    uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    const cplayer* player = controlled ? controlled->dcast_cplayer() : nullptr;
    const cplayer::balance_set_rec* balance = player ? player->balance_set(player->difficulty_id()) : nullptr;
    if (!balance) {
        rlog("!P price of item %u: no player balance set, coefficient 1", key);
        return 1.0f;
    }
    // Costs are stored in 128ths: 192 gives a factor of 1.5, 64 gives 0.5.
    const float factor = float(ammo ? balance->ammo_cost : balance->weapon_cost) / 128.0f;
    return g_level->params->trade.cost_coeficient(key, balance->filters_cost_mod) * factor;
}

// The price taken up to the next whole number; a product beyond the s32
// range (factors from outside data) is held at its end, a NaN is 0.
s32 whole_price(float price)
{
    return saturated_s32(std::ceil(price));
}

} // namespace

const cgame::weapon_info_rec* cgame::find_weapon_info(u32 key) const
{
    return find_by_id(m_weapon_infos, key);
}

const ui_item* cgame::get_class_icon(u32 key) const
{
    const class_icon_rec* record = find_by_id(m_class_icons, key);
    return record ? &record->icon : nullptr;
}

const str_shared& cgame::get_class_name(u32 key) const
{
    const class_icon_rec* record = find_by_id(m_class_icons, key);
    // The result is a reference, so the fallback has to outlive the call; a temporary string here
    // would dangle.
    return record ? record->screen_name : str_shared::empty;
}

u32 cgame::find_weapon_index(u32 key) const
{
    const weapon_info_rec* record = find_weapon_info(key);
    // The record lies inside m_weapon_infos, so its distance from the first element is the index.
    // It is valid for as long as the table is not reordered or refilled.
    return record ? u32(record - m_weapon_infos.data()) : no_weapon_record;
}

u32 cgame::get_attach_prop(u32 key) const
{
    const weapon_info_rec* record = find_weapon_info(key);
    return record ? record->attach_prop : no_weapon_record;
}

u32 cgame::get_weapon_ui_type(u32 key) const
{
    return find_weapon_info(key) ? key : no_weapon_record;
}

const ui_item* cgame::get_weapon_icon(u32 key, bool bw) const
{
    const weapon_info_rec* record = find_weapon_info(key);
    if (!record)
        return nullptr;
    return bw ? &record->bw_icon : &record->icon;
}

const str_shared& cgame::get_weapon_desc(u32 key) const
{
    const weapon_info_rec* record = find_weapon_info(key);
    return record ? record->description : str_shared::empty;
}

const str_shared& cgame::get_weapon_longdesc(u32 key) const
{
    const weapon_info_rec* record = find_weapon_info(key);
    return record ? record->long_description : str_shared::empty;
}

bool cgame::weapon_attach_mask(u32 wpn_id, u32 att_id, u32& mask) const
{
    // Cleared first, so the caller reads 0 after each false return.
    mask = 0;
    for (const weapon_attach_rec& record : m_weapon_attaches) {
        if (record.wpn_id != wpn_id)
            continue;
        // Only the weapon's first record counts.
        for (const weapon_attach_rec::attach& pair : record.attaches)
            if (pair.att_id == att_id) {
                mask = pair.mask;
                // True means that the pair is listed, even when its mask is 0.
                return true;
            }
        return false;
    }
    return false;
}

s32 cgame::get_item_cost(u32 key, u8, int coefficients, bool ammo)
{
    const float coefficient = coefficients ? price_coefficient(key, ammo) : 1.0f;
    const weapon_info_rec* record = find_weapon_info(key);
    if (!record)
        return 0;
    // The two costs are separate columns; the multiplayer one is not derived from the other.
    const u32 base = net_core::mp() != 0 ? record->mp_cost : record->cost;
    // A base of 50 with a coefficient of 1.25 is 62.5 and is sold at 63.
    return whole_price(coefficient * float(base));
}

void cgame::get_weapon_trade_data(u_vector<weapon_trade_data>& list, u32 preset) const
{
    // preset indexes a fixed array in each record, so it is checked before the first access.
    if (preset >= trade_preset_rec::preset_count)
        return;
    // Offers are appended and what the list already holds stays. When it cannot grow, the offers
    // added so far remain in it.
    for (const trade_preset_rec& record : m_trade_presets)
        if (record.presets[preset] != 0 &&
            !grown(list.push_back({record.weapon_group, record.weapon_id}), "weapon trade list"))
            return;
}
