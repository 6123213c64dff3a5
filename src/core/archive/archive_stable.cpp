/*
 * Gives each string an index while an archive is written and finds strings by index when it is
 * read back. A string that write() does not meet in its home slot goes to write_probing, which may
 * grow the hash before it probes, then appends the string and fills the slot. write_end stores the
 * strings behind the data and empties the writing side but keeps the slot block. read_begin checks
 * that both chunk headers fit before load takes in the strings, and moves the cursor last.
 */
#include "core/archive/archive_stable.h"

#include <bit>
#include <cstring>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"

namespace {

// Chunk header {id, size}, then the table's u32 count.
constexpr u64 table_prefix = 8 + 4;
constexpr u32 first_slot_count = 256;

} // namespace

gtl::intrusive_ptr<archive_stable> archive_stable::create()
{
    return gtl::intrusive_ptr<archive_stable>(new archive_stable);
}

archive_stable::~archive_stable()
{
    memory().main_realloc(m_slots, 0, alignof(slot), "archive_stable");
}

// ---- writing ---------------------------------------------------------------

archive_stable::slot& archive_stable::find(const str_shared& text)
{
    // Linear probing that wraps at the mask. It ends because write_probing keeps free slots in the
    // table; m_slots must exist before the call.
    for (u32 at = home_of(text.identity(), m_slot_shift);; at = (at + 1) & m_slot_mask) {
        slot& candidate = m_slots[at];
        if (candidate.index_1 == 0 || candidate.node == text.identity())
            return candidate;
    }
}

bool archive_stable::grow_slots()
{
    const u32 count = m_slots ? (m_slot_mask + 1) * 2 : first_slot_count;
    void* block = memory().main_realloc(nullptr, size_t(count) * sizeof(slot), alignof(slot), "archive_stable", true);
    if (!block)
        return false;
    // The old slots go once the new block is in hand, so a failed allocation leaves the table as
    // it was.
    memory().main_realloc(m_slots, 0, alignof(slot), "archive_stable");
    m_slots = static_cast<slot*>(block);
    m_slot_mask = count - 1;
    // For 256 slots the mask 255 has 24 leading zeros, so the shift is 56 and home_of yields 8
    // bits.
    m_slot_shift = 32 + u32(std::countl_zero(m_slot_mask));
    memset(m_slots, 0, size_t(count) * sizeof(slot));
    for (u32 i = 0; i < m_written.size(); ++i)
        find(m_written[i]) = slot{m_written[i].identity(), i + 1};
    return true;
}

u32 archive_stable::write_probing(const str_shared& text)
{
    // At most half the slots in use keeps the probe runs short.
    if (m_written.size() >= (m_slots ? (m_slot_mask + 1) / 2 : 0) && !grow_slots())
        return 0xFFFFFFFFu;
    slot& found = find(text);
    if (found.index_1 != 0)
        return found.index_1 - 1;
    // A failed push leaves the slot free, so no slot names an index without a string.
    if (!m_written.push_back(text))
        return 0xFFFFFFFFu;
    found = slot{text.identity(), m_written.size()};
    return m_written.size() - 1;
}

void archive_stable::write_end(vfs::istorage& storage)
{
    storage.close_chunk();
    storage.open_chunk(0);
    storage.w_u32(m_written.size());
    for (const str_shared& text : m_written)
        storage.w_stringz(text);
    m_written.release();
    // Slots compare node addresses, so entries left from released strings could match a new string
    // whose node reuses an address.
    if (m_slots)
        memset(m_slots, 0, size_t(m_slot_mask + 1) * sizeof(slot));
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
    // With the cursor at 1 and 100 data bytes, the table header is at 109, its count at 117 and
    // its strings at 121. The u64 sum cannot wrap for a large data_size.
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
        // At the end of the bytes the search length is 0 and memchr finds nothing, so a count
        // above the strings present is rejected.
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
    m_strings.release();
    if (!m_strings.resize(m_written.size())) {
        rlog("! archive: no memory to read back a string table of %u strings", m_written.size());
        return;
    }
    for (u32 i = 0; i < m_written.size(); ++i)
        m_strings[i] = m_written[i];
}
