// Player and team properties: the setter's growth, set-marks and change
// hook, the bit and delta forms, who may set them, the subscribers told
// over a copy of their list, the persistent values of the profile, and
// what a map's end does to the players' states.

#include <gtest/gtest.h>

#include <string>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "network/net_core.h"
#include "network/table_world.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

// Installs its world for as long as it lives. The end installs null and not the world that was
// there before, so two scopes must not overlap. Declare it ahead of any net_core, so that the core
// is destroyed first.
class world_scope {
public:
    world_scope() { net_world::install(&world); }
    ~world_scope() { net_world::install(nullptr); }
    vfx::net::table_world world;
};

// An offline session as unet: slot 0 acts as the host and queues nothing.
// Its end clears the peers, which are never dereferenced.
class offline_session {
public:
    // Runs after both members are built, so the world is already installed when the core connects.
    offline_session()
    {
        unet = &core;
        core.connect(nullptr);
    }
    // The made-up peer addresses go first, so that disconnect finds no peer to work on. unet is
    // reset last, since it must name the core while the core disconnects and must not outlive it.
    ~offline_session()
    {
        for (net_player& player : core.players)
            player.peer = nullptr;
        core.disconnect(0);
        unet = nullptr;
    }
    // Declared before the core and so destroyed after it: the core has an installed world for its
    // whole life.
    world_scope scope;
    net_core core;
};

// A distinct address that is not null even for n = 0, which gives 16. It may be stored and
// compared with null, but nothing may follow it.
net_player::net_peer fake_peer(u32 n)
{
    return reinterpret_cast<net_player::net_peer>(uintptr_t(16 + n));
}

// Subscribes to one property id and writes down each change it is told of as "old>new ", so a test
// can compare both the number of calls and their values.
class watch final : public itrigger_net_prop {
public:
    explicit watch(u32 id) : id(id) {}
    u32 prop_id() const override { return id; }
    void on_changed(const net_player*, int old_value, int new_value) override
    {
        told += std::to_string(old_value) + ">" + std::to_string(new_value) + " ";
        // Changes the subscriber list while the core is in the middle of telling it, which is the
        // case the copy of the list has to survive.
        if (leave_on_change && unet)
            unet->trigger_net_prop_unregister(this);
    }
    u32 id;
    std::string told;
    bool leave_on_change = false;
};

TEST(net_props, the_setter_grows_marks_and_tells_only_changes)
{
    world_scope scope;
    net_core core;
    unet = &core;
    core.connect(nullptr);
    net_player& record = core.players[0];
    watch seen(40);
    // The second registration is deliberate: the list does not merge duplicates, so one change is
    // told twice until the watch is unregistered.
    core.trigger_net_prop_register(&seen);
    core.trigger_net_prop_register(&seen);

    // Writes 0 where 0 is already read. The value alone could not show that it was set, so the
    // mark has to.
    ASSERT_TRUE(record.prop(2, 0, 0));
    EXPECT_TRUE(record.prop_is_set(2)) << "the same value is still marked set";
    // Id 40 is an index, so both lists must grow to 41 entries. The ids passed over, such as 39,
    // read 0 and stay unmarked.
    ASSERT_TRUE(record.prop(40, 5, 0));
    EXPECT_EQ(record.props.size(), 41u);
    EXPECT_EQ(record.props_set.size(), 41u);
    EXPECT_FALSE(record.prop_is_set(39));
    EXPECT_EQ(record.prop(39), 0);
    EXPECT_EQ(seen.told, "0>5 0>5 ") << "registered twice, told twice";
    ASSERT_TRUE(record.prop(40, 5, 0));
    EXPECT_EQ(seen.told, "0>5 0>5 ") << "no change, nobody told";

    core.trigger_net_prop_unregister(&seen);
    ASSERT_TRUE(record.prop(40, 6, 0));
    EXPECT_EQ(seen.told, "0>5 0>5 ") << "one unregister removes both entries";

    // The one that leaves is registered ahead of the one that stays. In a walk over the live list
    // its removal would move the next entry into its place, and that entry would be skipped.
    watch leaving(41);
    leaving.leave_on_change = true;
    watch staying(41);
    core.trigger_net_prop_register(&leaving);
    core.trigger_net_prop_register(&staying);
    ASSERT_TRUE(record.prop(41, 1, 0));
    EXPECT_EQ(staying.told, "0>1 ") << "told over a copy: a subscriber may leave inside its call";

    // Bit numbers wrap at 32: 33 mod 32 is 1, and 1 << 1 is 2. Clearing bit 1 therefore undoes
    // setting bit 33.
    ASSERT_TRUE(record.prop_bit_set(9, 33));
    EXPECT_EQ(record.prop(9), 2) << "bit 33 is bit 1";
    ASSERT_TRUE(record.prop_bit_clear(9, 1));
    EXPECT_EQ(record.prop(9), 0);
    // The delta form adds to the value in place: 0 + (-3) gives -3.
    ASSERT_TRUE(record.prop_change(9, -3));
    EXPECT_EQ(record.prop(9), -3);
    // The limit itself is the first id tried beyond the list; the setter answers false instead of
    // growing.
    EXPECT_FALSE(record.prop(name_props::property_limit, 1, 0)) << "an id the list cannot hold";
    core.disconnect(0);
    unet = nullptr;
}

TEST(net_props, a_client_sets_nothing)
{
    world_scope scope;
    net_core core;
    // No connect is called here, so the record that the property would land in has to be added by
    // hand.
    ASSERT_TRUE(core.players.push_back(net_player{}));
    core.host = reinterpret_cast<net_core::enet_host>(uintptr_t(2)); // any real host
    // The local slot is not 0, the host's slot, which together with the host pointer makes this
    // core a client.
    core.local_slot = 1;
    engine.network_mode = 1;
    core.net_prop({}, 3, 7);
    EXPECT_EQ(core.players[0].prop(3), 0);
    // The engine is shared with the tests that follow, so its mode goes back to 0. The made-up
    // host address is cleared before the core is destroyed.
    engine.network_mode = 0;
    core.host = nullptr;
    core.local_slot = -1;
}

TEST(net_props, persistent_values_come_from_the_profile_or_their_default)
{
    world_scope scope;
    // Must exist before connect, which fills its net_properties. The core is never handed this
    // object; the test sees the effect in the map alone.
    xbox_state profile;
    net_core core;
    unet = &core;
    core.connect(nullptr);
    EXPECT_EQ(core.players[0].prop(vfx::net::score_property), 0);
    ASSERT_EQ(profile.net_properties().size(), 1u) << "the empty map refilled with the default";
    EXPECT_EQ(profile.net_properties().get(vfx::net::score_property), 0);

    // A change of the persistent id lands in the record and in the profile. Id 3 lands in the
    // record only, so the profile's map stays at one entry.
    ASSERT_TRUE(core.players[0].prop(vfx::net::score_property, 9, 0));
    EXPECT_EQ(profile.net_properties().get(vfx::net::score_property), 9) << "the local user's change is kept";
    ASSERT_TRUE(core.players[0].prop(3, 4, 0));
    EXPECT_EQ(profile.net_properties().size(), 1u) << "only persistent ids";

    // The session's end drops the records, so the 9 read after the second connect can have come
    // only from the profile.
    core.disconnect(0);
    core.connect(nullptr);
    EXPECT_EQ(core.players[0].prop(vfx::net::score_property), 9);
    core.disconnect(0);
    unet = nullptr;
}

TEST(net_props, a_map_end_sends_active_players_back_to_connected)
{
    offline_session session;
    net_core& core = session.core;
    const net_player::estate states[] = {net_player::free, net_player::connected, net_player::map_sent,
                                          net_player::qsave_sent, net_player::ready, net_player::playing,
                                          net_player::left};
    // Matches the list above entry by entry: free and left stay as they are, and the other five
    // end as connected.
    const net_player::estate after[] = {net_player::free, net_player::connected, net_player::connected,
                                         net_player::connected, net_player::connected, net_player::connected,
                                         net_player::left};
    // State i goes to slot i + 1, because slot 0 is the host's own record from connect. Each
    // record also gets a property, so that the emptied list is a visible effect.
    for (u32 i = 0; i < 7; ++i) {
        ASSERT_TRUE(core.players.push_back(net_player{}));
        core.players[i + 1].state(states[i]);
        core.players[i + 1].peer = fake_peer(i);
        ASSERT_TRUE(core.players[i + 1].prop(2, 1, 0));
    }
    // With 1 the records stay in the list and are only taken back, while disconnect(0) empties the
    // list. The host's own slot stays ready.
    core.disconnect(1);
    EXPECT_EQ(core.players[0].state(), net_player::ready);
    for (u32 i = 0; i < 7; ++i) {
        EXPECT_EQ(core.players[i + 1].state(), after[i]) << "state " << u32(states[i]);
        EXPECT_TRUE(core.players[i + 1].props.empty());
    }
}

TEST(net_props, the_snapshot_record_and_the_quick_save_forms_read_back)
{
    world_scope scope;
    net_core core;
    unet = &core;
    core.connect(nullptr);
    ASSERT_TRUE(core.players.push_back(net_player{}));
    net_player& remote = core.players[1];
    remote.origin = {10.5f, 2.0f, -3.25f};
    remote.entity_id = 77;
    // State 5 must read back as playing and team 2 as green. The low 16 bits are filled with
    // 0x1234 so that the later check for 0 there shows they were left out and were not merely 0
    // from the start.
    remote.flags = (5u << net_player::state_shift) | (2u << net_player::team_shift) | net_player::spawn_flag_bit | 0x1234;
    remote.name(str_shared("far"));
    ASSERT_TRUE(remote.prop(4, -9, 0));

    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage());
    // The point passed here must be passed to player_load as well, since the position is expected
    // back as it was.
    core.player_save(1, *out, {10.0f, 0.0f, 0.0f});
    // The record has a fixed size, and the test relies on it: further down the first 12 bytes are
    // read again alone.
    ASSERT_EQ(out->size(), 12);
    // Three forms follow one another in a single storage, so they have to be read in the order
    // they were written: the record, the player's quick save, then the team's.
    core.player_qsave(1, *out);
    core.teams[2].name(str_shared("green"));
    ASSERT_TRUE(core.teams[2].prop(1, 8, 0));
    core.team_qsave(core.teams[2], *out);

    // A second core receives the data, so nothing can be right merely because it was still there.
    // unet is moved to it before it connects.
    net_core other;
    unet = &other;
    other.connect(nullptr);
    ASSERT_TRUE(other.players.push_back(net_player{}));
    vfs::reader_base in(out->begin(), out->size());
    other.player_load(1, in, {10.0f, 0.0f, 0.0f});
    const net_player& copy = other.players[1];
    EXPECT_FLOAT_EQ(copy.origin.x, 10.5f);
    EXPECT_FLOAT_EQ(copy.origin.z, -3.25f);
    EXPECT_EQ(copy.entity_id, 77);
    EXPECT_EQ(copy.state(), net_player::playing);
    EXPECT_EQ(copy.team(), net_player::team_green);
    EXPECT_TRUE(copy.spawn_flag());
    EXPECT_EQ(copy.flags & 0xFFFFu, 0u) << "ping and counter are not taken";
    other.player_qload(1, in);
    EXPECT_STREQ(copy.name().c_str(), "far");
    EXPECT_EQ(copy.prop(4), -9);
    EXPECT_TRUE(copy.prop_is_set(4));
    other.team_qload(other.teams[2], in);
    EXPECT_STREQ(other.teams[2].name().c_str(), "green");
    EXPECT_EQ(other.teams[2].prop(1), 8);

    // The local record keeps its own entity and state.
    vfs::reader_base again(out->begin(), 12);
    other.player_load(0, again, {0, 0, 0});
    EXPECT_EQ(other.players[0].entity_id, net_player::no_entity);
    EXPECT_EQ(other.players[0].state(), net_player::ready);

    // A count past the bytes there changes nothing.
    const u8 cut[] = {3, 0, 0, 0, 1, 0};
    // The first four bytes give a count of 3 and only two bytes follow. The list must be refused
    // before it is touched, so property 4 keeps its -9.
    vfs::reader_base short_list(cut, sizeof(cut));
    EXPECT_FALSE(other.players[1].props_load(short_list));
    EXPECT_EQ(copy.prop(4), -9);
    other.disconnect(0);
    // Each core disconnects while unet names it, so unet is handed back before the first core
    // ends.
    unet = &core;
    core.disconnect(0);
    unet = nullptr;
}

// The session listener and team-size listener in one journal.
class journal final : public iplayer_state_trigger, public iteam_size_listener {
public:
    void on_connect() override { note("connect"); }
    void on_map() override { note("map"); }
    void on_qload() override { note("qload"); }
    void on_ready() override { note("ready"); }
    void on_play() override { note("play"); }
    void on_disconnect(const gtl::weak_ptr<uobject>&) override { note("disconnect"); }
    // Notes the counts on both sides of the change. A player who moves between teams gives two
    // entries, one for the team left and one for the team joined.
    void on_team_size(u8 team, u32 old_count, u32 new_count) override
    {
        told += "team" + std::to_string(team) + " " + std::to_string(old_count) + ">" +
                std::to_string(new_count) + " ";
    }
    std::string told;

private:
    // Adds the slot the core is telling about, as in "map@1 ". It reads unet, so a listener of
    // this type may be called only while a session is up.
    void note(const char* step) { told += std::string(step) + "@" + std::to_string(unet->notified_player()) + " "; }
};

TEST(net_props, the_host_hands_out_the_map_then_the_quick_save_once_its_level_runs)
{
    offline_session session;
    net_core& core = session.core;
    vfx::net::table_world& world = session.scope.world;
    journal heard;
    ASSERT_TRUE(core.add_state_trigger(&heard));
    // Slot 1 connected with a peer, slot 2 connected without one, slot 3
    // ready: only slot 1 is sent the map.
    const net_player::estate states[] = {net_player::connected, net_player::connected, net_player::ready};
    for (u32 i = 0; i < 3; ++i) {
        ASSERT_TRUE(core.players.push_back(net_player{}));
        core.players[i + 1].state(states[i]);
        core.players[i + 1].peer = i == 1 ? nullptr : fake_peer(i);
    }
    // The world has no map name yet, so the connected player with a peer must not move either.
    core.update_players();
    EXPECT_EQ(core.players[1].state(), net_player::connected) << "no level, no map";
    world.map = str_shared("demo");
    core.update_players();
    EXPECT_EQ(core.players[1].state(), net_player::map_sent);
    EXPECT_STREQ(core.players[1].map_name.c_str(), "demo");
    EXPECT_EQ(core.players[2].state(), net_player::connected);
    EXPECT_EQ(core.players[3].state(), net_player::ready);
    EXPECT_EQ(heard.told, "map@1 ");

    gtl::intrusive_ptr<vfs::istorage> qsave(new vfs::istorage());
    const u8 body[] = {1, 2, 3};
    qsave->w(body, sizeof(body));
    // A value different from the joiner's own, so that finding 9 on slot 1 later proves it was
    // copied from the host's record.
    core.players[0].next_event = 9;
    core.player_send_qsave(1, qsave);
    EXPECT_EQ(core.players[1].state(), net_player::map_sent) << "the level does not run yet";
    world.running = true;
    // The level runs now, so the empty pointer is the one reason left for the player to stay at
    // map_sent.
    core.player_send_qsave(1, gtl::intrusive_ptr<vfs::istorage>());
    EXPECT_EQ(core.players[1].state(), net_player::map_sent) << "no quick save to send";
    core.player_send_qsave(1, qsave);
    EXPECT_EQ(core.players[1].state(), net_player::qsave_sent);
    EXPECT_EQ(core.players[1].next_event, 9) << "events follow from the host's own progress";
    EXPECT_EQ(heard.told, "map@1 qload@1 ");

    // The journal is destroyed before the session, whose destructor still disconnects. Left in the
    // list, it would be called after its end.
    core.remove_state_trigger(&heard);
}

// The difficulty (bits 5-8 of the word at bytes 4-5) of each slot packet
// queued, in order, as "slot:difficulty ".
std::string queued_slot_packets(net_core& core)
{
    // Reads the packets as bytes, low byte first, and not through the packet code, so a mistake in
    // that code cannot hide itself.
    std::string seen;
    for (const net_core::enet_event& record : core.send_queue) {
        // Other kinds of events in the queue are passed over, as are payloads that are not 8 bytes
        // long.
        if (record.kind != s32(net_packets::slot) || record.payload->size() != 8)
            continue;
        const u8* bytes = record.payload->begin();
        const u32 word = u32(bytes[4]) | u32(bytes[5]) << 8;
        // Difficulty 4 stands in the word as 4 << 5 = 0x80; shifting back by 5 and keeping four
        // bits gives 4 again. For slot 1 the entry is "1:4 ".
        seen += std::to_string(u32(bytes[0]) | u32(bytes[1]) << 8) + ":" + std::to_string((word >> 5) & 0xF) + " ";
    }
    // Drops everything, the events passed over included, so the next call reports only what was
    // queued after this one.
    core.send_queue.clear();
    return seen;
}

TEST(net_props, the_hosts_difficulty_and_survival_reach_its_clients_and_its_level)
{
    struct session_case {
        const char* what;
        s32 local_slot;
        bool network;
        const char* sent; // the slot packets of a new difficulty
        u32 applied;      // the level told of it
    };
    const session_case cases[] = {
        {"host of a network game", 0, true, "1:4 3:4 ", 1},
        {"single play: the level is told, nobody is sent", 0, false, "", 1},
        {"client: it only keeps the value", 1, true, "", 0},
    };
    // Both values are static and outlive the sessions, so they are kept here and put back at the
    // end for the other tests.
    const u8 difficulty_before = net_core::net_difficulty();
    const bool survival_before = net_core::net_survival_mode();
    for (const session_case& c : cases) {
        SCOPED_TRACE(c.what);
        offline_session session;
        net_core& core = session.core;
        vfx::net::table_world& world = session.scope.world;
        // Fixes the starting values before the slots exist. The counter is set to 0 afterwards,
        // because these calls may already have told the level.
        net_core::net_difficulty(2);
        net_core::net_survival_mode(false);
        world.difficulty_applied = 0;
        // Slot 1 and 3 have peers, slot 2 none; a client's slot 0 is its
        // host, to which no slot packet goes.
        for (u32 i = 0; i < 3; ++i) {
            ASSERT_TRUE(core.players.push_back(net_player{}));
            core.players[i + 1].peer = i == 1 ? nullptr : fake_peer(i);
        }
        core.players[0].peer = fake_peer(9);
        // In single play the host pointer stays as connect left it, which is the only thing that
        // separates that case from the first one.
        if (c.network)
            core.host = reinterpret_cast<net_core::enet_host>(uintptr_t(2));
        core.local_slot = c.local_slot;
        (void)queued_slot_packets(core);

        net_core::net_difficulty(2);
        EXPECT_EQ(queued_slot_packets(core), "") << "the same difficulty sends nothing";
        EXPECT_EQ(world.difficulty_applied, 0u);
        // From 2 to 4 is a real change. A network host queues one packet for slot 1 and one for
        // slot 3, giving "1:4 3:4 ", and skips slot 2, which has no peer.
        net_core::net_difficulty(4);
        EXPECT_EQ(net_core::net_difficulty(), 4);
        EXPECT_EQ(queued_slot_packets(core), c.sent);
        EXPECT_EQ(world.difficulty_applied, c.applied);
        net_core::net_survival_mode(true);
        EXPECT_TRUE(net_core::net_survival_mode());
        // The reader prints only the difficulty, so packets sent for survival look the same as
        // those sent for the difficulty before.
        EXPECT_EQ(queued_slot_packets(core), c.sent) << "survival goes in the same packet";
        EXPECT_EQ(world.difficulty_applied, c.applied) << "the level is not told of survival";
        net_core::net_survival_mode(true);
        EXPECT_EQ(queued_slot_packets(core), "");

        // Puts back the offline host and slot 0 before the session object ends, so that its
        // disconnect does not act on the made-up host address.
        core.host = net_core::offline_host;
        core.local_slot = 0;
    }
    unet = nullptr;
    // No session is left at this point, so only the static values change.
    net_core::net_difficulty(difficulty_before);
    net_core::net_survival_mode(survival_before);
}

TEST(net_props, a_freed_slot_is_reused_and_a_cleared_record_leaves_its_team)
{
    world_scope scope;
    net_core core;
    unet = &core;
    core.connect(nullptr);
    journal heard;
    ASSERT_TRUE(core.add_team_size_listener(&heard));
    for (u32 i = 0; i < 2; ++i)
        ASSERT_TRUE(core.players.push_back(net_player{}));
    core.players[1].state(net_player::left);
    core.players[2].state(net_player::playing);
    // Setting the team on the record itself tells no listener: the journal read below holds
    // nothing but the two lines of player_clear.
    core.players[2].team(net_player::team_green);
    ASSERT_TRUE(core.players[2].prop(3, 5, 0));
    core.player_empty(1);
    EXPECT_EQ(core.players[1].state(), net_player::free);

    // Green loses its one player, 1>0. Slots 0 and 1 were without a team, so that group grows from
    // 2 to 3. The team left is told first.
    core.player_clear(2);
    EXPECT_EQ(heard.told, "team2 1>0 team0 2>3 ");
    EXPECT_EQ(core.players[2].state(), net_player::free);
    EXPECT_EQ(core.players[2].team(), net_player::team_none);
    EXPECT_TRUE(core.players[2].props.empty());

    // The session's end clears every record, so the listeners hear the
    // teams empty.
    core.players[1].team(net_player::team_red);
    // Starts the journal afresh, so the next comparison covers the disconnect alone.
    heard.told.clear();
    core.disconnect(0);
    // Slot 1 is the one record still in a team. The two without a team change nothing when cleared
    // and are not told.
    EXPECT_EQ(heard.told, "team1 1>0 team0 2>3 ");
    EXPECT_TRUE(core.players.empty());
    core.remove_team_size_listener(&heard);
    unet = nullptr;
}

} // namespace
