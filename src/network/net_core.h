#pragma once
// The network core: one process-wide object, unet, that the start-up makes
// for the run, holding the session and serving single play through the
// same player and property interface.
//
// A session is offline (host is the offline marker, local slot 0: single
// play), hosting (an ENet host on "net_port", local slot 0) or joining (an
// ENet host on a free port, the local slot -1 until the host's slot packet
// names it). The host is the authority: it picks the slots, sets property
// values and replicates them; a client reports only its name, persistent
// values, team choice and readiness. The player table is indexed by slot;
// three team records sit beside it. What the core needs of objects, the
// level and the property table goes through net_world (net_world.h). The
// wire form is net_packets.h's.
//
// The operations stay virtual, so that a test stands in for the parts it
// is not about; net_server's instance is null until a server is made.
//
// Threads: everything runs on the main thread except the two network
// steps. The input step (the task pool's separate ring, or the loader's
// thread) and the output step (the pool) hold enet_lock ("ENet locker")
// for their whole run, and so do disconnect(0) and the dispatcher around
// each ENet call; ENet is used nowhere else. queue_lock guards input_queue,
// send_queue and send_queue_out, held only to append, swap or remove:
// packets may be queued from any thread. input_done_ms is written by the
// input step and read by the main thread. The serial step waits for both
// steps before it dispatches.

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/fs/storage.h"
#include "core/threading/mutex.h"
#include "core/threading/taskpool.h"
#include "core/types.h"
#include "network/net_capture.h"
#include "network/net_clone_item.h"
#include "network/net_clone_target.h"
#include "network/net_event.h"
#include "network/net_loot.h"
#include "network/net_packets.h"
#include "network/net_player.h"
#include "network/net_world.h"

struct hit_info;
class uobject;
namespace ucover {
class cover;
}

// Who asked for a clone request: the script block told of the first copy
// (none for the level's own clones; the event carries its reference), and
// what a player respawn needs (its kind, 0 for a plain copy; the team; the
// network player by its slot in the player table, no_player for none).
struct net_clone_origin {
    static constexpr u32 no_player = 0xFFFFFFFF;
    const vs::block* block = nullptr;
    int spawn = 0;
    u8 team = 0;
    u32 player = no_player;
};

// A script block that follows the network steps of the players; the host's
// core tells it (net_core::notify_player_step).
class iplayer_state_trigger {
public:
    virtual void on_connect() = 0;
    virtual void on_map() = 0;
    virtual void on_qload() = 0;
    virtual void on_ready() = 0;
    virtual void on_play() = 0;
    // The object of the player who leaves.
    virtual void on_disconnect(const gtl::weak_ptr<uobject>& player) = 0;

protected:
    ~iplayer_state_trigger() = default;
};

class net_player;
// A script block told of a player property's changes (on_changed with the
// old and the new value), subscribed by prop_id (0xFFFFFFFF none).
class itrigger_net_prop {
public:
    virtual u32 prop_id() const = 0;
    virtual void on_changed(const net_player* player, int old_value, int new_value) = 0;

protected:
    ~itrigger_net_prop() = default;
};

class itrigger_team_prop {
public:
    virtual u32 prop_id() const = 0;
    virtual void on_changed(u8 team, int old_value, int new_value) = 0;

protected:
    ~itrigger_team_prop() = default;
};

// Told when a team's member count changes.
class iteam_size_listener {
public:
    virtual void on_team_size(u8 team, u32 old_count, u32 new_count) = 0;

protected:
    ~iteam_size_listener() = default;
};

// A team's record: a bare name and properties, whose changes the core
// replicates.
class net_team final : public name_props {
public:
    u8 index = 0;

private:
    void on_prop_changed(u32 id, s32 old_value, s32 new_value, int quiet) override;
};

class net_core {
public:
    net_core() = default;
    net_core(const net_core&) = delete;
    net_core& operator=(const net_core&) = delete;
    // Ends a network session still running.
    virtual ~net_core();

    // The engine's multiplayer mode: 0 in single play. Set by the loading
    // screen's map description before a level loads; the level reads its
    // multiplayer tables by it (3 is a multiplayer mode without level
    // weapon tables).
    static void mp(s32 mode) { s_mp_mode.store(mode, std::memory_order_relaxed); }
    static s32 mp() { return s_mp_mode.load(std::memory_order_relaxed); }
    // The game difficulty (0 to 5) and the survival mode of the game being
    // played, which the console variables g_game_difficulty and
    // g_survival_mode set; they hold without a core. A change made on the
    // host (unet's local slot 0, single play too) goes to every client in
    // its slot packet; a new difficulty is then applied by the level
    // (net_world::apply_difficulty). A client only stores what it is told.
    // Main thread.
    static void net_difficulty(u8 difficulty);
    static u8 net_difficulty() { return s_difficulty.load(std::memory_order_relaxed); }
    static void net_survival_mode(bool on);
    static bool net_survival_mode() { return s_survival_mode.load(std::memory_order_relaxed); }

    // ---- the session ----------------------------------------------------------
    // The ENet host (an opaque handle here), null without a session; the
    // offline marker in a session without network.
    using enet_host = struct _ENetHost*;
    static inline enet_host const offline_host = reinterpret_cast<enet_host>(uintptr_t(1));
    enet_host host = nullptr;
    // This machine's own record: -1 without a session and while joining; 0
    // on the host and offline.
    s32 local_slot = -1;
    // The session counter 0..6; 7 none yet.
    u8 session = 7;
    // Set once this machine reported its readiness to the host.
    s32 ready_sent = 1;
    // The engine frame of the last "config_save" request; -1 none.
    s32 config_save_frame = -1;

    // The serial half's network work, once a frame (and before a save).
    // Without a network session the due game events apply and the applied
    // ones go (update_queues, cleanup_events). In one it first waits for
    // the input step (helping the pool), dispatches what it took and stops
    // when that ended the session; then the players move on
    // (update_players) and the due events apply (update_queues); then,
    // every second frame, the events go out (send_events) and those every
    // player has go (cleanup_events), what the output step reads is
    // copied (prepare_output) and the output step is queued: the batch,
    // the snapshots, the flush and the statistics.
    virtual void update_serial();
    // After each frame of a network game: queues the input step on the task
    // pool's separate ring.
    virtual void update_net_input();
    // A map load starts: on the host, the connected players are told the
    // map and the session counter advances.
    virtual void on_map(const char* map);
    // Each loading frame, on the loader's thread: the input step, then the
    // output step.
    virtual void update_network_mt();
    // A load has ended: a joiner that received its quick save is ready.
    virtual void loader_finished();
    // Non-zero while a network session (hosting or joining) runs.
    virtual u32 state() const { return host && host != offline_host ? 1 : 0; }
    // Starts a session: offline without an address in single play, hosting
    // without one in a network mode, joining the host at the address
    // (up to its first blank) otherwise. A session already running only
    // restores the local player's persistent values.
    virtual void connect(const char* address);
    // keep != 0: the map ended, the session and its connections stay and
    // every active player goes back to being sent the next map. keep = 0:
    // the session ends.
    virtual void disconnect(u32 keep);
    // The host was lost (a client): the menus show the disconnect page.
    void on_error();
    // A client reports its readiness: state 4 and packet 12 to the host.
    void send_ready();
    // Names the local player and tells the peers.
    void net_name(const str_shared& name);
    // The session counter's next value, 6 wrapping to 0.
    u8 next_session();
    // The default network properties again.
    virtual void net_props_apply_def();
    // A network property of an object's player record (outside a network
    // game record 0's, whatever the object): a whole value, a change, one
    // bit. Only the host sets values: nothing on a client or for no player.
    virtual void net_prop(const gtl::weak_ptr<uobject>& object, u32 property, int value);
    virtual void net_prop_change(const gtl::weak_ptr<uobject>& object, u32 property, int delta);
    virtual void net_prop_bit(const gtl::weak_ptr<uobject>& object, u32 property, u32 bit, bool value);
    // Drops the events not yet handled (a level's tear-down); queued
    // clones give their reserved ids back first.
    virtual void clear_events();

    // The network player record of a game object, or null: outside a
    // network game record 0 when the object is the level's player (or both
    // are empty); in a network game the record whose entity id is the
    // object's.
    virtual const net_player* find_player(const gtl::weak_ptr<uobject>& object) const;
    // As find_player_idx_history: any mode, the two previous ids too.
    const net_player* find_player_history(const gtl::weak_ptr<uobject>& object) const;
    // The entity played from the slot (net_player::entity): the level's
    // player for record 0 outside a network game, else the record's object
    // (looked up by its id when the cache is empty); empty for a slot
    // outside the table.
    virtual gtl::weak_ptr<uobject> player_entity(u32 slot) const;
    // The slot of the network player whose entity id is the object's;
    // 0xFFFFFFFF when none. Outside a network game the level's player is
    // slot 0.
    virtual u32 find_player_idx(const gtl::weak_ptr<uobject>& object) const;
    // The same, matching the two previous entity ids of a record too.
    u32 find_player_idx_history(const gtl::weak_ptr<uobject>& object) const;
    // The name of the object's player record, else the object's own name.
    str_shared player_nick(const gtl::weak_ptr<uobject>& object) const;
    // The identity byte of the player now in the slot (the connection
    // counter) and its name.
    virtual u8 player_identity(u32 slot) const { return slot < players.size() ? players[slot].counter() : 0; }
    virtual str_shared player_name(u32 slot) const
    {
        return slot < players.size() ? players[slot].name() : str_shared();
    }

    // The use modes of send_use. Explode, arm and disarm go out from the
    // host only and come back as the target's net_explode, net_arm and
    // net_disarm.
    enum euse_mode : u32 {
        use_begin = 0,
        use_end = 1,
        use_begin_end = 2,
        use_replace = 3,
        use_begin_take = 4,
        use_explode = 5,
        use_arm = 6,
        use_disarm = 7,
        // A medkit's injected ampoule is spent: the target's net_med.
        use_med = 8,
        // A player's call-out of what it points at: the user's
        // net_apply_use_info(used, value).
        use_info = 11
    };
    // This process runs as a network client (joining or joined).
    virtual bool is_client() const { return host && host != offline_host && local_slot != 0; }
    // The local record's slot: -1 without a session, 0 on the host and
    // offline, the player's slot on a client.
    virtual s32 local_player_index() const { return local_slot; }
    // A network game runs: the engine's mode word is non-zero.
    static bool network_game();
    // "net_friendly_fire": players may hurt their own team.
    static bool friendly_fire();
    // ---- the server's clock --------------------------------------------------
    // How much engine time since the last stamp a client adds to it: a
    // client that hears nothing for longer holds its clock rather than run
    // ahead of the server.
    static constexpr u32 server_time_drift_max = 2000;
    // Milliseconds of the server's clock: the engine time on the host and
    // until a stamp arrived; on a client the last stamp plus the engine time
    // since it arrived, at most server_time_drift_max of it.
    u32 server_time() const;
    // A client's clock took a stamp of the server's since it joined.
    bool server_time_synchronised() const { return m_stamped; }
    // A synchronisation stamp from the server, received at the engine time
    // `local_now`.
    void server_time_stamp(u32 server_ms, u32 local_now);

    // ---- the packet layer -----------------------------------------------------
    // A received ENet event, or a packet queued to be sent.
    struct enet_event {
        // Received: 1 connect, 2 disconnect, 3 receive. Queued: the type.
        s32 kind = 0;
        net_player::net_peer peer = nullptr;
        // The peer's IPv4 address (network order), port and round trip;
        // 0xFFFF each without a peer. Received events only.
        u32 address = 0xFFFF;
        u16 port = 0xFFFF;
        u16 rtt = 0xFFFF;
        // Queued packets only.
        u8 channel = 0;
        // Received: the whole packet, its type byte first. Queued: the
        // payload alone, shared by the records of one broadcast.
        gtl::intrusive_ptr<vfs::istorage> payload;
        // Received: the connect data.
        u32 data = 0;
    };
    // Queues a packet for the output step; nothing for a null peer or
    // without a network session. Any thread.
    void send_packet(net_player::net_peer peer, u32 type, const void* data, u32 length, u8 channel);
    void send_packet(net_player::net_peer peer, u32 type, const gtl::intrusive_ptr<vfs::istorage>& payload,
                     u8 channel);
    void send_packet(u32 slot, u32 type, const void* data, u32 length, u8 channel);
    // To every player with a peer but the local slot and `except`.
    void broadcast_packet(u32 type, const gtl::intrusive_ptr<vfs::istorage>& payload, u8 channel, u32 except);
    // The input step (a pool worker, or the loader's thread): under
    // enet_lock, services the host without waiting and queues its events.
    void update_net_input_mt();
    // The dispatcher (main thread): takes the input queue whole and
    // handles its records in order.
    void update_input();
    // The output step: under enet_lock, sends the queued batch and flushes.
    void update_net_output_mt();
    // Milliseconds since the process started, the clock of packet ages.
    static s32 now_ms();
    // 0 while the input step runs, else when it last finished (1 at first).
    std::atomic<s32> input_done_ms{1};
    // Held around every use of the ENet host.
    threading::mutex enet_lock{"ENet locker"};
    // Guards the three queues, held only to append, swap or remove.
    threading::spin_lock queue_lock;
    u_vector<enet_event> input_queue;
    u_vector<enet_event> send_queue;
    u_vector<enet_event> send_queue_out;

    // ---- the player table ---------------------------------------------------
    // One record per slot; the slot is the record's index.
    u_vector<net_player> players;

    // The three team records, 0 no team, 1 and 2 the sides.
    net_team teams[net_packets::team_count];
    // Resets the three team records (names and values emptied).
    void reset_teams();

    // ---- players' connection states (host: with the session listeners) ----
    void player_connect(u32 slot);
    void player_map(u32 slot, const char* map);
    void player_server_ready(u32 slot, bool clear_team, bool notify);
    void player_play(u32 slot, u16 entity);
    void player_disconnect(u32 slot);
    // The host hands the slot's player the quick save (packet 4's payload,
    // one storage shared by the joiners of a frame) once the level runs:
    // it then takes the events from the host's own progress and is loading
    // (state 3). Nothing without a peer, a quick save or a running level;
    // the per-frame step tries again.
    void player_send_qsave(u32 slot, const gtl::intrusive_ptr<vfs::istorage>& qsave);
    // Host: the slot may be reused (state 0).
    void player_empty(u32 slot);
    // The record leaves its team (the team-size listeners are told) and is
    // replaced by a fresh one.
    void player_clear(u32 slot);
    // The host's ready form: the player whose object it is is ready (its
    // team cleared on request) and the session listeners are told.
    void send_ready(const gtl::weak_ptr<uobject>& object, bool clear_team);
    // The serial step's players: the local player's live body, once it
    // plays one, is the level's control and view entity (a level's own
    // player keeps them until then); the local record takes the view
    // position as its origin (update_local_origin); on the host each player with a
    // peer moves on while it can: a connected one is sent the running
    // level's map, one whose map was sent gets the quick save (one made
    // per step, shared).
    void update_players();
    void update_local_body();
    // The engine's current view position into the local record's origin.
    void update_local_origin();
    // The record's object, live.
    bool player_entity_alive(u32 slot) const;

    // ---- stored forms of players and teams ----------------------------------
    // The 12-byte snapshot record: three half floats of the record's origin
    // less `origin`, the entity id, the flags word (the ping refreshed from
    // the peer first).
    void player_save(u32 slot, vfs::istorage& out, const _vec3<float>& origin);
    // The record's bytes from its parts (the flags word as it goes out).
    static void write_player_record(vfs::istorage& out, const _vec3<float>& at, u16 entity, u32 flags,
                                    const _vec3<float>& origin);
    // The flags word with the ping (half the peer's round trip) in bits 0-7.
    static u32 flags_with_ping(u32 flags, net_player::net_peer peer);
    // Reads it back: the origin always; entity id and state unless the
    // record is the local player's; a differing team with its
    // notification; the spawn flag. Ping and counter are not taken.
    void player_load(u32 slot, vfs::reader_base& in, const _vec3<float>& origin);
    // The joiner's quick-save forms: a player's origin, name, snapshot
    // record and properties; a team's name and properties.
    void player_qsave(u32 slot, vfs::istorage& out);
    void player_qload(u32 slot, vfs::reader_base& in);
    static void team_qsave(const net_team& team, vfs::istorage& out);
    static void team_qload(net_team& team, vfs::reader_base& in);

    // ---- replicated properties --------------------------------------------
    // The change hooks of player and team records: save the local user's
    // persistent value, replicate from the host, tell the subscribers over
    // a copy of their list.
    void net_prop_changed(net_player& player, u32 id, s32 old_value, s32 new_value, int quiet);
    void team_prop_changed(u8 team, u32 id, s32 old_value, s32 new_value);
    // Packet 7 or 8 with {index, id, value}: a client to the host, the host
    // to every other player.
    void send_prop_changed(u32 type, u32 index, u32 id, s32 value);
    // The local user's persistent value into the profile; "config_save"
    // once a frame while a level runs.
    void props_save(u32 id, s32 value);
    // The local record takes the profile's persistent values (defaults for
    // the missing), refills the profile and, on a client, reports them.
    void restore_persistent();
    // Packet 11 with the profile's values, on a client.
    void send_client_props();
    // Packet 6 for the slot to every player but the host and the slot.
    void send_props_pack(u32 slot, const net_packets::client_cfg_prop& map);
    // Stores the team when it differs and runs team_changed.
    void change_team(u32 slot, net_player::eteam team, bool echo);
    // The team of the slot changed from `old` (stored already): a client's
    // own choice goes to the host (echo), the team-size listeners are
    // told, the host sends packet 9 to the player.
    void team_changed(u32 slot, net_player::eteam old, bool echo);
    // Subscriptions by prop_id(); unregistering removes every entry.
    void trigger_net_prop_register(itrigger_net_prop* trigger);
    void trigger_net_prop_unregister(itrigger_net_prop* trigger);
    void trigger_team_prop_register(itrigger_team_prop* trigger);
    void trigger_team_prop_unregister(itrigger_team_prop* trigger);
    [[nodiscard]] bool add_team_size_listener(iteam_size_listener* listener);
    void remove_team_size_listener(const iteam_size_listener* listener);
    // The slot of a record of the table; 0xFFFFFFFF for another.
    u32 slot_of(const net_player& player) const;

    // ---- player-state triggers -----------------------------------------------
    // Raw pointers: a trigger leaves before it goes. False when full.
    [[nodiscard]] bool add_state_trigger(iplayer_state_trigger* trigger);
    // Removes every entry of the trigger, moving the last entry into each
    // freed place.
    void remove_state_trigger(const iplayer_state_trigger* trigger);
    u32 state_trigger_count() const { return m_state_triggers.size(); }
    // The steps of a player's network life, in the order they are taken.
    enum class player_step : u8 { connect, map, qload, ready, play, disconnect };
    // A player's step. On the host only (local player slot 0): publishes the
    // slot as notified_player, tells every state trigger in list order (the
    // count read again after each call, so a trigger may leave from inside
    // it), then sets it back to -1. A disconnect is told before the slot is
    // cleared and hands over the slot's object.
    void notify_player_step(u32 slot, player_step step);
    // The slot whose step is being told; -1 at any other moment.
    s32 notified_player() const { return m_notified_player; }

    // Sends (client) or receives (host) a use of `used` by `user`: modes
    // 5 to 7 from the host only, the others only for the level's player
    // (or no user and no player) outside an offline session.
    virtual void send_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, euse_mode mode,
                          u8 extra);
    // A throw of `thrown` out of `thrower`'s hands, with the start point and
    // angles, a time (16 bits travel; 0xFFFF stands for all ones), five
    // flags (bits 0 to 4) and a speed (as a half float). Answers 1 when the
    // event went out or was queued, 0 when it was dropped; the thrown
    // object's can_be_thrown and net_throw carry it out. Outside an
    // offline session a thrower must be the level's player.
    virtual u32 send_throw(const gtl::weak_ptr<uobject>& thrower, const gtl::weak_ptr<uobject>& thrown,
                           const _vec3<float>& origin, const _vec3<float>& angles, u32 time, int f0, int f1, int f2,
                           int f3, int f4, float speed);
    // ---- loot events (net_loot.h) ----
    // A taker's loot from a loot source: a client sends the 14-byte event
    // to the server; the server checks it (net_loot::check), queues it and
    // applies it through the source's net_loot.
    virtual void send_loot(const gtl::weak_ptr<uobject>& taker, const gtl::weak_ptr<uobject>& bundle,
                           const loot_info& loot);

    // ---- the relevance set: what the host's snapshots carry -----------------
    // Threads: registration and removal on the thread that spawns,
    // attaches or unloads the object; selection and reset at the serial
    // step's end (build_snapshots); the dispatcher adds and drops a slot's
    // keys on the main thread. All hold relevance_lock around the two arrays; the object's
    // own tests run before it is taken.
    struct relevant_entry {
        u16 id = 0xFFFF;
        gtl::weak_ptr<uobject> object;
    };
    // An entity's accumulated send priority for one player, keyed
    // (slot << 16) | entity id.
    struct priority_entry {
        u32 key = 0;
        float value = 0;
    };
    struct selection_entry {
        u16 id = 0xFFFF;
        gtl::weak_ptr<uobject> object;
        float priority = 0;
    };
    // Ordinary objects (priority up to 1) past this many are refused.
    static constexpr u32 relevant_limit = 256;
    static u32 priority_key(u32 slot, u16 id) { return (slot << 16) | id; }
    // Sorted by id, and by key.
    u_vector<relevant_entry> relevant;
    u_vector<priority_entry> priorities;
    threading::spin_lock relevance_lock;
    // The object enters the set (the object model found that it may be
    // there: objects/base/net_relevance.h): in a network game, for an
    // object that is not dynamic, has an active state and a priority of
    // at least 0; one of priority up to 1 only once the level has loaded
    // and while the set holds fewer than relevant_limit. Every player slot
    // gets its key at priority 0. Twice changes nothing. False while the
    // answer may change (no network game yet, the level still loading, no
    // memory): the object model marks the object only on true, so it asks
    // again; a refusal that stands (not a candidate, a negative priority,
    // the limit, told once) answers true.
    virtual bool relevant_register(const gtl::weak_ptr<uobject>& object);
    // Takes a non-dynamic object with an active state out, with its keys;
    // true when it was there.
    virtual bool relevant_unregister(const gtl::weak_ptr<uobject>& object);
    void relevant_clear();
    // Keys at priority 0 for the slot and every entity; kept values stay.
    void relevant_new_pid(u32 slot);
    // Drops every key of the slot (its player left).
    void relevant_drop_pid(u32 slot);
    // Raises the slot's priority of every entity by its own priority,
    // weighted by its distance from the player's origin and whether the
    // player's object looks at it, and fills `selection` with the entities,
    // the highest accumulated priority first. An entity whose object died
    // without leaving is skipped and taken out.
    void relevant_select(u_vector<selection_entry>& selection, u32 slot);
    // The same from a player's origin and body given by the caller (the
    // serial step's copies).
    void relevant_select(u_vector<selection_entry>& selection, u32 slot, const _vec3<float>& origin,
                         const gtl::weak_ptr<uobject>& body);
    // The entities sent drop back to 0 for the slot.
    void relevant_reset_prio(const u_vector<selection_entry>& selection, u32 slot);

    // ---- the quick save for joiners (net_qsave.cpp) -------------------------
    // The payload of packet 4 (net_qsave.cpp has its layout): the running
    // game's quick save with the player and team records; null when the
    // game cannot be saved now. Main thread.
    gtl::intrusive_ptr<vfs::istorage> create_qsave();
    // Why a packet-4 payload cannot be taken whole, or null: a head or
    // game chunk cut short or empty, no player or more than the table
    // holds, more than three teams, a record past the data.
    static const char* qsave_fault(const u8* payload, u32 length);
    // The joiner's packet 4, `age` ms old: the session and the clock, the
    // quick load through the world, the players (each with its relevance
    // keys), the teams, then the local record's quick-save step and the
    // persistent values. A packet qsave_fault refuses, or a save the game
    // does not take, changes nothing: "invalid qsave, disconnecting!" and a
    // deferred "disconnect".
    void receive_qsave(const u8* payload, u32 length, u32 age);

    // ---- connection statistics (net_stats.cpp) --------------------------------
    // Threads: sampled by the output step (the ENet host's totals, under
    // enet_lock), read and restarted on the main thread; the values under
    // m_stats_lock.
    struct net_stats {
        // Round trip to the host in ms (0 on the host).
        u32 rtt = 0;
        // Per second over the sample's interval.
        u32 received_bytes = 0;
        u32 sent_bytes = 0;
        u32 received_packets = 0;
        u32 sent_packets = 0;
        // Packet loss towards the host, a fraction (0 on the host).
        float loss = 0;
    };
    // A sample while the first peer is connected: the ENet totals over the
    // time since the last sample (at least 1 ms), which are then zeroed;
    // added to the sums while this machine is ready (ready_sent as the
    // serial step saw it). Output step.
    void stats_update();
    // The latest sample; the sums over the sample count.
    net_stats stats() const;
    net_stats stats_avg() const;
    // The sums start again (a ready packet was dispatched).
    void stats_restart();

    // ---- entity snapshots (net_snapshot.cpp) ----------------------------------
    // Packet 0: the origin (3 f32, positions in the packet are relative to
    // it), a header byte (bits 0-4 the slot of the player record that
    // follows, 31 none; bits 5-7 the session), the 12-byte player record,
    // the host's engine time (u32) after slot 0's record, then entity
    // records: id u16, net type u8, length u8, the export's bytes.
    static constexpr u32 snapshot_budget = 128;
    static constexpr u8 no_player_record = 31;
    // Appends one entity record. An export past 255 bytes cannot be framed:
    // the record is not written (one "!" line per net type) and false is
    // returned. Serial step.
    bool serialize(vfs::istorage& out, const gtl::weak_ptr<uobject>& entity, const _vec3<float>& origin);
    // Reads one entity record at the reader's position and imports it from
    // a reader bounded to the record when the entity exists, its net type
    // is the record's and it is not the control entity (and, when `only`
    // is an id, it is that one); the position ends after the record
    // whatever the import read. False, the position at the end, when the
    // record passes the end of the reader.
    bool deserialize(vfs::reader_base& in, const _vec3<float>& origin, u32 age, u16 only = net_player::no_entity);
    // The dispatcher's packet 0 from `sender` (the host: a client's slot;
    // a client: 0), `age` ms old. A stale session changes nothing. A cut
    // head or player record, a length past the end or an origin that is
    // no number ends the packet (the records before it stay applied) and
    // is the answer; null when it was read whole. The host imports only
    // the sender's own game object.
    const char* receive_snapshot(const u8* payload, u32 length, u32 age, s32 sender);
    // The snapshot payloads of one output step: one per client with a peer
    // (host), or the client's own; built at the serial step's end from the
    // copies prepare_output made, while no object moves (the exports and
    // the selection read objects that the frame's other threads write
    // once it goes on). Main thread.
    void build_snapshots();
    // Sends what build_snapshots made. Output worker, under enet_lock.
    void send_snapshots();
    // The payload of the snapshot for the client of `slot` (its cursor
    // moves on, the priorities of what it carries reset), and the client's
    // own (null without a body); from the copies.
    gtl::intrusive_ptr<vfs::istorage> host_snapshot(u32 slot);
    gtl::intrusive_ptr<vfs::istorage> client_snapshot();
    // Copies, at the end of the serial step, what the output step reads of
    // the player table and the level.
    void prepare_output();

    // Asks every machine of the game to destroy the object and all its
    // descendants (softly: let it fade out); host only, in a network game
    // (single play destroys in place). The name is not sent.
    virtual void send_destroy(const gtl::weak_ptr<uobject>& object, const str_shared& name, bool soft);
    // A hit on the target: type 1 (2 when `forced`), or an explosion hit
    // when the record's explosion flag is set. The host receives it; a
    // client checks it against its own queue and sends it. Returns 1.
    virtual int send_hit(const gtl::weak_ptr<uobject>& target, const hit_info& h, int forced);
    int send_expl(const gtl::weak_ptr<uobject>& target, const hit_info& h, int forced);
    // A chat line from the local slot (at most 254 characters), when the
    // local slot is in the table and the text is not empty.
    enum echat_mode : u8 { chat_team = 1, chat_all = 2 };
    void send_chat(const str_shared& text, echat_mode mode);
    // A script input trigger's event; code and second cut to 8 bits.
    void send_input(const net_events::vs_block_info& trigger, int code, int value, u32 second);

    // ---- the game event stream (net_event.h) ----------------------------------
    // Threads: the senders may run on any thread that updates objects;
    // they, the packet reader and the serial step's walk take m_event_lock.
    // queue_event, receive_event and the checks expect the caller to hold
    // it (or to be the queues' only user, as a test is).
    //
    // An entry of the event queues: the host's log (`events`, forwarded to
    // every client and applied here), a client's queue of what the host
    // forwarded (`events`) and its outgoing queue (`client_events`, id
    // 0xFFFF, kind 0). Applied entries stay in the host's log until every
    // client was sent them.
    struct timed_event {
        u16 id = 0xFFFF;
        s32 kind = 0;
        u32 apply_time = 0;
        net_event event;
        // A hit's target (its bytes 4-5), kept beside the entry so that a
        // merge's scan of the queue reads no event's bytes; set by
        // keep_target when queued and wherever the bytes change.
        u16 hit_target = 0xFFFF;
        void keep_target() { hit_target = kind == net_events::kind_hit ? event.u16_at(4) : u16(0xFFFF); }
    };
    // Events take effect this long after they were made, everywhere.
    static constexpr u32 event_delay_ms = 66;
    // The most events a client keeps for the host before they go out.
    static constexpr u32 outgoing_limit = 1024;
    u_vector<timed_event> events;
    u_vector<timed_event> client_events;
    u16 next_event_id = 0;
    u32 last_event_time = 0;
    // True when id a is older than b, relative to the counter c: ids above
    // the counter are older than those below it.
    static bool event_id_less(u16 a, u16 b, u16 counter);
    bool event_id_less(u16 a, u16 b) const { return event_id_less(a, b, next_event_id); }
    // The id after `id`, skipping 0xFFFF.
    static u16 next_id(u16 id) { return id >= 0xFFFE ? 0 : u16(id + 1); }
    // Queues with the timing rule: apply at max(now - (delay + age) + 66,
    // last_event_time + 1) (a client: no earlier than its newest entry);
    // the age becomes delay + age + 33, at most 255.
    void queue_event(net_event&& event, s32 kind, u32 delay);
    // The host's signals, clones and ui clones: apply time now + delay_ms
    // (66), age 0. Takes m_event_lock.
    void queue_direct(net_event&& event, s32 kind, u32 delay_ms = event_delay_ms);
    // To the host: a client appends to client_events; an offline session
    // discards it.
    void send_client_event(net_event&& event);
    // A type-1 packet's events from `sender` (the host: a client's slot; a
    // client: 0). Reads every event first (net_event_reader.h); a packet
    // that ends inside an event logs one "! net: events from %X:%d: ..."
    // line and keeps what came before. `address`, `port`: for the line.
    void process_events(const u8* data, u32 length, u32 delay, s32 sender, u32 address, u16 port);
    // The receiving step of one event of any type, with the host's check.
    void receive_event(net_event&& event, u32 delay);
    // The host's checks; false rejects the event (a merge too: the event
    // then lives in the pending one).
    bool check_hit(net_event& event, u_vector<timed_event>& queue);
    bool check_hit(net_event& event) { return check_hit(event, events); }
    bool check_destroy(net_event& event);
    bool check_use(const net_event& event) const;
    bool check_throw(const net_event& event) const;
    bool check_loot(net_event& event) const;
    bool check_chat(const net_event& event) const;
    // The id of the host's first event not yet applied (the counter when
    // it has none queued).
    u16 host_event_progress() const
    {
        return !players.empty() && players[0].next_event != 0xFFFF ? players[0].next_event : next_event_id;
    }
    // The oldest and the newest next_event, in event order, over the
    // player records that have one; both 0xFFFF when none has. Under
    // m_event_lock (or as the queues' only user).
    void calc_mws(u16& oldest, u16& newest) const;
    // The index of the first queued entry whose id is not older than `id`;
    // the queue's length when none is (0 when it is empty). The queue runs
    // in event order. Under m_event_lock.
    u32 find_eid(u16 id) const;
    // The payload of a hit on `target`; `explosion` keeps the impulse of a
    // forced hit.
    net_events::hit_payload pack_hit(const gtl::weak_ptr<uobject>& target, const hit_info& hit, bool forced,
                                     bool explosion) const;
    // The target and the two hit records of a hit payload; false when the
    // hit does nothing (the target gone, a live-only hit whose initiator is
    // not alive).
    bool unpack_hit(gtl::weak_ptr<uobject>& target, hit_info& hit, hit_info& second, const net_events::hit_payload& p,
                    bool forced, bool& has_second) const;
    gtl::weak_ptr<uobject> unpack_who(const net_events::hit_payload& p) const;
    // The initiator a hit's slot names: the slot's player body when it
    // lives and is not the initiator itself, else the initiator.
    gtl::weak_ptr<uobject> initiator_of(const gtl::weak_ptr<uobject>& initiator, u32 slot) const;
    // Serial step: applies the due entries of `events` in id order, the
    // engine time read once, unless the world says no level runs. The host (and single
    // play) starts at its own record's next_event and moves it past each
    // entry taken, which stays queued for the clients; a client takes its
    // queue from the head and drops what it took. An entry of another
    // session, or without bytes, is taken without effect.
    void update_queues();
    // Drops the entries at the queue's head older than the oldest
    // next_event of any player record (calc_mws): every player, the host's
    // own record included, was sent them or applied them. Nothing when no
    // record has one (a client's table).
    void cleanup_events();
    // Sends the host's log to each client from its next_event, or a
    // client's outgoing queue to the host; one type-1 packet each.
    void send_events();

    // ---- clones -------------------------------------------------------------
    // A request for copies: the prepared items (entities_core::e_clone_prepare
    // runs, separated by marker items), where the first copy goes (the
    // placing object, else the cover), under whom, and who asked. On the
    // host (and in single play) it becomes a clone event (type 6 for a
    // player's spawn, which first picks the player: the given slot, made
    // ready, else the first ready one; none sends nothing) queued 66 ms
    // ahead (at once outside a network session), and the event takes the
    // items over (leaving `items` empty). Nothing on a client, nor for more
    // items than an event holds (255, one "!" line): the caller gives
    // the ids back. Any thread of the game.
    using clone_origin = net_clone_origin;
    static constexpr u32 max_clone_items = 255;
    virtual void send_clone(const gtl::weak_ptr<uobject>& source, u_vector<net_clone_item>& items,
                            const gtl::weak_ptr<uobject>& place, const gtl::weak_ptr<ucover::cover>& cover,
                            const gtl::weak_ptr<uobject>& holder, int clone_flag, const clone_origin& origin = {});
    // The clone events not applied yet.
    u32 clones_queued();
    // A ui clone: the objects of the level's weapon data (sub-class, data
    // id) made for `entity` on every machine, under ids the host takes
    // now; queued 66 ms ahead (at once outside a network session). Host
    // only; nothing without data; data of more than 3 objects (the count's
    // 2 bits) is not sent, with one "!" line naming it.
    void send_ui_clone(u32 sub_class, u32 data_id, const gtl::weak_ptr<uobject>& entity);
    // The event's reserved ids back to the host's generator (nothing on a
    // client).
    void ui_clone_unprepare(const net_event& event);

    // ---- script signals -----------------------------------------------------
    // How long a signal for every machine of the game waits, in engine time.
    static constexpr u32 signal_delay_ms = event_delay_ms;
    // A named signal by its id (the name's CRC-32), from the script graph
    // that `entity` and `graph_index` refer to (vs::core::serialize; entity
    // 0xFFFF for none) with the level bus's scope (0 or 1, the event's
    // flag): a signal event applied signal_delay_ms after the current
    // engine time (net_world::signal; dropped without a level).
    // Nothing on a client. `name` is not sent.
    virtual void send_signal(u32 id, const str_shared& name, u16 entity, u16 graph_index, int scope);
    // The signal events not applied yet.
    u32 signals_queued();

    // ---- capture events (net_capture.h) --------------------------------------
    // This machine decides shared game state: the host of a network game
    // (player index 0), and single play (-1).
    bool is_host() const { return local_player_index() <= 0; }
    // An entry (leave false) or exit of the object in the zone of the
    // capture trigger, and a headquarters trigger's completed capture: on
    // the host flag capture and headquarters events, which every machine
    // applies to the block their reference names (its eval_state,
    // ev_captured) 66 ms later; nothing on a client. A block that cannot
    // be referred to (its graph has no owner) is told nothing. Any thread
    // of the game.
    virtual void send_ctf(const gtl::weak_ptr<uobject>& object, const vs::block* trigger, bool leave);
    virtual void send_hq(const vs::block* trigger);
    // The capture events not applied yet.
    u32 captures_queued();

    // ---- team properties ----------------------------------------------------
    // Sets or clears one bit of a team's 32-bit property value: only on the
    // host of a running network game (the engine's network mode non-zero),
    // for a property id other than 0xFFFFFFFF, a team 0 to 2 and a bit
    // below 32.
    // Answers whether it acted.
    bool team_prop_bit(u8 team, u32 property, u32 bit, bool value);
    // Sets a team's value, or adds to it, under the same rule.
    void team_prop(u8 team, u32 property, s32 value);
    void team_prop_change(u8 team, u32 property, s32 delta);
    // The value of a team's property; 0 when never set.
    u32 team_prop(u8 team, u32 property) const;
    static constexpr u32 no_property = 0xFFFFFFFF;

protected:
    // Waits for the network steps still queued (a core that goes).
    void wait_network_steps();

    // What the output step reads, copied by prepare_output on the main
    // thread before the step is queued and read by the worker alone (the
    // serial step waits for the step before it copies again).
    struct output_player {
        net_player::net_peer peer = nullptr;
        _vec3<float> origin = {0, 0, 0};
        u32 flags = 0;
        u16 entity_id = net_player::no_entity;
        gtl::weak_ptr<uobject> body;
    };
    u_vector<output_player> m_output_players;
    gtl::weak_ptr<uobject> m_output_control;
    u8 m_output_session = 7;
    u32 m_output_time = 0;
    bool m_output_ready = false;
    // The statistics: the output step's own sample clock (ms, 0 none
    // yet), the rest under m_stats_lock.
    u32 m_stats_sample_ms = 0;
    mutable threading::spin_lock m_stats_lock;
    net_stats m_stats_last;
    net_stats m_stats_sum;
    u32 m_stats_count = 1;
    // The serial step's own: each client's snapshot cursor (the player
    // record its next snapshot carries), the selection and export buffers,
    // the net types whose oversized export was reported. The payloads it
    // built, which the output worker sends and empties (the serial step
    // waits for the worker before it builds again).
    struct output_snapshot {
        net_player::net_peer peer = nullptr;
        gtl::intrusive_ptr<vfs::istorage> payload;
    };
    u_vector<output_snapshot> m_output_snapshots;
    u8 m_snapshot_cursor[net_packets::slot_limit] = {};
    u_vector<selection_entry> m_selection;
    gtl::intrusive_ptr<vfs::istorage> m_export;
    u32 m_oversize_told[8] = {};

private:
    void apply_chat(const net_event& event);
    // A clone event: the copies through net_world::serial_clone under the
    // event's ids (given back without a level), a spawn clone's player
    // playing its new body, then the asking block told of the first copy.
    void apply_clone(const net_event& event);
    // A ui clone event: the objects made, else its ids given back.
    void apply_ui_clone(const net_event& event);
    // The player a spawn clone is for (see send_clone); false for none.
    bool spawn_player(u32 given, u32& slot);
    // The local record's next_event: the progress of the host and of
    // single play; 0xFFFF on a client and without a record.
    u16 local_progress() const
    {
        return local_slot >= 0 && u32(local_slot) < players.size() ? players[u32(local_slot)].next_event : 0xFFFF;
    }
    // An entry this machine applied already: older than its own progress
    // (a client's applied entries left the queue).
    bool applied(const timed_event& entry) const
    {
        const u16 progress = local_progress();
        return progress != 0xFFFF && event_id_less(entry.id, progress);
    }
    // The queued entries not applied yet whose kind is one of `kinds`.
    u32 pending(std::initializer_list<s32> kinds);
    // Takes the next entry due at `now` for update_queues: its kind and a
    // copy of its bytes (none for another session); false when none is
    // due. Under m_event_lock.
    bool take_due(u32 now, net_event& due, s32& kind);
    void apply_event(const net_event& event, s32 kind);
    // Guards events, client_events, next_event_id, last_event_time and
    // the host record's next_event while events are made: objects raise
    // them from the threads that update them. Held by the senders (route,
    // queue_direct), process_events, send_events, cleanup_events,
    // clear_events and update_queues while it takes an entry, never while
    // an event applies (an apply may raise events).
    threading::spin_lock m_event_lock;
    // The host's merges of a new hit into a pending one, and of a new
    // destroy.
    bool merge_hit(net_event& event, u_vector<timed_event>& queue, u16 newest_sent);
    // The objects a hit names, each a live one or null: the target and
    // the initiator. They point at the caller's weak pointers (no count
    // taken for each look): a sender has them at hand, a received hit's
    // are found by id.
    struct hit_parties {
        const gtl::weak_ptr<uobject>* target = nullptr;
        const gtl::weak_ptr<uobject>* initiator = nullptr;
    };
    bool check_hit(net_event& event, u_vector<timed_event>& queue, const hit_parties& parties);
    net_events::hit_payload pack_hit(const hit_parties& own, const hit_info& hit, bool forced, bool explosion) const;
    // A local hit: packed from the sender's objects, checked with them.
    int send_local_hit(const gtl::weak_ptr<uobject>& target, const hit_info& h, int forced, bool explosion);
    bool merge_destroy(timed_event& pending, const net_event& event);
    // Queued on the host, or sent to it from a client.
    void route(net_event&& event);
    // A hit: checked by the host at once, or by a client against its own
    // queue before it goes out.
    void send_checked_hit(net_event&& event, const hit_parties& parties);
    // The team record a setter acts on: the host of a running network
    // game only, a property id and a team 0 to 2; else null.
    net_team* team_target(u8 team, u32 property);
    bool open_host(const char* address);
    void close_host();
    void dispatch(enet_event& record);
    void dispatch_connect(const enet_event& record);
    void dispatch_disconnect(const enet_event& record);
    void dispatch_receive(const enet_event& record);
    // A dropped packet's one log line, at most one per peer and type a
    // second.
    void refuse(const enet_event& record, u8 type, const char* reason);
    // The slot a new connection takes on the host.
    u32 choose_slot();
    // The slot whose record holds the peer, or -1.
    s32 slot_of_peer(net_player::net_peer peer) const;
    // The slot of a received packet's sender: its peer's record, else the
    // record whose peer has the sender's address; -1 for none.
    s32 slot_of_sender(const enet_event& record) const;
    // Packets 6 to 13 from the sender's slot; false when the packet names
    // a slot other than the sender's.
    bool receive_player_packet(u32 sender, u8 type, const u8* payload, u32 length);
    void difficulty_from_host(u32 difficulty);
    u_vector<u_vector<itrigger_net_prop*>> m_player_prop_triggers;
    u_vector<u_vector<itrigger_team_prop*>> m_team_prop_triggers;
    u_vector<iteam_size_listener*> m_team_size_listeners;
    bool grow_players(u32 slot);
    void receive_slot(const u8* payload);
    void receive_peer_address(const u8* payload, u32 length);
    void send_batch();
    // Hands one payload to ENet at once with the type's flags (output
    // step, under enet_lock).
    void send_now(net_player::net_peer peer, u8 type, const vfs::istorage& payload, u8 channel);
    // Sends packet 2 to the slot's peer.
    void send_slot_packet(u32 slot);
    // The host's slot packet to every client with a peer (the session's
    // difficulty or survival mode changed).
    void send_slot_packets();
    // Tells the other clients where the player of the slot is, and it where
    // they are.
    void exchange_addresses(u32 slot);

    // The pool's jobs of the two steps; each counts itself finished.
    void run_input_job();
    void run_output_job();
    threading::job_count m_network_jobs;
    struct refusal {
        net_player::net_peer peer;
        u8 type;
        s32 at_ms;
    };
    u_vector<refusal> m_refusals;

    // The record a property call outside a session's peers acts on: record
    // 0 outside a network game, the object's player in one; null on a
    // client.
    net_player* prop_target(const gtl::weak_ptr<uobject>& object);
    void tell_state_trigger(iplayer_state_trigger& trigger, u32 slot, player_step step);

    u_vector<iplayer_state_trigger*> m_state_triggers;
    s32 m_notified_player = -1;
    // The last stamp of the server's clock and the engine time it came.
    u32 m_server_stamp = 0;
    u32 m_stamp_arrival = 0;
    bool m_stamped = false;
    inline static std::atomic<s32> s_mp_mode{0};
    inline static std::atomic<u8> s_difficulty{0};
    inline static std::atomic<bool> s_survival_mode{false};
};

extern net_core* unet;

class net_server {
public:
    virtual ~net_server() = default;
    // Runs the queued main-thread requests.
    virtual void update() {}

    // Null until the network subsystem makes its server.
    static net_server* instance() { return s_instance; }
    static void set_instance(net_server* server) { s_instance = server; }

private:
    static net_server* s_instance;
};
