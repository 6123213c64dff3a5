/*
 * Keeps decoded blocks in one memory area cut into equal lines, and gives the least recently used
 * line to the next block that misses. A source's table leads from block number to line number, and
 * a line in use points back at its table entry, so both sides change together under m_mutex. The
 * thread that claims a line through request decodes into it without the lock and then calls
 * filled; others asking for that block wait until then. initialize must run before the cache can
 * serve anything.
 */
#include "sound/io/sound_cache_l1.h"

#include <algorithm>
#include <new>

#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/threading/thread.h"

namespace {

constexpr const char* area_tag = "sound_cache_L1";
// Line numbers are 16 bits and 0xFFFF means "not cached".
constexpr u32 max_entries = cache_cat::not_cached;

} // namespace

void sound_cache_L1::initialize(u32 kilobytes, u32 block_size)
{
    destroy();
    if (kilobytes == 0 || block_size == 0)
        return;
    // The extra entry covers a remainder and guarantees at least one line: 1024 kb in blocks of
    // 65536 bytes give 16 + 1 = 17.
    u32 entries = u32(u64(kilobytes) * 1024 / block_size + 1);
    // At most 65535 lines keeps the highest index at 65534, so no line number can be mistaken for
    // the "not cached" mark.
    if (entries > max_entries) {
        rlog("! [sound] cache: %u entries asked for, %u made", entries, max_entries);
        entries = max_entries;
    }
    rlog("* [sound] cache: %d kb, %d entries, %d bytes per entry", int(u64(entries) * block_size / 1024),
         int(entries), int(block_size));
    // Two blocks of slack after the last line.
    const size_t bytes = (size_t(entries) + 2) * block_size;
    m_area = static_cast<u8*>(memory().main_realloc(nullptr, bytes, 16, area_tag, true));
    m_lines = m_area ? new (std::nothrow) cache_line[entries] : nullptr;
    if (!m_lines) {
        rlog("! [sound] cache: no memory for %u entries", entries);
        memory().main_realloc(m_area, 0, 16, area_tag);
        m_area = nullptr;
        return;
    }
    // Both values must be set before format, which builds the lines from them.
    m_block_size = block_size;
    m_entries = entries;
    format();
}

void sound_cache_L1::format()
{
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    for (u32 i = 0; i < m_entries; ++i) {
        cache_line& line = m_lines[i];
        line.previous = i ? &m_lines[i - 1] : nullptr;
        line.next = i + 1 < m_entries ? &m_lines[i + 1] : nullptr;
        line.data = m_area + size_t(i) * m_block_size;
        line.owner = nullptr;
        line.index = i;
        // An unused line counts as filled; only a claim in request clears the mark.
        line.filled.store(true, std::memory_order_relaxed);
    }
    // The first claims take lines from the tail, so a fresh cache fills from the last line
    // backwards.
    m_head = m_entries ? &m_lines[0] : nullptr;
    m_tail = m_entries ? &m_lines[m_entries - 1] : nullptr;
}

// ---- the recency list (under m_mutex) ----------------------------------------

void sound_cache_L1::unlink(cache_line* line)
{
    (line->previous ? line->previous->next : m_head) = line->next;
    (line->next ? line->next->previous : m_tail) = line->previous;
}

// Expects a line that is in the list. Once the head is ruled out there are at least two lines, so
// m_head is still valid after unlink, even when the tail is the one moved.
void sound_cache_L1::move2top(cache_line* line)
{
    if (line == m_head)
        return;
    unlink(line);
    line->previous = nullptr;
    line->next = m_head;
    m_head->previous = line;
    m_head = line;
}

// ---- requests --------------------------------------------------------------

sound_cache_L1::block_ref sound_cache_L1::request(cache_cat& cat, u32 block, bool claim)
{
    block_ref got;
    cache_line* line;
    {
        threading::scoped_lock<threading::mutex> guard(m_mutex);
        // An index without a table has a count of 0, so it ends here as well and the caller gets
        // null data.
        if (!m_entries || block >= cat.count)
            return got;
        u16& entry = cat.table[block];
        if (entry == cache_cat::not_cached) {
            if (!claim)
                return got;
            m_misses.fetch_add(1, std::memory_order_relaxed);
            line = m_tail;
            move2top(line);
            // The block that loses the line is marked as not cached before the new entry is
            // written, so two entries never name one line.
            if (line->owner)
                *line->owner = cache_cat::not_cached;
            entry = u16(line->index);
            line->owner = &entry;
            // Cleared while the mutex is held, so a thread that finds the new entry also finds the
            // line unfilled and waits.
            line->filled.store(false, std::memory_order_relaxed);
            got.data = line->data;
            got.line = entry;
            return got;
        }
        m_hits.fetch_add(1, std::memory_order_relaxed);
        line = &m_lines[entry];
        move2top(line);
        got.data = line->data;
        got.line = entry;
        got.hit = true;
    }
    // Another I/O thread may still be decoding into the line.
    while (!line->filled.load(std::memory_order_acquire))
        threading::yield(0);
    return got;
}

// Takes no lock. The release store pairs with the acquire load in request, so a waiting thread
// that sees the mark also sees the decoded bytes.
void sound_cache_L1::filled(u16 line)
{
    if (line < m_entries)
        m_lines[line].filled.store(true, std::memory_order_release);
}

// ---- indexes ---------------------------------------------------------------

void sound_cache_L1::cat_create(cache_cat& cat, u32 bytes)
{
    if (!m_block_size)
        return;
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    // Taken after m_mutex, the same order as in cat_destroy; reversing it in one place could
    // deadlock.
    threading::scoped_lock<threading::spin_lock> own(cat.lock);
    if (cat.table)
        return;
    // Rounds up, so 100000 bytes in blocks of 65536 need 2 entries.
    const u32 count = u32((u64(bytes) + m_block_size - 1) / m_block_size);
    // Keeps the stored number even: 3 entries are stored as 4. An empty source still gets a small
    // table, so that a later call finds it made, while its count of 0 turns every request away.
    const u32 stored = count + (count & 1);
    u16* table = static_cast<u16*>(memory().main_realloc(nullptr, size_t(stored ? stored : 2) * 2, 16, area_tag, true));
    if (!table)
        return;
    std::fill(table, table + stored, cache_cat::not_cached);
    cat.table = table;
    cat.count = count;
}

// Under m_mutex.
void sound_cache_L1::disconnect_line(cache_line& line)
{
    if (!line.owner)
        return;
    *line.owner = cache_cat::not_cached;
    // The line keeps its data and its place in the list, but no table leads to it any more; it is
    // reused when it reaches the tail.
    line.owner = nullptr;
}

void sound_cache_L1::cat_disconnect(cache_cat& cat)
{
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    for (u32 i = 0; i < cat.count; ++i)
        if (cat.table[i] != cache_cat::not_cached && cat.table[i] < m_entries)
            disconnect_line(m_lines[cat.table[i]]);
}

// Without force, a table that still has cached blocks is kept and false is returned. No table at
// all counts as destroyed.
bool sound_cache_L1::cat_destroy(cache_cat& cat, bool force)
{
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    if (!cat.table)
        return true;
    const bool cached = std::any_of(cat.table, cat.table + cat.count,
                                    [](u16 entry) { return entry != cache_cat::not_cached; });
    if (cached && !force)
        return false;
    // The lines must not keep pointing into the table freed below.
    if (cached)
        for (u32 i = 0; i < cat.count; ++i)
            if (cat.table[i] < m_entries)
                disconnect_line(m_lines[cat.table[i]]);
    threading::scoped_lock<threading::spin_lock> own(cat.lock);
    memory().main_realloc(cat.table, 0, 16, area_tag);
    cat.table = nullptr;
    cat.count = 0;
    return true;
}

void sound_cache_L1::disconnect()
{
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    for (u32 i = 0; i < m_entries; ++i)
        disconnect_line(m_lines[i]);
}

void sound_cache_L1::purge()
{
    // Must come before format, which clears the owner pointers without touching the tables they
    // lead to.
    disconnect();
    format();
}

void sound_cache_L1::destroy()
{
    // Resets the sources' table entries while the lines still exist. The tables themselves stay,
    // and are freed by cat_destroy.
    disconnect();
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    delete[] m_lines;
    m_lines = nullptr;
    memory().main_realloc(m_area, 0, 16, area_tag);
    m_area = nullptr;
    m_head = m_tail = nullptr;
    m_block_size = 0;
    m_entries = 0;
}

void sound_cache_L1::take_counters(u32 (&out)[2])
{
    // Reading and zeroing in one step means a hit counted by another thread meanwhile goes into
    // this reading or the next and is not lost.
    out[0] = m_hits.exchange(0, std::memory_order_relaxed);
    out[1] = m_misses.exchange(0, std::memory_order_relaxed);
}
