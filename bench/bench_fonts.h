#pragma once
// The demo's fonts for the benchmarks that lay out and draw text: the font
// records read into a library as the renderer reads its font file, with no
// device (the benchmarks draw on the recording one).

#include <vector>

#include "core/archive/u_archive.h"
#include "graphics/font_writer.h"
#include "uRender/fonts/font_library.h"

namespace bench {

inline void load_fonts(urender::font_library& library, const std::vector<vfx::font_record>& records)
{
    const vfx::bytes file = vfx::font_file(records);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(file.data(), s32(file.size())));
    library.load_descriptions(*create_u_archive_stream(reader));
}

} // namespace bench
