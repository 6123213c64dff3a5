// Game events between a host and three client processes on loopback: a
// client's hit on a host object is checked and applied on every machine in
// the host's order, a team chat line reaches the sender's team only (its
// teammate, not the other team), a client's script input and the host's
// flag capture reach the crate's script block on every machine, and the
// host's clone of the crate is made on every machine under the same ids.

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
#include <vector>

#include "network/event_world.h"
#include "network/net_console.h"
#include "network/net_core.h"
#include "network/net_packets.h"
#include "network/table_world.h"
#include "support/log_capture.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"

namespace events_loopback {

// The objects every machine has under the same ids: the first client's
// body, the host's crate it shoots.
constexpr u16 shooter = 100;
constexpr u16 crate = 101;
// The crate's script block, by its reference: the crate's first graph, its
// second block.
const net_events::vs_block_info crate_trigger{crate, 1};

void event_frame(net_core& core)
{
    engine.timing().update();
    core.update_net_input();
    core.update_serial();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// What a machine applied, one line each, in order.
std::string applied(const vfx::net::event_world& world)
{
    std::string out;
    for (const auto& hit : world.hits)
        out += "hit " + std::to_string(hit.target) + " " + std::to_string(int(hit.hit.power + 0.5f)) + "\n";
    for (const std::string& line : world.chat)
        out += "chat " + line + "\n";
    for (const auto& [key, block] : world.blocks)
        for (const std::string& line : block->told)
            out += "block " + line + "\n";
    for (const std::vector<u16>& made : world.clones) {
        out += "clone";
        for (u16 id : made)
            out.append(" ").append(std::to_string(id));
        out += "\n";
    }
    for (const std::string& line : world.signals)
        out += "signal " + line + "\n";
    return out;
}

class event_client {
public:
    event_client(vfx::net::event_world& world, net_player::eteam team)
    {
        int up[2];
        int down[2];
        EXPECT_EQ(pipe(up), 0);
        EXPECT_EQ(pipe(down), 0);
        pid = fork();
        if (pid == 0) {
            close(up[0]);
            close(down[1]);
            run(world, team, up[1], down[0]);
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        from_child = up[0];
        to_child = down[1];
        fcntl(from_child, F_SETFL, O_NONBLOCK);
    }
    ~event_client()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(from_child);
        close(to_child);
    }
    void poll()
    {
        char buffer[512];
        for (ssize_t got; (got = read(from_child, buffer, sizeof(buffer))) > 0;)
            seen.append(buffer, size_t(got));
    }
    bool said(const std::string& line) const { return seen.find(line + "\n") != std::string::npos; }
    void tell(char command) { EXPECT_EQ(write(to_child, &command, 1), 1); }

    pid_t pid = -1;
    std::string seen;

private:
    static void run(vfx::net::event_world& world, net_player::eteam team, int out, int in)
    {
        fcntl(in, F_SETFL, O_NONBLOCK);
        net_core core;
        unet = &core;
        core.connect("127.0.0.1");
        // The session number a joiner's quick save brings.
        core.session = 1;
        bool asked = false;
        bool joined_team = false;
        std::string told;
        for (;;) {
            event_frame(core);
            char command = 0;
            if (read(in, &command, 1) == 1)
                act(core, world, command);
            if (command == 'q')
                return;
            if (core.local_slot <= 0)
                continue;
            const u32 slot = u32(core.local_slot);
            // The first client plays the shooter (a spawn stands for it).
            if (core.players.size() > 1)
                core.players[1].entity_id = shooter;
            if (!asked) {
                asked = true;
                u_vector32<u8> bytes;
                EXPECT_TRUE(net_packets::write_team_choice(bytes, u16(slot), team));
                core.send_packet(core.players[0].peer, net_packets::team_choice, bytes.data(), bytes.size(), 1);
                core.send_ready();
                dprintf(out, "slot %u\n", slot);
            }
            if (core.players[slot].team() == team && !joined_team) {
                joined_team = true;
                dprintf(out, "team %u\n", u32(team));
            }
            const std::string now = applied(world);
            if (now.size() > told.size()) {
                dprintf(out, "%s", now.substr(told.size()).c_str());
                told = now;
            }
        }
    }
    static void act(net_core& core, vfx::net::event_world& world, char command)
    {
        if (command == 'h') {
            world.local_player = shooter;
            hit_info h;
            h.initiator = world.ref(shooter);
            h.power = 30;
            h.bone = 2;
            (void)core.send_hit(world.ref(crate), h, 0);
        } else if (command == 'c') {
            core.send_chat(str_shared("hello team"), net_core::chat_team);
        } else if (command == 'i') {
            core.send_input(crate_trigger, 7, 9, 3);
        } else if (command == 'q') {
            core.disconnect(0);
            unet = nullptr;
        }
    }

    int from_child = -1;
    int to_child = -1;
};

std::string log_lines(const support::log_capture& log)
{
    std::string all;
    for (const std::string& line : log.copy())
        all += line + "\n";
    return all;
}

bool run_host(net_core& host, double seconds, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        event_frame(host);
        if (done())
            return true;
    }
    return false;
}

TEST(loopback_events, a_clients_hit_chat_and_input_and_the_hosts_clone_and_signal_reach_every_machine_in_order)
{
    support::log_capture log;
    vfx::net::event_world world;
    world.add(shooter, {0, 0, 0}, true);
    world.add(crate, {0, 0, 5});
    vfx::net::script_block trigger;
    world.blocks[{crate, 0, 1}] = &trigger;
    const auto* named = reinterpret_cast<const vs::block*>(&trigger);
    world.block_keys.push_back({{crate, 0, 1}, named});
    net_console::register_commands();
    console()->execute("net_port %u", u32(vfx::net::free_udp_port()));
    engine.network_mode = 1;
    engine.timing().initialize();
    net_core host;
    unet = &host;
    host.connect(nullptr);
    ASSERT_EQ(host.local_slot, 0);
    host.session = 1;

    event_client red(world, net_player::team_red);
    ASSERT_TRUE(run_host(host, 10, [&] { red.poll(); return red.said("slot 1") && red.said("team 1"); })) << red.seen;
    event_client green(world, net_player::team_green);
    ASSERT_TRUE(run_host(host, 10, [&] {
        green.poll();
        return green.said("slot 2") && green.said("team 2") && host.players.size() > 2 &&
               host.players[1].state() == net_player::ready && host.players[2].state() == net_player::ready;
    })) << green.seen;
    event_client mate(world, net_player::team_red);
    ASSERT_TRUE(run_host(host, 10, [&] {
        mate.poll();
        return mate.said("slot 3") && mate.said("team 1") && host.players.size() > 3 &&
               host.players[3].state() == net_player::ready;
    })) << mate.seen;
    host.players[1].entity_id = shooter;

    red.tell('h');
    ASSERT_TRUE(run_host(host, 10, [&] { return !world.hits.empty(); }))
        << "the host checks, queues, applies: " << log_lines(log);
    EXPECT_EQ(world.hits[0].target, crate);
    EXPECT_EQ(world.hits[0].hit.initiator.get(), world.ref(shooter).get());
    red.tell('c');
    ASSERT_TRUE(run_host(host, 10, [&] {
        red.poll();
        green.poll();
        mate.poll();
        return red.said("chat noname: hello team") && mate.said("chat : hello team") && green.said("hit 101 30");
    })) << red.seen << "|" << green.seen << "|" << mate.seen;
    // The teammate knows no name of slot 1's: names come with a joiner's
    // quick save, which these clients do without.
    EXPECT_NE(mate.seen.find("hit 101 30\nchat : hello team\n"), std::string::npos)
        << "the teammate in the host's order: " << mate.seen;
    EXPECT_NE(red.seen.find("hit 101 30\nchat noname: hello team\n"), std::string::npos) << "the host's order: " << red.seen;
    // The green client had the hit forwarded with the chat line after it.
    for (int i = 0; i < 20; ++i)
        (void)run_host(host, 0.01, [] { return false; }), green.poll();
    EXPECT_EQ(green.seen.find("chat"), std::string::npos) << "a team line for the other team: " << green.seen;
    EXPECT_TRUE(world.chat.empty()) << "the host has no team";
    EXPECT_EQ(applied(world), "hit 101 30\n");

    // A client's script input, then the host's flag capture: the crate's
    // block is told on every machine.
    red.tell('i');
    ASSERT_TRUE(run_host(host, 10, [&] {
        red.poll();
        green.poll();
        return !trigger.told.empty() && red.said("block input 7 9 3") && green.said("block input 7 9 3");
    })) << red.seen << "|" << green.seen;
    host.send_ctf(world.ref(shooter), named, true);
    ASSERT_TRUE(run_host(host, 10, [&] {
        red.poll();
        green.poll();
        return trigger.told.size() > 1 && red.said("block ctf 100 left") && green.said("block ctf 100 left");
    })) << red.seen << "|" << green.seen;
    EXPECT_EQ(trigger.told, (std::vector<std::string>{"input 7 9 3", "ctf 100 left"}));

    // The host's clone of the crate: a child and its root under the ids the
    // host drew, made on every machine under those ids.
    u_vector<net_clone_item> items;
    ASSERT_TRUE(items.push_back({crate, 300, 301}));
    ASSERT_TRUE(items.push_back({crate, 301, net_clone_item::no_id}));
    host.send_clone(world.ref(crate), items, world.ref(crate), {}, {}, 0, net_clone_origin{});
    ASSERT_TRUE(run_host(host, 10, [&] {
        red.poll();
        green.poll();
        mate.poll();
        return !world.clones.empty() && red.said("clone 300 301") && green.said("clone 300 301") &&
               mate.said("clone 300 301");
    })) << red.seen << "|" << green.seen << "|" << mate.seen;
    EXPECT_EQ(world.clones, (std::vector<std::vector<u16>>{{300, 301}}));

    // A signal of the host's from the crate's script graph reaches that
    // graph on every machine.
    host.send_signal(0xABCD, str_shared(), crate, 2, 1);
    const std::string told = "signal 43981 from 101 graph 2 scope 1";
    ASSERT_TRUE(run_host(host, 10, [&] {
        red.poll();
        green.poll();
        return !world.signals.empty() && red.said(told) && green.said(told);
    })) << red.seen << "|" << green.seen;
    EXPECT_EQ(world.signals, (std::vector<std::string>{told.substr(7)}));

    red.tell('q');
    green.tell('q');
    mate.tell('q');
    host.disconnect(0);
    unet = nullptr;
    engine.network_mode = 0;
}

} // namespace events_loopback
