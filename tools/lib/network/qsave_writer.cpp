/*
 * Serialises a quick save in one pass: session and time, the game chunk, then players and teams,
 * each list led by its count. Field order is the format, so moving a line changes what a reader
 * sees.
 */
#include "network/qsave_writer.h"

#include "core/fs/compression.h"
#include "network/snapshot_writer.h"

namespace vfx::net {

namespace {

void put_text(bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void put_props(bytes& out, const std::vector<s32>& props)
{
    put_value(out, u32(props.size()));
    for (s32 value : props)
        put_value(out, value);
}

// A negative value means the true size; any other is written as given, even if it disagrees with
// the data. Five game bytes with a chunk size of 9 announce 9 and still append five.
u32 count_or(s64 given, size_t actual) { return given < 0 ? u32(actual) : u32(given); }


} // namespace

bytes qsave_payload(const qsave& q)
{
    bytes out;
    put_value(out, q.session);
    put_value(out, q.host_time);
    // The game chunk's id, the key of its name.
    put_value(out, compression::crc32("chunk_qsave", 11));
    put_value(out, count_or(q.chunk_size, q.game.size()));
    out.insert(out.end(), q.game.begin(), q.game.end());
    put_value(out, count_or(q.player_count, q.players.size()));
    for (const qsave_player& p : q.players) {
        put_value(out, p.origin.x);
        put_value(out, p.origin.y);
        put_value(out, p.origin.z);
        put_text(out, p.name);
        // The player's origin is passed for both places the record takes.
        const bytes record = player_record(p.origin, p.origin, p.entity, p.flags);
        out.insert(out.end(), record.begin(), record.end());
        put_props(out, p.props);
    }
    put_value(out, count_or(q.team_count, q.teams.size()));
    for (const qsave_team& t : q.teams) {
        put_text(out, t.name);
        put_props(out, t.props);
    }
    return out;
}

} // namespace vfx::net
