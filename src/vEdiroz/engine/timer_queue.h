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
#include "vEdiroz/engine/serializable_callback.h"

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
        // Among equal due times the lower runs first: new entries count up
        // from the middle of the range, loaded ones count down from it.
        u64 order;
        serializable_callback callback;
    };

    // How many entries hold each callback, so that remove and gettime of a
    // callback with none (a stopped timer, the common case) cost one lookup
    // instead of a walk over the queue. Open addressing with linear probing
    // over a power-of-two table at most a quarter full; erasing shifts the
    // following run back, so there are no tombstones. Costs: O(1) expected
    // per call; growing rehashes everything.
    class callback_counts {
    public:
        u32 count(const serializable_callback& callback) const;
        // False (nothing changed) when the table cannot grow.
        [[nodiscard]] bool increment(const serializable_callback& callback);
        void decrement(const serializable_callback& callback);
        void erase(const serializable_callback& callback);
        void clear();

    private:
        struct slot {
            serializable_callback callback;
            u32 count = 0;  // 0: the slot is free
        };

        u32 home(const serializable_callback& callback) const;
        // The slot holding the callback, or the free slot that ends its run.
        u32 find(const serializable_callback& callback) const;
        bool grow();
        void erase_slot(u32 index);

        u_vector32<slot> m_slots;
        u32 m_used = 0;
    };

    // The smallest field sequence of one saved entry: its time and type.
    static constexpr u32 saved_entry_min_bytes = 5;
    static constexpr u64 middle_order = u64(1) << 63;

    // Under the lock. A new entry runs after the entries of equal due time
    // already queued; a loaded one (`older`) before them, since the saved
    // form lists equal due times newest first.
    void insert(const serializable_callback& callback, u32 due, bool older = false);
    // Puts entries in the order gettime and the saved form use: latest
    // first, newest first among equal due times.
    static void sort_latest_first(u_vector<entry>& list);

    threading::spin_lock m_lock;
    // A binary heap whose root is the next entry to run: earliest due time,
    // then lowest order. Adding and running an entry are O(log n).
    u_vector<entry> m_entries;
    callback_counts m_counts;
    u64 m_newest = middle_order;
    u64 m_oldest = middle_order;
};
