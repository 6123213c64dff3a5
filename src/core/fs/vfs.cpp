#include "core/fs/vfs.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/fs/compression.h"
#include "core/fs/reader.h"
#include "core/fs/streaming.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/threading/thread.h"

namespace vfs {

threading::mutex& lock()
{
    static threading::mutex vfs_lock("vfs");
    return vfs_lock;
}

namespace {

using package_file = package_registry::file;

constexpr u32 window_alignment = 2048;
// LZ4 gives at most about 255 bytes of output per block byte: a larger
// unpacked size than this cannot be real, whatever the index says.
constexpr u64 max_unpack_ratio = 256;

// Whole-file and block buffers: from 64 bytes on, rounded up to 64 and
// aligned to 64; smaller ones exact. Null (logged) when memory is short.
u8* allocate_file_buffer(u32 size, const char* name)
{
    if (size == 0)
        return nullptr;
    const bool large = size >= 64;
    const size_t bytes = large ? (size_t(size) + 63) & ~size_t(63) : size;
    void* buffer = memory().main_realloc(nullptr, bytes, large ? 64 : 0, "file-buffer", true);
    if (!buffer)
        rlog("! VFS: no memory for %u bytes of '%s'", size, name);
    return static_cast<u8*>(buffer);
}

void free_buffer(void* buffer)
{
    if (buffer)
        memory().main_realloc(buffer, 0, 0, "file-buffer");
}

// A buffer freed when it goes out of scope.
class scoped_buffer {
public:
    explicit scoped_buffer(u8* data) : m_data(data) {}
    ~scoped_buffer() { free_buffer(m_data); }
    scoped_buffer(const scoped_buffer&) = delete;
    scoped_buffer& operator=(const scoped_buffer&) = delete;
    u8* get() const { return m_data; }
    u8* release() { return std::exchange(m_data, nullptr); }

private:
    u8* m_data;
};

bool read_exactly(x_reader& handle, void* buffer, u32 size, const char* name)
{
    if (handle.read(buffer, size))
        return true;
    critical_io_error(name, "short read", __FILE__, __func__, __LINE__);
    return false;
}

// The package handle of an entry, positioned at its data; null (logged)
// when the package is missing, the entry lies beyond its end or the seek
// fails. "vfs" lock held.
x_reader* open_entry(package_registry& registry, const package_file& entry, const char* name)
{
    package_registry::package* package = registry.get_package(entry.package);
    if (!package) {
        rlog("! VFS: '%s' is stored in package %u, which does not exist", name, entry.package);
        return nullptr;
    }
    x_reader& handle = package->get_handle();
    if (!handle.is_open())
        return nullptr;
    if (u64(entry.offset()) + entry.stored_bytes() > handle.length()) {
        rlog("! VFS: '%s' (%u bytes at %u) lies beyond the end of '%s' (%u bytes)", name,
             entry.stored_bytes(), entry.offset(), package->path.c_str(), handle.length());
        return nullptr;
    }
    if (!handle.seek(entry.offset())) {
        critical_io_error(name, "seek failed", __FILE__, __func__, __LINE__);
        return nullptr;
    }
    return &handle;
}

// Sizes an index promises before anything is allocated for them.
bool sizes_fit(u32 size, u32 stored, bool packed)
{
    return size <= u32(INT_MAX) && !(packed && u64(size) > u64(stored) * max_unpack_ratio);
}

bool sizes_plausible(u32 size, u32 stored, bool packed, const char* name)
{
    if (!sizes_fit(size, stored, packed)) {
        rlog("! VFS: '%s' claims %u bytes unpacked from %u stored", name, size, stored);
        return false;
    }
    return true;
}

// Unpacks the packets of one packed file in order, straight from the
// package's mapped bytes at the handle's position, so that the packed bytes
// are not copied out of the page cache first. Every packet but the last
// unpacks to exactly block_size bytes; the packets' sizes must add up to the
// stored size exactly. The handle's position stays where it was.
class packet_reader {
public:
    packet_reader(x_reader& handle, u32 size, u32 stored, const char* name)
        : m_name(name), m_size_left(size), m_stored_left(stored)
    {
        if (const u8* file = handle.mapped())
            m_at = file + handle.position();
    }

    bool valid() const { return m_at != nullptr; }
    bool done() const { return m_size_left == 0; }
    // Both sizes used up exactly.
    bool complete() const
    {
        if (m_stored_left == 0 && m_size_left == 0)
            return true;
        rlog("! VFS: damaged packed file '%s': %u stored bytes left over, %u bytes missing",
             m_name, m_stored_left, m_size_left);
        return false;
    }

    // Unpacks the next packet to dst, with `dictionary` bytes of earlier
    // output directly before dst. Returns its unpacked size, 0 on failure
    // (logged).
    u32 next(u8* dst, u32 dictionary)
    {
        const u32 expected = std::min(m_size_left, block_size);
        if (m_stored_left < header_size)
            return fail("packets end before the content");
        const s32 packet = compression::decompress::lz4_src_packet_size(m_at);
        if (packet <= s32(header_size) || u32(packet) > m_stored_left ||
            u32(packet) > compression::lz4_output_packet_size())
            return fail("a packet header out of bounds");
        if (!compression::decompress::lz4_packet(m_at, dst, expected, u32(packet), dictionary))
            return fail("a packet does not unpack");
        m_at += packet;
        m_size_left -= expected;
        m_stored_left -= u32(packet);
        return expected;
    }

private:
    static constexpr u32 header_size = compression::lz4_packet_header_size;

    u32 fail(const char* why)
    {
        rlog("! VFS: damaged packed file '%s': %s", m_name, why);
        return 0;
    }

    const char* m_name;
    u32 m_size_left;
    u32 m_stored_left;
    // The next packet in the mapped file.
    const u8* m_at = nullptr;
};

// The whole content at the handle's position: `size` plain bytes, or the
// packets of `stored` bytes unpacked to `size`. Null on failure (logged).
u8* read_whole(x_reader& handle, u32 size, u32 stored, bool packed, const char* name)
{
    scoped_buffer output(allocate_file_buffer(size, name));
    if (!output.get())
        return nullptr;
    if (!packed)
        return read_exactly(handle, output.get(), size, name) ? output.release() : nullptr;
    packet_reader packets(handle, size, stored, name);
    if (!packets.valid())
        return nullptr;
    for (u32 position = 0; !packets.done();) {
        const u32 unpacked =
            packets.next(output.get() + position, std::min(position, compression::lz4_dictionary_size));
        if (!unpacked)
            return nullptr;
        position += unpacked;
    }
    return packets.complete() ? output.release() : nullptr;
}

bool deliver_plain(x_reader& handle, u32 size, const block_callback& callback, const char* name)
{
    scoped_buffer block(allocate_file_buffer(std::min(size, block_size), name));
    if (!block.get())
        return false;
    for (u32 left = size; left > 0;) {
        const u32 count = std::min(left, block_size);
        if (!read_exactly(handle, block.get(), count, name))
            return false;
        left -= count;
        void* at = block.get();
        if (!callback(at, count))
            return left == 0;
    }
    return true;
}

// Blocks are unpacked behind 64 KiB of room where the end of the previous
// block is kept as the next packet's dictionary.
bool deliver_packed(x_reader& handle, u32 size, u32 stored, const block_callback& callback,
                    const char* name)
{
    const u32 history = size > block_size ? compression::lz4_dictionary_size : 0;
    scoped_buffer buffer(allocate_file_buffer(history + std::min(size, block_size), name));
    packet_reader packets(handle, size, stored, name);
    if (!buffer.get() || !packets.valid())
        return false;
    u8* block = buffer.get() + history;
    for (u32 dictionary = 0; !packets.done(); dictionary = history) {
        const u32 unpacked = packets.next(block, dictionary);
        if (!unpacked)
            return false;
        void* at = block;
        if (!callback(at, unpacked))
            return packets.done() && packets.complete();
        if (history)
            memcpy(buffer.get(), block + unpacked - history, history);
    }
    return packets.complete();
}

// Resolves an OS path as exists_os does and opens it; false when missing.
bool open_os(x_reader& handle, const char* path)
{
    char resolved[path_size];
    return path && exists_os_impl(resolved, path, true, nullptr) != 0 && handle.open(resolved);
}

} // namespace

// ---- whole files -------------------------------------------------------------------

gtl::intrusive_ptr<ireader> ropen(const char* name)
{
    return ropen_package(registry(), name, false, nullptr);
}

namespace {

// ropen_package once the entry is found (null when it is not).
gtl::intrusive_ptr<ireader> ropen_entry(package_registry& registry, const package_file* entry, const char* name,
                                        bool raw, u32* unpacked_size)
{
    if (unpacked_size)
        *unpacked_size = 0;
    if (!entry || entry->is_folder() || entry->size() == 0)
        return nullptr;
    const bool packed = entry->packed();
    if (unpacked_size && packed)
        *unpacked_size = entry->size();
    const u32 bytes = raw ? entry->stored_bytes() : entry->size();
    if (!sizes_plausible(entry->size(), entry->stored_size(), packed, name))
        return nullptr;

    threading::scoped_lock<threading::mutex> guard(lock());
    x_reader* handle = open_entry(registry, *entry, name);
    if (!handle)
        return nullptr;
    u8* data = read_whole(*handle, bytes, entry->stored_size(), packed && !raw, name);
    if (!data)
        return nullptr;
    return new autofree_reader(data, s32(bytes));
}

} // namespace

gtl::intrusive_ptr<ireader> ropen_package(package_registry& registry, const char* name, bool raw,
                                          u32* unpacked_size)
{
    return ropen_entry(registry, name ? registry.find(name, true) : nullptr, name, raw, unpacked_size);
}

raw_file ropen_raw(const char* name)
{
    raw_file file{nullptr, 0};
    file.reader = ropen_package(registry(), name, true, &file.unpacked_size);
    return file;
}

namespace {

// Part of a block another reader owns, which it keeps alive.
class slice_reader final : public ireader {
public:
    slice_reader(const gtl::intrusive_ptr<ireader>& block, u32 at, u32 size)
        : ireader(block->data() + at, s32(size)), m_block(block)
    {
    }

private:
    gtl::intrusive_ptr<ireader> m_block;
};

// The most a read of several files may take in one block, and how much of
// it may lie between them.
constexpr u32 max_joined_read = 32u << 20;
constexpr u32 max_joined_gap = 64u << 10;

// ropen_raw_files' one read: when every entry is a file of one package and
// they lie close together, the bytes from the first to the end of the last
// are read at once and each file gets its part. False (nothing read) when
// they do not; the caller then reads them one by one, with their checks
// and log lines. Called with the "vfs" lock held.
bool read_joined(package_registry& registry, const package_file* const* entries, u32 count, raw_file* out,
                 const char* folder)
{
    u64 low = ~u64(0), high = 0, stored = 0;
    for (u32 i = 0; i < count; ++i) {
        const package_file* entry = entries[i];
        if (!entry || entry->is_folder() || entry->size() == 0 || entry->package != entries[0]->package ||
            !sizes_fit(entry->size(), entry->stored_size(), entry->packed()))
            return false;
        low = std::min<u64>(low, entry->offset());
        high = std::max<u64>(high, u64(entry->offset()) + entry->stored_bytes());
        stored += entry->stored_bytes();
    }
    if (count < 2 || high - low > max_joined_read || high - low > stored + stored / 4 + max_joined_gap)
        return false;
    package_registry::package* package = registry.get_package(entries[0]->package);
    if (!package)
        return false;
    x_reader& handle = package->get_handle();
    if (!handle.is_open() || high > handle.length() || !handle.seek(u32(low)))
        return false;
    const u32 span = u32(high - low);
    scoped_buffer bytes(allocate_file_buffer(span, folder));
    if (!bytes.get() || !read_exactly(handle, bytes.get(), span, folder))
        return false;
    const gtl::intrusive_ptr<ireader> block(new autofree_reader(bytes.release(), s32(span)));
    for (u32 i = 0; i < count; ++i) {
        const package_file& entry = *entries[i];
        out[i].reader = new slice_reader(block, u32(entry.offset() - low), entry.stored_bytes());
        out[i].unpacked_size = entry.packed() ? entry.size() : 0;
    }
    return true;
}

} // namespace

void ropen_raw_files(const char* folder, const char* const* names, u32 count, raw_file* out)
{
    for (u32 i = 0; i < count; ++i)
        out[i] = {nullptr, 0};
    u_vector<const package_file*> entries;
    if (!entries.resize(count)) {
        rlog("! VFS: no memory to look up %u files of '%s'", count, folder);
        return;
    }
    package_registry& files = registry();
    files.find_files(folder, names, count, entries.data());
    threading::scoped_lock<threading::mutex> guard(lock());
    if (read_joined(files, entries.data(), count, out, folder))
        return;
    char path[path_size];
    for (u32 i = 0; i < count; ++i) {
        // The full name, for the log lines of a failed read.
        const int written = std::snprintf(path, sizeof path, "%s\\%s", folder, names[i]);
        const char* name = written > 0 && u32(written) < sizeof path ? path : names[i];
        out[i].reader = ropen_entry(files, entries[i], name, true, &out[i].unpacked_size);
    }
}

gtl::intrusive_ptr<ireader> ropen_os(const char* path)
{
    x_reader handle;
    if (!open_os(handle, path))
        return nullptr;
    const u32 size = handle.length();
    if (size > u32(INT_MAX)) {
        rlog("! VFS: '%s' is too large to read whole (%u bytes)", path, size);
        return nullptr;
    }
    u8* data = allocate_file_buffer(size, path);
    if (size != 0 && (!data || !read_exactly(handle, data, size, path))) {
        free_buffer(data);
        return nullptr;
    }
    return new autofree_reader(data, s32(size));
}

// ---- blocks ---------------------------------------------------------------------------

bool rbuffered(const char* name, block_callback callback)
{
    return rbuffered_package(registry(), name, callback, false);
}

bool rbuffered_package(package_registry& registry, const char* name, block_callback callback,
                       bool raw)
{
    const package_file* entry = name ? registry.find(name, true) : nullptr;
    if (!entry || entry->is_folder())
        return false;
    if (entry->size() == 0)
        return true;
    const bool packed = entry->packed() && !raw;
    if (!sizes_plausible(entry->size(), entry->stored_size(), packed, name))
        return false;

    threading::scoped_lock<threading::mutex> guard(lock());
    x_reader* handle = open_entry(registry, *entry, name);
    if (!handle)
        return false;
    if (packed)
        return deliver_packed(*handle, entry->size(), entry->stored_size(), callback, name);
    return deliver_plain(*handle, raw ? entry->stored_bytes() : entry->size(), callback, name);
}

bool rbuffered_os(const char* path, block_callback callback)
{
    x_reader handle;
    if (!open_os(handle, path))
        return false;
    return deliver_plain(handle, handle.length(), callback, path);
}

// ---- windowed files ---------------------------------------------------------------------

// Reads one window of a db_file into its spare buffer on the streaming
// threads; nothing to process or commit.
class db_prefetch_streamer final : public streaming::wi {
public:
    db_prefetch_streamer(db_file& file, const db_file::window& bytes)
        : streaming::wi(file.m_name), m_file(file), m_bytes(bytes)
    {
    }

    void _download() override
    {
        m_file.m_fetch_ok.store(m_file.rblock(m_file.m_spare, m_bytes), std::memory_order_relaxed);
    }
    // Once the count drops the file may be gone: touch nothing after it.
    void _decompress() override { m_file.m_pending.fetch_sub(1, std::memory_order_release); }

private:
    db_file& m_file;
    db_file::window m_bytes;
};

namespace {

u8* allocate_window_buffer(u32 size)
{
    return static_cast<u8*>(memory().main_realloc(nullptr, size, 128, "file-buffer", true));
}

} // namespace

db_file::db_file(const char* name, u32 buffer_size, bool os)
    : m_name(name),
      m_buffer_size((std::max(buffer_size, window_alignment) + window_alignment - 1) & ~(window_alignment - 1))
{
    locate(os);
    if (!m_found)
        return;
    m_current = allocate_window_buffer(m_buffer_size);
    m_spare = allocate_window_buffer(m_buffer_size);
    if (!m_current || !m_spare) {
        rlog("! VFS: no memory for the windows of '%s'", m_name.c_str());
        m_found = false;
        return;
    }
    if (m_file_size != 0)
        load_window();
}

db_file::~db_file()
{
    wait_for_fetch();
    free_buffer(m_current);
    free_buffer(m_spare);
    delete m_os_handle;
}

void db_file::locate(bool os)
{
    if (os) {
        m_os_handle = new x_reader;
        m_found = open_os(*m_os_handle, m_name.c_str());
        m_file_size = m_os_handle->length();
        return;
    }
    const package_file* entry = registry().find(m_name.c_str(), true);
    if (!entry || entry->is_folder())
        return;
    if (entry->packed()) {
        rlog("! VFS: '%s' is packed; windowed reads need a file stored unpacked", m_name.c_str());
        return;
    }
    m_entry = entry;
    m_base = entry->offset();
    m_file_size = entry->size();
    m_found = true;
}

db_file::window db_file::window_at(u32 position) const
{
    const s64 start = (s64(m_base) + position) & ~s64(window_alignment - 1);
    return {start, std::min(start + m_buffer_size, s64(m_base) + m_file_size)};
}

bool db_file::read(void* dst, u32 size)
{
    u8* out = static_cast<u8*>(dst);
    while (size > 0) {
        const s64 at = s64(m_base) + m_position;
        const bool inside = at >= m_window.start && at < m_window.end;
        if (m_position >= m_file_size || (!inside && !load_window())) {
            memset(out, 0, size);
            return false;
        }
        const u32 count = u32(std::min(s64(size), m_window.end - at));
        memcpy(out, m_current + (at - m_window.start), count);
        out += count;
        size -= count;
        m_position += count;
    }
    return true;
}

bool db_file::load_window()
{
    wait_for_fetch();
    const window wanted = window_at(m_position);
    bool loaded;
    if (m_fetch.start == wanted.start && m_fetch.end == wanted.end &&
        m_fetch_ok.load(std::memory_order_relaxed)) {
        std::swap(m_current, m_spare);
        ++m_swaps;
        loaded = true;
    } else {
        loaded = rblock(m_current, wanted);
    }
    m_fetch = {-1, -1};
    m_window = loaded ? wanted : window{0, 0};
    if (loaded)
        prefetch_after(wanted);
    return loaded;
}

void db_file::prefetch_after(const window& current)
{
    const s64 file_end = s64(m_base) + m_file_size;
    if (current.end >= file_end || !g_streamer)
        return;
    m_fetch = {current.end, std::min(current.end + m_buffer_size, file_end)};
    m_fetch_ok.store(false, std::memory_order_relaxed);
    m_pending.fetch_add(1, std::memory_order_relaxed);
    g_streamer->add_hi(new db_prefetch_streamer(*this, m_fetch));
}

void db_file::wait_for_fetch() const
{
    while (m_pending.load(std::memory_order_acquire) > 0)
        threading::yield(1);
}

bool db_file::rblock(u8* buffer, const window& bytes) const
{
    threading::scoped_lock<threading::mutex> guard(lock());
    x_reader* handle = m_os_handle;
    if (!handle) {
        package_registry::package* package = registry().get_package(m_entry->package);
        handle = package ? &package->get_handle() : nullptr;
    }
    const u32 count = u32(bytes.end - bytes.start);
    if (!handle || !handle->is_open() || !handle->seek(u32(bytes.start)) ||
        !handle->read(buffer, count)) {
        critical_io_error(m_name.c_str(), "window read failed", __FILE__, __func__, __LINE__);
        return false;
    }
    return true;
}

} // namespace vfs
