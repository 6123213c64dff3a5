#pragma once
// net_player: one player's record in the network core's player table.
//
// Only the record's flags word, with the team it carries, and its property
// values are here yet; the name, the connection and its states come with
// the network subsystem.

#include "core/containers/u_vector.h"
#include "core/types.h"

class net_player {
public:
    enum eteam : u8 { team_none = 0, team_red = 1, team_green = 2 };

    // Bits 19 and 20 of the flags word.
    static constexpr u32 team_shift = 19;
    static constexpr u32 team_mask = 3u << team_shift;

    eteam team() const { return eteam((flags & team_mask) >> team_shift); }
    void team(eteam value)
    {
        flags = (flags & ~team_mask) | ((u32(value) << team_shift) & team_mask);
    }

    // Bits 0-7 ping, 8-15 connection counter, 16-18 connection state,
    // 19-20 team, 21 spawn flag.
    u32 flags = 0;
    // The values of the network properties, by property position.
    u_vector16<s32> props;
};
