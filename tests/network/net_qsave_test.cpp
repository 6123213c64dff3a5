// The joiner's quick save: what the host writes, one shared by the
// joiners of a step, and the joiner's reception with its refusals, over a
// host core and a client core on one world of plain objects.

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs/storage.h"
#include "network/event_world.h"
#include "network/net_console.h"
#include "network/net_core.h"
#include "network/qsave_writer.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

namespace net = vfx::net;

// A host set up by hand, without connect: slot 0 is its own and slots 1 and 2 are free for
// joiners. Its session, 3, differs from the client's 7, so a session taken over can be seen.
class qsave_host final : public net_core {
public:
    qsave_host()
    {
        host = offline_host;
        local_slot = 0;
        session = 3;
        (void)players.resize(3);
    }
    // Clears the pointer before the base class is destroyed, so that its end finds no host.
    ~qsave_host() override { host = nullptr; }
};

// The joining side, in slot 2. It has no connection, so is_client is answered by the override.
// Session 7 appears in no save used here, which makes it the sign that a save was refused.
class qsave_client final : public net_core {
public:
    qsave_client()
    {
        local_slot = 2;
        session = 7;
        (void)players.resize(3);
    }
    bool is_client() const override { return true; }
};

// The empty pointer, which create_qsave returns when there is nothing to send, becomes an empty
// list, so a caller can check the size alone.
net::bytes payload_of(const gtl::intrusive_ptr<vfs::istorage>& storage)
{
    return storage ? net::bytes(storage->begin(), storage->begin() + storage->size()) : net::bytes();
}

class quick_saves : public ::testing::Test {
protected:
    void SetUp() override
    {
        net_console::register_commands();
        // The mode belongs to the shared engine, so TearDown has to set it back to 0 for other
        // tests.
        engine.network_mode = 1;
    }
    void TearDown() override { engine.network_mode = 0; }

    // A well-formed save of three players and three teams.
    static net::qsave good()
    {
        net::qsave q;
        // Neither the host's 3 nor the client's 7, so the tests can tell where a session number
        // came from.
        q.session = 4;
        q.host_time = 90000;
        q.game = {9, 8, 7};
        // Properties are listed by id from 0: {5, 6} means property 0 is 5 and property 1 is 6.
        // The third player is the joiner itself, still without an entity.
        q.players = {{{1, 2, 3}, "host", 100, u32(net_player::playing) << net_player::state_shift, {5, 6}},
                     {{4, 5, 6}, "first", 101, u32(net_player::ready) << net_player::state_shift, {}},
                     {{7, 8, 9}, "second", 0xFFFF, u32(net_player::qsave_sent) << net_player::state_shift, {}}};
        q.teams = {{"", {}}, {"red", {1}}, {"green", {2, 3}}};
        return q;
    }
    void receive(const net::bytes& payload, u32 age = 0)
    {
        // Hands the bytes straight to the client, with no transport between. The age is the
        // packet's time under way, which the client adds to the host's time.
        client.receive_qsave(payload.data(), u32(payload.size()), age);
    }

    level_test::manual_clock clock;
    // Declared before the two cores, so it outlives them. Both use this one world: the host saves
    // from it and the client loads into it.
    net::event_world world;
    qsave_host host;
    qsave_client client;
    support::log_capture log;
};

TEST_F(quick_saves, the_host_writes_the_game_chunk_then_players_and_teams)
{
    host.players[1].name(str_shared("first"));
    // Moves the time away from its start, so the time in the save is not compared at the starting
    // value.
    clock.advance(777);
    const net::bytes written = payload_of(host.create_qsave());
    ASSERT_GE(written.size(), 13u + 5);
    EXPECT_EQ(written[0], 3) << "the session";
    EXPECT_EQ(net_packets::read_u32(written.data() + 1), engine.timing().engine_time());
    // The chunk's size stands at byte 9 and its data at byte 13. Five bytes of data end at 18,
    // where the player count begins.
    EXPECT_EQ(net_packets::read_u32(written.data() + 9), 5u) << "the chunk holds the game's save";
    EXPECT_EQ(net::bytes(written.begin() + 13, written.begin() + 18), world.save);
    EXPECT_EQ(net_packets::read_u32(written.data() + 18), 3u) << "the players";
    EXPECT_EQ(net_core::qsave_fault(written.data(), u32(written.size())), nullptr);

    // The joiner takes it whole.
    receive(written, 25);
    ASSERT_EQ(world.loaded_saves.size(), 1u);
    EXPECT_EQ(world.loaded_saves[0], world.save);
    EXPECT_EQ(client.session, 3);
    EXPECT_EQ(client.players[1].name(), str_shared("first"));

    world.can_save = false;
    EXPECT_FALSE(host.create_qsave()) << "a game that cannot be saved now sends nothing";
}

TEST_F(quick_saves, joiners_of_one_step_share_one_quick_save_and_move_on_to_loading)
{
    // Zeroed peers on the stack, enough for the host to see a peer on each slot. They end with
    // this test while the host lives on in the fixture, so the slots are cleared of them at the
    // end.
    ENetPeer peers[2] = {};
    world.map = str_shared("demo_map");
    for (u32 slot = 1; slot < 3; ++slot) {
        host.players[slot].peer = &peers[slot - 1];
        host.players[slot].state(net_player::connected);
    }
    host.update_players();
    // Two joiners move on in the same call, yet the game is asked to save once: the result is
    // shared within the step.
    EXPECT_EQ(world.saves, 1u) << "one quick save for both";
    for (u32 slot = 1; slot < 3; ++slot) {
        EXPECT_EQ(host.players[slot].state(), net_player::qsave_sent) << "map and quick save in one step";
        EXPECT_EQ(host.players[slot].next_event, host.host_event_progress());
    }

    // Not before the level runs: the player waits in state 2.
    world.running = false;
    // Sends slot 1 back to the start with the level stopped: it gets the map again, but the quick
    // save has to wait.
    host.players[1].state(net_player::connected);
    host.update_players();
    EXPECT_EQ(host.players[1].state(), net_player::map_sent);
    for (u32 slot = 1; slot < 3; ++slot)
        host.players[slot].peer = nullptr;
}

TEST_F(quick_saves, the_joiner_takes_session_clock_players_and_teams_and_loads)
{
    world.view = {0, 0, 0};
    receive(net::qsave_payload(good()), 40);
    EXPECT_EQ(client.session, 4);
    // 90000 + 40 = 90040. Without the age the client's clock would lag by the time the packet was
    // under way.
    EXPECT_EQ(client.server_time(), 90040u) << "the host's time plus the packet's age";
    ASSERT_EQ(world.loaded_saves.size(), 1u);
    EXPECT_EQ(world.loaded_saves[0], (std::vector<u8>{9, 8, 7}));
    EXPECT_EQ(client.players[0].name(), str_shared("host"));
    EXPECT_EQ(client.players[1].entity_id, 101);
    EXPECT_EQ(client.players[0].prop(1), 6);
    EXPECT_EQ(client.teams[2].name(), str_shared("green"));
    EXPECT_EQ(client.teams[2].prop(1), 3);
    EXPECT_EQ(client.players[2].state(), net_player::qsave_sent) << "the local record is loading";
    EXPECT_FALSE(log.has("invalid qsave"));
}

TEST_F(quick_saves, a_packet_the_joiner_cannot_hold_changes_nothing_and_leaves)
{
    struct refusal {
        const char* name;
        net::qsave q;
    };
    std::vector<refusal> cases;
    // Starts each case from a fresh good save and changes one thing, so a refusal can be put down
    // to that change.
    const auto with = [&](const char* name, auto change) {
        net::qsave q = good();
        change(q);
        cases.push_back({name, q});
    };
    with("an empty game chunk", [](net::qsave& q) { q.game.clear(); });
    // The size written in the packet no longer matches the three bytes of data. Near the top of 32
    // bits, adding an offset to it would wrap to a small number and seem to fit.
    with("a chunk size of 2^32-1", [](net::qsave& q) { q.chunk_size = 0xFFFFFFFF; });
    with("33 players", [](net::qsave& q) { q.player_count = 33; });
    with("no player", [](net::qsave& q) { q.players.clear(); });
    with("4 teams", [](net::qsave& q) { q.teams.push_back({"blue", {}}); });
    // The count says 4 while three records follow. This differs from 33, which is refused for
    // being too many players.
    with("a player count past the records", [](net::qsave& q) { q.player_count = 4; });
    with("a team count past the records", [](net::qsave& q) { q.team_count = 3, q.teams.pop_back(); });
    // With no properties the last four bytes of the payload are the count, 0; the loop below
    // writes 5 over its low byte.
    with("a team's properties past the data", [](net::qsave& q) { q.teams.back().props = {}; });
    for (const refusal& c : cases) {
        net::bytes payload = net::qsave_payload(c.q);
        // The last team's count says 5 values where none follow.
        if (std::string(c.name) == "a team's properties past the data")
            payload[payload.size() - 4] = 5;
        // One client serves all the cases, so the log and the loaded saves are emptied to keep one
        // refusal from passing for the next.
        log.clear();
        world.loaded_saves.clear();
        receive(payload);
        EXPECT_TRUE(log.has("invalid qsave, disconnecting!")) << c.name;
        EXPECT_TRUE(world.loaded_saves.empty()) << c.name << ": no quick load";
        // The session and the names are still those from before, so the whole packet has to be
        // checked before the first field is applied.
        EXPECT_EQ(client.session, 7) << c.name;
        EXPECT_EQ(client.players[0].name(), str_shared()) << c.name << ": no record half applied";
    }
    // Tries every length from 0 up to one byte short of the whole, so no cut at a field's edge can
    // pass as a complete save.
    const net::bytes whole = net::qsave_payload(good());
    for (u32 cut = 0; cut < whole.size(); ++cut)
        EXPECT_NE(net_core::qsave_fault(whole.data(), cut), nullptr) << "cut at " << cut;

    // The payload itself is well formed here and the refusal comes from the game. The client must
    // still be in session 7 afterwards.
    world.takes_save = false;
    log.clear();
    receive(whole);
    EXPECT_TRUE(log.has("invalid qsave, disconnecting!")) << "a save the game does not take";
    EXPECT_EQ(client.session, 7);
}

} // namespace
