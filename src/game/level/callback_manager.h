#pragma once
// The game's deferred-callback list (igame::callback_manager): callbacks
// that must run later on the game thread, such as deleting a script graph
// that may still be executing, or an effect's start-up steps queued while it
// loads. Saved with the game.
//
// add may be called from any thread (under the list's spin lock); process
// and remove run on the game thread.

#include "core/containers/u_vector.h"
#include "core/threading/mutex.h"
#include "vEdiroz/objects/serializable_callback.h"

class game_callback_manager {
public:
    void add(const serializable_callback& callback);
    // Takes the pending list and calls each callback once, in order.
    // Callbacks added meanwhile wait for the next call.
    void process();
    // Removes equal callbacks from the pending list and clears equal ones
    // in the list being processed.
    void remove(const serializable_callback& callback);
    u32 pending() const { return m_pending.size(); }

private:
    threading::spin_lock m_lock;
    u_vector<serializable_callback> m_pending;
    u_vector<serializable_callback> m_processing;
};
