#pragma once
// The first-level sound cache: decoded PCM (interleaved 32-bit floats) in
// fixed-size lines of one preallocated area, shared by every voice and the
// music streamer, so that a block of a sound is decoded once while it
// stays cached.
//
// Each sound source keeps a cache_cat, the index of its decoded stream's
// blocks: block b lives in line table[b] unless that entry is 0xFFFF. A
// request for a block that is not cached takes the least recently used
// line from whichever source owned it (that source loses the block) and
// the caller decodes into it; a cached block just becomes the most
// recently used.
//
// Threads and locks: request, cat_create, cat_destroy and cat_disconnect
// run on the I/O threads and on the game thread (the manager's idle
// sweep); the line list, the lines' owners and every index's entries
// change under m_mutex ("sound_cache_L1"). An index's table is made and
// freed under the cache mutex and then the index's own spin lock (in that
// order). A missed line is filled outside the mutex by the thread that
// requested it, which then marks it filled (release); a thread that finds
// the block cached while its filler is still at work waits for the mark
// (acquire), so a block is never read half decoded. initialize, purge and
// destroy run while no voice decodes.

#include <atomic>

#include "core/threading/mutex.h"
#include "core/types.h"

// The decoded-block index of a sound source.
struct cache_cat {
    static constexpr u16 not_cached = 0xFFFF;

    threading::spin_lock lock;
    // One line number per block of the source's decoded stream.
    u16* table = nullptr;
    u32 count = 0;
};

class sound_cache_L1 {
public:
    struct cache_line {
        cache_line* previous = nullptr;
        cache_line* next = nullptr;
        u8* data = nullptr;
        // The index entry that names this line, or null.
        u16* owner = nullptr;
        u32 index = 0;
        // Set once the line's data is whole (see the header's essay).
        std::atomic<bool> filled{true};
    };

    // A requested block: its line's data, and whether it was cached.
    struct block_ref {
        u8* data = nullptr;
        u16 line = cache_cat::not_cached;
        bool hit = false;
    };

    sound_cache_L1() = default;
    ~sound_cache_L1() { destroy(); }
    sound_cache_L1(const sound_cache_L1&) = delete;
    sound_cache_L1& operator=(const sound_cache_L1&) = delete;

    // kilobytes × 1024 / block size + 1 lines of `block_size` bytes;
    // nothing when kilobytes is 0. Logs the size it made.
    void initialize(u32 kilobytes, u32 block_size);
    // Links the lines in index order, none owned.
    void format();

    // The line of block `block` of the index. On a hit the line becomes
    // the most recently used and is whole when this returns. On a miss,
    // with `claim`, the least recently used line is taken over and the
    // caller fills it, then calls filled(); without it nothing changes.
    // Null data when the block is not had, the index has no such block or
    // the cache has no lines.
    block_ref request(cache_cat& cat, u32 block, bool claim = true);
    void filled(u16 line);

    // Makes the index's table for `bytes` of decoded data when it has none.
    void cat_create(cache_cat& cat, u32 bytes);
    // Frees the index's table: unless `force`, only when none of its blocks
    // is cached; with `force` its cached blocks are let go first. True
    // when the index has no table afterwards.
    bool cat_destroy(cache_cat& cat, bool force);
    // Lets go of every cached block of the index: their lines lose their
    // owner and keep their place in the recency order.
    void cat_disconnect(cache_cat& cat);
    // cat_disconnect for every line.
    void disconnect();
    void purge();
    void destroy();

    u32 block_size() const { return m_block_size; }
    u32 entries() const { return m_entries; }
    // The hit and miss counters, zeroed by the call.
    void take_counters(u32 (&out)[2]);
    // The counters as they stand (tests, the demo's checks).
    u32 hits() const { return m_hits.load(std::memory_order_relaxed); }
    u32 misses() const { return m_misses.load(std::memory_order_relaxed); }

private:
    void move2top(cache_line* line);
    void unlink(cache_line* line);
    // Under m_mutex.
    void disconnect_line(cache_line& line);

    threading::mutex m_mutex{"sound_cache_L1"};
    u8* m_area = nullptr;
    cache_line* m_lines = nullptr;
    cache_line* m_head = nullptr;  // the most recently used
    cache_line* m_tail = nullptr;  // the least recently used
    u32 m_block_size = 0;
    u32 m_entries = 0;
    // Changed under m_mutex, read by the statistics without it.
    std::atomic<u32> m_hits{0};
    std::atomic<u32> m_misses{0};
};
