// demo_net: a network session on this machine, without the game.
//
//   demo_net --host [--port N] [--seconds S]
//   demo_net --join ADDRESS [--port N] [--name TEXT] [--team T] [--score V] [--chat TEXT]
//            [--leave-after S]
//
// The host opens the port (a free one when none is given, printed as
// "demo_net: host: port N") and reports, one line each, a player who joined
// with a name, a team and the "score" property replicated, a player who
// left, and a client that went silent and was dropped while the host's
// frames ran on. A joiner names itself, keeps its score in the profile
// (sent to the host as its persistent value), chooses a team (printed as
// "demo_net: client: team T" once the host's team packet confirms it),
// reports readiness and, with --leave-after, leaves cleanly that many
// seconds after its readiness, and not before its chat line came back.
// The host offers a map name for a level, which every joiner is told
// (printed as "demo_net: client: told to load map 'NAME'").
//
// Every player plays a body of id 100 + slot (standing for its spawn). A
// joiner with --chat says the text to its team once it is ready: the host
// checks the line and forwards it ("demo_net: host: a team chat line from
// slot N was checked and forwarded"), and every machine of that team shows
// it ("demo_net: client: chat 'NAME: TEXT'"). A second after the first
// joiner is ready, the host prints the connection's averages (stats_avg).
// Both sides play session 1, which a joiner's quick save would bring.

#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "network/net_console.h"
#include "network/net_core.h"
#include "network/table_world.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct options {
    bool host = false;
    std::string address;
    u32 port = 0;
    std::string name = "demo_client";
    std::string chat;
    u32 team = 0;
    s32 score = 0;
    double leave_after = 0;
    double seconds = 30;
};

bool read_options(int argc, char** argv, options& out)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--host")
            out.host = true;
        else if (arg == "--join" && has_value)
            out.address = argv[++i];
        else if (arg == "--port" && has_value)
            out.port = u32(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--name" && has_value)
            out.name = argv[++i];
        else if (arg == "--team" && has_value)
            out.team = u32(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--chat" && has_value)
            out.chat = argv[++i];
        else if (arg == "--score" && has_value)
            out.score = s32(std::strtol(argv[++i], nullptr, 10));
        else if (arg == "--leave-after" && has_value)
            out.leave_after = std::strtod(argv[++i], nullptr);
        else if (arg == "--seconds" && has_value)
            out.seconds = std::strtod(argv[++i], nullptr);
        else
            return false;
    }
    return out.host != !out.address.empty() && out.team < net_packets::team_count;
}

void frame(net_core& core)
{
    engine.timing().update();
    core.update_net_input();
    core.update_serial();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

double since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// What the host has reported of each slot, and when its peer was last
// heard from (ENet's clock).
struct slot_watch {
    bool joined = false;
    bool left = false;
    u32 heard_ms = 0;
    u32 frames_at_heard = 0;
};

// The map the host offers: a joiner is told it in the host's serial step.
constexpr const char* demo_map = "demo_net_map";
constexpr u16 first_body = 100;
constexpr u8 demo_session = 1;

// Each ready or playing player plays its body.
void play_bodies(net_core& core)
{
    for (u32 slot = 0; slot < core.players.size(); ++slot)
        if (core.players[slot].entity_id == net_player::no_entity)
            core.players[slot].entity_id = u16(first_body + slot);
}

// A chat event the host accepted, while it waits in the log.
s32 chat_sender(const net_core& core)
{
    for (const net_core::timed_event& entry : core.events)
        if (entry.kind == net_events::kind_chat)
            return s32(entry.event.data()[2] & 0x1F);
    return -1;
}

int run_host(const options& opts, vfx::net::table_world& world)
{
    // The table stands in for a running level: its events apply at once.
    world.map = str_shared(demo_map);
    world.running = true;
    net_core core;
    unet = &core;
    engine.network_mode = 1;
    core.connect(nullptr);
    if (core.local_slot != 0) {
        std::printf("demo_net: host: no session\n");
        return 1;
    }
    std::printf("demo_net: host: port %u\n", u32(net_console::port()));
    std::fflush(stdout);
    core.session = demo_session;
    slot_watch slots[net_packets::slot_limit];
    bool dropped = false;
    bool chat_told = false;
    bool someone_left = false;
    bool stats_told = false;
    double first_ready = 0;
    u32 frames = 0;
    const auto start = clock_type::now();
    while (since(start) < opts.seconds && !(dropped && someone_left)) {
        frame(core);
        ++frames;
        play_bodies(core);
        // The connection's averages since the first joiner became ready,
        // once they cover more than a second of traffic both ways.
        if (!first_ready && core.players.size() > 1 && core.players[1].state() == net_player::ready)
            first_ready = since(start);
        if (const net_core::net_stats avg = core.stats_avg();
            !stats_told && first_ready && since(start) > first_ready + 1 && avg.received_packets && avg.sent_packets) {
            stats_told = true;
            std::printf("demo_net: host: stats_avg: rtt %u ms, received %u bytes and %u packets, sent %u bytes and %u "
                        "packets each second\n",
                        avg.rtt, avg.received_bytes, avg.received_packets, avg.sent_bytes, avg.sent_packets);
        }
        if (const s32 sender = chat_sender(core); sender >= 0 && !chat_told) {
            chat_told = true;
            std::printf("demo_net: host: a team chat line from slot %d was checked and forwarded\n", sender);
        }
        for (u32 slot = 1; slot < core.players.size(); ++slot) {
            const net_player& player = core.players[slot];
            slot_watch& watch = slots[slot];
            if (player.peer && (player.peer->lastReceiveTime != watch.heard_ms || !watch.heard_ms)) {
                watch.heard_ms = player.peer->lastReceiveTime;
                watch.frames_at_heard = frames;
                watch.left = false;
            }
            const s32 score = player.prop(vfx::net::score_property);
            if (!watch.joined && player.state() == net_player::ready && player.name().size() && player.team() &&
                score) {
                watch.joined = true;
                std::printf("demo_net: host: slot %u '%s' joined, team %u, property %d replicated\n", slot,
                            player.name().c_str(), u32(player.team()), score);
            }
            if (player.state() == net_player::left && !watch.left && watch.heard_ms) {
                watch.left = true;
                std::printf("demo_net: host: slot %u left (state 6)\n", slot);
                const u32 silence = enet_time_get() - watch.heard_ms;
                if (silence >= 3000 && frames - watch.frames_at_heard > 100) {
                    std::printf("demo_net: host: a silent client was dropped, the frames ran on\n");
                    dropped = true;
                } else {
                    someone_left = true;
                }
                watch.heard_ms = 0;
            }
        }
        std::fflush(stdout);
    }
    std::printf("demo_net: host: %u frames\n", frames);
    core.disconnect(0);
    unet = nullptr;
    return dropped && someone_left ? 0 : 1;
}

int run_client(const options& opts, vfx::net::table_world& world)
{
    xbox_state profile;
    if (opts.score)
        profile.net_properties().get(vfx::net::score_property) = opts.score;
    net_core core;
    unet = &core;
    console()->execute("name %s", opts.name.c_str());
    core.connect(opts.address.c_str());
    if (!core.host) {
        std::printf("demo_net: client: no session\n");
        return 1;
    }
    core.session = demo_session;
    bool announced = false;
    bool told_map = false;
    bool team_told = false;
    u32 chat_shown = 0;
    double ready_at = 0;
    double chat_at = 0;
    const auto start = clock_type::now();
    while (since(start) < opts.seconds) {
        frame(core);
        for (; chat_shown < world.chat.size(); ++chat_shown) {
            std::printf("demo_net: client: chat '%s'\n", world.chat[chat_shown].c_str());
            std::fflush(stdout);
        }
        if (!told_map && world.told_map.size()) {
            // The told map "loads" at once: the events of the level apply.
            told_map = true;
            world.running = true;
            std::printf("demo_net: client: told to load map '%s'\n", world.told_map.c_str());
            std::fflush(stdout);
        }
        if (core.local_slot <= 0)
            continue;
        const u32 slot = u32(core.local_slot);
        if (!announced) {
            announced = true;
            std::printf("demo_net: client: slot %u\n", slot);
            std::fflush(stdout);
            if (opts.team)
                core.change_team(slot, net_player::eteam(opts.team), true);
            core.send_ready();
            ready_at = since(start);
        }
        if (!team_told && opts.team && slot < core.players.size() && core.players[slot].team() == opts.team) {
            team_told = true;
            std::printf("demo_net: client: team %u\n", opts.team);
            std::fflush(stdout);
        }
        play_bodies(core);
        // Half a second after readiness the host has it and plays the body.
        if (!opts.chat.empty() && !chat_at && since(start) >= ready_at + 0.5) {
            core.send_chat(str_shared(opts.chat.c_str()), net_core::chat_team);
            chat_at = since(start);
        }
        const bool chat_back = opts.chat.empty() || chat_shown > 0;
        if (opts.leave_after > 0 && chat_back && since(start) >= ready_at + opts.leave_after)
            break;
    }
    core.disconnect(0);
    unet = nullptr;
    std::printf("demo_net: client: left\n");
    return announced ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    options opts;
    if (!read_options(argc, argv, opts)) {
        std::fprintf(stderr, "usage: demo_net --host [--port N] [--seconds S] | --join ADDRESS [--port N] "
                             "[--name TEXT] [--team 0-2] [--score V] [--chat TEXT] [--leave-after S] [--seconds S]\n");
        return 2;
    }
    static vfx::net::table_world world;
    for (u32 slot = 0; slot < net_packets::slot_limit; ++slot)
        world.add_body(u16(first_body + slot));
    engine.timing().initialize();
    net_world::install(&world);
    net_console::register_commands();
    const u32 port = opts.port ? opts.port : (opts.host ? vfx::net::free_udp_port() : net_console::protocol_port);
    console()->execute("net_port %u", port);
    const int status = opts.host ? run_host(opts, world) : run_client(opts, world);
    net_world::install(nullptr);
    return status;
}
