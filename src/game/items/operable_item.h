#pragma once
// operable_item: the small state machine of operable items (weapons,
// devices, the player's carried items, the loot heap). It keeps four bytes:
// the current state, the busy flag (the busy value last told to the
// holder), the target state and the input state; a state of 127 is none.
// The top bit of the target and input bytes is a flag the state setters
// keep apart from the seven bits of the state.
//
// The owner (the item's world object) writes the input as actions arrive;
// its state machine moves the target and switches the current state. A
// switch re-evaluates the busy flag and tells the holder (notify_busy) when
// it changed; with need_notify_busy_for false nothing is told and the flag
// keeps its old value, so the change is seen again at the next switch.
//
// Saved state (save_active / load_active): "_state" (smart_state()),
// "_target_state" and "_input_state" (the seven bits). Loading makes the
// input the loaded target without its top bit and tells nobody.
//
// Threads: the thread that updates the owner; no locks.

#include "core/types.h"

class inventory_item;
class u_archive;
class uobject;

class operable_item {
public:
    static constexpr u8 no_state = 127;
    static constexpr u8 quiet_flag = 0x80;
    static constexpr u32 fire_action = 29;
    static constexpr u32 released = 1u << 1;

    // The owner is not kept: the item kinds know their own object.
    explicit operable_item(uobject* owner) { (void)owner; }
    virtual ~operable_item() = default;

    // ---- virtual operations, in slot order ----
    // An input action (id, flags: bit 0 pressed, bit 1 released, and the
    // key); whether the item took it.
    virtual bool action(u32 action, u32 flags, u32 key);
    virtual void track_queue(u16 id) { (void)id; }
    // The whole input byte (its top bit too) becomes the target (a class
    // may filter it: the pneumatic weapons drop a fire request while their
    // pump goes away).
    virtual void update_target_state() { m_target = m_input; }
    // The state a save keeps: kinds map their passing states to the one
    // they settle in.
    virtual u8 smart_state() const { return m_current; }
    virtual bool is_item_busy() const { return false; }
    // Stores the new current state, then re-evaluates the busy flag (see
    // the header's essay).
    virtual void do_state_switch(u8 state, int flag);
    virtual void update_fsm() {}
    virtual void notify_busy(bool busy) { (void)busy; }
    virtual bool need_notify_busy_for() const { return true; }
    virtual inventory_item* dcast_inventory_item() { return nullptr; }

    // The input byte with the flag in its top bit.
    void input_state(u8 state, int flag) { m_input = u8((state & 0x7F) | (flag ? quiet_flag : 0)); }
    // The low seven bits of the target, its top bit kept.
    void target_state(u8 state) { m_target = u8((m_target & quiet_flag) | (state & 0x7F)); }
    // The busy value is evaluated again and told when it changed.
    void resend_busy();
    // The player's input routing offers every action to the active item's
    // state machine first: fire (29) queues its track, 0xFFFF on a release
    // and 0 otherwise, and answers true; every other action is left alone.
    bool refresh_input(u32 action, u32 flags);

    void save_active(u_archive& out) const;
    void load_active(u_archive& in, u16 version);

    u8 current_state() const { return m_current; }
    u8 target_state() const { return u8(m_target & 0x7F); }
    u8 input_state() const { return m_input; }
    u8 target_byte() const { return m_target; }
    bool busy() const { return m_busy != 0; }

protected:
    u8 m_current = no_state;
    u8 m_busy = 0;
    u8 m_target = no_state;
    u8 m_input = no_state;
};
