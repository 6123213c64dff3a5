#pragma once
// The Ogg Vorbis sound source: a source definition's file, decoded block
// by block into the first-level cache, where the source's cache_cat
// indexes its blocks. Every voice that plays the source (and restarts
// within the cached range) shares those blocks.
//
// Threads: the index is made by the first I/O task that decodes a block
// and freed by the manager's idle sweep (unlink, game thread, while no
// emitter is attached), by disconnect (the game thread, while no voice
// plays the source) or with the source; the cache's locks guard it
// (sound_cache_l1.h). The refused flag is atomic: an I/O task sets it,
// any thread reads it.

#include <atomic>

#include "sound/defs/sound_source.h"
#include "sound/io/sound_cache_l1.h"

class sound_source_ogg final : public sound_source {
public:
    static constexpr u32 max_decoded = 0xFFFF0000u;

    sound_source_ogg(const str_shared& name, source_file_def file, u32 definition_flags, sound_cache_L1& cache)
        : sound_source(name, file, definition_flags), m_cache(cache)
    {
    }
    // A source that never decoded touches no cache: a feedback may keep it
    // past the manager that made it (tests make and end managers).
    ~sound_source_ogg() override
    {
        if (m_cat.table)
            m_cache.cat_destroy(m_cat, true);
    }

    // Frees the index once none of its blocks is cached; true when the
    // source has no index left.
    bool unlink() override { return m_cache.cat_destroy(m_cat, false); }
    // Lets go of every cached block and frees the index.
    void disconnect() override
    {
        m_cache.cat_disconnect(m_cat);
        m_cache.cat_destroy(m_cat, true);
    }
    sound_source_ogg* cast_ogg() override { return this; }

    // Makes the index for the whole decoded stream (before its first use).
    void CAT_create() { m_cache.cat_create(m_cat, decoded_size()); }
    void CAT_free_unused() { m_cache.cat_destroy(m_cat, false); }

    // Bytes of the decoded stream: channels × frames × 4, held within 32
    // bits (a record may declare up to 2^29 frames of up to 3 channels).
    u32 decoded_size() const
    {
        const u64 bytes = u64(channels()) * frames() * 4;
        return bytes < max_decoded ? u32(bytes) : max_decoded - max_decoded % (channels() * 4);
    }
    cache_cat& cat() { return m_cat; }
    sound_cache_L1& cache() { return m_cache; }

    // Its stream does not match its record (logged once): it plays nothing.
    bool refused() const { return m_refused.load(std::memory_order_acquire); }
    void refuse() { m_refused.store(true, std::memory_order_release); }

private:
    sound_cache_L1& m_cache;
    cache_cat m_cat;
    std::atomic<bool> m_refused{false};
};
