/*
 * Unpacks a crunch file held in memory into the raw block layout of one cache slot. The header is
 * checked against the slot first, then the levels are written one after another, largest first,
 * into a single block that the returned reader owns.
 */
#include "uRender/backend/textures/slot_files.h"

#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "uRender/backend/textures/crn/crn_decoder.h"

namespace textures {

namespace {

constexpr const char* file_buffer_tag = "file-buffer";

u32 slot_levels(u32 size) { return size == 512 ? 10 : 1; }

// Whether a crunch file can fill the slot: its edge is the slot's, its
// block format the slot's and it has the levels the layout needs.
bool fits_slot(const crn::texture_info& info, u32 slot_size, bool alpha)
{
    return info.width == slot_size && info.height == slot_size && info.format == (alpha ? crn::dxt5 : crn::dxt1) &&
           info.levels >= slot_levels(slot_size);
}

} // namespace

u32 slot_data_size(u32 size, bool alpha)
{
    if (size != 512 && size != 1024 && size != 2048)
        return 0;
    u32 total = 0;
    for (u32 i = 0; i < slot_levels(size); ++i) {
        // Levels below 4 x 4 still take a whole block. For 512 with alpha the edges 512 to 4 add
        // up to 349520 bytes, and edges 2 and 1 add 16 each, 349552 in all; without alpha it is
        // half.
        const u32 edge = size >> i < 4 ? 4 : size >> i;
        total += edge * edge / (alpha ? 1 : 2);
    }
    return total;
}

gtl::intrusive_ptr<vfs::ireader> unpack_crn_slot(const u8* data, u32 size, u32 slot_size, bool alpha,
                                                 const char* name)
{
    crn::unpacker file;
    if (!file.begin(data, size)) {
        rlog("!A crunch texture '%s' is damaged", name);
        return nullptr;
    }
    const u32 out_size = slot_data_size(slot_size, alpha);
    if (out_size == 0 || !fits_slot(file.info(), slot_size, alpha)) {
        rlog("!A crunch texture '%s' (%ux%u, %u levels, format %u) does not fit a %u slot", name, file.info().width,
             file.info().height, file.info().levels, file.info().format, slot_size);
        return nullptr;
    }
    u8* out = static_cast<u8*>(memory().main_realloc(nullptr, out_size, 16, file_buffer_tag, true));
    if (!out) {
        rlog("! crunch texture '%s': no memory for %u bytes", name, out_size);
        return nullptr;
    }
    u32 at = 0;
    for (u32 level = 0; level < slot_levels(slot_size); ++level) {
        const u32 bytes = file.info().level_bytes(level);
        // The decoder is given only the room left in the block.
        if (!file.unpack_level(level, out + at, out_size - at)) {
            rlog("!A crunch texture '%s': level %u is damaged", name, level);
            // The block belongs to this function until the reader takes it, so a failed level has
            // to free it here.
            memory().main_realloc(out, 0, 16, file_buffer_tag);
            return nullptr;
        }
        at += bytes;
    }
    return new vfs::autofree_reader(out, s32(out_size));
}

} // namespace textures
