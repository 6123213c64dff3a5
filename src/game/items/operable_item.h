#pragma once
// operable_item: the small state machine of operable items (weapons and
// devices). It keeps four bytes: the current state, the busy flag, the
// target state and the input state; a state of 127 is none. The top bit of
// the target and input bytes is the quiet flag.
//
// The owner (the item's world object) writes the input as actions arrive;
// its state machine moves the target and switches the current state.
//
// Threads: the thread that updates the owner.

#include "core/types.h"

class inventory_item;
class uobject;

class operable_item {
public:
    static constexpr u8 no_state = 127;
    static constexpr u8 quiet_flag = 0x80;

    explicit operable_item(uobject* owner) : owner_object(owner) {}
    virtual ~operable_item() = default;

    // ---- virtual operations, in slot order ----
    virtual bool is_item_busy() const { return false; }
    virtual bool need_notify_busy_for() const { return false; }
    virtual void notify_busy(bool busy) { (void)busy; }
    // Stores the new current state, then recomputes the busy flag and tells
    // notify_busy when it changed and need_notify_busy_for holds.
    virtual void do_state_switch(u8 state, int flag);
    virtual void update_fsm() {}
    virtual bool action(u32 action, u32 flags, u32 key);
    // The player's input reaches the active item first (the keys it
    // watches while held); nothing in the base.
    virtual void refresh_input(u32 action, u32 flags) { (void)action, (void)flags; }
    virtual void track_queue(u16 id) { (void)id; }
    virtual inventory_item* dcast_inventory_item() { return nullptr; }

    // The input byte with the flag in its top bit.
    void input_state(u8 state, bool flag) { m_input = u8((state & 0x7F) | (flag ? quiet_flag : 0)); }
    // The low seven bits of the target, its top bit kept.
    void target_state(u8 state) { m_target = u8((m_target & quiet_flag) | (state & 0x7F)); }
    // The input becomes the target (a class may filter it: the pneumatic
    // weapons drop a fire request while their pump goes away).
    virtual void update_target_state() { m_target = m_input; }
    // Tells notify_busy the busy flag again (when need_notify_busy_for).
    void resend_busy()
    {
        if (need_notify_busy_for())
            notify_busy(m_busy != 0);
    }

    u8 current_state() const { return m_current; }
    u8 target_state() const { return u8(m_target & 0x7F); }
    u8 input_state() const { return m_input; }
    u8 target_byte() const { return m_target; }
    bool busy() const { return m_busy != 0; }

    uobject* owner_object;

protected:
    u8 m_current = no_state;
    u8 m_busy = 0;
    u8 m_target = no_state;
    u8 m_input = no_state;
};
