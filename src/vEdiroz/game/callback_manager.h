#pragma once
// The game's deferred-callback lists (igame::callback_manager).
//
// Work that is started on one thread and must finish on another, or at a
// fixed step of the frame, is queued here as a serializable_callback: a
// script graph to link or delete, an effect's start-up steps, a HUD item to
// rebuild on the main thread. The game object holds four lists, one per
// step that runs them (igame.h); two of them are saved with the game.
//
// Any thread may add, remove or look up callbacks. One thread runs a list
// (process): it copies the pending entries into the running list under the
// list's spin lock and calls them outside it, so a callback may add to or
// remove from its own list. Callbacks added meanwhile run at the next
// process(); a callback removed meanwhile, from any thread, is blanked in
// the running list and skipped if its turn has not come. Only the running
// thread touches the running list: a removal hands what it removes over
// under the lock and bumps a counter, and the run, which checks the counter
// before each entry, blanks the handed-over callbacks itself, so a removal
// on another thread never races the run and the run takes no lock per
// entry. The list owns nothing its callbacks point to: owners remove their
// callbacks before their targets go, and a target that others queue calls
// of (a script block whose end an NPC's task reports from a worker) takes
// every callback aimed at it away as it dies (remove_target).
//
// Costs: up to 32 pending and 32 running entries live inside the manager
// (no heap); a list with nothing pending costs one count test. At most
// 65,535 entries are pending: an add beyond that, or one the heap refuses,
// drops the callback without a word.

#include <atomic>

#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/threading/mutex.h"

class u_archive;

class game_callback_manager {
public:
    static constexpr u32 inline_entries = 32;

    game_callback_manager() = default;
    game_callback_manager(const game_callback_manager&) = delete;
    game_callback_manager& operator=(const game_callback_manager&) = delete;

    // Appends a copy at the end of the pending list.
    void add(const serializable_callback& callback);
    // Whether an equal callback is pending (the running list is not searched).
    bool exist(const serializable_callback& callback) const;
    // Removes every equal pending callback (the last entry fills each gap)
    // and blanks every equal entry of a run in progress.
    void remove(const serializable_callback& callback);
    // Removes every pending callback aimed at `target`, whatever its method
    // or marks, and blanks every such entry of a run in progress: what a
    // dying target calls, when others may have queued calls of it.
    void remove_target(const void* target);
    // Moves all of `other`'s pending entries, in order, to the end of this
    // list; their number, or 0 when `other` has none or this list cannot
    // grow (then nothing moves). Takes this list's lock only: the caller
    // keeps `other` from being used meanwhile.
    u32 append_erase(game_callback_manager& other);
    // Runs the pending callbacks once each, in order, on the calling thread.
    void process();

    // The pending list in a saved game: u32 "cb" count, then each callback
    // as a "cb" record (serializable_callback::serialize).
    void save_active(u_archive& archive) const;
    // Replaces the pending list with the saved one. A count above 65,535,
    // beyond the data there or a record cut short logs one "!" line and
    // leaves the list empty. `version` is not used.
    void load_active(u_archive& archive, u16 version);

    // The pending count as last published (exact between calls).
    u32 pending() const { return m_waiting.load(std::memory_order_relaxed); }
    // Empties the pending list and frees its heap room.
    void clear();

private:
    using list = u_hvector<serializable_callback, inline_entries>;

    // What a removal takes away: the equal callbacks, or, when `callback`
    // is empty, every callback aimed at `target`.
    struct removal {
        serializable_callback callback;
        const void* target = nullptr;

        bool matches(const serializable_callback& entry) const
        {
            return callback.empty() ? !entry.empty() && entry.target() == target : entry == callback;
        }
    };

    // Takes the matching entries out of the pending list and, during a
    // run, hands the removal over to it.
    void withdraw(const removal& which);

    // Copies the pending entries into the running list and empties the
    // pending one; the number copied (0 when the running list cannot get
    // the room: the entries then stay pending). `removals_seen` gets the
    // removal counter as the run starts.
    u32 take_pending(u32& removals_seen);
    // Blanks, in the running entries from `from` on, every callback removed
    // since the last call. The running thread.
    void blank_removed(u32 from);
    // Publishes the pending count; under the lock.
    void count_changed() { m_waiting.store(m_pending.size(), std::memory_order_relaxed); }

    list m_pending;
    // Written and read by the running thread only.
    list m_running;
    // Removals made during a run, for the run to blank; under the lock.
    u_hvector<removal, 4> m_removed;
    bool m_run_in_progress = false;
    // Bumped under the lock by every removal during a run.
    std::atomic<u32> m_removals{0};
    mutable threading::spin_lock m_lock;
    // The pending count, read without the lock by process() and pending().
    std::atomic<u32> m_waiting{0};
};
