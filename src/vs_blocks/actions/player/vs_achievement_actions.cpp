/*
 * Turns input pins into calls on the level's player and the game's leaderboard. The achievement
 * blocks share player_to_count as their gate and fire "completed" when the player object reports
 * success; the progress itself is not stored in the block. The leaderboard block passes its score
 * on and fires no pin.
 */
#include "vs_blocks/actions/player/vs_achievement_actions.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/leaderboard.h"

namespace vs {

// ---- action_achievement ----

cplayer* action_achievement::player_to_count() const
{
    // The cheap tests come first, and g_level must be known to exist before its player is asked
    // for below.
    if (!enabled || name.size() == 0 || !g_level)
        return nullptr;
    uobject* player = g_level->player();
    return player ? player->dcast_cplayer() : nullptr;
}

void action_achievement::on_add()
{
    cplayer* player = player_to_count();
    // The base block only asks about progress; action_game_achievement overrides on_add to step it
    // instead.
    if (player && player->check_achievement(name, border))
        completed.signal();
}

void action_achievement::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const str_shared read_name = in.r_str(0, "name");
    const s32 read_border = in.r_s32(0, "border");
    const bool read_enabled = in.r_bool(0, "enabled");
    if (in.failed()) {
        rlog("!G script [%s]: damaged achievement, defaults kept", dbg_script());
        return;
    }
    name = read_name;
    border = read_border;
    enabled = read_enabled;
}

void action_achievement::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_str(0, "name", "stringz", name);
    out.w_s32(0, "border", "s32", border);
    out.w_bool(0, "enabled", "bool", enabled);
}

// ---- action_game_achievement ----

void action_game_achievement::enumerate_input_pins(input_enumerator each)
{
    // Replaces the base list rather than extending it: "check" is not offered here, while "enable"
    // and "disable", which the base declares but does not list, are.
    each(add, "add");
    each(remove, "remove");
    each(reset, "reset");
    each(enable, "enable");
    each(disable, "disable");
}

void action_game_achievement::step(s32 increment)
{
    cplayer* player = player_to_count();
    // The call both changes the progress and reports whether this step completed it, so it must
    // run once per input.
    if (player && player->update_achievement(name, border, increment))
        on_completed();
}

void action_game_achievement::on_add() { step(+1); }

void action_game_achievement::on_remove() { step(-1); }

// An increment of 0 is the request to reset, not a step that changes nothing.
void action_game_achievement::on_reset() { step(0); }

// ---- action_leaderboard ----

void action_leaderboard::enumerate_input_pins(input_enumerator each)
{
    each(activate, "activate");
    each(start_local, "start_local");
}

void action_leaderboard::on_activate()
{
    // Without a game or a leaderboard the input does nothing. Only value is passed on; property is
    // just loaded and saved.
    if (g_game && g_game->leaderboard)
        g_game->leaderboard->add_score(value);
}

void action_leaderboard::on_start_local()
{
    if (g_game && g_game->leaderboard)
        g_game->leaderboard->local_score(0);
}

void action_leaderboard::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const u32 read_property = in.r_u32(0, "property");
    const u32 read_value = in.r_u32(0, "value");
    if (in.failed()) {
        rlog("!G script [%s]: damaged leaderboard score, defaults kept", dbg_script());
        return;
    }
    property = read_property;
    value = read_value;
}

void action_leaderboard::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_u32(0, "property", "u32", property);
    out.w_u32(0, "value", "u32", value);
}

} // namespace vs
