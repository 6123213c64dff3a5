#pragma once
// The network core and server as the engine shell drives them.
//
// unet is null until the network subsystem makes its core; net_server's
// instance likewise. Their frame operations have empty defaults, so a
// stand-in overrides only what it is asked about.
//
// Threads: the serial half and the loader call them on the main thread.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "network/net_capture.h"
#include "network/net_clone_item.h"
#include "network/net_clone_target.h"
#include "network/net_loot.h"
#include "network/net_player.h"

struct hit_info;
class uobject;
namespace ucover {
class cover;
}

// Who asked for a clone request: the script block told of the first copy
// (none for the level's own clones), and what a player respawn needs (its
// kind, 0 for a plain copy; the team; the network player by its slot in the
// player table, no_player for none: a slot, not a pointer into the table,
// which may grow while the request waits).
struct net_clone_origin {
    static constexpr u32 no_player = 0xFFFFFFFF;
    vs::iaction_clone* block = nullptr;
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

class net_core {
public:
    virtual ~net_core() = default;

    // The engine's multiplayer mode: 0 in single play. Set by the loading
    // screen's map description before a level loads; the level reads its
    // multiplayer tables by it (3 is a multiplayer mode without level
    // weapon tables).
    static void mp(s32 mode) { s_mp_mode.store(mode, std::memory_order_relaxed); }
    static s32 mp() { return s_mp_mode.load(std::memory_order_relaxed); }
    // The game difficulty (0 to 5) and the survival mode of the game being
    // played, which the console variables g_game_difficulty and
    // g_survival_mode set; they hold without a core.
    static void net_difficulty(u8 difficulty) { s_difficulty.store(difficulty, std::memory_order_relaxed); }
    static u8 net_difficulty() { return s_difficulty.load(std::memory_order_relaxed); }
    static void net_survival_mode(bool on) { s_survival_mode.store(on, std::memory_order_relaxed); }
    static bool net_survival_mode() { return s_survival_mode.load(std::memory_order_relaxed); }

    // The serial half's network work: applies the queued clone events.
    virtual void update_serial()
    {
        apply_clones();
        apply_signals();
        apply_captures();
    }
    // After each frame of a network game.
    virtual void update_net_input() {}
    // A map load starts.
    virtual void on_map(const char* map) { (void)map; }
    // Each loading frame.
    virtual void update_network_mt() {}
    // A load has ended.
    virtual void loader_finished() {}
    // Non-zero while a network game is connected.
    virtual u32 state() const { return 0; }
    // Starts a session: null a local one in the current network mode, an
    // address joins it.
    virtual void connect(const char* address) { (void)address; }
    // Ends the session; the reason (0 to 9) is passed to the peers.
    virtual void disconnect(u32 reason) { (void)reason; }
    // The default network properties again.
    virtual void net_props_apply_def() {}
    // A network property of an object: a change, a whole value, one bit.
    virtual void net_prop_change(const gtl::weak_ptr<uobject>& object, u32 property, int value)
    {
        (void)object, (void)property, (void)value;
    }
    virtual void net_prop(const gtl::weak_ptr<uobject>& object, u32 property, int value)
    {
        (void)object, (void)property, (void)value;
    }
    virtual void net_prop_bit(const gtl::weak_ptr<uobject>& object, u32 property, u32 bit, bool value)
    {
        (void)object, (void)property, (void)bit, (void)value;
    }
    // Drops the events not yet handled (a level's tear-down); queued
    // clones give their reserved ids back first.
    virtual void clear_events();

    // The network player record of a game object, or null: outside a
    // network game the local record when the object is the level's player;
    // in a network game the record whose entity id is the object's.
    virtual const net_player* find_player(const gtl::weak_ptr<uobject>& object) const
    {
        (void)object;
        return nullptr;
    }
    // The entity played from the slot (net_player::entity): the record's
    // object; empty for a slot outside the table.
    virtual gtl::weak_ptr<uobject> player_entity(u32 slot) const
    {
        return slot < players.size() ? players[slot].object : gtl::weak_ptr<uobject>();
    }
    // The slot of the network player whose object it is; 0xFFFFFFFF when
    // the object is no network player's.
    virtual u32 find_player_idx(const gtl::weak_ptr<uobject>& object) const
    {
        (void)object;
        return 0xFFFFFFFF;
    }
    // The identity byte of the player now in the slot (the second byte of
    // its record's id word) and its name.
    virtual u8 player_identity(u32 slot) const
    {
        (void)slot;
        return 0;
    }
    virtual str_shared player_name(u32 slot) const
    {
        (void)slot;
        return str_shared();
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
        // A player's call-out of what it points at: the user's
        // net_apply_use_info(used, value).
        use_info = 11
    };
    // This process runs as a network client.
    virtual bool is_client() const { return false; }
    // -1 in single play, 0 on the host of a network game, the player's
    // number on a client.
    virtual s32 local_player_index() const { return -1; }
    // ---- the server's clock --------------------------------------------------
    // How much engine time since the last stamp a client adds to it: a
    // client that hears nothing for longer holds its clock rather than run
    // ahead of the server.
    static constexpr u32 server_time_drift_max = 2000;
    // Milliseconds of the server's clock: the engine time on the host and
    // until a stamp arrived; on a client the last stamp plus the engine time
    // since it arrived, at most server_time_drift_max of it.
    u32 server_time() const;
    // A synchronisation stamp from the server, received at the engine time
    // `local_now`.
    void server_time_stamp(u32 server_ms, u32 local_now);

    // ---- the player table ---------------------------------------------------
    // One record per slot; the slot is the record's index.
    u_vector<net_player> players;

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

    // Sends (client) or performs (server) a use of `used` by `user`.
    virtual void send_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, euse_mode mode,
                          u8 extra)
    {
        (void)user, (void)used, (void)mode, (void)extra;
    }
    // A throw of `thrown` out of `thrower`'s hands, with the start point and
    // angles, a time (16 bits travel; 0xFFFF stands for all ones), five
    // flags (bits 0 to 4) and a speed (as a half float). Answers 1 when the
    // event went out or was queued, 0 when it was dropped; the thrown
    // object's can_be_thrown and net_throw carry it out. Nothing here.
    virtual u32 send_throw(const gtl::weak_ptr<uobject>& thrower, const gtl::weak_ptr<uobject>& thrown,
                           const _vec3<float>& origin, const _vec3<float>& angles, u32 time, int f0, int f1, int f2,
                           int f3, int f4, float speed)
    {
        (void)thrower, (void)thrown, (void)origin, (void)angles, (void)time, (void)f0, (void)f1, (void)f2, (void)f3,
            (void)f4, (void)speed;
        return 0;
    }
    // ---- loot events (net_loot.h) ----
    // A taker's loot from a loot source: a client sends the 14-byte event
    // to the server; the server checks it (net_loot::check), queues it and
    // applies it through the source's net_loot. Nothing here.
    virtual void send_loot(const gtl::weak_ptr<uobject>& taker, const gtl::weak_ptr<uobject>& bundle,
                           const loot_info& loot)
    {
        (void)taker, (void)bundle, (void)loot;
    }

    // The object enters the network-relevant set: the object model found
    // that it may be there and marked it (objects/base/net_relevance.h,
    // which makes these calls). No set is kept yet.
    virtual void relevant_register(const gtl::weak_ptr<uobject>& object) { (void)object; }
    // The object leaves the set; the object model cleared its mark.
    virtual void relevant_unregister(const gtl::weak_ptr<uobject>& object) { (void)object; }
    // Asks every machine of the game to destroy the object (softly: let it
    // fade out), naming it for the peers.
    virtual void send_destroy(const gtl::weak_ptr<uobject>& object, const str_shared& name, bool soft)
    {
        (void)object, (void)name, (void)soft;
    }
    // Non-zero when the hit was sent.
    virtual int send_hit(const gtl::weak_ptr<uobject>& target, const hit_info& h, int final)
    {
        (void)target, (void)h, (void)final;
        return 0;
    }

    // ---- clones -------------------------------------------------------------
    // A request for copies: the prepared items (entities_core::e_clone_prepare
    // runs, separated by marker items), where the first copy goes (the
    // placing object, else the cover) and under whom.
    using clone_origin = net_clone_origin;
    struct clone_event {
        gtl::weak_ptr<uobject> source;
        gtl::weak_ptr<uobject> place;
        gtl::weak_ptr<ucover::cover> cover;
        gtl::weak_ptr<uobject> holder;
        u_vector<net_clone_item> items;
        int clone_flag = 0;
        clone_origin origin;
    };
    // Takes the items over (leaving `items` empty) and queues the clone
    // event, applied at the next serial step; on a client nothing happens.
    // Any thread of the game.
    virtual void send_clone(const gtl::weak_ptr<uobject>& source, u_vector<net_clone_item>& items,
                            const gtl::weak_ptr<uobject>& place, const gtl::weak_ptr<ucover::cover>& cover,
                            const gtl::weak_ptr<uobject>& holder, int clone_flag, const clone_origin& origin = {});
    // Applies the queued clone events in order through the level's
    // do_serial_clone, then tells the event's block of the first copy made
    // (net_clone); without a level their ids go back. Main thread, serial
    // step.
    void apply_clones();
    u32 clones_queued();
    // Blanks the block of every queued or applying clone event: the block
    // is going. The copies are still made.
    void forget_clone_target(const vs::iaction_clone* block);

    // ---- script signals -----------------------------------------------------
    // How long a signal for every machine of the game waits, in engine time.
    static constexpr u32 signal_delay_ms = 66;
    // A named signal by its id (the name's CRC-32), from the script graph
    // that `entity` and `graph_index` refer to (vs::core::serialize; entity
    // 0xFFFF for none) with the level bus's scope: queued to be raised
    // signal_delay_ms after the current engine time. Nothing on a client.
    // `name` serves messages only. Any thread of the game.
    virtual void send_signal(u32 id, const str_shared& name, u16 entity, u16 graph_index, int scope);
    // Raises the queued signals that are due, in queue order, on the
    // level's bus (igame_level::signal_received); without a level they are
    // dropped. Main thread, serial step.
    void apply_signals();
    u32 signals_queued();

    // ---- capture events (net_capture.h) --------------------------------------
    // This machine decides shared game state: the host of a network game
    // (player index 0), and single play (-1).
    bool is_host() const { return local_player_index() <= 0; }
    // An entry (leave false) or exit of the object in the zone of `block`:
    // on the host queued for the serial step, where the block's
    // eval_state runs; on a client nothing (no transport to the host
    // yet). Any thread of the game.
    virtual void send_ctf(const gtl::weak_ptr<uobject>& object, vs::inet_ctf* block, bool leave);
    // A completed headquarters capture, queued the same way for the
    // block's ev_captured.
    virtual void send_hq(vs::inet_hq* block);
    // Blanks every queued or applying event of the block, which is going.
    void forget_capture_target(const void* block);
    // Tells the blocks of the queued events, in queue order. Main thread,
    // serial step.
    void apply_captures();
    u32 captures_queued();

    // ---- team properties ----------------------------------------------------
    // Sets or clears one bit of a team's 32-bit property value: only on the
    // host of a running network game (the engine's network mode non-zero),
    // for a property id other than 0xFFFFFFFF, a team 0 to 3 and a bit
    // below 32.
    void team_prop_bit(u8 team, u32 property, u32 bit, bool value);
    // The value of a team's property; 0 when never set.
    u32 team_prop(u8 team, u32 property) const;
    static constexpr u32 no_property = 0xFFFFFFFF;
    static constexpr u8 team_slots = 4;

private:
    void tell_state_trigger(iplayer_state_trigger& trigger, u32 slot, player_step step);

    u_vector<iplayer_state_trigger*> m_state_triggers;
    s32 m_notified_player = -1;
    // The last stamp of the server's clock and the engine time it came.
    u32 m_server_stamp = 0;
    u32 m_stamp_arrival = 0;
    bool m_stamped = false;
    // Both guarded by m_clone_lock; apply_clones works through
    // m_applying_clones, which forget_clone_target blanks too.
    threading::spin_lock m_clone_lock;
    u_vector<clone_event> m_clones;
    u_vector<clone_event> m_applying_clones;
    struct signal_event {
        u32 id = 0;
        str_shared name;
        u16 entity = 0xFFFF;
        u16 graph_index = 0xFFFF;
        s32 scope = 0;
        u32 due = 0;
    };
    // Guarded by m_signal_lock.
    threading::spin_lock m_signal_lock;
    u_vector<signal_event> m_signals;
    struct capture_event {
        // Exactly one of the two is set; both null once forgotten.
        vs::inet_ctf* ctf = nullptr;
        vs::inet_hq* hq = nullptr;
        gtl::weak_ptr<uobject> object;
        bool leave = false;
    };
    void queue_capture(const capture_event& event);
    // Guarded by m_capture_lock: the queue and the events of the pass that
    // apply_captures is telling.
    threading::spin_lock m_capture_lock;
    u_vector<capture_event> m_captures;
    u_vector<capture_event> m_applying;
    struct team_property {
        u32 id = 0;
        u32 value = 0;
    };
    // Game thread.
    u_vector<team_property> m_team_props[team_slots];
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
