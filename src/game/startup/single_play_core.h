#pragma once
// single_play_core: the network core of a game played alone, which the
// start-up makes (unet) for the program's whole run.
//
// The core itself keeps the session (offline in single play: no
// connection, this machine the host, local player 0), the player table and
// its properties and finders; this class adds the queues of single play's
// uses, throws and loot, applied in the serial step, until the network
// event queue carries them.
//
// Use events: a player's uses (modes 0 to 4) and the host's explode, arm
// and disarm events (modes 5 to 7) and a medkit's spent ampoule (mode 8,
// the target's net_med) are queued by send_use and applied in the
// serial step, in the order sent. A use reaches the object's use_begin,
// use_end, both, use_replace, or use_begin then use_take, only while its
// user is a living player; explode, arm and disarm reach net_explode,
// net_arm or net_disarm, arm and disarm with a live actor, an explosion
// without; a player's call-out (mode 11) reaches the user's
// net_apply_use_info with its value. An event whose object is gone by then
// is dropped.
//
// Loot events: see send_loot.
//
// Throw events: send_throw queues a throw by the level's player (any
// thrower while the multiplayer mode is 1) as the wire would carry it (the
// time cut to 16 bits, the speed to a half float); the serial step finds
// both objects again (a throw whose thrower or thrown object is gone is
// dropped), asks the thrown one's can_be_thrown and runs its net_throw, in
// the order sent.
//
// In a network session (hosting or joining) uses, throws and loot are game
// events of the core instead (net_core::send_use ...), applied through
// game_net_world.
//
// Threads: any thread that updates objects may queue a use event (under m_use_lock)
// a throw event (under m_throw_lock) or a loot event (under m_loot_lock); the serial step applies them on
// the main thread.

#include "network/net_core.h"

class single_play_core final : public net_core {
public:
    single_play_core();

    // Queues modes 0 to 8 and 11 (logged and dropped when the queue cannot
    // grow); the others (navigation interests) go to peers, which single
    // play has none of.
    void send_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, euse_mode mode,
                  u8 extra) override;
    // The base's work, then the use events queued before it began; those
    // queued while they apply wait for the next step.
    void update_serial() override;
    // Also drops the queued use events.
    void clear_events() override;
    u32 uses_queued();

    u32 send_throw(const gtl::weak_ptr<uobject>& thrower, const gtl::weak_ptr<uobject>& thrown,
                   const _vec3<float>& origin, const _vec3<float>& angles, u32 time, int f0, int f1, int f2, int f3,
                   int f4, float speed) override;
    u32 throws_queued();

    // Loot events: packed as the wire carries them (net_loot.h), checked
    // against the bundle as a server checks them (a taker or bundle that
    // is gone, or a bundle that is no loot source, drops the event), queued
    // and applied in the serial step through the bundle's net_loot.
    void send_loot(const gtl::weak_ptr<uobject>& taker, const gtl::weak_ptr<uobject>& bundle,
                   const loot_info& loot) override;
    u32 loots_queued();
    // Unpacks, checks and applies one event's bytes; false when dropped.
    static bool apply_loot(const u8* data, u32 size);

private:
    struct use_event {
        gtl::weak_ptr<uobject> user;
        gtl::weak_ptr<uobject> used;
        euse_mode mode;
        u8 value = 0;
    };
    void apply_uses();
    static void apply_use(const use_event& event);

    threading::spin_lock m_use_lock;
    u_vector<use_event> m_uses;

    struct throw_event {
        gtl::weak_ptr<uobject> thrower;
        gtl::weak_ptr<uobject> thrown;
        _vec3<float> origin;
        _vec3<float> angles;
        u32 time;
        u8 flags;
        float speed;
    };
    void apply_throws();
    static void apply_throw(const throw_event& event);
    void clear_throws();

    threading::spin_lock m_throw_lock;
    u_vector<throw_event> m_throws;

    struct loot_event {
        u8 bytes[net_loot::event_size];
    };
    void apply_loots();
    threading::spin_lock m_loot_lock;
    u_vector<loot_event> m_loots;
    u8 m_loot_sequence = 0;
};
