// Every received payload is checked against its type's layout before it is
// read: the sizes, the texts that must end inside, the counts that must
// match the length, the slots, teams and property ids that must lie inside
// their tables, and the types a host or a client never receives.

#include <gtest/gtest.h>

#include <vector>

#include "network/net_packets.h"

namespace {

using bytes = std::vector<u8>;

// Copies the bytes out of the writer's buffer, so a payload stays valid after that buffer is
// cleared and written again.
bytes of(const u_vector32<u8>& written)
{
    return bytes(written.begin(), written.end());
}

// Handed to payload_fault as the size of the property table: id 7 in the accepted changes lies
// inside it, 0xFFFF does not.
constexpr u32 table = 40;

// One payload with the receiving side and the verdict expected for it. The type travels beside the
// bytes, so the same bytes can be tried as several types.
struct fault_case {
    const char* what;
    u8 type;
    bytes payload;
    // Which side receives: the slot payload that a client accepts is refused when this is true.
    bool at_host;
    // True when payload_fault must return a text. The wording of that text is not compared, so it
    // can change freely.
    bool refused;
};

TEST(net_packets, payloads_are_checked_against_their_layouts)
{
    u_vector32<u8> w;
    // The writer call is the argument, so it has filled w before this body runs. Clearing w
    // afterwards makes the next payload start at byte 0; without it the payloads would pile up in
    // one buffer and the sizes would be wrong.
    auto written = [&](bool ok) {
        EXPECT_TRUE(ok);
        bytes out = of(w);
        w.clear();
        return out;
    };
    // Two pairs, entered with the higher id first. Both the property set and the client properties
    // below are written from this map.
    net_packets::client_cfg_prop map;
    ASSERT_TRUE(net_packets::cfg_set(map, 7, 3));
    ASSERT_TRUE(net_packets::cfg_set(map, 2, 9));
    const bytes slot = written(net_packets::write_slot(w, 1, 0xFFFF, 1));
    const bytes slot31 = written(net_packets::write_slot(w, 31, 0xFFFF, 1));
    const bytes map_name = written(net_packets::write_text(w, "demo"));
    const bytes address = written(net_packets::write_peer_address(w, 2, 0x0100007F, 5000));
    const bytes gone = written(net_packets::write_peer_gone(w, 2));
    const bytes set = written(net_packets::write_prop_set(w, 3, map));
    const bytes empty_set = written(net_packets::write_prop_set(w, 3, {}));
    const bytes change = written(net_packets::write_prop_change(w, 1, 7, -5));
    const bytes past_table = written(net_packets::write_prop_change(w, 1, 0xFFFF, 1));
    const bytes team = written(net_packets::write_u32(w, 2));
    const bytes name = written(net_packets::write_name(w, "demo_client", 1));
    const bytes props = written(net_packets::write_cfg(w, map));
    const bytes ready = written(net_packets::write_ready(w, 1, false));
    const bytes choice = written(net_packets::write_team_choice(w, 1, 1));
    // Only the top byte of the count changes, the length stays. 2^31 times an even pair size is 0
    // in 32 bits, so a length check multiplied in 32 bits would not notice the extra pairs.
    bytes long_count = props;
    long_count[3] = 0x80; // 2^31 pairs
    bytes cut_name = name;
    cut_name.pop_back();
    bytes unterminated_map = {'a', 'b'};

    // Most damaged payloads differ from an accepted one in a single respect, so a wrong verdict
    // points at one rule. A peer address has two accepted forms, the full one and the one for a
    // peer that is gone, and 5 bytes match neither.
    const fault_case cases[] = {
        {"slot packet", net_packets::slot, slot, false, false},
        {"slot packet cut", net_packets::slot, bytes(slot.begin(), slot.end() - 1), false, true},
        {"slot packet long", net_packets::slot, bytes(9, 0), false, true},
        {"slot 31", net_packets::slot, slot31, false, true},
        {"slot packet at a host", net_packets::slot, slot, true, true},
        {"map", net_packets::map, map_name, false, false},
        {"map without its zero", net_packets::map, unterminated_map, false, true},
        {"empty map payload", net_packets::map, {}, false, true},
        {"peer address", net_packets::peer_address, address, false, false},
        {"peer gone", net_packets::peer_address, gone, false, false},
        {"peer address of 5 bytes", net_packets::peer_address, bytes(5, 0), false, true},
        {"property set", net_packets::prop_set, set, false, false},
        {"empty property set", net_packets::prop_set, empty_set, false, false},
        {"property set cut", net_packets::prop_set, bytes(set.begin(), set.end() - 1), false, true},
        {"player property", net_packets::player_prop, change, false, false},
        {"player property id past the table", net_packets::player_prop, past_table, false, true},
        {"team property", net_packets::team_prop, change, false, false},
        {"team 3", net_packets::team_prop, written(net_packets::write_prop_change(w, 3, 1, 1)), false, true},
        {"team", net_packets::team, team, false, false},
        {"team cut", net_packets::team, bytes(3, 0), false, true},
        {"name", net_packets::name, name, true, false},
        {"name cut", net_packets::name, cut_name, true, true},
        {"client properties", net_packets::client_props, props, true, false},
        {"client properties of 2^31 pairs", net_packets::client_props, long_count, true, true},
        {"client properties at a client", net_packets::client_props, props, false, true},
        {"ready", net_packets::ready, ready, true, false},
        {"ready of slot 31", net_packets::ready, bytes{31}, true, true},
        {"ready long", net_packets::ready, bytes{1, 0}, true, true},
        {"team choice", net_packets::team_choice, choice, true, false},
        {"team choice of team 3", net_packets::team_choice, written(net_packets::write_team_choice(w, 1, 3)), true,
         true},
        {"type 14", 14, bytes(4, 0), true, true},
        {"snapshot without a reader", net_packets::snapshot, bytes(4, 0), false, true},
    };
    for (const fault_case& c : cases) {
        // Null means accepted. The empty map payload arrives with size 0, so the size has to be
        // checked before any byte is read.
        const char* fault = net_packets::payload_fault(c.type, c.payload.data(), u32(c.payload.size()), c.at_host, table);
        EXPECT_EQ(fault != nullptr, c.refused) << c.what << ": " << (fault ? fault : "accepted");
    }
}

TEST(net_packets, a_property_map_stays_sorted_by_id)
{
    net_packets::client_cfg_prop map;
    // Id 2 comes twice with the same value, 20: the second call also succeeds but must not add a
    // second entry, which leaves three.
    for (u32 id : {9u, 2u, 5u, 2u})
        ASSERT_TRUE(net_packets::cfg_set(map, id, s32(id * 10)));
    // Stops the test here on a wrong size, because the lines below index up to 2.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].id, 2u);
    EXPECT_EQ(map[1].id, 5u);
    EXPECT_EQ(map[2].id, 9u);
}

} // namespace
