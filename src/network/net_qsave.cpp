// The quick save for joining players (packet 4): the host's running game
// as a quick save, with the session's player and team records; the
// joiner's reception.
//
// Payload (after the type byte): session u8, host time u32, the chunk
// "chunk_qsave" {id u32, size u32, the game's compressed quick save},
// player count u32, each player's quick-save form in slot order, team
// count u32, each team's name (zero-terminated) and property values.

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/strings/str_shared.h"
#include "network/name_props.h"
#include "network/net_core.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"

namespace {

u32 qsave_chunk_id() { return str_shared("chunk_qsave").crc(); }

// Moves past a zero-terminated text; false when it has no zero byte.
bool skip_text(vfs::reader_base& in)
{
    const u8* at = in.pointer();
    for (s32 i = 0; i < in.elapsed(); ++i)
        if (at[i] == 0) {
            in.advance(i + 1);
            return true;
        }
    return false;
}

// Moves past a property list; false when its count passes the bytes.
bool skip_props(vfs::reader_base& in)
{
    if (in.elapsed() < 4)
        return false;
    const u32 count = in.r_u32();
    if (count > name_props::property_limit || u64(count) * 4 > u64(in.elapsed()))
        return false;
    in.advance(s32(count * 4));
    return true;
}

// The player and team records after the chunk, walked without taking
// them: why they cannot be read whole, or null.
const char* records_fault(vfs::reader_base in)
{
    if (in.elapsed() < 4)
        return "no player count";
    const u32 players = in.r_u32();
    if (players == 0 || players > net_packets::slot_limit)
        return "a player count the table cannot hold";
    for (u32 i = 0; i < players; ++i) {
        // Origin, name, the 12-byte snapshot record, properties.
        if (in.elapsed() < 12)
            return "a player record cut short";
        in.advance(12);
        if (!skip_text(in) || in.elapsed() < 12)
            return "a player record cut short";
        in.advance(12);
        if (!skip_props(in))
            return "a player's properties past the data";
    }
    if (in.elapsed() < 4)
        return "no team count";
    const u32 teams = in.r_u32();
    if (teams > net_packets::team_count)
        return "more teams than there are";
    for (u32 i = 0; i < teams; ++i)
        if (!skip_text(in) || !skip_props(in))
            return "a team record past the data";
    return nullptr;
}

} // namespace

gtl::intrusive_ptr<vfs::istorage> net_core::create_qsave()
{
    net_world* w = net_world::installed();
    if (!w)
        return {};
    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage());
    out->w_u8(session);
    out->w_u32(engine.timing().engine_time());
    out->open_chunk(qsave_chunk_id());
    if (!w->quick_save(*out))
        return {};
    out->close_chunk();
    out->w_u32(players.size());
    for (u32 slot = 0; slot < players.size(); ++slot)
        player_qsave(slot, *out);
    out->w_u32(net_packets::team_count);
    for (const net_team& team : teams)
        team_qsave(team, *out);
    if (out->failed())
        return {};
    return out;
}

const char* net_core::qsave_fault(const u8* payload, u32 length)
{
    vfs::reader_base in(payload, s32(length));
    if (length < 13)
        return "shorter than its head";
    in.advance(5);
    (void)in.r_u32();
    const u32 size = in.r_u32();
    if (size == 0)
        return "an empty game chunk";
    if (size > u32(in.elapsed()))
        return "a game chunk past the data";
    in.advance(s32(size));
    return records_fault(in);
}

void net_core::receive_qsave(const u8* payload, u32 length, u32 age)
{
    net_world* w = net_world::installed();
    const char* fault = qsave_fault(payload, length);
    if (!fault && !(w && w->quick_load(payload + 13, net_packets::read_u32(payload + 9))))
        fault = "the game did not take its quick save";
    if (fault) {
        rlog("invalid qsave, disconnecting! (%s)", fault);
        console()->execute_deferred("disconnect");
        return;
    }
    vfs::reader_base in(payload, s32(length));
    session = in.r_u8();
    server_time_stamp(in.r_u32() + age, engine.timing().engine_time());
    in.advance(4);
    in.advance(s32(in.r_u32()));
    const u32 count = in.r_u32();
    if (!grow_players(count - 1))
        return;
    for (u32 slot = 0; slot < count; ++slot) {
        player_qload(slot, in);
        relevant_new_pid(slot);
    }
    const u32 team_records = in.r_u32();
    for (u32 team = 0; team < team_records; ++team) {
        teams[team].index = u8(team);
        team_qload(teams[team], in);
    }
    if (local_slot >= 0 && u32(local_slot) < players.size()) {
        player_send_qsave(u32(local_slot), {});
        restore_persistent();
    }
}
