#include "game/items/filter.h"

#include "core/archive/u_archive.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

void filter::static_params::load(u_archive& in, u16 version)
{
    device::static_params::load(in, version);
    spent_threshold = in.r_fp32(0, "spent_threshold");
}

void filter::static_params::save(u_archive& out) const
{
    device::static_params::save(out);
    out.w_fp32(0, "spent_threshold", "fp32", spent_threshold);
}

u32 filter::units() const
{
    const float whole = time + 0.5f;
    if (!(whole >= 1.0f))
        return 0;
    return whole >= 4294967295.0f ? 0xFFFFFFFFu : u32(whole);
}

u32 filter::slot_max_num() const
{
    const uobject* control = g_level ? g_level->controlled_entity() : nullptr;
    const cplayer* player = control ? const_cast<uobject*>(control)->dcast_cplayer() : nullptr;
    if (player && player->vs_slot_max_num != 0xFFFF)
        return player->vs_slot_max_num;
    return device::slot_max_num();
}

void filter::load_dynamic(u_archive& in, u16 version)
{
    device::load_dynamic(in, version);
    time = in.r_fp32(0, "timer");
}

void filter::save_dynamic(u_archive& out)
{
    device::save_dynamic(out);
    out.w_fp32(0, "timer", "fp32", time);
}

filter* filter_stock(const ::inventory* items)
{
    inventory_item* item = items ? items->get_item(8, 0) : nullptr;
    uobject* object = item ? item->item_object() : nullptr;
    return object ? object->dcast_filter() : nullptr;
}
