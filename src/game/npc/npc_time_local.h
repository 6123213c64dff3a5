#pragma once
// Engine times the NPC body's own sources add to (game/npc/ only).

#include "core/types.h"

namespace npc_time {

// now + ms (engine ms), held at the largest time instead of wrapping round
// to the past.
inline u32 after(u32 now, u32 ms)
{
    return ms > 0xFFFFFFFFu - now ? 0xFFFFFFFFu : now + ms;
}

} // namespace npc_time
