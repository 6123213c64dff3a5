// The packet layer over ENet: the host's creation and end, the input and
// output steps, and the send queue.

#include <enet/enet.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "core/log/log.h"
#include "network/net_console.h"
#include "network/net_core.h"
#include "network/net_packets.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// ENet starts a peer's round trip at 500 ms; the protocol's peers expect
// 50 ms after every reset.
constexpr u32 start_round_trip_ms = 50;
// A silent peer is dropped within this time.
constexpr u32 peer_timeout_min_ms = 5000;
constexpr u32 peer_timeout_max_ms = 10000;
// What one peer can make the host hold.
constexpr size_t maximum_packet_size = 256 * 1024;
constexpr size_t maximum_waiting_data = 1024 * 1024;
// A client creates its host with this limit too, so there it covers the server and the other
// players.
constexpr size_t peer_limit = 32;
// receive_peer_address asks for the same number when one client connects to another.
constexpr size_t channel_count = 4;

void tune_peer(ENetPeer* peer)
{
    peer->roundTripTime = start_round_trip_ms;
    peer->lastRoundTripTime = start_round_trip_ms;
    // A limit of 0 makes ENet use its own default for that value; only the two times are set here.
    enet_peer_timeout(peer, 0, peer_timeout_min_ms, peer_timeout_max_ms);
}

bool enet_ready()
{
    // ENet is started once, on the first call. A failure is remembered, so later calls fail too
    // without another attempt.
    static const bool ready = enet_initialize() == 0;
    if (!ready)
        rlog("! net: ENet could not start");
    return ready;
}

// Builds a packet with the type byte in front of the data: type 3 with 10 bytes gives 11 bytes.
// dispatch_receive takes the byte off again.
ENetPacket* enet_packet_create2(u8 type, const void* data, size_t length, u32 flags)
{
    // In this mode ENet uses the caller's memory directly, so there is no room to add the type and
    // the data goes out as it stands.
    if (flags & ENET_PACKET_FLAG_NO_ALLOCATE)
        return enet_packet_create(data, length, flags);
    ENetPacket* packet = enet_packet_create(nullptr, length + 1, flags);
    if (!packet)
        return nullptr;
    // Without data the caller gets a buffer to fill itself: its contents are not set, and its
    // length goes back to the one asked for.
    if (!data) {
        packet->dataLength = length;
        return packet;
    }
    packet->data[0] = type;
    std::memcpy(packet->data + 1, data, length);
    return packet;
}

} // namespace

s32 net_core::now_ms()
{
    // Time counts from the first call, which therefore returns about 1.
    static const auto start = std::chrono::steady_clock::now();
    const auto since = std::chrono::steady_clock::now() - start;
    // Never 0, which means "the input step runs".
    return s32(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) + 1;
}

net_core::~net_core()
{
    // Queued jobs hold a pointer to this object, so they have to finish before anything is taken
    // down.
    wait_network_steps();
    if (state())
        disconnect(0);
}

void net_core::wait_network_steps()
{
    m_network_jobs.wait(engine.pool());
}

// Without an address this opens a host on the configured port; with one it joins that host. The
// member host is set only on success, so a failed attempt destroys what it made and leaves the
// member as it was.
bool net_core::open_host(const char* address)
{
    if (!enet_ready())
        return false;
    const u16 port = net_console::port();
    ENetAddress bind{};
    bind.host = ENET_HOST_ANY;
    // A joiner binds any free port: the host's may be taken on its machine.
    bind.port = address ? 0 : port;
    ENetHost* made = enet_host_create(&bind, peer_limit, channel_count, 0, 0);
    if (!made) {
        rlog("! net: cannot open UDP port %u: %s", u32(bind.port), std::strerror(errno));
        return false;
    }
    // Both ends must use the same compression, so joiner and host set it here alike.
    enet_host_compress_with_range_coder(made);
    made->maximumPacketSize = maximum_packet_size;
    made->maximumWaitingData = maximum_waiting_data;
    if (!address) {
        host = made;
        return true;
    }
    char name[256];
    u32 length = 0;
    // The name ends at the first space or after 255 characters: 'server 1234' resolves 'server'.
    // The port comes from the console setting, not from this text.
    while (address[length] && address[length] != ' ' && length + 1 < sizeof(name)) {
        name[length] = address[length];
        ++length;
    }
    name[length] = 0;
    ENetAddress target{};
    target.port = port;
    if (enet_address_set_host(&target, name) != 0) {
        rlog("! net: cannot resolve '%s'", name);
        enet_host_destroy(made);
        return false;
    }
    // The call returns before the connection stands; success or failure arrives later as an event
    // of the input step.
    ENetPeer* peer = enet_host_connect(made, &target, channel_count, net_packets::accept_constant);
    if (!peer) {
        rlog("! net: cannot start a connection to '%s'", name);
        enet_host_destroy(made);
        return false;
    }
    tune_peer(peer);
    host = made;
    // On a client, slot 0 stands for the host; its peer is how later packets are recognised as the
    // host's.
    if (grow_players(0))
        players[0].peer = peer;
    return true;
}

void net_core::close_host()
{
    if (!host || host == offline_host)
        return;
    // The peers live inside the ENet host, so the players' pointers are cleared before it is
    // destroyed.
    for (net_player& player : players)
        if (player.peer) {
            enet_peer_disconnect_now(player.peer, 0);
            player.peer = nullptr;
        }
    enet_host_destroy(host);
}

// ---- the send queue ------------------------------------------------------------------------------

void net_core::send_packet(net_player::net_peer peer, u32 type, const void* data, u32 length, u8 channel)
{
    if (!peer)
        return;
    gtl::intrusive_ptr<vfs::istorage> payload(new vfs::istorage());
    payload->w(data, length);
    send_packet(peer, type, payload, channel);
}

// Only queues the packet; send_batch hands it to ENet in the next output step. The record shares
// the payload, so its bytes must not change after this call.
void net_core::send_packet(net_player::net_peer peer, u32 type, const gtl::intrusive_ptr<vfs::istorage>& payload,
                           u8 channel)
{
    if (!peer || !host || host == offline_host)
        return;
    enet_event record;
    // In the send queue, kind holds the packet type, whereas in the input queue it holds the ENet
    // event type.
    record.kind = s32(type);
    record.peer = peer;
    record.channel = channel;
    record.payload = payload;
    threading::scoped_lock<threading::spin_lock> hold(queue_lock);
    if (!send_queue.push_back(std::move(record)))
        rlog("! net: the send queue is full, packet %u dropped", type);
}

void net_core::send_packet(u32 slot, u32 type, const void* data, u32 length, u8 channel)
{
    if (slot < players.size())
        send_packet(players[slot].peer, type, data, length, channel);
}

void net_core::broadcast_packet(u32 type, const gtl::intrusive_ptr<vfs::istorage>& payload, u8 channel, u32 except)
{
    for (u32 slot = 0; slot < players.size(); ++slot)
        if (s32(slot) != local_slot && slot != except && players[slot].peer)
            send_packet(players[slot].peer, type, payload, channel);
}

// ---- the network steps ---------------------------------------------------------------------------

void net_core::update_net_input()
{
    if (!state())
        return;
    input_done_ms.store(0, std::memory_order_release);
    // The job is counted before the pool gets it, so a wait that follows cannot miss it.
    m_network_jobs.queued();
    engine.pool().add_sep(fastdelegate::MakeDelegate<&net_core::run_input_job>(this));
}

void net_core::run_input_job()
{
    update_net_input_mt();
    m_network_jobs.finished();
}

void net_core::run_output_job()
{
    update_net_output_mt();
    m_network_jobs.finished();
}

// Drains what ENet has ready, without waiting, into input_queue for update_input on the main
// thread. enet_lock is held throughout, and queue_lock is taken inside it for each event.
void net_core::update_net_input_mt()
{
    threading::scoped_lock<threading::mutex> hold(enet_lock);
    ENetEvent event;
    while (host && host != offline_host && enet_host_service(host, &event, 0) > 0) {
        enet_event record;
        record.kind = s32(event.type);
        record.peer = event.peer;
        record.data = event.data;
        if (event.peer) {
            record.address = event.peer->address.host;
            record.port = event.peer->address.port;
            record.rtt = u16(event.peer->roundTripTime);
        }
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            // The record outlives the ENet packet, which is destroyed here, so the bytes move to
            // storage of their own.
            record.payload = new vfs::istorage();
            record.payload->w(event.packet->data, u32(event.packet->dataLength));
            enet_packet_destroy(event.packet);
        }
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            tune_peer(event.peer);
            // A peer with the wrong connect data is dropped at once, and the main thread hears
            // nothing of it.
            if (local_slot == 0 && event.data != net_packets::accept_constant) {
                rlog("[net] invalid CRC for incoming connection %X:%d, disconnecting", record.address,
                     s32(record.port));
                enet_peer_disconnect_now(event.peer, 0);
                continue;
            }
        }
        threading::scoped_lock<threading::spin_lock> queue(queue_lock);
        // ENet reuses peer structures, so events still queued for this one must not be taken for a
        // later connection's. The rest close up in place: peers A, B, A, C without A leave B, C.
        // The disconnect itself is added after them.
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            u32 kept = 0;
            for (u32 i = 0; i < input_queue.size(); ++i)
                if (input_queue[i].peer != event.peer)
                    input_queue[kept++] = std::move(input_queue[i]);
            (void)input_queue.resize(kept);
        }
        if (!input_queue.push_back(std::move(record)))
            rlog("! net: the input queue is full, an event of kind %d dropped", s32(event.type));
    }
    input_done_ms.store(now_ms(), std::memory_order_release);
}

void net_core::send_batch()
{
    {
        // Swapping the queues keeps the lock short: others can queue new packets while this batch
        // goes out.
        threading::scoped_lock<threading::spin_lock> hold(queue_lock);
        if (send_queue.empty())
            return;
        send_queue_out.clear();
        std::swap(send_queue, send_queue_out);
    }
    if (is_client()) {
        s8 allowed[16];
        std::memcpy(allowed, net_packets::cs_restrictions, sizeof(allowed));
        // A client may send only so many packets of a type in one batch, and a negative allowance
        // means no limit. Going from the newest back keeps the latest: with an allowance of 1 and
        // three queued, the first two are dropped.
        for (u32 i = send_queue_out.size(); i-- > 0;) {
            enet_event& record = send_queue_out[i];
            s8& left = allowed[u32(record.kind) & 15];
            if (left == 0) {
                record.peer = nullptr;
                record.payload.reset();
            } else if (left > 0) {
                --left;
            }
        }
    }
    // Records emptied above are skipped, and the type is checked because send_now uses it as an
    // index into the flags.
    for (enet_event& record : send_queue_out)
        if (record.peer && record.payload && u32(record.kind) < net_packets::type_count)
            send_now(record.peer, u8(record.kind), *record.payload, record.channel);
    send_queue_out.clear();
}

void net_core::send_now(net_player::net_peer peer, u8 type, const vfs::istorage& payload, u8 channel)
{
    if (payload.size() <= 0)
        return;
    // The flag is cleared because the payload has no type byte and may be released as soon as the
    // batch is cleared.
    ENetPacket* packet = enet_packet_create2(type, payload.begin(), size_t(payload.size()),
                                             net_packets::flags[type] & ~u32(ENET_PACKET_FLAG_NO_ALLOCATE));
    if (!packet) {
        rlog("! net: no memory for packet %u", u32(type));
        return;
    }
    // ENet takes over the packet only when the send succeeds; after a failure it still belongs to
    // this code.
    if (enet_peer_send(peer, channel, packet) != 0)
        enet_packet_destroy(packet);
}

void net_core::update_net_output_mt()
{
    threading::scoped_lock<threading::mutex> hold(enet_lock);
    // Tested again under the lock, because the host may have changed since the job was queued.
    if (!host || host == offline_host)
        return;
    send_batch();
    send_snapshots();
    // Puts the queued packets and the snapshots on the wire now, instead of at the next service
    // call.
    enet_host_flush(host);
    stats_update();
}

// Runs both steps on the calling thread, for a caller that cannot wait for the frame's jobs.
void net_core::update_network_mt()
{
    if (!state())
        return;
    update_net_input_mt();
    update_net_output_mt();
}

void net_core::update_serial()
{
    // Without a session the event queues still have to be worked off and cleaned up each frame.
    if (!state()) {
        update_queues();
        cleanup_events();
        return;
    }
    // The previous output step and this frame's input step.
    wait_network_steps();
    update_input();
    // The dispatch may have ended the session (the host was lost).
    if (!state())
        return;
    update_players();
    update_queues();
    // The output goes every second frame (the loader's steps and a map's
    // announcement send at once).
    if (engine.frame() % 2 != 0)
        return;
    send_events();
    if (local_slot == 0)
        cleanup_events();
    // What the output job sends is prepared here on the main thread, before the job is queued. The
    // wait at the next call keeps the two from overlapping.
    prepare_output();
    build_snapshots();
    m_network_jobs.queued();
    engine.pool().add(fastdelegate::MakeDelegate<&net_core::run_output_job>(this));
}
