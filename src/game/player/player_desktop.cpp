#include "game/player/player_desktop.h"

#include "core/log/log.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

s32 g_player_control = 0;
s32 g_player_trace = 0;
u32 g_player_traced_at = 0;

} // namespace

void player_register_desktop_settings()
{
    using uconsole::cmd_integer;
    static cmd_integer control("g_player_control", uconsole::command::flag_enabled, &g_player_control, 0, 1);
    static cmd_integer trace("g_player_trace", uconsole::command::flag_enabled, &g_player_trace, 0, 60000);
}

void player_desktop_step(cplayer& player)
{
    if (!g_level || g_level->player() != &player)
        return;
    if (g_player_control != 0 && g_level->controlled_entity() != &player) {
        g_level->control_entity(&player);
        g_level->view_entity(&player);
        rlog("player: the level's control is the player's");
    }
    if (g_player_trace <= 0)
        return;
    const u32 now = engine.timing().engine_time();
    if (g_player_traced_at != 0 && now - g_player_traced_at < u32(g_player_trace))
        return;
    g_player_traced_at = now;
    rlog("player: at %.3f %.3f %.3f yaw %.4f pitch %.4f commands 0x%x", double(player.xform.c.x),
         double(player.xform.c.y), double(player.xform.c.z), double(player.head.y), double(player.head.x),
         player.state_target);
}
