/*
 * Walks a byte range as a run of chunks, each an 8-byte header (id and size) followed by its data,
 * and reads text from the same range. header_at checks that a header is whole and chunk_fits that
 * its data stays inside the range; the casts and position changes after them rely on both. Lookups
 * by id scan from the start of the range, while the current-position calls work at m_position and
 * move it, so their order matters. A chunk is opened as a reader given a pointer into these bytes
 * and its end offset in the parent.
 */
#include "core/fs/reader.h"

#include "core/log/log.h"
#include "core/memory/u_memory.h"

namespace vfs {

// ---- chunk plumbing --------------------------------------------------------

bool reader_base::header_at(s32 offset, chunk_header& header) const
{
    const s32 left = m_size - offset;
    if (left < s32(sizeof(chunk_header))) {
        // Exactly 0 bytes left is the normal end of a chunk run and stays silent; 1 to 7 bytes
        // mean a truncated header.
        if (left > 0)
            rlog("! chunk header at offset %d is cut off: %d of 8 bytes", offset, left);
        return false;
    }
    // Chunk sizes need not be multiples of four, so a header can start at any address; memcpy
    // avoids a misaligned read.
    memcpy(&header, m_data + offset, sizeof(header));
    return true;
}

bool reader_base::chunk_fits(s32 data_offset, u32 size) const
{
    // Compares with the bytes left instead of adding size to the offset, which could overflow for
    // a huge size. Passing also proves that size fits in an s32. Needs data_offset <= m_size,
    // which a successful header_at gives.
    if (size <= u32(m_size - data_offset))
        return true;
    rlog("! chunk at offset %d claims %u bytes; only %d are left in its range",
         data_offset - s32(sizeof(chunk_header)), size, m_size - data_offset);
    return false;
}

// Returns the data offset of the first chunk with this id, or -1; later duplicates are not
// reached. A chunk that overruns the range ends the search, since the next header cannot be
// located. With a 4-byte chunk first, its data is at 8, the next header at 12 and that chunk's
// data at 20.
s32 reader_base::scan(u32 id, u32& size) const
{
    s32 offset = 0;
    chunk_header header;
    while (header_at(offset, header)) {
        const s32 data = offset + s32(sizeof(header));
        if (!chunk_fits(data, header.size))
            return -1;
        if (header.id == id) {
            size = header.size;
            return data;
        }
        offset = data + s32(header.size);
    }
    return -1;
}

void reader_base::take_chunk(s32 data_offset, u32 size, reader_base& out)
{
    const s32 end = data_offset + s32(size);
    out = reader_base(m_data + data_offset, s32(size), end);
    m_position = end;
}

gtl::intrusive_ptr<ireader> reader_base::new_reader(s32 data_offset, u32 size) const
{
    return new ireader(m_data + data_offset, s32(size), data_offset + s32(size));
}

// ---- chunks ----------------------------------------------------------------

u32 reader_base::chunk_find(u32 id)
{
    u32 size = 0;
    const s32 data = scan(id, size);
    if (data < 0) {
        // A missing chunk leaves the position at the end, whereas an empty one leaves it at its
        // data; both return 0.
        m_position = m_size;
        return 0;
    }
    m_position = data;
    return size;
}

bool reader_base::chunk_read(u32 id, void* dst, u32 max)
{
    const u32 size = chunk_find(id);
    // An oversized chunk is refused whole, not truncated, and the position stays at its data.
    if (size == 0 || size > max)
        return false;
    memcpy(dst, pointer(), size);
    m_position += s32(size);
    return true;
}

gtl::intrusive_ptr<ireader> reader_base::chunk_open(u32 id)
{
    const u32 size = chunk_find(id);
    return size ? new_reader(m_position, size) : nullptr;
}

gtl::intrusive_ptr<ireader> reader_base::chunk_open_iterator(u32& id, const reader_base* previous)
{
    // The previous reader's end offset is where the next header starts, so m_position is neither
    // used nor changed.
    const s32 offset = previous ? previous->end_offset() : 0;
    if (offset < 0 || offset > m_size)
        return nullptr;
    chunk_header header;
    if (!header_at(offset, header) || !chunk_fits(offset + s32(sizeof(header)), header.size))
        return nullptr;
    id = header.id;
    return new_reader(offset + s32(sizeof(header)), header.size);
}

gtl::intrusive_ptr<ireader> reader_base::chunk_open_at_current_position(u32)
{
    chunk_header header;
    const s32 data = m_position + s32(sizeof(header));
    if (!header_at(m_position, header) || !chunk_fits(data, header.size)) {
        // Moving to the end lets a loop that runs until the data is used up stop at a damaged
        // chunk.
        m_position = m_size;
        return nullptr;
    }
    m_position = data;
    // An empty chunk also gives null, but the position is already past its header, so the
    // following chunk can still be read.
    if (header.size == 0)
        return nullptr;
    m_position += s32(header.size);
    return new_reader(data, header.size);
}

u32 reader_base::chunk_open_at_current_position(u32, reader_base& out)
{
    chunk_header header;
    const s32 data = m_position + s32(sizeof(header));
    if (!header_at(m_position, header) || !chunk_fits(data, header.size)) {
        m_position = m_size;
        return 0;
    }
    m_position = data;
    // For an empty chunk out is left untouched, so test the returned size before using it.
    if (header.size != 0)
        take_chunk(data, header.size, out);
    return header.size;
}

void reader_base::chunk_skip_at_current_position(u32)
{
    chunk_header header;
    const s32 data = m_position + s32(sizeof(header));
    if (!header_at(m_position, header) || !chunk_fits(data, header.size)) {
        m_position = m_size;
        return;
    }
    m_position = data + s32(header.size);
}

bool reader_base::chunk_try_open_at_current_position(u32 id, reader_base& out)
{
    chunk_header header;
    // An id of 0 accepts whichever chunk comes next.
    if (!header_at(m_position, header) || (id != 0 && header.id != id))
        return false;
    m_position += s32(sizeof(header));
    if (!chunk_fits(m_position, header.size))
        return false;
    take_chunk(m_position, header.size, out);
    return true;
}

// On success the position is at the chunk's data, not past it, and size may be 0; on failure
// neither is changed.
bool reader_base::chunk_try_open_at_current_position(u32 id, u32& size)
{
    chunk_header header;
    const s32 data = m_position + s32(sizeof(header));
    if (!header_at(m_position, header) || (id != 0 && header.id != id) ||
        !chunk_fits(data, header.size))
        return false;
    m_position = data;
    size = header.size;
    return true;
}

gtl::intrusive_ptr<ireader> reader_base::chunk_try_open_at_current_position(u32 id)
{
    u32 size = 0;
    if (!chunk_try_open_at_current_position(id, size) || size == 0)
        return nullptr;
    const s32 data = m_position;
    m_position += s32(size);
    return new_reader(data, size);
}

// Tries the chunk at the position first, so chunks read in stored order need no scan; otherwise
// searches from the start. An empty chunk counts as not found, and failure leaves the position
// alone.
bool reader_base::chunk_open_try_current(u32 id, reader_base& out)
{
    chunk_header header;
    const s32 here = m_position + s32(sizeof(header));
    u32 size = 0;
    s32 data = -1;
    if (header_at(m_position, header) && header.id == id && chunk_fits(here, header.size)) {
        data = here;
        size = header.size;
    } else {
        data = scan(id, size);
    }
    if (data < 0 || size == 0)
        return false;
    take_chunk(data, size, out);
    return true;
}

// ---- strings ---------------------------------------------------------------

u32 reader_base::stringz_length() const
{
    const s32 left = elapsed();
    if (left <= 0)
        return 0;
    const void* nul = memchr(pointer(), 0, size_t(left));
    return nul ? u32(static_cast<const u8*>(nul) - pointer()) : u32(left);
}

void reader_base::skip_stringz(u32 length)
{
    const s32 end = m_position + s32(length);
    // stringz_length gives the bytes left when it finds no NUL, so end reaches m_size just in that
    // case or when nothing was left to read.
    if (end >= m_size) {
        rlog("! text at offset %d runs to the end of its %d-byte range without a NUL", m_position,
             m_size);
        m_position = m_size;
        return;
    }
    m_position = end + 1;
}

void reader_base::r_stringz(char* dst, u32 max)
{
    const u32 length = stringz_length();
    if (max != 0) {
        // Keeps room for the NUL: "abcdef" with max 4 stores "abc", yet skip_stringz still passes
        // all 7 bytes.
        const u32 kept = length < max ? length : max - 1;
        memcpy(dst, text_here(kept), kept);
        dst[kept] = 0;
    }
    skip_stringz(length);
}

void reader_base::r_stringz(str_shared& out, str_shared::str_type type)
{
    const u32 length = stringz_length();
    out = str_shared(text_here(length), length, type);
    skip_stringz(length);
}

u32 reader_base::line_length() const
{
    const s32 left = elapsed();
    const u8* text = pointer();
    // Starts at 1, so the first byte counts as text whatever it is and a length of 0 means nothing
    // is left.
    for (s32 i = 1; i < left; ++i)
        if (text[i] == '\n' || text[i] == '\r')
            return u32(i);
    return left > 0 ? u32(left) : 0;
}

void reader_base::skip_line(u32 length)
{
    m_position += s32(length);
    // Takes the whole run of line breaks, so "\r\n" counts as one and blank lines vanish:
    // "a\r\n\r\nb" reads as "a", then "b".
    while (m_position < m_size && (m_data[m_position] == '\n' || m_data[m_position] == '\r'))
        ++m_position;
}

void reader_base::r_string(char* dst, u32 max)
{
    const u32 length = line_length();
    if (max != 0) {
        const u32 kept = length < max ? length : max - 1;
        memcpy(dst, text_here(kept), kept);
        dst[kept] = 0;
    }
    skip_line(length);
}

// ---- readers ---------------------------------------------------------------

autofree_reader::~autofree_reader()
{
    // This reader owns its bytes: resizing them to 0 releases them, so they must come from the
    // same allocator.
    memory().main_realloc(const_cast<u8*>(m_data), 0, 0, "~autofree_reader");
}

} // namespace vfs
