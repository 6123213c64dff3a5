// A joiner on loopback, a process of its own (a fork of the test), follows
// a running game: it is connected, told the map and given the host's quick
// save in one step of the host's, loads it (the host's objects where the
// host has them) and reports ready (state 4);
// the crate the host moves is
// followed by the joiner's copy through snapshots, and each side's view
// position reaches the other.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "network/event_world.h"
#include "network/net_console.h"
#include "network/net_core.h"
#include "network/table_world.h"
#include "support/log_capture.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"

namespace join_loopback {

constexpr u16 crate = 101;
constexpr u16 joiner_body = 120;

void join_frame(net_core& core)
{
    engine.timing().update();
    core.update_net_input();
    core.update_serial();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class joiner {
public:
    explicit joiner(vfx::net::event_world& world)
    {
        int up[2];
        EXPECT_EQ(pipe(up), 0);
        pid = fork();
        if (pid == 0) {
            close(up[0]);
            run(world, up[1]);
            _exit(0);
        }
        close(up[1]);
        from_child = up[0];
        fcntl(from_child, F_SETFL, O_NONBLOCK);
    }
    ~joiner()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(from_child);
    }
    void poll()
    {
        char buffer[512];
        for (ssize_t got; (got = read(from_child, buffer, sizeof(buffer))) > 0;)
            seen.append(buffer, size_t(got));
    }
    bool said(const std::string& line) const { return seen.find(line + "\n") != std::string::npos; }

    pid_t pid = -1;
    std::string seen;

private:
    // Reports each state of its own record, the crate's place when it
    // stands where the host puts it last (x 7), and the host's view.
    static void run(vfx::net::event_world& world, int out)
    {
        net_core core;
        unet = &core;
        world.has_view = true;
        world.view = {-3, 4, 1};
        world.controlled = joiner_body;
        world.where[crate] = {0, 0, 0};
        core.connect("127.0.0.1");
        u32 told_state = 0;
        bool told_crate = false, told_view = false;
        for (;;) {
            join_frame(core);
            if (!core.state())
                return;
            if (core.local_slot <= 0 || u32(core.local_slot) >= core.players.size())
                continue;
            const u32 state = core.players[u32(core.local_slot)].state();
            if (world.told_map.size()) {
                dprintf(out, "map %s\n", world.told_map.c_str());
                world.told_map = str_shared();
            }
            if (state == net_player::qsave_sent && !world.loaded_saves.empty()) {
                const _vec3<float> loaded = world.where[crate];
                dprintf(out, "loaded, session %u, crate at (%.1f, %.1f, %.1f)\n", u32(core.session), loaded.x,
                        loaded.y, loaded.z);
                world.loaded_saves.clear();
                core.loader_finished();
            }
            if (state != told_state)
                dprintf(out, "state %u\n", told_state = state);
            const _vec3<float> at = world.where[crate];
            if (!told_crate && std::fabs(at.x - 7.0f) < 0.05f && std::fabs(at.z - 2.0f) < 0.05f)
                told_crate = true, dprintf(out, "crate followed\n");
            const _vec3<float> host_view = core.players[0].origin;
            if (!told_view && std::fabs(host_view.x - 10.0f) < 0.05f && std::fabs(host_view.y - 20.0f) < 0.05f)
                told_view = true, dprintf(out, "host view\n");
        }
    }

    int from_child = -1;
};

bool run_host(net_core& host, double seconds, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        join_frame(host);
        if (done())
            return true;
    }
    return false;
}

TEST(loopback_join, a_joiner_loads_the_quick_save_and_follows_the_host_through_snapshots)
{
    support::log_capture log;
    vfx::net::event_world world;
    world.map = str_shared("demo_map");
    world.add(crate, {1, 0, 2});
    world.add(joiner_body, {0, 0, 0});
    world.places_in_save = true;
    net_console::register_commands();
    console()->execute("net_port %u", u32(vfx::net::free_udp_port()));
    engine.network_mode = 1;
    engine.timing().initialize();
    net_core host;
    unet = &host;
    host.connect(nullptr);
    ASSERT_EQ(host.local_slot, 0);
    host.session = 2;
    host.relevant_register(world.ref(crate));
    world.has_view = true;
    world.view = {10, 20, 30};

    joiner client(world);
    ASSERT_TRUE(run_host(host, 20, [&] {
        client.poll();
        return client.said("state 4") && host.players.size() > 1 && host.players[1].state() == net_player::ready;
    })) << client.seen;
    // Connected, told the map and given the quick save in one step of the
    // host's (the crate where the host has it), then ready once the load
    // finished.
    EXPECT_EQ(client.seen.find("map demo_map\nloaded, session 2, crate at (1.0, 0.0, 2.0)\nstate 3\n"), 0u)
        << client.seen;
    EXPECT_TRUE(client.said("state 4")) << client.seen;
    host.players[1].entity_id = joiner_body;

    world.where[crate] = {7, 0, 2};
    ASSERT_TRUE(run_host(host, 20, [&] {
        client.poll();
        const _vec3<float> seen = host.players[1].origin;
        return client.said("crate followed") && client.said("host view") && std::fabs(seen.x + 3.0f) < 0.05f &&
               std::fabs(seen.y - 4.0f) < 0.05f;
    })) << client.seen;

    host.disconnect(0);
    unet = nullptr;
    engine.network_mode = 0;
}

} // namespace join_loopback
