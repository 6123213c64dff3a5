// The stored forms of players and teams: the snapshot record and the
// joiner's quick-save forms.

#include <enet/enet.h>

#include "core/fs/compression.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "network/net_core.h"

u32 net_core::flags_with_ping(u32 flags, net_player::net_peer peer)
{
    // Half of ENet's round trip time stands for the ping. The mask keeps the low 8 bits, so the
    // value can't spill into the connection counter above it: a round trip of 90 stores 45.
    // Without a peer the old ping bits stay.
    return peer ? (flags & ~0xFFu) | ((peer->roundTripTime / 2) & 0xFF) : flags;
}

void net_core::write_player_record(vfs::istorage& out, const _vec3<float>& at, u16 entity, u32 flags,
                                   const _vec3<float>& origin)
{
    // Halves hold small numbers more finely than large ones, so the position goes out relative to
    // the caller's origin. The record takes 12 bytes, and player_load must read the fields in this
    // order with the same origin.
    out.w_u16(compression::compress::float2half(at.x - origin.x));
    out.w_u16(compression::compress::float2half(at.y - origin.y));
    out.w_u16(compression::compress::float2half(at.z - origin.z));
    out.w_u16(entity);
    out.w_u32(flags);
}

void net_core::player_save(u32 slot, vfs::istorage& out, const _vec3<float>& origin)
{
    net_player& player = players[slot];
    player.flags = flags_with_ping(player.flags, player.peer);
    write_player_record(out, player.origin, player.entity_id, player.flags, origin);
}

void net_core::player_load(u32 slot, vfs::reader_base& in, const _vec3<float>& origin)
{
    net_player& player = players[slot];
    player.origin.x = compression::decompress::half2float(in.r_u16()) + origin.x;
    player.origin.y = compression::decompress::half2float(in.r_u16()) + origin.y;
    player.origin.z = compression::decompress::half2float(in.r_u16()) + origin.z;
    const u16 entity = in.r_u16();
    const u32 flags = in.r_u32();
    const bool local = s32(slot) == local_slot;
    // The local player keeps its own entity id and state. For the others only the state bits are
    // taken here. The team bits must stay old until change_team compares them, or its listeners
    // would miss the change.
    if (!local) {
        player.entity_id = entity;
        player.flags = (player.flags & ~net_player::state_mask) | (flags & net_player::state_mask);
    }
    change_team(slot, net_player::eteam((flags & net_player::team_mask) >> net_player::team_shift), false);
    player.flags = (player.flags & ~net_player::spawn_flag_bit) | (flags & net_player::spawn_flag_bit);
}

void net_core::player_qsave(u32 slot, vfs::istorage& out)
{
    const net_player& player = players[slot];
    out.w_float(player.origin.x);
    out.w_float(player.origin.y);
    out.w_float(player.origin.z);
    out.w_stringz(player.name());
    // With the player's own origin as the base, the three halves are zero. The exact position is
    // in the floats before them, which player_qload passes to player_load as the base.
    player_save(slot, out, player.origin);
    player.props_save(out);
}

void net_core::player_qload(u32 slot, vfs::reader_base& in)
{
    net_player& player = players[slot];
    _vec3<float> origin;
    origin.x = in.r_float();
    origin.y = in.r_float();
    origin.z = in.r_float();
    str_shared name;
    in.r_stringz(name, 0);
    // The name is read in either case to move the reader on, but the local user's own name is
    // kept.
    if (s32(slot) != local_slot)
        player.name(name);
    player_load(slot, in, origin);
    (void)player.props_load(in);
}

void net_core::team_qsave(const net_team& team, vfs::istorage& out)
{
    out.w_stringz(team.name());
    team.props_save(out);
}

void net_core::team_qload(net_team& team, vfs::reader_base& in)
{
    str_shared name;
    in.r_stringz(name, 0);
    team.name(name);
    (void)team.props_load(in);
}
