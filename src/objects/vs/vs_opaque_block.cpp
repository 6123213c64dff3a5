#include "objects/vs/vs_opaque_block.h"

#include "core/archive/u_archive.h"

namespace vs {

namespace {

// Debug tags, long links and string-table indices change the bytes of the
// fields; the other options only say where sections lie.
constexpr u8 encoding_bits = archive_def::debug_info | archive_def::long_links | archive_def::string_table;
constexpr u8 in_place_bits = archive_def::no_header | archive_def::inline_sections;

} // namespace

// The chunk's end is where its parent reads on, so the record archive's own
// cursor need not move past the copied bytes.
void opaque_block::load_dynamic(u_archive& in, u16)
{
    m_record.clear();
    m_encoding = u8(in.options() & encoding_bits);
    m_unreadable = (in.options() & in_place_bits) != 0;
    if (m_unreadable) {
        in.fail("script block %08x: its settings cannot be read here, and nothing after them", block_clsid());
        return;
    }
    const s32 size = in.failed() ? 0 : in.unread();
    if (size > 0 && !grown(m_record.assign(in.lane().pointer(), in.lane().pointer() + size), "script block record"))
        in.fail("script block %08x: no room for its settings (%d bytes)", block_clsid(), size);
}

void opaque_block::save_dynamic(u_archive& out) const
{
    if (m_encoding != (out.options() & encoding_bits) || (m_encoding & archive_def::string_table)) {
        out.fail("script block %08x: its settings were read in another encoding and cannot be written here",
                 block_clsid());
        return;
    }
    out.storage()->w(m_record.data(), m_record.size());
}

} // namespace vs
