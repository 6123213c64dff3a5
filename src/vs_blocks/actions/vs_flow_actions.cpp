/*
 * Carries out the engine-facing blocks of a level graph and moves their settings through archives.
 * The blocks driven by targets work in execute, which resolves its weak handle, acts on the object
 * and then calls on_end; an empty handle returns before that. The signal blocks use no targets and
 * act straight from on_activate, where sender() and scope() turn the stored mode into call
 * arguments. Loaders read into locals and assign only after the archive has been tested, so a
 * damaged record leaves this file's fields as they were.
 */
#include "vs_blocks/actions/vs_flow_actions.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

// ---- scheduler registration ------------------------------------------------------

void action_scheduler_register::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found || !found->is_alive())
        return;
    // The object gets the block itself, not a bool: reg() on it tells whether do_register asks for
    // joining or leaving.
    found->vs_scheduler_reg(this);
    on_end();
}

void action_scheduler_register::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const bool stored = in.r_bool(0, "register");
    if (in.failed()) {
        rlog("!G script [%s]: damaged scheduler registration, defaults kept", dbg_script());
        return;
    }
    do_register = stored;
}

void action_scheduler_register::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "register", "bool", do_register);
}

void action_scheduler_register::load_active(u_archive& in, u16 version)
{
    action::load_active(in, version);
    // Returns quietly when the base part has failed already, so the message below concerns only
    // this block's own field.
    if (in.failed())
        return;
    const bool saved = in.r_bool(0, "_do_register");
    if (in.failed()) {
        rlog("!G script [%s]: damaged scheduler registration state, defaults kept", dbg_script());
        return;
    }
    do_register = saved;
}

void action_scheduler_register::save_active(u_archive& out) const
{
    action::save_active(out);
    out.w_bool(0, "_do_register", "bool", do_register);
}

// ---- view entity, saves, keepsakes -----------------------------------------------

void action_viewentity::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found || !g_level)
        return;
    g_level->view_entity(found);
    on_end();
}

void action_disable_save::on_activate()
{
    base_action::on_activate();
    if (g_game)
        (void)g_game->disable_save(true);
}

void action_disable_save::on_deactivate()
{
    if (g_game)
        (void)g_game->disable_save(false);
}

void action_destroy_keepsakes::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    found->vs_destroy_keepsakes();
    on_end();
}

// ---- signals ---------------------------------------------------------------------

void action_signal::on_activate()
{
    // Mode 0 passes a null sender and scope 0, mode 1 the parent graph and 0, mode 2 the parent
    // graph and 1.
    if (g_level)
        g_level->signal(name, sender(), scope());
}

void action_netsignal::on_activate()
{
    if (!unet)
        return;
    // In mode 0 sender() is null, serialize is skipped and both values go out as 0xFFFF, naming no
    // graph. In the other modes serialize has to fill them, or nothing is sent.
    u16 entity = 0xFFFF, graph_index = 0xFFFF;
    str_shared owner;
    if (core* graph = sender(); graph && !core::serialize(graph, entity, owner, graph_index)) {
        rlog("!G script [%s]: net signal [%s] from a graph that cannot be named, not sent", dbg_script(),
             name.c_str());
        return;
    }
    unet->send_signal(name.crc(), name, entity, graph_index, scope());
}

void action_signal::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const str_shared stored = in.r_str(0, "signal");
    u8 stored_mode = whole_level;
    if (version >= 3) {
        stored_mode = in.r_u8(0, "mode");
    } else {
        const bool local = in.r_bool(0, "localus");
        const bool relatives = in.r_bool(0, "relatives");
        // relatives is tested first and outweighs localus: both true give 2, localus alone gives
        // 1, neither gives 0.
        stored_mode = relatives ? graph_and_relatives : local ? own_graph : whole_level;
    }
    if (in.failed()) {
        rlog("!G script [%s]: damaged signal block, defaults kept", dbg_script());
        return;
    }
    name = stored;
    // Without this check a stored 7 would behave as own_graph, since sender() tests only for 0 and
    // scope() only for 2.
    if (stored_mode > graph_and_relatives) {
        rlog("!G script [%s]: signal [%s] has unknown mode %u, sent to the whole level", dbg_script(),
             name.c_str(), unsigned(stored_mode));
        stored_mode = whole_level;
    }
    mode = stored_mode;
}

void action_signal::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_str(0, "signal", "stringz", name);
    out.w_u8(0, "mode", "u8", mode);
}

} // namespace vs
