/*
 * Brings narrow names, wide texts and numbers to the stored form along one path. Narrow names are
 * widened and filtered by valid_char, numbers are printed as decimal digits, and both end in the
 * wide translate_name, which encodes through the map or narrows to bytes when there is none.
 * Numbers are also kept in a sorted cache that is tied to the main table.
 */
#include "vEdiroz/services/stable_text.h"

#include <cstdio>

#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "core/threading/mutex.h"
#include "vEdiroz/services/stable.h"

namespace localization {

namespace {

const stable* table_or_main(const stable* table)
{
    // Still null when no main table exists; has_map accepts that.
    return table ? table : g_stable;
}

bool has_map(const stable* table)
{
    return table && !table->cmap().empty();
}

// The names already reported, by their CRC: each is logged once.
class reported_names {
public:
    bool first(u32 crc)
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        for (u32 seen : m_crcs)
            if (seen == crc)
                return false;
        // The first 256 CRCs stay; a later one is not stored, so it answers true on each call.
        if (m_crcs.size() < limit)
            (void)grown(m_crcs.push_back(crc), "reported names");
        return true;
    }

private:
    // Past this many the oldest are no longer remembered apart: a flood of
    // bad names logs again rather than growing without end.
    static constexpr u32 limit = 256;
    threading::spin_lock m_lock;
    u_vector<u32> m_crcs;
};

reported_names s_reported;

struct cached_number {
    int number;
    str_shared text;
};

threading::spin_lock s_numbers_lock;
u_vector<cached_number> s_numbers;
// The table the cached texts were encoded through: another one (or its map
// changed) empties the cache.
const stable* s_numbers_table = nullptr;
u32 s_numbers_map_size = 0;

// The first cache entry not below `number`.
u32 lower_bound(int number)
{
    // With 3, 7, 9 cached, 7 gives 1, 8 gives 2 (where it would be inserted) and 10 gives 3, the
    // size, so the caller must check the range before reading.
    u32 low = 0, high = s_numbers.size();
    while (low < high) {
        const u32 middle = (low + high) / 2;
        if (s_numbers[middle].number < number)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

bool valid_char(const stable* table, wchar_t c)
{
    if (!has_map(table))
        return c > 0 && c < 256;
    return table->valid_char(c);
}

str_shared translate_name(const wchar_t* name, const stable* table)
{
    table = table_or_main(table);
    if (!name)
        return str_shared();
    if (has_map(table))
        return table->encode(name);
    char narrow[1024];
    u32 length = 0;
    // Keeps at most 1023 characters; the length is passed on, so no terminator is written.
    for (; *name && length + 1 < sizeof(narrow); ++name)
        narrow[length++] = *name < 256 ? char(*name) : '?';
    return str_shared(narrow, length, 0);
}

str_shared translate_name(const char* name, const stable* table)
{
    table = table_or_main(table);
    if (!name)
        return str_shared();
    constexpr u32 capacity = 1024;
    wchar_t wide[capacity];
    u32 length = 0;
    bool rejected = false;
    for (const char* c = name; *c && length + 1 < capacity; ++c) {
        // Through u8, so that bytes from 128 up become 128 to 255 even where char is signed.
        const wchar_t character = wchar_t(u8(*c));
        const bool shown = valid_char(table, character);
        rejected |= !shown;
        wide[length++] = shown ? character : placeholder_char;
    }
    wide[length] = 0;
    if (rejected && s_reported.first(str_shared(name).crc()))
        rlog("![P] Invalid name : translate_name(%s)", name);
    return translate_name(wide, table);
}

str_shared translate_number(int number)
{
    // Held until the insert, because the position found below is valid only while no other thread
    // changes the cache.
    threading::scoped_lock<threading::spin_lock> hold(s_numbers_lock);
    const u32 map_size = g_stable ? g_stable->cmap().size() : 0;
    if (g_stable != s_numbers_table || map_size != s_numbers_map_size) {
        s_numbers.clear();
        s_numbers_table = g_stable;
        s_numbers_map_size = map_size;
    }
    const u32 at = lower_bound(number);
    if (at < s_numbers.size() && s_numbers[at].number == number)
        return s_numbers[at].text;
    char digits[64];
    std::snprintf(digits, sizeof digits, "%d", number);
    wchar_t wide[64];
    u32 i = 0;
    for (; digits[i]; ++i)
        wide[i] = wchar_t(digits[i]);
    wide[i] = 0;
    const str_shared text = translate_name(wide, g_stable);
    (void)grown(s_numbers.insert(at, cached_number{number, text}), "number cache");
    return text;
}

void clear_number_cache()
{
    // Needed when a map is replaced by one of equal size in the same table, since translate_number
    // compares only the table pointer and the map size.
    threading::scoped_lock<threading::spin_lock> hold(s_numbers_lock);
    s_numbers.clear();
}

} // namespace localization
