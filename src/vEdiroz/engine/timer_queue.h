#pragma once
// The engine's timer queue: callbacks due at a given engine time (game
// milliseconds, engine_timing.h), run once by the secondary thread and
// saved with the game.
//
// Rule: an entry runs when its due time is strictly before the engine time
// handed to execute; entries with equal due times run oldest first. An
// entry due exactly at `now` waits for the next call.
//
// Threads: add, remove, gettime and clear may be called from any thread;
// the spin lock guards every change of the entries. execute runs on the
// secondary thread only and calls each callback outside the lock, so a
// callback may add or remove entries. save_active runs on the secondary
// thread too and reads without the lock: nothing else changes the queue
// while a save is written. Nothing checks that a target still lives: a
// holder removes its entries before its target goes away.

#include "core/containers/u_vector.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "vEdiroz/objects/serializable_callback.h"

class u_archive;

class timer_queue {
public:
    // Queues the callback to run once after `due`. An empty callback is
    // refused (logged): it could not be called.
    void add(const serializable_callback& callback, u32 due);
    // Runs and removes every entry due before `now`, earliest first.
    void execute(u32 now);
    // Appends the due time of every entry holding an equal callback, latest
    // first.
    void gettime(const serializable_callback& callback, u_vector<u32>& out);
    // Removes every entry holding an equal callback; true when one was.
    bool remove(const serializable_callback& callback);
    // Drops every entry (the level tear-down).
    void clear();
    u32 size();

    // The saved form: the count of saveable entries (those whose callback
    // is not plain), and when it is not 0 the count again, then for each,
    // latest first, the u32 time remaining after `now` and the callback.
    void save_active(u_archive& archive, u32 now);
    // Replaces the entries with the saved ones, due their remaining time
    // after `now`; entries whose target is gone are dropped. A damaged
    // saved form is logged and leaves the queue empty.
    void load_active(u_archive& archive, u32 now);

private:
    struct entry {
        u32 due;
        serializable_callback callback;
    };

    // The smallest field sequence of one saved entry: its time and type.
    static constexpr u32 saved_entry_min_bytes = 5;

    // Under the lock. A new entry runs after the entries of equal due time
    // already queued; a loaded one (`older`) before them, since the saved
    // form lists equal due times newest first.
    void insert(const serializable_callback& callback, u32 due, bool older = false);

    threading::spin_lock m_lock;
    // Sorted by due time, latest first; among equal due times the newest
    // first, so that the back is always the next to run.
    u_vector<entry> m_entries;
};
