/*
 * Writes a text onto the level player's map when its block is activated and takes it off again by
 * key on deactivation; a second, older block only logs and finishes. The map is looked up on each
 * call and not kept, so a changed player or map item is picked up. Both load methods read into
 * locals and commit them together after one failure check.
 */
#include "vs_blocks/actions/player/vs_milestone_actions.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/inventory.h"
#include "game/items/map/player_map.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

// ---- the map text ----------------------------------------------------------------------------

player_map* action_milestone_text::player_map_of_level()
{
    uobject* player = g_level ? g_level->player() : nullptr;
    cplayer* body = player ? player->dcast_cplayer() : nullptr;
    inventory* items = body ? body->player_inventory() : nullptr;
    inventory_item* item = items ? items->get_item(eslot::map, 1) : nullptr;
    return item ? item->dcast_player_map() : nullptr;
}

void action_milestone_text::on_activate()
{
    base_action::on_activate();
    player_map* map = player_map_of_level();
    if (!map)
        return;
    // The text goes in before vs_set_milestone, so the map already holds it when the change is
    // announced.
    map->add_wm_text(key, type, order);
    if (notify)
        map->vs_set_milestone();
    on_end();
}

void action_milestone_text::on_deactivate()
{
    if (player_map* map = player_map_of_level())
        map->delete_wm_text(key);
}

void action_milestone_text::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    // Read in the order save_dynamic writes. If "order" is damaged, a key and type that read well
    // are dropped too, so the block never mixes loaded values with defaults.
    const str_shared read_key = archive_fields::r_reference(in, 0, "key", "choose");
    const u8 read_type = in.r_u8(0, "type");
    const u8 read_order = in.r_u8(0, "order");
    const bool read_notify = in.r_bool(0, "notify");
    if (in.failed()) {
        rlog("!G script [%s]: map text with damaged fields, defaults kept", dbg_script());
        return;
    }
    key = locale{read_key};
    type = read_type;
    order = read_order;
    notify = read_notify;
}

void action_milestone_text::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    out.w_str(0, "key", "choose", key.key);
    out.w_u8(0, "type", "u8", type);
    out.w_u8(0, "order", "u8", order);
    out.w_bool(0, "notify", "bool", notify);
}

// ---- the old milestone action ----------------------------------------------------------------

void action_milestone_change::on_activate()
{
    base_action::on_activate();
    // Only the message depends on a player; on_end runs regardless, so the graph behind the block
    // goes on.
    if (g_level && g_level->player())
        rlog("!G Deprecated action 'milestone' - remove it");
    on_end();
}

void action_milestone_change::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    const str_shared read = in.r_str(0, "milestone");
    if (in.failed()) {
        rlog("!G script [%s]: milestone with damaged fields, default kept", dbg_script());
        return;
    }
    milestone = read;
}

void action_milestone_change::save_dynamic(u_archive& out) const
{
    // Load and save both name base_action here, not action. They must keep to the same base, or
    // the fields written and those read could stop lining up.
    base_action::save_dynamic(out);
    out.w_str(0, "milestone", "stringz", milestone);
}

} // namespace vs
