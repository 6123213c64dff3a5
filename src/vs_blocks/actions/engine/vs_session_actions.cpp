/*
 * Turns graph activations into requests to the console, the engine timing and the platform state.
 * Saving and loading share one path: queue_command logs the request, checks the name with
 * save_name_allowed and only then hands the line to the console. The command is queued, not run,
 * so activation returns before any save or load has happened.
 */
#include "vs_blocks/actions/engine/vs_session_actions.h"

#include <cstring>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/xbox_state.h"

namespace vs {

// Needs a non-null name, which name() guarantees by turning a null handle into "". An empty name
// passes each test.
bool save_name_allowed(const char* name)
{
    // The cast to u8 matters where char is signed: a byte such as 0xE9 would otherwise be
    // negative, compare below 0x20 and be refused as a control character.
    for (const char* c = name; *c; ++c)
        if (u8(*c) < 0x20 || u8(*c) == 0x7F || *c == ';' || *c == '/' || *c == '\\')
            return false;
    // Room for the command in the console's deferred line.
    return std::strstr(name, "..") == nullptr && std::strlen(name) < uconsole::server::deferred_line_length - 16;
}

// ---- quick save and load ----------------------------------------------------------

void action_save_base::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    const str_shared stored = in.r_str(0, "filename");
    if (in.failed()) {
        rlog("!G script [%s]: damaged save block, defaults kept", dbg_script());
        return;
    }
    filename = stored;
}

void action_save_base::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    out.w_str(0, "filename", "stringz", filename);
}

void action_save_base::queue_command(const char* what, const char* command) const
{
    rlog("[%u] %s [%s]", engine.frame(), what, name());
    if (!save_name_allowed(name())) {
        rlog("!G script [%s]: save name [%s] refused: it could run another command or leave the save folder",
             dbg_script(), name());
        return;
    }
    if (uconsole::server* shell = console())
        shell->execute_deferred("%s %s", command, name());
}

void action_quick_save::on_activate()
{
    queue_command("quick_save to", "gamesave");
    // Reached even when the name was refused or no console exists: the checkpoint moves on and the
    // block finishes regardless of the save.
    uobject* player = g_level ? g_level->player() : nullptr;
    // Of the bodies only the player keeps a checkpoint number.
    if (cplayer* body = player ? player->dcast_cplayer() : nullptr)
        body->update_checkpoint();
    on_end();
}

void action_quick_load::on_activate()
{
    queue_command("quick_load from", "gameload");
}

// ---- pause and presence ------------------------------------------------------------

void action_pause::on_activate()
{
    engine.timing().request_pause();
}

void action_game_context::on_activate()
{
    // The default 0xFFFF is handed on like any other id; only a missing platform state skips the
    // call.
    if (xbox_state::instance)
        xbox_state::instance->set_context(location_id, action_id);
}

void action_game_context::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    const u16 location = in.r_u16(0, "context_location_id");
    const u16 action = in.r_u16(0, "context_action_id");
    if (in.failed()) {
        rlog("!G script [%s]: damaged presence block, defaults kept", dbg_script());
        return;
    }
    // Both ids change together, so a damaged block cannot pair a new location with an old action.
    location_id = location;
    action_id = action;
}

void action_game_context::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    out.w_u16(0, "context_location_id", "u16", location_id);
    out.w_u16(0, "context_action_id", "u16", action_id);
}

} // namespace vs
