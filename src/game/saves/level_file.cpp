/*
 * Turns a level or player file into a reader at its data, unpacking an LZ4 packet when there is
 * one. data_of walks the header in order (magic, optional build text, raw size), then packet_fits
 * decides between unpack and the raw bytes. igame::load_level_bin wraps what load_bin delivers in
 * an archive.
 */
#include "game/saves/level_file.h"

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "vEdiroz/game/igame.h"

namespace level_file {

namespace {

bool packet_fits(const vfs::ireader& file, u32 raw_size)
{
    // The sizes in a packet's head can be read only when a whole head is there, so a shorter rest
    // never counts as a packet.
    const u32 left = u32(file.elapsed());
    if (left < compression::lz4_packet_header_size)
        return false;
    return u32(compression::decompress::lz4_src_packet_size(file.pointer())) == left &&
           u32(compression::decompress::lz4_dst_packet_size(file.pointer())) == raw_size;
}

gtl::intrusive_ptr<vfs::ireader> unpack(const vfs::ireader& file, u32 raw_size, const char* name)
{
    const u32 left = u32(file.elapsed());
    // The subtraction cannot wrap: packet_fits has already found a whole head. Testing before the
    // allocation keeps a tiny file from claiming a huge block.
    if (raw_size > compression::decompress::lz4_max_unpacked_size(left - compression::lz4_packet_header_size)) {
        rlog("! level file '%s': a packet of %u bytes cannot hold %u bytes", name, left, raw_size);
        return nullptr;
    }
    // Zero bytes of data still ask for one byte: a null block means failure here, and size 0 is
    // how the block is released below.
    void* block = memory().main_realloc(nullptr, raw_size ? raw_size : 1, 16, "decompress");
    if (!block) {
        rlog("! level file '%s': no memory for %u bytes", name, raw_size);
        return nullptr;
    }
    if (compression::decompress::lz4(file.pointer(), block, raw_size, left) == 0) {
        memory().main_realloc(block, 0, 0, "decompress");
        rlog("! level file '%s': its packet does not unpack", name);
        return nullptr;
    }
    return new vfs::autofree_reader(block, s32(raw_size));
}

} // namespace

gtl::intrusive_ptr<vfs::ireader> data_of(u32 magic, const gtl::intrusive_ptr<vfs::ireader>& file,
                                         const char* build, const char* name)
{
    if (!file)
        return nullptr;
    file->seek(0);
    if (file->elapsed() < 4 || file->r_u32() != magic) {
        rlog("! level file '%s': not a '%.4s' file", name, reinterpret_cast<const char*>(&magic));
        return nullptr;
    }
    if (build)
        file->skip_stringz();
    if (file->elapsed() < 4) {
        rlog("! level file '%s': its size is missing", name);
        return nullptr;
    }
    const u32 raw_size = file->r_u32();
    if (packet_fits(*file, raw_size))
        return unpack(*file, raw_size, name);
    if (magic == artm_magic) {
        // Player files were always packed: a packet that does not match is damage.
        rlog("! level file '%s': its packet does not match its size %u", name, raw_size);
        return nullptr;
    }
    if (u32(file->elapsed()) < raw_size) {
        rlog("! level file '%s': %d bytes of data where %u are due", name, file->elapsed(), raw_size);
        return nullptr;
    }
    // The same reader comes back, standing just after the raw size, so its position is shared with
    // the caller.
    return file;
}

} // namespace level_file

u_archive_ptr igame::load_level_bin(const char* path)
{
    gtl::intrusive_ptr<vfs::ireader> data;
    return load_bin(level_file::levl_magic, data, path, 0, nullptr) ? create_u_archive_stream(data) : nullptr;
}
