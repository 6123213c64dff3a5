// Entity snapshots: the record framing with its bounded import and the
// oversized export, the host's snapshot for a client (player cursor, clock,
// 128-byte budget, own body passed over, priorities reset), the client's,
// and the reader's rules and faults, over a host core and a client core on
// one world of plain objects.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "network/event_world.h"
#include "network/net_core.h"
#include "network/snapshot_writer.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

namespace net = vfx::net;

// A net_core that owns the world: it sits in slot 0 and shares session 1 with the client core
// below, so packets between the two are not dropped as stale. It does not override is_client(),
// which is what the two doubles differ in.
class snapshot_host final : public net_core {
public:
    snapshot_host()
    {
        host = offline_host;
        local_slot = 0;
        session = 1;
        (void)players.resize(3);
    }
    // Runs before the base destructor, which therefore finds host null again instead of
    // offline_host.
    ~snapshot_host() override { host = nullptr; }
};

// The receiving side, in slot 2 of the same three-player table. Its own body is therefore entity
// 102 once SetUp has numbered the players.
class snapshot_client final : public net_core {
public:
    snapshot_client()
    {
        local_slot = 2;
        session = 1;
        (void)players.resize(3);
    }
    bool is_client() const override { return true; }
};

// A null storage becomes an empty array, so a snapshot that was never built fails the size check
// of the test instead of being dereferenced.
net::bytes storage_bytes(const gtl::intrusive_ptr<vfs::istorage>& storage)
{
    return storage ? net::bytes(storage->begin(), storage->begin() + storage->size()) : net::bytes();
}

// Both cores work on the single event_world, so an import made by either one lands in
// world.imports and moves the same objects. Tests must clear imports or reset positions between
// steps. The clock and the world are declared before the cores, so they are constructed first and
// destroyed after them.
class snapshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.network_mode = 1;
        // Slots 0 to 2 own bodies 100 to 102 in both player tables. The x of each body equals its
        // id, which later lets a test recognise 102.0 as the position of the body of slot 2.
        for (u32 slot = 0; slot < 3; ++slot)
            host.players[slot].entity_id = client.players[slot].entity_id = u16(100 + slot);
        for (u16 id = 100; id < 103; ++id)
            world.add(id, {float(id), 1, 2}, true);
    }
    void TearDown() override { engine.network_mode = 0; }

    // A relevant object of the host at `at`, of priority `p`.
    void add_relevant(u16 id, _vec3<float> at, float p = 1.0f)
    {
        world.add(id, at);
        world.priority[id] = p;
        host.relevant_register(world.ref(id));
    }
    // The ids of the entity records of a snapshot payload, read back.
    static std::vector<u16> record_ids(const net::bytes& payload)
    {
        // Walks the wire layout by hand instead of using the reader under test. The payload must
        // hold at least the 13-byte head: twelve bytes of origin, then one byte with the slot in
        // its low five bits and the session in the top three.
        std::vector<u16> ids;
        u32 at = 13;
        const u8 slot = payload[12] & 0x1F;
        // Slot 31 means no player record, so entities start at 13. Any other slot adds a 12-byte
        // record, and slot 0 also adds the 4-byte clock: entities start at 25 for slot 1 and at 29
        // for slot 0.
        if (slot != 31)
            at += 12 + (slot == 0 ? 4 : 0);
        // An entity record is a little-endian id, a type byte, a length byte and the data. The
        // loop ends when fewer than four header bytes remain, so a length that runs past the end
        // also stops it.
        while (at + 4 <= payload.size()) {
            ids.push_back(u16(payload[at] | (payload[at + 1] << 8)));
            at += 4 + payload[at + 3];
        }
        return ids;
    }
    // Gives -1 when the pair of slot and id has no entry, which keeps a missing entry distinct
    // from one reset to 0.
    float priority(u32 slot, u16 id) const
    {
        for (const net_core::priority_entry& entry : host.priorities)
            if (entry.key == net_core::priority_key(slot, id))
                return entry.value;
        return -1.0f;
    }
    // Passes a snapshot through its wire form into the core. The result is null when the packet
    // raised no fault, even if nothing was applied, and the fault text otherwise.
    const char* read(net_core& core, const net::snapshot& s, s32 sender, u32 age = 0)
    {
        const net::bytes payload = net::snapshot_payload(s);
        return core.receive_snapshot(payload.data(), u32(payload.size()), age, sender);
    }

    level_test::manual_clock clock;
    net::event_world world;
    snapshot_host host;
    snapshot_client client;
    support::log_capture log;
};

TEST_F(snapshots, a_record_carries_the_export_and_its_import_stays_within_it)
{
    world.add(7, {5, 6, 7});
    world.net_types[7] = 4;
    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage());
    ASSERT_TRUE(host.serialize(*out, world.ref(7), {1, 1, 1}));
    ASSERT_TRUE(host.serialize(*out, world.ref(7), {1, 1, 1}));
    const net::bytes written = storage_bytes(out);
    // Each record is 2 bytes of id, 1 of type, 1 of length and 12 of data, so 16 bytes, and two of
    // them make 32.
    ASSERT_EQ(written.size(), 32u);
    EXPECT_EQ(written[0] | (written[1] << 8), 7);
    EXPECT_EQ(written[2], 4) << "the net type";
    EXPECT_EQ(written[3], 12) << "the length";

    // Wipes the position so that the 7.0 checked at the end can only come from the import. Export
    // and import are given the same origin {1, 1, 1}.
    world.where[7] = {0, 0, 0};
    vfs::reader_base in(written.data(), s32(written.size()));
    EXPECT_TRUE(host.deserialize(in, {1, 1, 1}, 20));
    EXPECT_EQ(in.tell(), 16) << "past the record, though the import read on";
    EXPECT_TRUE(host.deserialize(in, {1, 1, 1}, 20));
    EXPECT_TRUE(in.eof());
    ASSERT_EQ(world.imports.size(), 2u);
    EXPECT_EQ(world.imports[0].bytes, 12u) << "the import sees its record only";
    EXPECT_EQ(world.imports[0].age, 20u);
    EXPECT_FLOAT_EQ(world.where[7].z, 7.0f);
}

TEST_F(snapshots, records_apply_only_to_a_live_entity_of_their_type_that_is_not_controlled_here)
{
    world.add(7, {5, 6, 7});
    world.net_types[7] = 4;
    struct skip_case {
        const char* name;
        u16 id;
        u8 type;
        u16 controlled;
        bool applied;
    } cases[] = {
        {"the entity of the record's type", 7, 4, net_world::no_entity, true},
        {"an unknown entity", 8, 4, net_world::no_entity, false},
        {"another net type", 7, 3, net_world::no_entity, false},
        {"the body the local player controls", 7, 4, 7, false},
    };
    for (const skip_case& c : cases) {
        world.imports.clear();
        world.controlled = c.controlled;
        // The second record, with no data, keeps the reader away from the end: a position of 16
        // out of 20 bytes shows that exactly one record was consumed, whether it was applied or
        // skipped.
        const net::bytes records = net::snapshot_payload(
            {{0, 0, 0}, 31, 1, {}, 0, {{c.id, c.type, net::position_export({1, 2, 3}, {0, 0, 0})}, {c.id, 9, {}}}});
        vfs::reader_base in(records.data() + 13, s32(records.size() - 13));
        EXPECT_TRUE(host.deserialize(in, {0, 0, 0}, 0)) << c.name;
        EXPECT_EQ(in.tell(), 16) << c.name << ": the data is skipped";
        EXPECT_EQ(world.imports.size(), c.applied ? 1u : 0u) << c.name;
    }
    world.controlled = net_world::no_entity;
    // The last value overrides the written length: the record claims 12 bytes but carries 2.
    // Nothing is controlled here any more and the id and type match, so the length alone causes
    // the refusal.
    const net::bytes past = net::snapshot_payload({{0, 0, 0}, 31, 1, {}, 0, {{7, 4, {1, 2}, 12}}});
    vfs::reader_base in(past.data() + 13, s32(past.size() - 13));
    world.imports.clear();
    EXPECT_FALSE(host.deserialize(in, {0, 0, 0}, 0)) << "a length past the end";
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(world.imports.empty());
}

TEST_F(snapshots, an_export_past_255_bytes_is_not_written_and_told_once_per_type)
{
    for (u16 id : {7, 8, 9}) {
        world.add(id, {1, 2, 3});
        world.net_types[id] = 5;
    }
    // The length field is one byte, so 300 cannot be written. Entities 7 and 8 share net type 5
    // and both fail, yet one log line is expected, while 9 keeps its normal size and must still go
    // out.
    world.export_size[7] = world.export_size[8] = 300;
    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage());
    EXPECT_FALSE(host.serialize(*out, world.ref(7), {0, 0, 0}));
    EXPECT_FALSE(host.serialize(*out, world.ref(8), {0, 0, 0}));
    EXPECT_TRUE(host.serialize(*out, world.ref(9), {0, 0, 0}));
    EXPECT_EQ(log.count("an export of net type 5 is 300 bytes"), 1);
    const net::bytes written = storage_bytes(out);
    ASSERT_EQ(written.size(), 16u) << "only the record that fits";
    EXPECT_EQ(written[0], 9);
}

TEST_F(snapshots, the_host_cycles_the_player_records_and_sends_its_clock_with_its_own)
{
    host.players[0].origin = {3, 4, 5};
    clock.advance(1234);
    host.prepare_output();
    std::vector<u32> slots;
    for (int i = 0; i < 4; ++i) {
        // No object is registered as relevant, so the payload is only the head and a player
        // record: 13 + 12 = 25 bytes, or 29 with the clock. With three players the fourth call
        // comes back to slot 0.
        const net::bytes payload = storage_bytes(host.host_snapshot(1));
        ASSERT_GE(payload.size(), 25u);
        EXPECT_EQ(payload[12] >> 5, 1) << "the session";
        const u32 slot = payload[12] & 0x1F;
        slots.push_back(slot);
        EXPECT_EQ(payload.size(), slot == 0 ? 29u : 25u) << "the clock follows slot 0's record only";
    }
    EXPECT_EQ(slots, (std::vector<u32>{0, 1, 2, 0}));

    // The client takes slot 0's record and the clock, aged on the way.
    net::snapshot s;
    s.slot = 0;
    s.record = net::player_record({3, 4, 5}, {0, 0, 0}, 100, u32(net_player::playing) << net_player::state_shift);
    s.host_time = 50000;
    EXPECT_EQ(read(client, s, 0, 40), nullptr);
    // The host time is moved forward by the age of the packet: 50000 + 40 = 50040.
    EXPECT_EQ(client.server_time(), 50040u);
    EXPECT_FLOAT_EQ(client.players[0].origin.y, 4.0f);
    EXPECT_EQ(client.players[0].state(), net_player::playing);
    // The table has three entries, so a record for slot 7 must grow it to eight before it can be
    // stored.
    s.slot = 7;
    s.record = net::player_record({0, 0, 0}, {0, 0, 0}, 170, 0);
    EXPECT_EQ(read(client, s, 0), nullptr);
    ASSERT_EQ(client.players.size(), 8u) << "the table grows to the record's slot";
    EXPECT_EQ(client.players[7].entity_id, 170);
}

TEST_F(snapshots, the_host_fills_128_bytes_by_priority_passing_over_the_clients_body)
{
    host.players[1].origin = {0, 0, 0};
    // The priorities checked below are kept per slot and id. The slot is announced before its
    // objects are registered, and again after relevant_clear().
    host.relevant_new_pid(1);
    // Records of 16 bytes after a 25-byte head: the seventh reaches 128.
    for (u16 id = 200; id < 210; ++id)
        add_relevant(id, {float(id - 199), 0, 0});
    // Body 101 is nearer and of far higher priority than the rest, so it would come first if it
    // were not passed over as the receiver's own.
    add_relevant(101, {0.5f, 0, 0}, 50.0f);
    host.prepare_output();
    const net::bytes payload = storage_bytes(host.host_snapshot(1));
    const std::vector<u16> ids = record_ids(payload);
    EXPECT_EQ(ids, (std::vector<u16>{200, 201, 202, 203, 204, 205, 206})) << "nearest first, the own body left out";
    // The limit is tested before a record is added, not after. Six records bring a head of 25 or
    // 29 bytes to 121 or 125, still under 128, so a seventh goes in and the payload ends above the
    // limit.
    EXPECT_GE(payload.size(), 128u);
    EXPECT_EQ(priority(1, 101), 0.0f) << "the passed-over body starts again";
    EXPECT_EQ(priority(1, 203), 0.0f) << "so does what was sent";
    EXPECT_GT(priority(1, 207), 0.0f) << "what did not fit keeps its priority";

    // One export that alone passes 127 bytes: exactly that entity.
    host.relevant_clear();
    host.relevant_new_pid(1);
    add_relevant(300, {1, 0, 0}, 10.0f);
    add_relevant(301, {2, 0, 0});
    // The record of 300 takes 4 + 120 = 124 bytes, which together with any head passes 128. So 301
    // is not sent and keeps its priority for a later snapshot.
    world.export_size[300] = 120;
    host.prepare_output();
    EXPECT_EQ(record_ids(storage_bytes(host.host_snapshot(1))), (std::vector<u16>{300}));
    EXPECT_EQ(priority(1, 300), 0.0f);
    EXPECT_GT(priority(1, 301), 0.0f);
}

TEST_F(snapshots, the_client_sends_its_view_and_its_body_and_the_host_takes_nothing_else)
{
    world.controlled = 102;
    client.players[2].origin = {9, 8, 7};
    client.prepare_output();
    const net::bytes payload = storage_bytes(client.client_snapshot());
    // A 13-byte head without a player record, plus one 16-byte entity record.
    ASSERT_EQ(payload.size(), 29u);
    EXPECT_EQ(payload[12], 31 | (1 << 5)) << "no player record, the session";
    EXPECT_EQ(record_ids(payload), (std::vector<u16>{102}));
    // The controlled id belongs to the shared world. Left at 102, it would make the host skip the
    // record as the body controlled on its own side.
    world.controlled = net_world::no_entity;

    world.where[102] = {0, 0, 0};
    world.add(150, {1, 1, 1});
    EXPECT_EQ(host.receive_snapshot(payload.data(), u32(payload.size()), 0, 2), nullptr);
    EXPECT_FLOAT_EQ(host.players[2].origin.x, 9.0f) << "the sender's view";
    EXPECT_FLOAT_EQ(world.where[102].x, 102.0f) << "its body follows";

    net::snapshot foreign;
    foreign.origin = {0, 0, 0};
    // Entity 150 is alive but is not the body of slot 2. The host ignores the record without
    // reporting a fault, so x stays 1.
    foreign.entities = {{150, 0, net::position_export({40, 0, 0}, {0, 0, 0})}};
    EXPECT_EQ(read(host, foreign, 2), nullptr);
    EXPECT_FLOAT_EQ(world.where[150].x, 1.0f) << "a client speaks for its own body alone";
}

TEST_F(snapshots, a_stale_session_changes_nothing_and_broken_packets_end_where_they_break)
{
    host.players[2].origin = {1, 1, 1};
    net::snapshot stale;
    stale.session = 2;
    stale.origin = {5, 5, 5};
    // The record names the sender's own body, which the host would accept in the right session, so
    // the mismatch of session 2 against 1 is what stops it.
    stale.entities = {{102, 0, net::position_export({0, 0, 0}, {0, 0, 0})}};
    EXPECT_EQ(read(host, stale, 2), nullptr);
    EXPECT_FLOAT_EQ(host.players[2].origin.x, 1.0f) << "not even the sender's origin";
    EXPECT_TRUE(world.imports.empty());

    struct fault_case {
        const char* name;
        net::snapshot s;
        const char* fault;
        // Records applied before the fault stay applied. In the last case 101 is imported, then
        // 100 claims 200 bytes and ends the reading.
        u32 imports;
    } cases[] = {
        {"an origin that is no number", {{NAN, 0, 0}, 31, 1, {}, 0, {}}, "no number", 0},
        {"a player record cut short", {{0, 0, 0}, 0, 1, {1, 2, 3}, 0, {}}, "cut short", 0},
        {"a length past the end after a good record",
         {{0, 0, 0},
          31,
          1,
          {},
          0,
          {{101, 0, net::position_export({1, 0, 0}, {0, 0, 0})}, {100, 0, net::position_export({}, {}), 200}}},
         "past the end",
         1},
    };
    for (const fault_case& c : cases) {
        world.imports.clear();
        const char* fault = read(client, c.s, 0);
        ASSERT_NE(fault, nullptr) << c.name;
        EXPECT_NE(std::string(fault).find(c.fault), std::string::npos) << c.name << ": " << fault;
        EXPECT_EQ(world.imports.size(), c.imports) << c.name;
    }
    const net::bytes head = net::snapshot_payload({});
    // Only 12 of the 13 head bytes are offered, so the byte with slot and session is missing.
    EXPECT_NE(client.receive_snapshot(head.data(), 12, 0, 0), nullptr) << "shorter than its head";
}

} // namespace
