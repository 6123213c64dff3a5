// Arbitrary bytes as a font source: the "descriptions" archive of a
// language's font file through the font library's reader, a BMFont ".fnt"
// and a grid font's archive, all on the same bytes. Readers must stay
// inside the bytes and leave glyph tables that never index past
// themselves; measuring every font's glyphs must stay sound.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "fuzz_check.h"
#include "uRender/fonts/font_library.h"
#include "fuzz_target.h"

namespace {

void check_font(const urender::font_handle& font)
{
    const u_vector<urender::font_handle::char_info>& glyphs = font.glyphs();
    check(glyphs.size() <= glyphs.capacity());
    for (u32 i = 0; i < glyphs.size() + 2; ++i) {
        const urender::font_handle::char_info* glyph = font.glyph(i);
        check(!glyph || (i < glyphs.size() && glyph->width != 0));
    }
}

} // namespace

FUZZ_TARGET(font_file)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // An exact-size copy, so that any overrun lands outside it.
    std::vector<u8> bytes(data, data + size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    urender::font_library library;
    if (u_archive_ptr in = create_u_archive_stream(reader)) {
        library.load_descriptions(*in);
        for (const urender::font_handle_ptr& font : library.fonts())
            check_font(*font);
    }
    urender::font_handle fnt(str_shared("fuzz"), str_shared::empty);
    fnt.load_fnt(bytes.data(), u32(bytes.size()), false);
    check(fnt.glyphs().size() == 256);
    check_font(fnt);
    if (u_archive_ptr in = create_u_archive_stream(reader)) {
        urender::font_handle grid(str_shared("grid"), str_shared::empty);
        grid.load_cfg(*in);
        check(grid.glyphs().size() == 0 || grid.glyphs().size() == 256);
        check_font(grid);
    }
    library.release_all();
    return 0;
}
