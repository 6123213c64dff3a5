/*
 * Keeps small sound files whole in a memory pool and picks the kind of reader for the rest by
 * size. A request first looks for a pooled item by name. On a miss it sizes the file, then loads
 * it into the pool or falls back to a whole-file or streaming reader. Items sit in a list ordered
 * by recency, whose tail is evicted first, and their records come from slabs through a free list.
 * Code that needs both locks takes m_mutex before m_free_lock.
 */
#include "sound/io/sound_cache_l2.h"

#include <cstring>

#include "core/fs/package_registry.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"

namespace {

constexpr const char* pool_name = "sound_cache_L2";

// The sink of the buffered read: copies each delivered chunk to its
// destination and moves on, never past the bytes it was given.
struct file_read {
    u8* dst;
    u32 left;
    u32 copied = 0;

    bool execute(void*& data, unsigned long size)
    {
        // With 100 bytes left, a 4096-byte chunk copies 100, and later chunks copy 0.
        const u32 count = size < left ? u32(size) : left;
        std::memcpy(dst + copied, data, count);
        copied += count;
        left -= count;
        return true;
    }
};

// The stored size of a content file; 0 when it is missing or a folder.
u32 content_size(const str_shared& path)
{
    const vfs::package_registry::file* entry = vfs::registry().find(path.c_str(), false);
    // An empty file also gives 0, so the callers treat it as missing.
    return entry && !entry->is_folder() ? entry->size() : 0;
}

} // namespace

bool sound_cache_L2::initialize(u32 megabytes)
{
    destroy();
    // The cast comes before the shift because 4096 << 20 is 2^32, which would wrap to 0 in 32
    // bits.
    m_pool = memory().pool_create(pool_name, size_t(megabytes) << 20, nullptr);
    if (!m_pool)
        rlog("! [sound] cache: no pool \"%s\" of %u MiB; files are read past it", pool_name, megabytes);
    return m_pool != nullptr;
}

// ---- the list --------------------------------------------------------------

sound_cache_L2::item* sound_cache_L2::find(const str_shared& name) const
{
    for (item* at = m_head; at; at = at->next)
        if (at->name == name)
            return at;
    return nullptr;
}

// The entry must be unlinked. In an empty list it becomes both head and tail.
void sound_cache_L2::insert_head(item* entry)
{
    entry->previous = nullptr;
    entry->next = m_head;
    (m_head ? m_head->previous : m_tail) = entry;
    m_head = entry;
}

// Where a neighbour is missing, the list's end moves instead. Only links change, so the entry can
// be reinserted or freed next.
void sound_cache_L2::remove(item* entry)
{
    (entry->previous ? entry->previous->next : m_head) = entry->next;
    (entry->next ? entry->next->previous : m_tail) = entry->previous;
    entry->previous = entry->next = nullptr;
}

// ---- records ---------------------------------------------------------------

sound_cache_L2::item* sound_cache_L2::new_record()
{
    threading::scoped_lock<threading::spin_lock> guard(m_free_lock);
    if (!m_free) {
        item* slab = new item[slab_records];
        // destroy() finds slabs only through m_slabs, so one that cannot be listed there is given
        // up at once.
        if (!m_slabs.push_back(slab)) {
            delete[] slab;
            return nullptr;
        }
        for (u32 i = 0; i < slab_records; ++i) {
            slab[i].next = m_free;
            m_free = &slab[i];
        }
    }
    item* record = m_free;
    m_free = record->next;
    record->next = nullptr;
    return record;
}

// The caller holds m_mutex and has already unlinked the entry. The fields are reset because load()
// sets only name, block and size on a reused record and relies on in_use being 0 and orphan false.
void sound_cache_L2::free_item(item* entry)
{
    memory().pool_realloc(m_pool, entry->block, 0, 16, pool_name);
    entry->name = str_shared();
    entry->block = nullptr;
    entry->size = 0;
    entry->in_use = 0;
    entry->orphan = false;
    threading::scoped_lock<threading::spin_lock> guard(m_free_lock);
    entry->previous = nullptr;
    entry->next = m_free;
    m_free = entry;
}

// ---- allocation ------------------------------------------------------------

void* sound_cache_L2::allocate(u32 size, bool evict)
{
    // Each turn tries the pool again, since one freed item may not leave a large enough block: a
    // 60,000-byte request can cost several small items.
    for (;;) {
        if (void* block = memory().pool_realloc(m_pool, nullptr, size, 16, pool_name, true))
            return block;
        if (!evict || !m_tail)
            return nullptr;
        item* victim = m_tail;
        if (victim->in_use == 0) {
            remove(victim);
            free_item(victim);
            continue;
        }
        // Held: it becomes the most recently used, and eviction goes on
        // only while some item is free to go.
        remove(victim);
        // With A and B held and C free, counted from the tail, A and B move to the head and C is
        // evicted next. Without the move the loop would meet A forever.
        insert_head(victim);
        bool any_free = false;
        for (item* at = m_head; at && !any_free; at = at->next)
            any_free = at->in_use == 0;
        if (!any_free)
            return nullptr;
    }
}

// Call without m_mutex, which is taken here twice: to get the block and to link the item. Between
// the two no list names the block, so lookups cannot find a half-read file.
sound_cache_L2::item* sound_cache_L2::load(const str_shared& name, const str_shared& path, u32 size, bool evict)
{
    u8* block;
    {
        threading::scoped_lock<threading::mutex> guard(m_mutex);
        block = static_cast<u8*>(allocate(size, evict));
        if (!block)
            return nullptr;
        ++m_loads;
    }
    file_read sink{block, size};
    vfs::rbuffered(path.c_str(), vfs::block_callback::bind<&file_read::execute>(&sink));
    // A read that gave no bytes takes no record. A failed record allocation joins the same path
    // below, which returns the block to the pool.
    item* entry = sink.copied ? new_record() : nullptr;
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    if (!entry) {
        rlog("! [sound] cache: '%s' cannot be read", path.c_str());
        memory().pool_realloc(m_pool, block, 0, 16, pool_name);
        return nullptr;
    }
    if (sink.copied < size)
        rlog("! [sound] cache: '%s' gave %u of its %u bytes", path.c_str(), sink.copied, size);
    entry->name = name;
    entry->block = block;
    // If 5000 of 8000 bytes arrived, readers see a length of 5000, though the block keeps its
    // 8000.
    entry->size = sink.copied;
    insert_head(entry);
    return entry;
}

// ---- readers ---------------------------------------------------------------

// Under m_mutex.
sound_reader_ref sound_cache_L2::reader_over(item* entry)
{
    // The count keeps the block from eviction and is given back by the reader's destructor through
    // release_item().
    ++entry->in_use;
    return sound_reader_ref(new item_reader(*this, entry, entry->block, entry->size));
}

void sound_cache_L2::release_item(void* reader_item)
{
    item* entry = static_cast<item*>(reader_item);
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    // An orphan left the list in purge(), so it is freed without unlinking. Any other item stays
    // listed at count 0 and becomes evictable.
    if (--entry->in_use == 0 && entry->orphan) {
        free_item(entry);
        --m_orphans;
    }
}

sound_reader_ref sound_cache_L2::access(const str_shared& name, const str_shared& language, bool bypass)
{
    if (!bypass && m_pool) {
        threading::scoped_lock<threading::mutex> guard(m_mutex);
        if (item* entry = find(name)) {
            ++m_hits;
            remove(entry);
            insert_head(entry);
            return reader_over(entry);
        }
    }
    const str_shared path = sound_file_path(name, language);
    if (bypass)
        return unstreamed_reader::create(path);
    const u32 size = content_size(path);
    if (size == 0)
        return nullptr;
    // A file of 65,536 bytes is pooled, while one of 65,537 is not.
    if (size <= pooled_limit && m_pool) {
        if (item* entry = load(name, path, size, true)) {
            threading::scoped_lock<threading::mutex> guard(m_mutex);
            return reader_over(entry);
        }
        return unstreamed_reader::create(path);
    }
    // When the file cannot be streamed, control falls through and it is read whole, whatever its
    // size.
    if (size > whole_file_limit)
        if (sound_reader_ref streamed = file_reader::create(path))
            return streamed;
    return unstreamed_reader::create(path);
}

bool sound_cache_L2::prefetch(const str_shared& name, const str_shared& language)
{
    if (!m_pool)
        return false;
    // cached() releases the mutex before load() takes it again.
    if (cached(name))
        return true;
    const str_shared path = sound_file_path(name, language);
    const u32 size = content_size(path);
    return size > 0 && size <= pooled_limit && load(name, path, size, false);
}

bool sound_cache_L2::cached(const str_shared& name)
{
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    item* entry = find(name);
    if (!entry)
        return false;
    remove(entry);
    insert_head(entry);
    return true;
}

bool sound_cache_L2::remove(const str_shared& name)
{
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    item* entry = find(name);
    // A held item stays listed, and the result is false just as for an unknown name.
    if (!entry || entry->in_use)
        return false;
    remove(entry);
    free_item(entry);
    return true;
}

void sound_cache_L2::purge()
{
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    while (item* entry = m_head) {
        remove(entry);
        if (entry->in_use) {
            // Later lookups no longer find the orphan, so a new access loads a fresh copy while
            // old readers finish on this one.
            entry->orphan = true;
            ++m_orphans;
        } else {
            free_item(entry);
        }
    }
}

void sound_cache_L2::destroy()
{
    // Runs before the lock below because purge() takes m_mutex itself.
    purge();
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    // Orphans' records live in the slabs, so the early return keeps those along with the pool.
    if (m_orphans) {
        rlog("! [sound] cache: %u files still read at its end; the pool \"%s\" is kept", m_orphans, pool_name);
        return;
    }
    memory().pool_destroy(m_pool);
    m_pool = nullptr;
    {
        threading::scoped_lock<threading::spin_lock> records(m_free_lock);
        // The free list points into the slabs, so it is emptied before they are deleted.
        m_free = nullptr;
    }
    for (item* slab : m_slabs)
        delete[] slab;
    m_slabs.release();
    m_hits = m_loads = 0;
}

void sound_cache_L2::take_counters(u32 (&out)[2])
{
    // Reading and zeroing under one lock loses no count made in between.
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    out[0] = m_hits;
    out[1] = m_loads;
    m_hits = m_loads = 0;
}

u32 sound_cache_L2::item_count()
{
    threading::scoped_lock<threading::mutex> guard(m_mutex);
    u32 count = 0;
    // Orphans are off the list and are not counted.
    for (item* at = m_head; at; at = at->next)
        ++count;
    return count;
}
