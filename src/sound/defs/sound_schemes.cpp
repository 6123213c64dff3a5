/*
 * Loads and saves sound schemes: a scheme reads its name, then builds one item per array row, and
 * each item reads its own fields. Maximum delays are limited during loading, so a later save
 * writes the limited values.
 */
#include "sound/defs/sound_schemes.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"

namespace {

// Caps first, then raises to the minimum: 250 with minimum 3 gives 100, 2 with minimum 5 gives 5,
// and 250 with minimum 120 gives 120.
float held_delay(float maximum, float minimum)
{
    const float capped = maximum < scheme_item::max_delay ? maximum : scheme_item::max_delay;
    return capped > minimum ? capped : minimum;
}

} // namespace

void scheme_item::load(u_archive& in)
{
    m_name = in.r_str(0, "name");
    m_enabled = in.r_bool(0, "enabled");
    m_force_out = in.r_u8(0, "force_out");
    m_sound = archive_fields::r_reference(in, 0, "sound", "choose");
    m_priority = in.r_u32(0, "priority");
    m_mask = in.r_u32(0, "mask");
    m_game_type = in.r_u32(0, "game_type");
    m_min_start_time = in.r_fp32(0, "min_start_time");
    // The minimum must already be read, since it is the lower bound here.
    m_max_start_time = held_delay(in.r_fp32(0, "max_start_time"), m_min_start_time);
    m_min_stop_time = in.r_fp32(0, "min_stop_time");
    m_max_stop_time = held_delay(in.r_fp32(0, "max_stop_time"), m_min_stop_time);
}

void scheme_item::save(u_archive& out, bool)
{
    out.w_str(0, "name", "stringz", m_name);
    out.w_bool(0, "enabled", "bool", m_enabled);
    out.w_u8(0, "force_out", "u8", m_force_out);
    out.w_str(0, "sound", "choose", m_sound);
    out.w_u32(0, "priority", "u32", m_priority);
    out.w_u32(0, "mask", "u32", m_mask);
    out.w_u32(0, "game_type", "u32", m_game_type);
    out.w_fp32(0, "min_start_time", "fp32", m_min_start_time);
    out.w_fp32(0, "max_start_time", "fp32", m_max_start_time);
    out.w_fp32(0, "min_stop_time", "fp32", m_min_stop_time);
    out.w_fp32(0, "max_stop_time", "fp32", m_max_stop_time);
}

void scheme_handle::load(u_archive& in)
{
    m_name = in.r_str(0, "name");
    // Drops earlier items, so a reload replaces them and a missing array leaves the scheme empty.
    m_items.clear();
    auto rows = in.r_array_i(0, "rec_%04d");
    if (!rows)
        return;
    // Only a head start: a failed reserve is ignored because push_back reports its own failure.
    if (rows->count_fits(2))
        (void)m_items.reserve(rows->count());
    for (auto* row = rows->next(); *row; row = rows->next()) {
        scheme_item_ref item(new scheme_item);
        item->load(**row);
        // When the list cannot grow, loading stops and keeps the items added so far.
        if (!grown(m_items.push_back(item), "sound scheme items"))
            break;
    }
}

void scheme_handle::save(u_archive& out) const
{
    out.w_str(0, "name", "stringz", m_name);
    auto rows = out.w_array_i(0, "rec_%04d", m_items.size());
    for (const scheme_item_ref& item : m_items)
        item->save(**rows->next(), false);
}
