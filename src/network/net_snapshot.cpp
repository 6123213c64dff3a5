// Entity snapshots (packet 0): the host's snapshot for each client, the
// client's own, and their reader.
//
// The writers run at the serial step's end from the copies it made
// (prepare_output), the output worker sends what they wrote; the reader
// runs in the dispatcher on the main thread.

#include <cmath>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Each snapshot begins with a 13-byte head: the origin as three floats, then a byte with the
// player slot in its low five bits and the session number in the top three. The host's may add one
// player's record, and entity records with their own length follow. prepare_output must run before
// build_snapshots, which reads only its copies of the player table, and send_snapshots empties the
// list that build_snapshots filled. On the reading side receive_snapshot checks the head and hands
// the rest to deserialize, record by record.
bool finite_origin(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void write_origin(vfs::istorage& out, const _vec3<float>& origin)
{
    out.w_float(origin.x);
    out.w_float(origin.y);
    out.w_float(origin.z);
}

gtl::intrusive_ptr<vfs::istorage> new_snapshot_storage()
{
    return gtl::intrusive_ptr<vfs::istorage>(new vfs::istorage());
}

// The 12-byte player record and the 4-byte clock after slot 0's.
constexpr u32 snapshot_player_record = 12;

} // namespace

// ---- one entity record -----------------------------------------------------------------------

bool net_core::serialize(vfs::istorage& out, const gtl::weak_ptr<uobject>& entity, const _vec3<float>& origin)
{
    net_world* w = net_world::installed();
    if (!w || !w->alive(entity))
        return false;
    // The export goes into a reused buffer first, because its length must be known before the
    // record's head is written and an oversized one must leave no trace in out.
    if (!m_export)
        m_export = new_snapshot_storage();
    m_export->reset();
    w->net_export(entity, m_export, origin);
    const u32 type = w->net_type(entity) & 0xFF;
    const s32 length = m_export->size();
    // The length byte cannot say more: the record would shift every one
    // after it.
    if (length > 255) {
        // One bit for each of the 256 types, so the log names a type once: type 70 is bit 6 of
        // word 2 (2 * 32 + 6).
        u32& told = m_oversize_told[type >> 5];
        if (!(told & (1u << (type & 31)))) {
            told |= 1u << (type & 31);
            rlog("! net: an export of net type %u is %d bytes, more than a snapshot record holds; not sent", type,
                 length);
        }
        return false;
    }
    out.w_u16(w->entity_id(entity));
    out.w_u8(u8(type));
    out.w_u8(u8(length));
    out.w(m_export->begin(), u32(length));
    return true;
}

// False only when the data ends inside a record; the reader then stands at the end, so nothing
// after it is read. A record whose entity is unknown, dead, of another type or not wanted is
// skipped and still gives true.
bool net_core::deserialize(vfs::reader_base& in, const _vec3<float>& origin, u32 age, u16 only)
{
    if (in.elapsed() < 4) {
        in.seek(in.size());
        return false;
    }
    const u16 id = in.r_u16();
    const u8 type = in.r_u8();
    const u8 length = in.r_u8();
    if (s32(length) > in.elapsed()) {
        in.seek(in.size());
        return false;
    }
    const s32 start = in.tell();
    net_world* w = net_world::installed();
    const gtl::weak_ptr<uobject> entity = w && (only == net_player::no_entity || only == id) ? w->find_entity(id)
                                                                                             : gtl::weak_ptr<uobject>();
    // The type must match, since the bytes mean something only to the kind of object that wrote
    // them. The object controlled here is left out, so the network does not overwrite the local
    // player's own movement.
    if (w && w->alive(entity) && w->net_type(entity) == type && !(entity == w->control_entity())) {
        const gtl::intrusive_ptr<vfs::ireader> record(new vfs::ireader(in.pointer(), length));
        w->net_import(entity, record, origin, age);
    }
    // Moves on by the stated length whatever the import did with its own reader, so one record
    // cannot shift the next.
    in.seek(start + length);
    return true;
}

// ---- writing ---------------------------------------------------------------------------------

void net_core::prepare_output()
{
    net_world* w = net_world::installed();
    (void)m_output_players.resize(players.size());
    for (u32 slot = 0; slot < m_output_players.size(); ++slot) {
        const net_player& player = players[slot];
        output_player& copy = m_output_players[slot];
        copy.peer = player.peer;
        copy.origin = player.origin;
        copy.flags = player.flags;
        copy.entity_id = player.entity_id;
        copy.body = player_entity(slot);
    }
    m_output_control = w ? w->control_entity() : gtl::weak_ptr<uobject>();
    m_output_session = session;
    m_output_time = engine.timing().engine_time();
    // stats_update adds to its sums only while this copy is set.
    m_output_ready = ready_sent != 0;
}

void net_core::build_snapshots()
{
    // Cleared before the checks, so an early return leaves no snapshot of an earlier step to be
    // sent.
    m_output_snapshots.clear();
    net_world* w = net_world::installed();
    if (!w || !w->has_entities() || local_slot < 0 || u32(local_slot) >= m_output_players.size())
        return;
    if (local_slot != 0) {
        // A client sends to slot 0, the host, alone, and nothing while it has no live body to
        // describe.
        if (gtl::intrusive_ptr<vfs::istorage> payload = client_snapshot(); payload && m_output_players[0].peer)
            (void)grown(m_output_snapshots.push_back(output_snapshot{m_output_players[0].peer, std::move(payload)}),
                        "snapshots");
        return;
    }
    for (u32 slot = 1; slot < m_output_players.size(); ++slot)
        if (net_player::net_peer peer = m_output_players[slot].peer)
            (void)grown(m_output_snapshots.push_back(output_snapshot{peer, host_snapshot(slot)}), "snapshots");
}

void net_core::send_snapshots()
{
    for (const output_snapshot& each : m_output_snapshots)
        send_now(each.peer, net_packets::snapshot, *each.payload, 0);
    m_output_snapshots.clear();
}

gtl::intrusive_ptr<vfs::istorage> net_core::client_snapshot()
{
    net_world* w = net_world::installed();
    if (!w || !w->alive(m_output_control) || local_slot < 1 || u32(local_slot) >= m_output_players.size())
        return {};
    const output_player& local = m_output_players[u32(local_slot)];
    const gtl::intrusive_ptr<vfs::istorage> payload = new_snapshot_storage();
    write_origin(*payload, local.origin);
    payload->w_u8(u8(no_player_record | (m_output_session << 5)));
    (void)serialize(*payload, m_output_control, local.origin);
    return payload;
}

gtl::intrusive_ptr<vfs::istorage> net_core::host_snapshot(u32 slot)
{
    const u32 count = m_output_players.size();
    const output_player& client = m_output_players[slot];
    relevant_select(m_selection, slot, client.origin, client.body);
    const gtl::intrusive_ptr<vfs::istorage> payload = new_snapshot_storage();
    write_origin(*payload, client.origin);
    u8& cursor = m_snapshot_cursor[slot];
    // Each client has its own cursor and gets one player record per snapshot in turn: with three
    // players 0, 1, 2, then 0 again. The check also catches a cursor left too high after the table
    // shrank.
    if (cursor >= count)
        cursor = 0;
    const u32 shown = cursor++;
    // Slot 2 in session 3 gives 2 | 96 = 98; the reader gets them back as 98 & 31 = 2 and 98 >> 5
    // = 3.
    payload->w_u8(u8(shown | (m_output_session << 5)));
    const output_player& record = m_output_players[shown];
    write_player_record(*payload, record.origin, record.entity_id, flags_with_ping(record.flags, record.peer),
                        client.origin);
    if (shown == 0)
        payload->w_u32(m_output_time);
    // Counts the entries whose priority starts again. If the budget is reached at index 3 of 10,
    // kept is 4, and entries 4 to 9 keep their priority and rank higher next time.
    u32 kept = m_selection.size();
    for (u32 i = 0; i < m_selection.size(); ++i) {
        // The client's own body is passed over but stays in the selection:
        // its priority starts again too.
        if (m_selection[i].id == client.entity_id)
            continue;
        // The size is tested after the record is written, so the last one may carry the payload
        // past the budget.
        if (serialize(*payload, m_selection[i].object, client.origin) && u32(payload->size()) >= snapshot_budget) {
            kept = i + 1;
            break;
        }
    }
    (void)m_selection.resize(kept);
    relevant_reset_prio(m_selection, slot);
    return payload;
}

// ---- reading ---------------------------------------------------------------------------------

const char* net_core::receive_snapshot(const u8* payload, u32 length, u32 age, s32 sender)
{
    const net_world* w = net_world::installed();
    if (!w || !w->has_entities())
        return nullptr;
    vfs::reader_base in(payload, s32(length));
    _vec3<float> origin;
    origin.x = in.r_float();
    origin.y = in.r_float();
    origin.z = in.r_float();
    const u8 header = in.r_u8();
    if (length < 13)
        return "shorter than its head";
    // Refused before it is stored or used, as a NaN or infinity would spread into each position
    // computed from it.
    if (!finite_origin(origin))
        return "an origin that is no number";
    // Null, not a fault: packets from before a level change may still arrive and are simply
    // ignored.
    if ((header >> 5) != session)
        return nullptr;
    const u32 slot = header & 0x1F;
    u16 only = net_player::no_entity;
    if (local_slot == 0) {
        // A client speaks for its own body alone.
        if (sender < 1 || u32(sender) >= players.size())
            return nullptr;
        // prepare_output copies this origin, and the host's next snapshots for this client measure
        // distances from it.
        players[u32(sender)].origin = origin;
        only = players[u32(sender)].entity_id;
        // Must stop here: deserialize takes no_entity to mean any id, so a client without a body
        // could otherwise write to every entity.
        if (only == net_player::no_entity)
            return nullptr;
    } else if (slot != no_player_record) {
        // 16 bytes for slot 0, whose record is followed by the host's clock, and 12 for the
        // others.
        const u32 needed = snapshot_player_record + (slot == 0 ? 4 : 0);
        if (u32(in.elapsed()) < needed)
            return "a player record cut short";
        if (!grow_players(slot))
            return nullptr;
        player_load(slot, in, origin);
        // The packet's age brings the clock up to now: a time of 5000 in a packet 40 ms old counts
        // as 5040.
        if (slot == 0)
            server_time_stamp(in.r_u32() + age, engine.timing().engine_time());
    }
    // Ends for any input, since each call moves on by at least the four bytes of a record's head
    // or jumps to the end.
    while (!in.eof())
        if (!deserialize(in, origin, age, only))
            return "an entity record past the end (the records before it applied)";
    return nullptr;
}
