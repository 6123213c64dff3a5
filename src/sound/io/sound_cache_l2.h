#pragma once
// The second-level sound cache: sound files as stored (compressed Ogg
// Vorbis), and the choice of reader for each.
//
// access() hands a voice's decoder the reader of a sound file by its size:
//   - up to 65,536 bytes: the whole file in the TLSF pool "sound_cache_L2",
//     kept after its readers end and evicted least recently used first
//     (an item some reader holds is never evicted; when every item is held
//     the file is read through the whole-file table instead);
//   - up to 524,288 bytes: the whole file in memory, shared by every reader
//     of the path (unstreamed_reader) and freed with the last of them;
//   - larger: streamed from its package through a 128 KiB window
//     (file_reader).
// Items are known by the file's name alone: the manager removes the
// localized ones when the language changes.
//
// Threads and locks: access, prefetch, cached, remove and the readers'
// ends run on any thread (the I/O threads, the manager's start-up and
// language change); the item list, the pool and the counters change only
// under m_mutex ("sound_cache_L2"), while the file reads into a new item's
// block happen outside it. The free list of item records has its own spin
// lock. initialize, purge and destroy run on the main thread while no
// reader is made.

#include "core/containers/u_vector.h"
#include "core/memory/tlsf.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "sound/io/sound_reader.h"

class sound_cache_L2 {
public:
    static constexpr u32 pooled_limit = 65536;
    static constexpr u32 whole_file_limit = 0x80000;
    static constexpr u32 slab_records = 512;

    struct item {
        str_shared name;
        u8* block = nullptr;
        // The bytes the file gave (a truncated file fewer than its entry
        // said); the readers' length.
        u32 size = 0;
        item* previous = nullptr;
        item* next = nullptr;
        // The item_readers on it.
        u32 in_use = 0;
        // Purged while in use: freed by its last reader.
        bool orphan = false;
    };

    sound_cache_L2() = default;
    ~sound_cache_L2() { destroy(); }
    sound_cache_L2(const sound_cache_L2&) = delete;
    sound_cache_L2& operator=(const sound_cache_L2&) = delete;

    // Makes the pool of `megabytes` MiB; false (logged) when it cannot be
    // had, and every file is then read past the pool.
    bool initialize(u32 megabytes);

    // The reader of the file `name` (for `language` when not empty): from
    // the pool, the whole-file table or the disk by the file's size
    // (above); with `bypass` through the whole-file table. Null when the
    // file is missing.
    sound_reader_ref access(const str_shared& name, const str_shared& language, bool bypass);
    // Loads a small file into the pool without evicting anything; true
    // when it is there afterwards.
    bool prefetch(const str_shared& name, const str_shared& language);
    // True (and the item becomes the most recently used) when the file is
    // in the pool; otherwise nothing changes.
    bool cached(const str_shared& name);
    // Frees the item of the file unless a reader holds it; true when freed.
    bool remove(const str_shared& name);
    // Frees every item; an item a reader still holds leaves the list and is
    // freed by its last reader.
    void purge();
    // purge(), then the pool and the record slabs go; a pool that a reader
    // still reads is kept (logged) rather than freed under it.
    void destroy();

    // The hit and load counters, zeroed by the call.
    void take_counters(u32 (&out)[2]);
    // The pooled items, most recently used first (tests).
    u32 item_count();
    bool initialized() const { return m_pool != nullptr; }

    // An item_reader's end (any thread).
    void release_item(void* reader_item);

private:
    item* find(const str_shared& name) const;
    void insert_head(item* entry);
    void remove(item* entry);
    void free_item(item* entry);
    item* new_record();
    // A pool block of `size` bytes, evicting the least recently used items
    // that no reader holds when `evict`; null when none can be had.
    void* allocate(u32 size, bool evict);
    // Reads the file into a new item linked as the most recently used;
    // null when the file cannot be read.
    item* load(const str_shared& name, const str_shared& path, u32 size, bool evict);
    sound_reader_ref reader_over(item* entry);

    threading::mutex m_mutex{"sound_cache_L2"};
    item* m_head = nullptr;  // the most recently used
    item* m_tail = nullptr;  // the least recently used
    tlsf::heap* m_pool = nullptr;
    threading::spin_lock m_free_lock;
    item* m_free = nullptr;
    u_vector<item*> m_slabs;
    u32 m_hits = 0;
    u32 m_loads = 0;
    u32 m_orphans = 0;
};
