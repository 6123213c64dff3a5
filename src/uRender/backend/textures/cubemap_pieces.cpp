/*
 * Cuts a cube DDS file arriving in arbitrary pieces into runs of bytes for single surfaces. feed()
 * first gathers the header, then walks the levels of each face, handing the sink pointers straight
 * into the caller's piece. Position is kept between calls, so pieces must come in file order
 * without gaps.
 */
#include "uRender/backend/textures/cubemap_pieces.h"

#include <cstring>

#include "core/log/log.h"

namespace urender {

void cubemap_pieces::take_header_bytes(const u8*& data, u32& length)
{
    // With 100 header bytes held, a piece of 60 gives up 28 and leaves 32 for the first surface.
    const u32 wanted = header_bytes - m_header_bytes;
    const u32 taken = length < wanted ? length : wanted;
    std::memcpy(m_raw + m_header_bytes, data, taken);
    m_header_bytes += taken;
    data += taken;
    length -= taken;
    if (!header_complete())
        return;
    // Only the header is at hand: its levels are checked against no size.
    const char* error = nullptr;
    // The reader accepts only square cubes, so comparing the width with the target's edge covers
    // the height too.
    if (!dds::read_dds_header(m_raw, ~u64(0) >> 8, m_header, error)) {
        rlog("!A cube map '%s': %s", m_name, error);
        m_refused = true;
    } else if (m_header.faces != 6 || m_header.width != m_target.edge || m_header.format != m_target.format) {
        rlog("! cube map '%s': %u faces of %ux%u in format %u do not fit its cube of %u in format %u", m_name,
             m_header.faces, m_header.width, m_header.height, m_header.format, m_target.edge, m_target.format);
        m_refused = true;
    }
}

u32 cubemap_pieces::surface_size() const
{
    const u32 width = m_header.width >> m_level;
    const u32 height = m_header.height >> m_level;
    return u32(dds::level_size(m_header.format, width ? width : 1, height ? height : 1));
}

void cubemap_pieces::next_surface()
{
    m_offset = 0;
    // Skipped levels are counted as completed surfaces as well.
    ++m_surfaces;
    if (++m_level >= m_header.levels) {
        m_level = 0;
        ++m_face;
    }
}

bool cubemap_pieces::feed(const u8* data, u32 length, const sink& out)
{
    if (!data)
        length = 0;
    if (!header_complete())
        take_header_bytes(data, length);
    while (length > 0 && !m_refused && m_face < m_header.faces) {
        const u32 size = surface_size();
        const u32 rest = size - m_offset;
        const u32 chunk = length < rest ? length : rest;
        if (m_level < m_target.levels)
            out(m_face, m_level, data, chunk, m_offset);
        else
            m_dropped += chunk;
        data += chunk;
        length -= chunk;
        m_offset += chunk;
        if (m_offset == size)
            next_surface();
    }
    // Reached with bytes left only after a refusal or behind the last face.
    m_dropped += length;
    return header_complete() ? !m_refused && m_face < m_header.faces : true;
}

} // namespace urender
