#include "sound/io/sound_reader.h"

#include <cstdio>
#include <cstring>

#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "core/threading/mutex.h"
#include "sound/io/sound_cache_l2.h"

str_shared sound_file_path(const str_shared& name, const str_shared& language)
{
    char path[512];
    if (language.size())
        std::snprintf(path, sizeof path, "content\\sounds.%s\\%s%s", language.c_str(), name.c_str(), sdef_file_ext);
    else
        std::snprintf(path, sizeof path, "content\\sounds\\%s%s", name.c_str(), sdef_file_ext);
    return str_shared(path);
}

void sound_reader::on_last_release()
{
    if (g_streamer && g_streamer->running())
        g_streamer->add(this);
    else
        delete this;
}

namespace {

// Copies what is left of `size` bytes from the cursor and moves past them.
u32 read_held(vfs::reader_base& at, void* dst, u32 size)
{
    const u32 count = size < u32(at.elapsed()) ? size : u32(at.elapsed());
    if (count) {
        std::memcpy(dst, at.pointer(), count);
        at.advance(s32(count));
    }
    return count;
}

} // namespace

// ---- item_reader -----------------------------------------------------------

item_reader::item_reader(sound_cache_L2& cache, void* item, const u8* data, u32 size)
    : m_cache(cache), m_item(item), m_at(data, s32(size))
{
}

item_reader::~item_reader()
{
    m_cache.release_item(m_item);
}

u32 item_reader::read(void* dst, u32 size)
{
    return read_held(m_at, dst, size);
}

// ---- unstreamed_reader: the whole-file table --------------------------------

namespace {

struct unstreamed_data {
    str_shared path;
    gtl::intrusive_ptr<vfs::ireader> storage;
};

// The process-wide table; every access under its spin lock. Its entries
// leave with their last reader, so it is empty when the process ends.
struct whole_file_table {
    threading::spin_lock lock;
    u_vector<unstreamed_data> entries;
};

whole_file_table& whole_files()
{
    static whole_file_table table;
    return table;
}

gtl::intrusive_ptr<vfs::ireader> shared_storage(const str_shared& path)
{
    whole_file_table& table = whole_files();
    threading::scoped_lock<threading::spin_lock> guard(table.lock);
    for (const unstreamed_data& entry : table.entries)
        if (entry.path == path)
            return entry.storage;
    return nullptr;
}

// Adds the file under its path unless another thread added it meanwhile:
// the storage every reader of the path shares.
gtl::intrusive_ptr<vfs::ireader> published_storage(const str_shared& path, const gtl::intrusive_ptr<vfs::ireader>& made)
{
    whole_file_table& table = whole_files();
    threading::scoped_lock<threading::spin_lock> guard(table.lock);
    for (const unstreamed_data& entry : table.entries)
        if (entry.path == path)
            return entry.storage;
    // A table without room leaves the reader its own copy.
    (void)table.entries.push_back(unstreamed_data{path, made});
    return made;
}

// Takes out one entry that only the table still holds; null when none.
gtl::intrusive_ptr<vfs::ireader> take_unused_entry()
{
    whole_file_table& table = whole_files();
    threading::scoped_lock<threading::spin_lock> guard(table.lock);
    for (u32 i = 0; i < table.entries.size(); ++i) {
        if (table.entries[i].storage->ref_count() != 1)
            continue;
        gtl::intrusive_ptr<vfs::ireader> storage = std::move(table.entries[i].storage);
        table.entries.erase_fast(i);
        return storage;
    }
    return nullptr;
}

} // namespace

sound_reader_ref unstreamed_reader::create(const str_shared& path)
{
    gtl::intrusive_ptr<vfs::ireader> storage = shared_storage(path);
    if (!storage) {
        gtl::intrusive_ptr<vfs::ireader> opened = vfs::ropen(path.c_str());
        if (!opened)
            return nullptr;
        // A reader over bytes it does not own is used as it is, unshared.
        storage = opened->dcast_autofree_reader() ? published_storage(path, opened) : opened;
    }
    return sound_reader_ref(new unstreamed_reader(storage));
}

unstreamed_reader::unstreamed_reader(const gtl::intrusive_ptr<vfs::ireader>& storage)
    : m_storage(storage), m_at(storage->data(), storage->size())
{
}

unstreamed_reader::~unstreamed_reader()
{
    m_storage = nullptr;
    // The storages are let go outside the spin lock: freeing may block.
    while (take_unused_entry()) {
    }
}

u32 unstreamed_reader::read(void* dst, u32 size)
{
    return read_held(m_at, dst, size);
}

u32 unstreamed_reader::table_size()
{
    whole_file_table& table = whole_files();
    threading::scoped_lock<threading::spin_lock> guard(table.lock);
    return table.entries.size();
}

// ---- file_reader -----------------------------------------------------------

sound_reader_ref file_reader::create(const str_shared& path)
{
    file_reader* made = new file_reader(path);
    sound_reader_ref held(made);
    return made->m_file.found() ? held : nullptr;
}

u32 file_reader::read(void* dst, u32 size)
{
    const u32 left = m_file.size() - m_file.tell();
    const u32 count = size < left ? size : left;
    return count && m_file.read(dst, count) ? count : 0;
}
