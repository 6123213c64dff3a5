#pragma once
// cubemap_pieces: lays the pieces of a cube DDS file, as the file system
// delivers them, into the surfaces of a cube texture.
//
// The file is the 128-byte DDS header (magic included), then the faces in
// DDS order (+x, -x, +y, -y, +z, -z), each with its whole mip chain
// (dds_file.h). The header may arrive split over pieces; the surfaces are
// cut by the sizes the header gives, so a surface that ends exactly at a
// piece's end moves on to the next. Levels the target lacks are skipped,
// bytes past the last face dropped; a header the DDS reader refuses, or
// one of a file that does not fit the target (not a cube, another edge or
// another pixel format), is logged with "!" and the whole file dropped.
//
// Threads: the streaming thread of one load.

#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "uRender/backend/textures/dds_file.h"

namespace urender {

class cubemap_pieces {
public:
    static constexpr u32 header_bytes = dds::header_size;
    // (face, level, bytes, length, offset in the surface).
    using sink = fastdelegate::FastDelegate<void(u32, u32, const u8*, u32, u32)>;

    // The cube texture the surfaces go to.
    struct target {
        u32 edge = 0;
        u32 format = 0;  // the device pixel format (dds::header::format)
        u32 levels = 1;  // the levels it keeps (at least 1)
    };

    cubemap_pieces(const char* name, const target& to)
        : m_name(name), m_target(to)
    {
        if (m_target.levels == 0)
            m_target.levels = 1;
    }

    // Takes one piece; false once nothing more is wanted (every face
    // arrived, or the header was refused).
    bool feed(const u8* data, u32 length, const sink& out);

    bool header_complete() const { return m_header_bytes == header_bytes; }
    bool refused() const { return m_refused; }
    const dds::header& header() const { return m_header; }
    u32 face() const { return m_face; }
    u32 level() const { return m_level; }
    // Surfaces completed so far.
    u32 surfaces() const { return m_surfaces; }
    // Bytes that went nowhere (skipped levels, past the faces, refused).
    u64 dropped() const { return m_dropped; }

private:
    void take_header_bytes(const u8*& data, u32& length);
    u32 surface_size() const;
    void next_surface();

    const char* m_name;
    u8 m_raw[header_bytes] = {};
    u32 m_header_bytes = 0;
    dds::header m_header;
    bool m_refused = false;
    target m_target;
    u32 m_face = 0;
    u32 m_level = 0;
    u32 m_offset = 0;
    u32 m_surfaces = 0;
    u64 m_dropped = 0;
};

} // namespace urender
