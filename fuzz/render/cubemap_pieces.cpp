// Arbitrary bytes as a cube DDS file delivered in pieces: byte 0 picks the
// target's level count (1 to 16), bytes 1 and 2 the piece size (1 to 65,536),
// the rest is the file. Every write must name a face and a level the target
// has and lie inside that level's size as the header gives it; the pieces
// copy from an exact-size copy of the input, so a read past it is an
// overrun.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "uRender/backend/textures/cubemap_pieces.h"
#include "fuzz_target.h"

namespace {

struct target {
    u32 levels;
    const urender::cubemap_pieces* pieces;
    std::vector<u8> surface;

    void write(u32 face, u32 level, const u8* data, u32 length, u32 offset)
    {
        const dds::header& header = pieces->header();
        check(face < header.faces && level < levels && level < header.levels);
        u32 width = header.width >> level, height = header.height >> level;
        const u64 size = dds::level_size(header.format, width ? width : 1, height ? height : 1);
        check(u64(offset) + length <= size);
        surface.resize(length);
        if (length)
            std::memcpy(surface.data(), data, length);
    }
};

} // namespace

FUZZ_TARGET(cubemap_pieces)(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 1 << 22)
        return 0;
    const u32 levels = (data[0] & 15) + 1;
    const u32 piece = (u32(data[1]) | u32(data[2]) << 8) + 1;
    const std::vector<u8> file(data + 3, data + size);
    // The target the file describes, so that a good header reaches the
    // surfaces; any other file is refused by the header checks.
    dds::header shape;
    const char* error = nullptr;
    if (file.size() >= dds::header_size)
        (void)dds::read_dds_header(file.data(), ~u64(0) >> 8, shape, error);
    urender::cubemap_pieces pieces("fuzz", {shape.width, shape.format, levels});
    target out{levels, &pieces, {}};
    size_t at = 0;
    while (at < file.size()) {
        const u32 length = u32(file.size() - at < piece ? file.size() - at : piece);
        if (!pieces.feed(file.data() + at, length, urender::cubemap_pieces::sink::bind<&target::write>(&out)))
            break;
        at += length;
    }
    return 0;
}
