#include "core/archive/archive_stable.h"

#include <cstring>

#include "core/containers/shell_sort.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"

namespace {

// Chunk header {id, size}, then the table's u32 count.
constexpr u64 table_prefix = 8 + 4;

u32 bucket_of(const str_shared& text)
{
    const u32 crc = text.crc();
    return (crc | (crc >> 16)) % archive_stable::bucket_count;
}

} // namespace

gtl::intrusive_ptr<archive_stable> archive_stable::create()
{
    return gtl::intrusive_ptr<archive_stable>(new archive_stable);
}

// ---- writing ---------------------------------------------------------------

u32 archive_stable::write(const str_shared& text)
{
    u_vector32<entry>& bucket = m_buckets[bucket_of(text)];
    for (u32 i = 0; i < bucket.size(); ++i) {
        if (!(bucket[i].text == text))
            continue;
        // Strings written often drift to the front of their bucket.
        if (i > 0) {
            std::swap(bucket[i], bucket[i - 1]);
            --i;
        }
        return bucket[i].index;
    }
    if (!bucket.push_back(entry{text, m_next_index}))
        return 0xFFFFFFFFu;
    return m_next_index++;
}

void archive_stable::gather()
{
    u_vector32<entry>& all = m_buckets[0];
    u32 total = 0;
    for (const u_vector32<entry>& bucket : m_buckets)
        total += bucket.size();
    all.reserve(total);
    for (u32 b = 1; b < bucket_count; ++b) {
        for (entry& item : m_buckets[b])
            all.push_back(std::move(item));
        m_buckets[b].release();
    }
    _shell_sort(all.data(), all.size(), [](const entry& a, const entry& b) { return a.index < b.index; });
}

void archive_stable::write_end(vfs::istorage& storage)
{
    storage.close_chunk();
    storage.open_chunk(0);
    gather();
    u_vector32<entry>& all = m_buckets[0];
    storage.w_u32(all.size());
    for (const entry& item : all)
        storage.w_stringz(item.text);
    all.release();
    m_next_index = 0;
    storage.close_chunk();
}

// ---- reading ---------------------------------------------------------------

bool archive_stable::read_begin(vfs::reader_base& lane)
{
    const u64 position = u64(lane.tell());
    const u64 size = u64(lane.size());
    // The data chunk's header, the data, and the table chunk's header and
    // count must all lie inside the range.
    if (position + 8 > size) {
        rlog("! archive: no room for a string table in %llu bytes; strings are read inline",
             (unsigned long long)size);
        return false;
    }
    u32 data_size;
    memcpy(&data_size, lane.data() + position + 4, sizeof(data_size));
    const u64 table = position + 8 + data_size;
    if (table + table_prefix > size) {
        rlog("! archive: string table at %llu lies outside the %llu bytes; strings are read inline",
             (unsigned long long)table, (unsigned long long)size);
        return false;
    }
    u32 count;
    memcpy(&count, lane.data() + table + 8, sizeof(count));
    const u8* strings = lane.data() + table + table_prefix;
    if (!load(strings, u32(size - table - table_prefix), count)) {
        rlog("! archive: string table of %u strings is damaged; strings are read inline", count);
        return false;
    }
    lane.seek(s32(position + 8));
    return true;
}

bool archive_stable::load(const u8* strings, u32 bytes, u32 count)
{
    m_strings.clear();
    // Every string takes at least its NUL.
    if (count > bytes || !m_strings.resize(count))
        return false;
    const u8* end = strings + bytes;
    for (u32 i = 0; i < count; ++i) {
        const void* nul = memchr(strings, 0, size_t(end - strings));
        if (!nul) {
            m_strings.release();
            return false;
        }
        const u32 length = u32(static_cast<const u8*>(nul) - strings);
        m_strings[i] = str_shared(reinterpret_cast<const char*>(strings), length, 0);
        strings += length + 1;
    }
    return true;
}

void archive_stable::read_end()
{
    m_strings.release();
}

void archive_stable::make_readable()
{
    u32 total = 0;
    for (const u_vector32<entry>& bucket : m_buckets)
        total += bucket.size();
    m_strings.release();
    if (!m_strings.resize(total)) {
        rlog("! archive: no memory to read back a string table of %u strings", total);
        return;
    }
    for (const u_vector32<entry>& bucket : m_buckets) {
        for (const entry& item : bucket)
            m_strings[item.index] = item.text;
    }
}
