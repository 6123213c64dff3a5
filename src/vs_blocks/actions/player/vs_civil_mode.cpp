/*
 * Passes the block's activation and deactivation to the level player's inventory as civil mode
 * requests, and fires "finish" through a callback bound to the block. The inventory is looked up
 * afresh each time, so a missing level, player or body just skips the call. Unlinking and
 * destruction both go through forget_request, which withdraws by the same block and callback.
 */
#include "vs_blocks/actions/player/vs_civil_mode.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/inventory.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

action_civil_mode::~action_civil_mode() { forget_request(); }

void action_civil_mode::unlink()
{
    forget_request();
    base_action::unlink();
}

inventory* action_civil_mode::player_inventory()
{
    uobject* player = g_level ? g_level->player() : nullptr;
    cplayer* body = player ? player->dcast_cplayer() : nullptr;
    return body ? body->player_inventory() : nullptr;
}

void action_civil_mode::forget_request()
{
    if (inventory* items = player_inventory())
        (void)items->clear_civil(this, finished_callback());
}

serializable_callback action_civil_mode::finished_callback() const
{
    // Built anew on each call from the same method and object, so clear_civil gets a callback with
    // the same target as the one civil_mode was given.
    return serializable_callback::bind<&action_civil_mode::on_finished>(const_cast<action_civil_mode*>(this),
                                                                       serializable_callback::mark_block);
}

void action_civil_mode::on_finished() const { finish.signal(); }

void action_civil_mode::on_activate()
{
    base_action::on_activate();
    if (inventory* items = player_inventory())
        items->civil_mode(1, finished_callback(), mask, (flags0 & 1) != 0, 0, this);
}

void action_civil_mode::on_deactivate()
{
    if (inventory* items = player_inventory())
        items->civil_mode(0, finished_callback(), mask, false, 1, this);
    // Stands outside the if, so "finish" fires even when no inventory was found.
    on_finished();
}

void action_civil_mode::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    flags0 = in.r_u8(0, "flags0");
    mask = 0;
    const auto slots = in.do_r_section(0, "slots");
    u32 read = 0;
    if (slots) {
        for (const u_token* token = _eslot_token; token->name && read < slot_choices; ++token, ++read) {
            const bool allowed = slots->r_bool(0, token->name);
            // Tested before the bit is set and the count raised: a failure at the sixth token
            // keeps bits 0 to 4 and logs 5 of 22.
            if (slots->failed())
                break;
            mask |= allowed ? 1u << read : 0;
        }
    }
    if (read < slot_choices || in.failed())
        rlog("!G script [%s]: civil mode with %u of %u slot choices", dbg_script(), read, slot_choices);
}

void action_civil_mode::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    out.w_u8(0, "flags0", "u8", flags0);
    const auto slots = out.do_w_section(0, "slots", "section");
    if (!slots)
        return;
    // Bits follow the token order that load_dynamic uses: a mask of 5 writes true for tokens 0 and
    // 2, false for the others.
    u32 index = 0;
    for (const u_token* token = _eslot_token; token->name && index < slot_choices; ++token, ++index)
        slots->w_bool(0, token->name, "bool", (mask >> index) & 1);
}

} // namespace vs
