/*
 * Reads and writes the archive's byte stream: options byte, nested chunks, scalars, strings and
 * arrays, with optional debug tags before the values. A root archive settles the options and the
 * string table when it begins, and its sections take both over and point back to it through
 * m_parent. Strings pass through the table if there is one, otherwise as inline text with a cache
 * of recent strings held by the root. A read failure marks the archive and its parents and moves
 * their cursors to the end, so callers can carry on without checking each field. Sections must end
 * before the archive that holds them.
 */
#include "core/archive/archive_stream.h"
#include "core/archive/archive_recent_strings.h"

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/memory/u_memory.h"

using namespace archive_def;

namespace {

// The nearest of `steps` + 1 evenly spaced values from min to max.
u32 quantise(float value, float min, float max, u32 steps)
{
    // Written as a negation so that a NaN bound also gives 0 and the division below never sees an
    // empty range.
    if (!(max > min))
        return 0;
    double t = (double(value) - double(min)) / (double(max) - double(min));
    t = t > 0 ? t : 0;  // also NaN
    t = t < 1 ? t : 1;
    // Rounds halves away from zero: 0.5 in the range 0 to 1 with 255 steps is 127.5 and is stored
    // as 128.
    return u32(std::lround(t * steps));
}

// The first NUL of the `size` bytes at `at`, or null. Names are short, so
// whole words are tested here rather than by a call; the last few bytes go
// to memchr.
const u8* find_nul(const u8* at, u32 size)
{
    u32 offset = 0;
    for (; offset + 8 <= size; offset += 8) {
        u64 word;
        memcpy(&word, at + offset, 8);
        // The first byte in memory is the lowest byte of the word on a little-endian machine, so
        // the lowest set bit marks the first NUL: bits 24 to 31 give byte 3.
        if (const u64 zeros = archive_text::zero_bytes(word))
            return at + offset + std::countr_zero(zeros) / 8;
    }
    return static_cast<const u8*>(memchr(at + offset, 0, size - offset));
}

// Sections stored in place, rather than as chunks.
bool in_place(u8 options)
{
    return (options & (no_header | inline_sections)) != 0;
}

} // namespace

// ---- failures --------------------------------------------------------------

void archive_stream::fail(const char* format, ...)
{
    // Every read after a failure yields zeros: nothing is left to read.
    bool reported = false;
    // A failure inside a section also stops the archives around it. The loop runs to the root even
    // when a failure was already known, and one earlier failure in the chain is enough to keep
    // this one out of the log.
    for (archive_stream* archive = this; archive; archive = archive->m_parent.get()) {
        reported = reported || archive->m_failed;
        archive->m_failed = true;
        archive->m_lane.seek(archive->m_lane.size());
    }
    if (reported)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    rlog("! archive: %s; the rest reads as defaults", text);
}

void archive_stream::read_failed(u32 size)
{
    fail("a field of %u bytes runs past the end of the %d-byte data", size, m_lane.size());
}

// ---- beginning and ending --------------------------------------------------

void archive_stream::read_begin(const gtl::intrusive_ptr<vfs::ireader>& owner, const vfs::reader_base& range,
                                gtl::intrusive_ptr<archive_stable> table)
{
    // The lane must be set before the options byte is read, and the options must be known before
    // the table is chosen. With no_header there is no such byte, and m_options keeps the value it
    // had before the call.
    m_mode = reading;
    m_failed = false;
    m_section = false;
    m_lane = range;
    m_lane_owner = owner;
    if (!has(no_header)) {
        u8 options = 0;
        read_bytes(&options, sizeof(options));
        m_options = options;
    }
    m_chunked_sections = has(chunked);
    m_table = nullptr;
    m_owns_table = false;
    if (has(string_table)) {
        m_table = table ? std::move(table) : archive_stable::create();
        // The table was moved, not copied, out of the parameter, so a count of 1 means that no
        // caller kept a reference. A shared table is used as it stands and nothing is loaded from
        // the stream.
        m_owns_table = m_table->ref_count() == 1;
        if (m_owns_table && !m_table->read_begin(m_lane)) {
            // Without the option and the table, the string readers take the inline path, and
            // sections begun later inherit that choice.
            m_options &= u8(~string_table);
            m_table = nullptr;
            m_owns_table = false;
        }
    }
    if (!has(chunked))
        return;
    vfs::reader_base data;
    // Narrowing the lane to the chunk makes unread() stop at the end of the data rather than at
    // whatever follows it.
    if (m_lane.chunk_try_open_at_current_position(chunked_id, data))
        m_lane = data;
    else
        fail("no data chunk %08X at offset %d", chunked_id, m_lane.tell());
}

void archive_stream::write_begin(const gtl::intrusive_ptr<vfs::istorage>& storage,
                                 gtl::intrusive_ptr<archive_stable> table)
{
    m_mode = writing;
    m_failed = false;
    m_section = false;
    m_storage = storage;
    m_storage->w_u8(m_options);
    m_chunked_sections = has(chunked);
    m_table = nullptr;
    m_owns_table = false;
    if (has(string_table)) {
        m_table = table ? std::move(table) : archive_stable::create();
        m_owns_table = m_table->ref_count() == 1;
        // This outer chunk holds the archive's data; the table's write_end closes it before it
        // appends the strings. A shared table writes nothing here, so it needs no chunk.
        if (m_owns_table)
            m_storage->open_chunk(0);
    }
    if (has(chunked))
        m_storage->open_chunk(chunked_id);
    // Taken after the archive's own chunks are open, so that a section's chunk shows up as a
    // greater depth.
    m_chunk_depth = m_storage->open_chunks();
}

void archive_stream::section_read_begin(const vfs::reader_base& chunk, archive_stream& parent)
{
    m_parent = &parent;
    m_mode = reading;
    m_failed = false;
    m_section = false;
    m_lane = chunk;
    m_lane_owner = parent.m_lane_owner;
    m_table = parent.m_table;
    m_owns_table = false;
    m_chunked_sections = parent.m_chunked_sections;
    // Chunked sections carry no options byte and use their parent's. Otherwise the first byte of
    // the section's chunk is its options, as section_write_begin stores it.
    if (m_chunked_sections) {
        m_options = parent.m_options;
    } else {
        u8 options = 0;
        read_bytes(&options, sizeof(options));
        m_options = options;
    }
    // The string table is always the root's, whatever the section says.
    m_options = m_table ? u8(m_options | string_table) : u8(m_options & ~string_table);
    // Passes over the section name. This has to follow the choice of table, because the name is an
    // index with a table and inline text without one.
    if (has(debug_info))
        skip_string();
}

void archive_stream::section_write_begin(archive_stream& parent, const char* name)
{
    m_parent = &parent;
    m_mode = writing;
    m_failed = false;
    m_section = true;
    m_storage = parent.m_storage;
    m_table = parent.m_table;
    m_owns_table = false;
    m_chunked_sections = parent.m_chunked_sections;
    m_options = parent.m_options;
    m_storage->open_chunk(0);
    m_chunk_depth = m_storage->open_chunks();
    // The options byte lies inside the chunk just opened, so it counts towards the section's size.
    if (!m_chunked_sections)
        m_storage->w_u8(m_options);
    if (has(debug_info))
        w_stringz(0, name);
}

gtl::intrusive_ptr<archive_stable> archive_stream::end()
{
    // Runs before the members are cleared, since closing chunks needs the storage and the table.
    // The returned pointer keeps an owned table alive after m_table is dropped; sections and
    // archives with a shared table return null.
    gtl::intrusive_ptr<archive_stable> table = is_reading() ? read_end() : write_end();
    drop_recent_strings();
    m_lane = vfs::reader_base();
    m_lane_owner = nullptr;
    m_storage = nullptr;
    m_table = nullptr;
    m_parent = nullptr;
    m_owns_table = false;
    m_section = false;
    return table;
}

gtl::intrusive_ptr<archive_stable> archive_stream::read_end()
{
    // A shared table keeps its strings, because its other holders may still read them.
    if (!m_owns_table)
        return nullptr;
    m_table->read_end();
    return m_table;
}

gtl::intrusive_ptr<archive_stable> archive_stream::write_end()
{
    // end() clears the storage, so a second end() on a written archive closes no chunk twice.
    if (!m_storage)
        return nullptr;
    // Chunks close innermost first: every section written inside this
    // archive must have been released before it.
    assert_no_open_section();
    if (m_section) {
        m_storage->close_chunk();
        return nullptr;
    }
    // This chunk was opened inside the table's data chunk, so it must close before the table's
    // write_end closes the outer one.
    if (has(chunked))
        m_storage->close_chunk();
    if (!m_owns_table)
        return nullptr;
    m_table->write_end(*m_storage);
    return m_table;
}

// ---- sections and array counts ---------------------------------------------

archive_stream::section_at archive_stream::find_section(vfs::reader_base& chunk)
{
    // A stream without headers has nothing to test here: the section is taken as present even when
    // no bytes are left.
    if (has(no_header))
        return section_at::in_place;
    if (has(inline_sections)) {
        if (unread() <= 0)
            return section_at::absent;
        if (has(debug_info))
            skip_tags(1);
        return section_at::in_place;
    }
    if (unread() <= 0)
        return section_at::absent;
    // The header is {id, size}, and the id is not checked. If fewer than 8 bytes are left the read
    // fails and the size comes out as zero, so the section counts as absent.
    u32 header[2];
    read_bytes(header, sizeof(header));
    const u32 size = header[1];
    if (size == 0)
        return section_at::absent;
    if (size > u32(unread())) {
        fail("a section chunk of %u bytes at offset %d has only %d bytes left", size, m_lane.tell() - 8, unread());
        return section_at::absent;
    }
    chunk = vfs::reader_base(m_lane.pointer(), s32(size));
    // The parent steps over the whole chunk at once, so its next field is found whatever amount
    // the section reader consumes.
    m_lane.advance(s32(size));
    return section_at::chunk;
}

bool archive_stream::w_section_in_place(const char* name)
{
    assert_no_open_section();
    if (has(no_header))
        return true;
    if (has(inline_sections)) {
        w_debug_info_impl(0, name, "section");
        return true;
    }
    // False tells the caller that the section needs a chunk of its own.
    return false;
}

u32 archive_stream::r_array_count()
{
    const u32 count = r_u32(0, "count");
    // Every element takes at least a byte in place, or a chunk header.
    const u32 room = in_place(m_options) ? u32(unread()) : u32(unread()) / 8;
    if (count <= room)
        return count;
    fail("an array claims %u records with %d bytes left", count, unread());
    return 0;
}

void archive_stream::w_array_count(u32 count)
{
    assert_no_open_section();
    w_u32(0, "count", "u32", count);
}

// ---- scalars ----------------------------------------------------------------

_matrix archive_stream::r_pose(u64 key, const char* name)
{
    r_debug_info_impl(key, name, "pose, matrix");
    float rows[4][3];
    read_bytes(rows, sizeof(rows));
    // The stream holds 12 floats, three for each axis and for the position, in the order that
    // w_pose writes. The fourth component of each row stays as in the identity matrix.
    _matrix pose = m4f_identity;
    _vector* axes[4] = {&pose.i, &pose.j, &pose.k, &pose.c};
    for (u32 r = 0; r < 4; ++r) {
        axes[r]->x = rows[r][0];
        axes[r]->y = rows[r][1];
        axes[r]->z = rows[r][2];
    }
    return pose;
}

void archive_stream::w_pose(u64, const char* name, const char* type, const _matrix& pose)
{
    const _vector* axes[4] = {&pose.i, &pose.j, &pose.k, &pose.c};
    float rows[4][3];
    for (u32 r = 0; r < 4; ++r) {
        rows[r][0] = axes[r]->x;
        rows[r][1] = axes[r]->y;
        rows[r][2] = axes[r]->z;
    }
    w_value(name, type, "pose, matrix", rows);
}

void archive_stream::w_bool8(u64, const char* name, const char* type, std::initializer_list<bool8_flag> flags)
{
    uassert_msg(flags.size() <= 8, "a bool8 field holds at most eight flags");
    u8 bits = 0;
    u32 bit = 0;
    for (const bool8_flag& flag : flags) {
        // A flag without a name still uses up its bit, which keeps the later flags in place: set
        // flags at positions 0 and 2 around an unnamed one give 5.
        if (flag.name && flag.value)
            bits = u8(bits | (1u << bit));
        ++bit;
    }
    w_value(name, type, "bool8", bits);
}

void archive_stream::w_fp32_q8(u64, const char* name, const char* type, float value, float min, float max)
{
    w_value(name, type, "fp32_q8", u8(quantise(value, min, max, 255)));
}

void archive_stream::w_fp32_q16(u64, const char* name, const char* type, float value, float min, float max)
{
    // The two ends of the range map to 0 and 65535 exactly. For 2.5 in the range 0 to 10 the
    // product is 16383.75, stored as 16384.
    w_value(name, type, "fp32_q16", u16(quantise(value, min, max, 65535)));
}

void archive_stream::skip_long_link()
{
    long_link_bytes unused;
    read_bytes(&unused, sizeof(unused));
}

void archive_stream::w_long_link()
{
    // Writes a value-initialised placeholder of the same size that skip_long_link reads and
    // discards.
    m_storage->w_fixed(long_link_bytes{});
}

// ---- strings ---------------------------------------------------------------

bool archive_stream::take_text(const char*& text, u32& length)
{
    // Set before anything can fail, so callers that ignore the result still get a valid empty
    // text. On success the text points into the lane's own bytes and is not copied, so it must not
    // outlive them.
    text = "";
    length = 0;
    const s32 left = unread();
    if (left <= 0) {
        read_failed(1);
        return false;
    }
    const u8* at = m_lane.pointer();
    const u8* nul = find_nul(at, u32(left));
    if (!nul) {
        fail("the string at offset %d has no NUL", m_lane.tell());
        return false;
    }
    text = reinterpret_cast<const char*>(at);
    length = u32(nul - at);
    // The extra 1 steps over the NUL, which length leaves out.
    m_lane.advance(s32(length) + 1);
    return true;
}

const str_shared* archive_stream::take_indexed()
{
    u32 index;
    if (!m_lane.r(&index, sizeof(index))) {
        read_failed(sizeof(index));
        return nullptr;
    }
    // An index read from the stream is not trusted: one past the table ends the reading instead of
    // touching memory outside it. Callers must have checked that m_table is set.
    const str_shared* text = m_table->at(index);
    if (!text)
        fail("string index %u is beyond the table's %u strings", index, m_table->readable());
    return text;
}

void archive_stream::skip_string()
{
    if (m_table) {
        u32 index;
        // The index is dropped without a lookup, so a bad index in a skipped string is not
        // reported.
        read_bytes(&index, sizeof(index));
        return;
    }
    const char* text;
    u32 length;
    take_text(text, length);
}

void archive_stream::skip_tags(u32 layers)
{
    // Each layer is a name and a type, hence two strings.
    for (u32 i = 0; i < 2 * layers; ++i)
        skip_string();
}

void archive_stream::r_stringz(u64, str_shared& out, str_shared::str_type type)
{
    // Copied at once, because a later read may overwrite the string that borrow_stringz refers to.
    out = borrow_stringz(type);
}

const str_shared& archive_stream::borrow_stringz(str_shared::str_type type)
{
    // The reference returned may point into the table, the recent strings or m_borrowed. It holds
    // until the next string read at the latest, as that read may replace m_borrowed or evict the
    // cached entry; end() also drops both.
    if (m_table) {
        const str_shared* text = take_indexed();
        if (!text)
            return str_shared::empty;
        if (*text == str_shared::empty || text->type() == type)
            return *text;
        // Strings loaded from a stream's table all have type 0, so a request for another type
        // builds its own string here and leaves the table's entry alone.
        return m_borrowed = str_shared(text->c_str(), text->size(), type);
    }
    if (const str_shared* known = take_recent(type)) [[likely]]
        return *known;
    const char* text;
    u32 length;
    if (!take_text(text, length))
        return str_shared::empty;
    return intern(text, length, type);
}

archive_stream* archive_stream::root()
{
    archive_stream* root = this;
    while (root->m_parent)
        root = root->m_parent.get();
    return root;
}

const str_shared* archive_stream::take_recent(str_shared::str_type type)
{
    const recent_strings* recent = root()->m_recent_strings;
    // find_at gets a pointer without a length, so near the end of the data the string is left to
    // take_text, whose scan is bounded by unread().
    if (!recent || unread() < 16)
        return nullptr;
    u32 length;
    const str_shared* known = recent->find_at(m_lane.pointer(), type, length);
    if (known)
        m_lane.advance(s32(length) + 1);
    return known;
}

const str_shared& archive_stream::intern(const char* text, u32 length, str_shared::str_type type)
{
    // Empty texts are handed back through m_borrowed and take no place in the cache.
    if (length == 0)
        return m_borrowed = str_shared(text, length, type);
    // Section readers belong to their root's thread and share its recent
    // strings, rather than each making its own for the names of one record.
    archive_stream* const owner = root();
    if (!owner->m_recent_strings) {
        void* block = memory().main_realloc(nullptr, sizeof(recent_strings), alignof(recent_strings),
                                            "archive_stream", true);
        // The cache merely saves work: without memory for it, reading continues with a new string
        // for each text.
        if (!block)
            return m_borrowed = str_shared(text, length, type);
        owner->m_recent_strings = new (block) recent_strings;
    }
    recent_strings& recent = *owner->m_recent_strings;
    const recent_strings::key key = recent_strings::key_of(text, length, type);
    const recent_strings::place place = recent_strings::place_of(key);
    if (const str_shared* known = recent.find(key, place, text))
        return *known;
    // Each set replaces its entries in turn, and a hit does not move the turn. For set 3 and
    // victim 1 the entry is 3 * ways + 1, and the turn passes to way 2, or back to 0 after the
    // last way.
    const u32 victim = recent.oldest[place.set];
    recent.oldest[place.set] = u8((victim + 1) % recent_strings::ways);
    recent_strings::entry& entry = recent.entries[place.set * recent_strings::ways + victim];
    entry.string = str_shared(text, length, type);
    // A text that could not be interned is not kept.
    entry.k = entry.string.size() == length ? key : recent_strings::key{};
    // Each way has one byte in the set's tag word, so victim 1 has the mask 0xFF00. Only that byte
    // changes; the tags must match the entries, or lookups by tag would miss the new string.
    const u32 tag_bits = 0xFFu << 8 * victim;
    recent.tags[place.set] = (recent.tags[place.set] & ~tag_bits) | (place.tags & tag_bits);
    return entry.string;
}

void archive_stream::drop_recent_strings()
{
    m_borrowed = str_shared();
    if (!m_recent_strings)
        return;
    // The object was built by placement new in a raw block, so its destructor is called by hand
    // before the block is freed. A section has none of its own here, and the root's cache survives
    // the end of a section.
    m_recent_strings->~recent_strings();
    memory().main_realloc(m_recent_strings, 0, alignof(recent_strings), "archive_stream");
    m_recent_strings = nullptr;
}

void archive_stream::r_stringz(u64, u_string<32>& out)
{
    if (m_table) {
        const str_shared* text = take_indexed();
        out.assign(text ? text->c_str() : "", text ? text->size() : 0);
        return;
    }
    const char* text;
    u32 length;
    // The result can be ignored, because a failure leaves an empty text to assign.
    take_text(text, length);
    out.assign(text, length);
}

void archive_stream::r_stringz(u64, char* dst, u32 max)
{
    const char* text = "";
    u32 length = 0;
    if (m_table) {
        if (const str_shared* entry = take_indexed()) {
            text = entry->c_str();
            length = entry->size();
        }
    } else {
        take_text(text, length);
    }
    // Tested after the string has been taken, so a zero-sized buffer still moves the cursor past
    // the field.
    if (max == 0)
        return;
    // One byte is kept for the NUL. With max 8, a text of 7 is copied whole, while one of 10 is
    // cut to 7 and dst[7] ends it.
    const u32 kept = length < max ? length : max - 1;
    memcpy(dst, text, kept);
    dst[kept] = 0;
}

void archive_stream::table_full()
{
    // The number of strings written so far is also the index this one would have had.
    fail("no memory for string %u of the table", m_table->written());
}

void archive_stream::w_stringz(u64, const u_string<32>& text)
{
    if (m_table)
        w_index(str_shared(text.c_str()));
    else
        m_storage->w(text.c_str(), text.length() + 1);
}

void archive_stream::w_stringz(u64, const char* text)
{
    if (m_table)
        w_index(str_shared(text));
    else
        m_storage->w_stringz(text);
}

str_shared archive_stream::r_str_tagged(u64 key, str_shared::str_type type)
{
    // The key, not the stream, says whether a CRC or a text is stored, so reader and writer must
    // pass the same key_crc bit. A CRC takes four bytes and bypasses the string table.
    if (key & key_crc) {
        if (has(debug_info))
            skip_tags(2);
        u32 crc = 0;
        read_bytes(&crc, sizeof(crc));
        return str_shared::from_crc(crc, type);
    }
    skip_tags(1);
    str_shared text;
    r_stringz(key, text, type);
    return text;
}

void archive_stream::w_str_tagged(u64 key, const char* name, const char* type, const str_shared& text)
{
    const bool crc = (key & key_crc) != 0;
    if (has(debug_info)) {
        // "stringz" and "stringcrc" are this operation's own layers.
        const bool typed = type && strcmp(type, "stringz") != 0 && strcmp(type, "stringcrc") != 0;
        // A caller's own type name adds an outer layer. With a type of "bone" and a CRC key the
        // layers are bone, stringcrc and u32; with type "stringz" and a plain key there is just
        // the one.
        if (typed)
            w_tag(name, type);
        if (crc) {
            w_tag(name, "stringcrc");
            w_tag(name, "u32");
        } else {
            w_tag(name, "stringz");
        }
    }
    if (crc)
        m_storage->w_u32(text.crc());
    else
        w_stringz(key, text);
}

// ---- records ---------------------------------------------------------------

archive_stream::record_room archive_stream::record_grow(u8* at, u32 size)
{
    // The record writer works through a raw pointer, so the storage first learns how far it got.
    // The caller must go on with the returned cursor and end, as its old pointers may no longer
    // hold once room is made.
    m_storage->place_cursor(at);
    m_storage->make_room(size);
    return {m_storage->cursor(), m_storage->room_end()};
}

archive_stream::record_room archive_stream::record_write(u8* at, const void* data, u32 size)
{
    // The storage copies the data itself, starting where the record writer stopped, and hands back
    // a new cursor and end.
    m_storage->place_cursor(at);
    m_storage->w(data, size);
    return {m_storage->cursor(), m_storage->room_end()};
}

const u8* archive_stream::record_read_failed(const u8* at, u32 size)
{
    m_lane.seek(s32(at - m_lane.data()));
    read_failed(size);
    // The failure has moved the lane to its end, so the caller receives the end pointer and finds
    // nothing more to read.
    return m_lane.pointer();
}

archive_stream::record_text archive_stream::record_stringz(const u8* at, str_shared::str_type type)
{
    m_lane.seek(s32(at - m_lane.data()));
    const str_shared& text = borrow_stringz(type);
    // The cache is looked up after the string is read, because that read may have just created it.
    // The pointer returned is where the record goes on after the string.
    return {&text, m_lane.pointer(), root()->m_recent_strings};
}

// ---- debug tags ------------------------------------------------------------

void archive_stream::w_tag(const char* name, const char* type)
{
    // Tags are stored like other strings, as indices when there is a table, which is why
    // skip_string can pass over them.
    w_stringz(0, name);
    w_stringz(0, type);
}

void archive_stream::w_tags(const char* name, const char* type, const char* own, const char* inner)
{
    // The caller's type comes first and is left out when it equals the operation's own. Type "ids"
    // over "u32_array" writes two layers, and an inner type adds a third.
    if (type && strcmp(type, own) != 0)
        w_tag(name, type);
    w_tag(name, own);
    if (inner)
        w_tag(name, inner);
}

// ---- arrays ----------------------------------------------------------------

template <class Count, class T, class Vector>
void archive_stream::r_scalar_array(Vector& out)
{
    if (has(debug_info))
        skip_tags(1);
    Count count = 0;
    read_bytes(&count, sizeof(count));
    // Computed in 64 bits: 0x40000001 elements of 4 bytes would wrap to 4 in 32 bits and pass the
    // check below.
    const u64 bytes = u64(count) * sizeof(T);
    if (bytes > u64(unread())) {
        fail("an array of %u elements of %u bytes runs past the end of the data", u32(count), u32(sizeof(T)));
        out.clear();
        return;
    }
    if (!out.resize(count)) {
        rlog("! archive: no memory for an array of %u elements; skipped", u32(count));
        out.clear();
        // Lack of memory is not a failure of the stream: the elements are stepped over, so the
        // fields after the array still read correctly.
        m_lane.advance(s32(bytes));
        return;
    }
    read_bytes(out.data(), u32(bytes));
}

void archive_stream::r_u8_array(u64, const char*, u_vector32<u8>& out)
{
    // Byte arrays store a u32 count, while the u_vector arrays below store a u16. Each width must
    // match the one in the corresponding writer.
    r_scalar_array<u32, u8>(out);
}

void archive_stream::r_u16_array(u64, const char*, u_vector<u16>& out)
{
    r_scalar_array<u16, u16>(out);
}

void archive_stream::r_u32_array(u64, const char*, u_vector<u32>& out)
{
    r_scalar_array<u16, u32>(out);
}

u32 archive_stream::r_u32_words(u64, const char*, u32* out, u32 max)
{
    if (has(debug_info))
        skip_tags(1);
    u32 count = 0;
    read_bytes(&count, sizeof(count));
    // Nothing is copied when the words do not fit, and the cursor stays just after the count. A
    // result above max tells the caller that out was not filled.
    if (count > max)
        return count;
    if (u64(count) * sizeof(u32) > u64(unread())) {
        fail("an array of %u words runs past the end of the data", count);
        return 0;
    }
    read_bytes(out, count * u32(sizeof(u32)));
    return count;
}

void archive_stream::r_s32_array(u64, const char*, u_vector<s32>& out)
{
    r_scalar_array<u16, s32>(out);
}

void archive_stream::r_fp32_array(u64, const char*, u_vector<float>& out)
{
    r_scalar_array<u16, float>(out);
}

u32 archive_stream::r_sdata_key_array(u64, const char*, u_vector16<u_identifier_typed<4>>& out)
{
    // The writer stores these ids as raw memory and the loop below reads them as u32, so the two
    // sizes must agree.
    static_assert(sizeof(u_identifier_typed<4>) == sizeof(u32));
    if (has(debug_info))
        skip_tags(1);
    u32 count = 0;
    read_bytes(&count, sizeof(count));
    if (u64(count) * 4 > u64(unread())) {
        fail("an array of %u ids runs past the end of the data", count);
        out.clear();
        return 0;
    }
    u32 kept = count < out.max_count ? count : out.max_count;
    if (!out.resize(kept)) {
        out.clear();
        kept = 0;
    }
    for (u32 i = 0; i < kept; ++i) {
        u32 id;
        read_bytes(&id, sizeof(id));
        out[i] = u_identifier_typed<4>(id);
    }
    // Ids that out cannot hold are skipped, so the cursor ends after the array: keeping 10 of 12
    // skips 8 bytes. The stored count is returned, which lets the caller see that some were
    // dropped.
    m_lane.advance(s32((count - kept) * 4));
    return count;
}

u32 archive_stream::r_str_array_count(u64 key)
{
    if (has(debug_info))
        skip_tags(2);
    u16 count = 0;
    read_bytes(&count, sizeof(count));
    // Each string takes at least its NUL, or a u32 index or CRC.
    const u32 least = (m_table || (key & key_crc)) ? 4 : 1;
    // With 6 bytes left, three inline strings may still fit, but three indices or CRCs need 12 and
    // the array is refused.
    if (u64(count) * least <= u64(unread()))
        return count;
    fail("an array of %u strings runs past the end of the data", count);
    return 0;
}

u32 archive_stream::do_r_str_array(u64 key, const char* name, u_vector16<str_shared>& out, str_shared::str_type type)
{
    const u32 count = r_str_array_count(key);
    if (!out.resize(count))
        out.clear();
    for (u32 i = 0; i < count; ++i) {
        // Each string is read even when out could not be resized, because the cursor must get past
        // the array; the size test below then drops the text.
        str_shared text = r_str(key, name, type);
        if (i < out.size())
            out[i] = std::move(text);
    }
    return count;
}

u32 archive_stream::do_r_str_array(u64 key, const char* name, u_vector16<u_string<32>>& out)
{
    // Texts are never stored by CRC.
    key &= ~key_crc;
    const u32 count = r_str_array_count(key);
    if (!out.resize(count))
        out.clear();
    u_string<32> text;
    for (u32 i = 0; i < count; ++i) {
        r_debug_info_impl(key, name, "stringz");
        r_stringz(key, text);
        if (i < out.size())
            out[i] = text;
    }
    return count;
}

// Stores the count at the width of Count and then the elements as raw memory, so no element is
// converted on the way out or back.
template <class Count, class T>
void archive_stream::w_scalar_array(const char* name, const char* type, const char* own, const T* data, u32 count)
{
    if (has(debug_info))
        w_tags(name, type, own, nullptr);
    const Count stored = Count(count);
    m_storage->w(&stored, sizeof(stored));
    m_storage->w(data, count * u32(sizeof(T)));
}

void archive_stream::w_u8_array(u64, const char* name, const char* type, const u8* data, u32 count)
{
    w_scalar_array<u32>(name, type, "u8_array", data, count);
}

void archive_stream::w_u16_array(u64, const char* name, const char* type, const u_vector<u16>& values)
{
    w_scalar_array<u16>(name, type, "u16_array", values.data(), values.size());
}

void archive_stream::w_u32_array(u64, const char* name, const char* type, const u_vector<u32>& values)
{
    w_scalar_array<u16>(name, type, "u32_array", values.data(), values.size());
}

void archive_stream::w_u32_words(u64, const char* name, const char* type, const u32* data, u32 count)
{
    // Carries the same "u32_array" tag as w_u32_array but a u32 count, so the tag does not tell
    // them apart: three words take 16 bytes here and 14 there. Read it back with r_u32_words.
    w_scalar_array<u32>(name, type, "u32_array", data, count);
}

void archive_stream::w_s32_array(u64, const char* name, const char* type, const u_vector<s32>& values)
{
    w_scalar_array<u16>(name, type, "s32_array", values.data(), values.size());
}

void archive_stream::w_fp32_array(u64, const char* name, const char* type, const u_vector<float>& values)
{
    w_scalar_array<u16>(name, type, "fp32_array", values.data(), values.size());
}

void archive_stream::w_sdata_key_array(u64, const char* name, const char* type,
                                       const u_vector16<u_identifier_typed<4>>& values)
{
    w_scalar_array<u32>(name, type, "sdata_key_array", values.data(), values.size());
}

void archive_stream::do_w_str_array(u64 key, const char* name, const char* type, const u_vector16<str_shared>& values)
{
    if (has(debug_info))
        w_tags(name, type, "str_array16", "u16");
    m_storage->w_u16(u16(values.size()));
    // Each element goes through w_str with the array's key, so the CRC choice holds for the whole
    // array, as the reader's size check assumes.
    for (const str_shared& text : values)
        w_str(key, name, "stringz", text);
}

void archive_stream::do_w_str_array(u64 key, const char* name, const char* type,
                                    const u_vector16<u_string<32>>& values)
{
    if (has(debug_info))
        w_tags(name, type, "str_array16", "u16");
    m_storage->w_u16(u16(values.size()));
    for (const u_string<32>& text : values) {
        w_debug_info_impl(key, name, "stringz");
        // Written as text or table index even if the key has key_crc set; the matching reader
        // clears that bit before it works out the least size.
        w_stringz(key, text);
    }
}
