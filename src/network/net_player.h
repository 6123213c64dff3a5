#pragma once
// net_player: one player's record in the network core's player table, its
// slot being its index there.
//
// A record carries the player's name and property values (name_props), the
// connection to it (its ENet peer), the entity it plays with the two before
// it, and a flags word: bits 0-7 ping, 8-15 connection counter, 16-18
// connection state, 19-20 team, 21 spawn flag. The state goes 0 free, 1
// connected, 2 map sent, 3 quick save sent, 4 ready, 5 playing, 6
// disconnected; the host drives it, a client mirrors it.
//
// Threads: the main thread; camera_position and stored_position are
// written by the core's receive and read by the game thread.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "network/name_props.h"

class uobject;
struct _ENetPeer;

class net_player final : public name_props {
public:
    using net_peer = _ENetPeer*;
    enum eteam : u8 { team_none = 0, team_red = 1, team_green = 2 };
    enum estate : u8 { free = 0, connected = 1, map_sent = 2, qsave_sent = 3, ready = 4, playing = 5, left = 6 };

    static constexpr u16 no_entity = 0xFFFF;
    static constexpr u32 state_shift = 16;
    static constexpr u32 state_mask = 7u << state_shift;
    // Bits 19 and 20 of the flags word.
    static constexpr u32 team_shift = 19;
    static constexpr u32 team_mask = 3u << team_shift;
    // Bit 21: the player may not respawn yet.
    static constexpr u32 spawn_flag_bit = 1u << 21;

    net_player() = default;
    net_player(const net_player&) = default;
    net_player& operator=(const net_player&) = default;
    net_player(net_player&&) = default;
    net_player& operator=(net_player&&) = default;
    ~net_player() = default;

    eteam team() const { return eteam((flags & team_mask) >> team_shift); }
    // Stores the team bits only; net_core::change_team also tells.
    void team(eteam value) { flags = (flags & ~team_mask) | ((u32(value) << team_shift) & team_mask); }
    estate state() const { return estate((flags & state_mask) >> state_shift); }
    void state(estate value) { flags = (flags & ~state_mask) | (u32(value) << state_shift); }
    bool spawn_flag() const { return (flags & spawn_flag_bit) != 0; }
    u8 counter() const { return u8(flags >> 8); }
    void counter(u8 value) { flags = (flags & ~0xFF00u) | (u32(value) << 8); }

    // The entity id moves into the history (when it is one and differs
    // from the newer entry).
    void push_entity_id();

    // The entity played from the slot of the network core's player table;
    // empty without a core, for a slot outside the table or an empty slot.
    static gtl::weak_ptr<uobject> entity(int slot);

    // Bits 0-7 ping, 8-15 connection counter, 16-18 connection state,
    // 19-20 team, 21 spawn flag.
    u32 flags = 0;
    net_peer peer = nullptr;
    // On the host the id of the next game event for this player; 0xFFFF
    // none.
    u16 next_event = 0xFFFF;
    str_shared map_name;
    // Where the player stood in the last snapshot written or read.
    _vec3<float> origin = {0, 0, 0};
    // The played entity (a cache of entity_id), its 16-bit id and the two
    // before it, older first (0xFFFF: none).
    gtl::weak_ptr<uobject> object;
    u16 entity_id_history[2] = {no_entity, no_entity};
    u16 entity_id = no_entity;

    // ---- where a remote player stands, as its snapshots tell (written by
    // the network core's receive, read by the local player's crosshair on
    // the game thread) ----
    // The received camera (head) position and the player's own stored
    // position.
    _vector camera_position = {0, 0, 0, 0};
    _vector stored_position = {0, 0, 0, 0};

private:
    void on_prop_changed(u32 id, s32 old_value, s32 new_value, int quiet) override;
};
