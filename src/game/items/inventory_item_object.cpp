#include "game/items/inventory_item_object.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "game/items/inventory.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/game/igame.h"

void inventory_item_object::static_params::load(u_archive& in, u16 version)
{
    slot = in.r_u32(0, "slot");
    priority = in.r_u8(0, "priority");
    attach_hud_loc = in.r_str(0, "attach_hud_loc");
    sprint2run_time = std::min(in.r_u32(0, "sprint2run_time"), max_transition_time);
    run2sprint_time = std::min(in.r_u32(0, "run2sprint_time"), max_transition_time);
    using_action = in.r_str(0, "using_action");
    using_action_replace = in.r_str(0, "using_action_replace");
    flags = in.r_u32(0, "flags");
    active_holder_attp = in.r_str(0, "active_holder_attp");
    holder_attp = in.r_str(0, "holder_attp");
    keepsakes_count = in.r_u32(0, "keepsakes_count");
    centity::static_params::load(in, version);
}

void inventory_item_object::static_params::save(u_archive& out) const
{
    out.w_u32(0, "slot", "u32", slot);
    out.w_u8(0, "priority", "u8", priority);
    out.w_str(0, "attach_hud_loc", "stringz", attach_hud_loc);
    out.w_u32(0, "sprint2run_time", "u32", sprint2run_time);
    out.w_u32(0, "run2sprint_time", "u32", run2sprint_time);
    out.w_str(0, "using_action", "stringz", using_action);
    out.w_str(0, "using_action_replace", "stringz", using_action_replace);
    out.w_u32(0, "flags", "u32", flags);
    out.w_str(0, "active_holder_attp", "stringz", active_holder_attp);
    out.w_str(0, "holder_attp", "stringz", holder_attp);
    out.w_u32(0, "keepsakes_count", "u32", keepsakes_count);
    centity::static_params::save(out);
}

void inventory_item_object::on_keepsakes_max()
{
    if (g_entities)
        g_entities->e_destroy(object_ref(this), 0);
}

::inventory* inventory_item_object::holder_inventory(const uobject* holder)
{
    uobject* body = const_cast<uobject*>(holder);
    cplayer* player = body && body->dcast_human() ? body->dcast_cplayer() : nullptr;
    return player ? player->player_inventory() : nullptr;
}

void inventory_item_object::inventory_step(uobject* holder, u32 step)
{
    if (::inventory* items = holder_inventory(holder))
        items->on_fsm_step(step);
}

u32 inventory_item_object::ui_type() const
{
    // Static-data keys repeat across classes: the class tells them apart.
    return params ? params->info.class_id + 0x9E3779B9u * (params->info.static_id + 1) : 0xFFFFFFFF;
}

const ui_item* inventory_item_object::get_icon() const
{
    return g_game ? g_game->item_icon(ui_type()) : nullptr;
}

void inventory_item_object::on_load_static_data()
{
    centity::on_load_static_data();
    slot = item_params().slot;
}

void inventory_item_object::load_dynamic(u_archive& in, u16 version)
{
    centity::load_dynamic(in, version);
    flags0 = in.r_u8(0, "flags0");
}

void inventory_item_object::save_dynamic(u_archive& out)
{
    centity::save_dynamic(out);
    out.w_u8(0, "flags0", "u8", flags0);
}

void inventory_item_object::load_active(u_archive& in, u16 version)
{
    centity::load_active(in, version);
    flags_active = in.r_u32(0, "flags_active");
}

void inventory_item_object::save_active(u_archive& out)
{
    centity::save_active(out);
    out.w_u32(0, "flags_active", "u32", flags_active);
}

bool inventory_item_object::get_loot(const cplayer* player, float& factor) const
{
    if (!player)
        return false;
    factor = cplayer::balance(player->loot);
    return true;
}

bool inventory_item_object::can_be_taken(const cplayer* player, int check_useless, int& reason, int reserved,
                                         u32 taken) const
{
    if (player && can_take() && !parent.get()) {
        reason = 0;
        return true;
    }
    return centity::can_be_taken(player, check_useless, reason, reserved, taken);
}

void inventory_item_object::use_begin(const object_ref& user)
{
    uobject* object = user.get();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    const inventory* items = player ? player->player_inventory() : nullptr;
    if ((flags0 & take_flag) && items && items->how_much(this, 1, 0, 0, 0) != 0)
        (void)set_parent(user, parent_context{});
    centity::use_begin(user);
}
