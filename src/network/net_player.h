#pragma once
// net_player: one player's record in the network core's player table.
//
// Only the record's flags word, with the team and spawn flag it carries,
// the played entity and its property values are here yet; the name, the
// connection and its states come with the network subsystem.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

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

    // Bit 21: the player may not respawn yet.
    static constexpr u32 spawn_flag_bit = 1u << 21;
    bool spawn_flag() const { return (flags & spawn_flag_bit) != 0; }

    // The entity played from the slot of the network core's player table;
    // empty without a core, for a slot outside the table or an empty slot.
    static gtl::weak_ptr<uobject> entity(int slot);

    // Bits 0-7 ping, 8-15 connection counter, 16-18 connection state,
    // 19-20 team, 21 spawn flag.
    u32 flags = 0;
    // The played entity and its 16-bit id (0xFFFF: none).
    gtl::weak_ptr<uobject> object;
    u16 entity_id = 0xFFFF;
    // The values of the network properties, by property position.
    u_vector16<s32> props;

    // Changes a stored property by `change` (the bundle's money when the
    // victim has no entity): wraps as the 32-bit value does; a property
    // past the list is grown to (false, nothing changed, when it cannot).
    bool prop_change(u32 property, s32 change);

    // ---- where a remote player stands, as its snapshots tell (written by
    // the network core's receive, read by the local player's crosshair on
    // the game thread) ----
    // The received camera (head) position and the player's own stored
    // position.
    _vector camera_position = {0, 0, 0, 0};
    _vector stored_position = {0, 0, 0, 0};
};
