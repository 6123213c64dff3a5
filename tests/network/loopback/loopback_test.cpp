// A host and clients on loopback, each client a process of its own (a fork
// of the test): slots, addresses, names, properties, teams, readiness, a
// refused connection, a clean leave with its slot reused, and a client
// stopped with SIGSTOP that the host drops while its frames run on.

#include <enet/enet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "network/net_console.h"
#include "network/net_core.h"
#include "network/net_packets.h"
#include "network/table_world.h"
#include "support/log_capture.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

using vfx::net::score_property;
// Index of the property the host sets on slot 2. The client's prop_watch returns it from prop_id,
// so both sides must name the same one.
constexpr u32 host_property = 3;

// Host and clients step through the same frame. The 5 ms sleep yields the processor to the other
// processes and caps a loop at about 200 frames a second, so a 10 second wait is at most about
// 2000 frames.
void frame(net_core& core)
{
    core.update_net_input();
    core.update_serial();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// One client process: what it sees goes up its pipe as lines.
class client_process {
public:
    // The fork copies the test's memory, so the world must be installed, its map set and net_port
    // chosen before a client is built; the child gets all three from its copy.
    client_process(const char* name, bool choose_team)
    {
        // Each pipe runs one way: up carries the child's report lines, down carries the test's
        // one-letter commands.
        int up[2];
        int down[2];
        EXPECT_EQ(pipe(up), 0);
        EXPECT_EQ(pipe(down), 0);
        pid = fork();
        if (pid == 0) {
            close(up[0]);
            close(down[1]);
            run(name, choose_team, up[1], down[0]);
            // Leaves without destructors, exit handlers or a flush of copied stdio buffers, so the
            // child never goes on into the rest of the test body it was forked from.
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        from_child = up[0];
        to_child = down[1];
        // With no data waiting, read now returns -1 at once. A blocking read in poll would stall
        // the host's frames, and the client could then wait for a host that waits for it.
        fcntl(from_child, F_SETFL, O_NONBLOCK);
    }
    ~client_process()
    {
        // A failed fork leaves pid at -1, and kill with -1 would signal every process the user may
        // signal.
        if (pid > 0) {
            // SIGKILL also ends a child that is stopped, and waitpid then reaps it so that no
            // zombie stays behind.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(from_child);
        close(to_child);
    }
    // Reads what the child wrote since the last call.
    void poll()
    {
        char buffer[512];
        // Ends on an empty pipe (-1) as well as on a closed one (0). A line may arrive in two
        // reads, which is why the text is appended and never parsed here.
        for (ssize_t got; (got = read(from_child, buffer, sizeof(buffer))) > 0;)
            seen.append(buffer, size_t(got));
    }
    // The newline belongs to the match, so "slot 1" is not found in "slot 12" or in a line read
    // only halfway. The text is never cleared: once true, the answer stays true.
    bool said(const std::string& line) const { return seen.find(line + "\n") != std::string::npos; }
    void tell(char command) { EXPECT_EQ(write(to_child, &command, 1), 1); }

    pid_t pid = -1;
    std::string seen;

private:
    class prop_watch final : public itrigger_net_prop {
    public:
        explicit prop_watch(int out) : out(out) {}
        u32 prop_id() const override { return host_property; }
        void on_changed(const net_player*, int old_value, int new_value) override
        {
            // dprintf writes straight to the pipe without a stdio buffer, so the line is there for
            // the next poll and _exit loses nothing.
            dprintf(out, "prop %d -> %d\n", old_value, new_value);
        }
        int out;
    };

    static void run(const char* name, bool choose_team, int out, int in)
    {
        // The command pipe is read in every frame and must not hold the client's network steps
        // while the test is silent.
        fcntl(in, F_SETFL, O_NONBLOCK);
        xbox_state profile;
        // Set before connecting; this is the 5 the host later expects in its own record of slot 1.
        profile.net_properties().get(score_property) = 5;
        net_core core;
        // Until here the child's unet still points at its copy of the host's core.
        unet = &core;
        prop_watch watch(out);
        core.trigger_net_prop_register(&watch);
        console()->execute("name %s", name);
        core.connect("127.0.0.1");
        bool reported_slot = false;
        bool reported_map = false;
        bool asked = false;
        u32 peers_reported = 0;
        net_player::eteam team = net_player::team_none;
        for (;;) {
            frame(core);
            char command = 0;
            // An empty pipe gives -1 and a closed one 0, so just a byte that was really read can
            // end the client.
            if (read(in, &command, 1) == 1 && command == 'q') {
                // Leaving by disconnect, not by simply ending the process, is what makes this a
                // clean leave for the host.
                core.disconnect(0);
                unet = nullptr;
                return;
            }
            // The cast holds because the test installs a table_world before the fork.
            const auto* world = static_cast<const vfx::net::table_world*>(net_world::installed());
            if (!reported_map && world->told_map.size()) {
                dprintf(out, "map %s\n", world->told_map.c_str());
                reported_map = true;
            }
            // Slot 0 is the host's and -1 means no session, so the reports below wait for a slot
            // of 1 or more.
            if (core.local_slot <= 0)
                continue;
            const u32 slot = u32(core.local_slot);
            if (!reported_slot) {
                dprintf(out, "slot %u\n", slot);
                reported_slot = true;
            }
            // Starts at 1 to pass over the host. One bit per slot makes each peer reported once:
            // in slot 1, seeing peer 2 sets the mask to 4. The shift needs slot numbers below 32.
            for (u32 other = 1; other < core.players.size(); ++other)
                if (other != slot && core.players[other].peer && !(peers_reported & (1u << other))) {
                    peers_reported |= 1u << other;
                    dprintf(out, "peer %u\n", other);
                }
            // Compares with the team last reported, so the first line appears when the team leaves
            // team_none, and later ones at each change seen.
            if (core.players[slot].team() != team) {
                team = core.players[slot].team();
                dprintf(out, "team %u\n", u32(team));
            }
            if (choose_team && !asked) {
                // Set before sending, so the choice and the ready report go out once however many
                // frames follow.
                asked = true;
                u_vector32<u8> bytes;
                EXPECT_TRUE(net_packets::write_team_choice(bytes, u16(slot), net_player::team_red));
                core.send_packet(core.players[0].peer, net_packets::team_choice, bytes.data(), bytes.size(), 1);
                core.send_ready();
            }
        }
    }

    int from_child = -1;
    int to_child = -1;
};

class size_watch final : public iteam_size_listener {
public:
    void on_team_size(u8 team, u32 old_count, u32 new_count) override
    {
        // One entry per call, as team:old>new; the first player on team 1 gives "1:0>1 ".
        told += std::to_string(team) + ":" + std::to_string(old_count) + ">" + std::to_string(new_count) + " ";
    }
    std::string told;
};

class ready_watch final : public iplayer_state_trigger {
public:
    void on_connect() override {}
    void on_map() override {}
    void on_qload() override {}
    // The callback carries no slot, so it asks the core in unet, which must be the host's while
    // the host's frames run.
    void on_ready() override { ready_slot = unet ? unet->notified_player() : -1; }
    void on_play() override {}
    void on_disconnect(const gtl::weak_ptr<uobject>&) override {}
    s32 ready_slot = -1;
};

std::string log_lines(const support::log_capture& log)
{
    std::string all;
    for (const std::string& line : log.copy())
        all += line + "\n";
    return all;
}

// Runs host frames until `done` or the deadline; false at the deadline.
bool run_until(net_core& host, u32& frames, double seconds, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested after a frame, so at least one frame runs even if it already held.
    // The steady clock keeps the deadline free of wall clock changes.
    while (std::chrono::steady_clock::now() < deadline) {
        frame(host);
        ++frames;
        if (done())
            return true;
    }
    return false;
}

TEST(loopback, clients_join_report_and_leave)
{
    vfx::net::table_world world;
    net_world::install(&world);
    net_console::register_commands();
    const u16 port = vfx::net::free_udp_port();
    console()->execute("net_port %u", u32(port));

    support::log_capture log;
    net_core host;
    unet = &host;
    engine.network_mode = 1;
    // A null address opens a session as host: slot 0 and an ENet host of its own, both checked
    // next.
    host.connect(nullptr);
    ASSERT_EQ(host.local_slot, 0);
    ASSERT_NE(host.host, nullptr);
    // Both listeners are registered before the first client exists, so its team change and its
    // readiness cannot be missed.
    size_watch sizes;
    ASSERT_TRUE(host.add_team_size_listener(&sizes));
    ready_watch ready;
    ASSERT_TRUE(host.add_state_trigger(&ready));
    u32 frames = 0;

    // The host's level: a joiner is told its map in the host's serial step.
    world.map = str_shared("loop_map");
    // The first client must hold slot 1 before the second starts; otherwise the slot numbers
    // expected below would depend on which process connects first.
    client_process first("demo_client", true);
    ASSERT_TRUE(run_until(host, frames, 10, [&] {
        first.poll();
        return first.said("slot 1") && first.said("map loop_map");
    })) << first.seen;
    client_process second("second", false);
    ASSERT_TRUE(run_until(host, frames, 10, [&] {
        first.poll();
        second.poll();
        return second.said("slot 2") && second.said("peer 1") && first.said("peer 2");
    })) << first.seen << second.seen;

    // The size is tested first because the records of slots 1 and 2 may be read only once the
    // table has three entries.
    ASSERT_TRUE(run_until(host, frames, 10, [&] {
        return host.players.size() > 2 && host.players[1].name() == str_shared("demo_client") &&
               host.players[2].name() == str_shared("second") && host.players[1].prop(score_property) == 5 &&
               host.players[1].team() == net_player::team_red && host.players[1].state() == net_player::ready;
    })) << "names (10), the persistent score (11), the team (13) and readiness (12) reach the host";
    EXPECT_EQ(ready.ready_slot, 1) << "on_ready told for slot 1";
    EXPECT_NE(sizes.told.find("1:0>1"), std::string::npos) << sizes.told;
    ASSERT_TRUE(run_until(host, frames, 10, [&] { first.poll(); return first.said("team 1"); }))
        << "packet 9 brings the team back: " << first.seen;

    ASSERT_TRUE(host.players[2].prop(host_property, 42, 0));
    ASSERT_TRUE(run_until(host, frames, 10, [&] { second.poll(); return second.said("prop 0 -> 42"); }))
        << "a host change (7) reaches a client's subscriber: " << second.seen;

    // A connection with other connect data is refused and gets no slot.
    {
        ENetHost* stranger = enet_host_create(nullptr, 1, 4, 0, 0);
        ASSERT_NE(stranger, nullptr);
        // ENet needs the same compressor at both ends to read a packet, so the refusal waited for
        // comes from the connect data.
        enet_host_compress_with_range_coder(stranger);
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = port;
        // This only queues the request. It leaves when enet_host_service runs in the loop below,
        // with a timeout of 0 so that the host's frames go on.
        ASSERT_NE(enet_host_connect(stranger, &address, 4, 0x1234), nullptr);
        EXPECT_TRUE(run_until(host, frames, 10, [&] {
            ENetEvent event;
            enet_host_service(stranger, &event, 0);
            return log.has("[net] invalid CRC for incoming connection");
        })) << log_lines(log);
        enet_host_destroy(stranger);
        // The table still holds the host and two clients, slots 0 to 2.
        EXPECT_EQ(host.players.size(), 3u) << "no slot for it";
    }

    first.tell('q');
    ASSERT_TRUE(run_until(host, frames, 10, [&] { return host.players[1].state() == net_player::left; }))
        << "a leaver goes to state 6";
    EXPECT_EQ(host.players[1].team(), net_player::team_none);
    client_process third("third", false);
    ASSERT_TRUE(run_until(host, frames, 10, [&] { third.poll(); return third.said("slot 1"); }))
        << "the left slot whose object is gone is taken again: " << third.seen;

    // A stopped process keeps its socket but answers nothing, so the host has to notice the
    // silence by itself; no leave message comes.
    kill(second.pid, SIGSTOP);
    const u32 before = frames;
    EXPECT_TRUE(run_until(host, frames, 20, [&] { return host.players[2].state() == net_player::left; }))
        << "a silent client is dropped";
    // More than 100 frames at 5 ms each means the host kept stepping for over half a second
    // instead of blocking on the silent client.
    EXPECT_GT(frames - before, 100u) << "the host's frames ran on meanwhile";
    kill(second.pid, SIGCONT);

    host.disconnect(0);
    EXPECT_EQ(host.host, nullptr);
    EXPECT_EQ(host.local_slot, -1);
    // The core and the world are locals of this test, so the global pointers to them are cleared
    // before they go out of scope.
    unet = nullptr;
    net_world::install(nullptr);
}

TEST(loopback, a_port_taken_or_a_name_unknown_leaves_no_session)
{
    vfx::net::table_world world;
    net_world::install(&world);
    net_console::register_commands();
    const u16 port = vfx::net::free_udp_port();
    console()->execute("net_port %u", u32(port));
    net_core first;
    engine.network_mode = 1;
    first.connect(nullptr);
    ASSERT_EQ(first.local_slot, 0);

    // Starts after the first host is up, so the messages found below come from the two attempts
    // that fail.
    support::log_capture log;
    net_core second;
    // Uses the same net_port value, which the first host still holds open.
    second.connect(nullptr);
    EXPECT_TRUE(log.has("! net: cannot open UDP port")) << "the port is the first host's";
    EXPECT_EQ(second.host, nullptr);
    EXPECT_EQ(second.local_slot, -1);

    net_core joiner;
    // The .invalid domain is reserved and has no addresses, so the lookup fails on a machine with
    // or without a network.
    joiner.connect("no-such-host.invalid");
    EXPECT_TRUE(log.has("! net: cannot resolve 'no-such-host.invalid'"));
    EXPECT_EQ(joiner.host, nullptr);
    EXPECT_EQ(joiner.local_slot, -1);
    first.disconnect(0);
    engine.network_mode = 0;
    net_world::install(nullptr);
}

} // namespace
