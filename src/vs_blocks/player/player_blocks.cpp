/*
 * Finds the player a script block means: the level's own, one linked to a pin, or the owner of the
 * graph. A missing level, graph or object, or one that is no player, gives null, so callers must
 * test the result.
 */
#include "vs_blocks/player/player_blocks.h"

#include "objects/base/cplayer.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

cplayer* level_cplayer()
{
    uobject* player = g_level ? g_level->player() : nullptr;
    return player ? player->dcast_cplayer() : nullptr;
}

cplayer* heard_player(const pin_output& target)
{
    if (target_ref::get_targets_count(target, 0) == 0)
        return level_cplayer();
    // A linked target that is not a player gives null here, without falling back to the level's
    // player.
    return linked_player(target);
}

cplayer* linked_player(const pin_output& target)
{
    uobject* first = target_ref::get_target(target, 0, 0, 0).get();
    return first ? first->dcast_cplayer() : nullptr;
}

cplayer* vs_trigger_cb_holder(const core* graph, s32 network_mode)
{
    // In mode 0 the level's player is taken, whoever owns the graph.
    if (network_mode == 0)
        return level_cplayer();
    uobject* owner = graph ? graph->owner() : nullptr;
    return owner ? owner->dcast_cplayer() : nullptr;
}

cplayer* trigger_holder(const block& item)
{
    return vs_trigger_cb_holder(item.parent(), engine.network_mode);
}

} // namespace vs
