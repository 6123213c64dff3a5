#include "sound/defs/sound_schemes.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"

namespace {

constexpr float max_delay = 100;

float held_delay(float maximum, float minimum)
{
    const float capped = maximum < max_delay ? maximum : max_delay;
    return capped > minimum ? capped : minimum;
}

} // namespace

void scheme_item::load(u_archive& in)
{
    name = in.r_str(0, "name");
    enabled = in.r_bool(0, "enabled");
    force_out = in.r_u8(0, "force_out");
    sound = archive_fields::r_reference(in, 0, "sound", "choose");
    priority = in.r_u32(0, "priority");
    mask = in.r_u32(0, "mask");
    game_type = in.r_u32(0, "game_type");
    min_start_time = in.r_fp32(0, "min_start_time");
    max_start_time = held_delay(in.r_fp32(0, "max_start_time"), min_start_time);
    min_stop_time = in.r_fp32(0, "min_stop_time");
    max_stop_time = held_delay(in.r_fp32(0, "max_stop_time"), min_stop_time);
}

void scheme_item::save(u_archive& out, bool) const
{
    out.w_str(0, "name", "stringz", name);
    out.w_bool(0, "enabled", "bool", enabled);
    out.w_u8(0, "force_out", "u8", force_out);
    out.w_str(0, "sound", "choose", sound);
    out.w_u32(0, "priority", "u32", priority);
    out.w_u32(0, "mask", "u32", mask);
    out.w_u32(0, "game_type", "u32", game_type);
    out.w_fp32(0, "min_start_time", "fp32", min_start_time);
    out.w_fp32(0, "max_start_time", "fp32", max_start_time);
    out.w_fp32(0, "min_stop_time", "fp32", min_stop_time);
    out.w_fp32(0, "max_stop_time", "fp32", max_stop_time);
}

void scheme_handle::load(u_archive& in)
{
    name = in.r_str(0, "name");
    items.clear();
    auto rows = in.r_array_i(0, "rec_%04d");
    if (!rows)
        return;
    if (rows->count_fits(2))
        (void)items.reserve(rows->count());
    for (auto* row = rows->next(); *row; row = rows->next()) {
        gtl::intrusive_ptr<scheme_item> item(new scheme_item);
        item->load(**row);
        if (!grown(items.push_back(item), "sound scheme items"))
            break;
    }
}

void scheme_handle::save(u_archive& out) const
{
    out.w_str(0, "name", "stringz", name);
    auto rows = out.w_array_i(0, "rec_%04d", items.size());
    for (const gtl::intrusive_ptr<scheme_item>& item : items)
        item->save(**rows->next(), false);
}
