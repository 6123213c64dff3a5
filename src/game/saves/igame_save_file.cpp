// The game's save files: the "DEZP" save file of a packed save_data, the
// "artm" player file, and the user-folder reads and deletes around them.
//
// Save file, little-endian:
//     u32 magic "DEZP"
//     for "header", "dynamic", "active": u32 raw size, u32 CRC-32 of the
//         part's name, u32 packed size
//     the three packed parts, in that order
#include <cstring>

#include "core/fs/compression.h"
#include "core/fs/os_file.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "game/saves/level_file.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/save_data.h"

namespace {

constexpr u32 save_magic = 0x505A4544;  // "DEZP"
constexpr u32 part_count = 3;
constexpr const char* part_names[part_count] = {"header", "dynamic", "active"};

// One part's entry of the preamble.
struct part_entry {
    u32 raw_size;
    u32 name_crc;
    u32 packed_size;
};
static_assert(sizeof(u32) + part_count * sizeof(part_entry) == save_data::preamble_size);

u32 part_name_crc(u32 part)
{
    return compression::crc32(part_names[part], strlen(part_names[part]));
}

u32 packed_size_of(const gtl::intrusive_ptr<vfs::istorage>& part)
{
    return part ? u32(part->size()) : 0;
}

// The save file of a packed record, handed to `emit(data, size)` piece by
// piece; false as soon as `emit` fails.
template <class Emit>
bool emit_save_file(const save_data& data, Emit&& emit)
{
    const u32 raw[part_count] = {data.header_size, data.dynamic_size, data.active_size};
    const gtl::intrusive_ptr<vfs::istorage>* parts[part_count] = {&data.header, &data.dynamic, &data.active};
    u8 preamble[save_data::preamble_size];
    memcpy(preamble, &save_magic, sizeof save_magic);
    for (u32 i = 0; i < part_count; ++i) {
        const part_entry entry{raw[i], part_name_crc(i), packed_size_of(*parts[i])};
        memcpy(preamble + sizeof save_magic + i * sizeof entry, &entry, sizeof entry);
    }
    if (!emit(preamble, save_data::preamble_size))
        return false;
    for (const gtl::intrusive_ptr<vfs::istorage>* part : parts)
        if (*part && !emit((*part)->begin(), u32((*part)->size())))
            return false;
    return true;
}

bool packed_for_writing(const save_data& data)
{
    if (data.state == save_data::state_packed)
        return true;
    rlog("!P save: only a packed save can be written (state %d)", data.state);
    return false;
}

void log_compressed(u32 bytes)
{
    rlog("*compressed* %d bytes (%d kb)", s32(bytes), s32(bytes >> 10));
}

// The preamble's entries, checked against the part names and the bytes the
// file holds after it; false (logged) when they do not fit.
bool read_preamble(vfs::ireader& in, part_entry (&entries)[part_count])
{
    if (in.elapsed() < s32(save_data::preamble_size)) {
        rlog("! save: %d bytes, shorter than a save file's preamble", in.elapsed());
        return false;
    }
    const u32 magic = in.r_u32();
    if (magic != save_magic) {
        rlog("! save: not a save file (magic %08x)", magic);
        return false;
    }
    u64 packed_total = 0;
    for (u32 i = 0; i < part_count; ++i) {
        part_entry& entry = entries[i];
        entry.raw_size = in.r_u32();
        entry.name_crc = in.r_u32();
        entry.packed_size = in.r_u32();
        if (entry.name_crc != part_name_crc(i)) {
            rlog("! save: part %u is not '%s' (%08x)", i, part_names[i], entry.name_crc);
            return false;
        }
        if (entry.raw_size > compression::decompress::lz4_max_unpacked_size(entry.packed_size)) {
            rlog("! save: part '%s' of %u packed bytes cannot hold %u bytes", part_names[i], entry.packed_size,
                 entry.raw_size);
            return false;
        }
        packed_total += entry.packed_size;
    }
    if (packed_total > u64(in.elapsed())) {
        rlog("! save: %d bytes of parts where %llu are due", in.elapsed(),
             static_cast<unsigned long long>(packed_total));
        return false;
    }
    return true;
}

// The core's build text, which player files carry; null when it has none.
const char* build_text()
{
    const char* text = core.version();
    return text && *text ? text : nullptr;
}

// The checkpoint's packed save as a save file, under its lock; 0 when it
// holds none.
template <class Out>
int write_checkpoint(igame::checkpoint& checkpoint, Out& out)
{
    threading::scoped_lock<threading::spin_lock> hold(checkpoint.lock);
    if (checkpoint.save.state != save_data::state_packed)
        return 0;
    return igame::save_save_bin(checkpoint.save, out);
}

} // namespace

int igame::save_save_bin(const save_data& data, vfs::iwriter& out)
{
    if (!packed_for_writing(data))
        return 0;
    u32 written = 0;
    const bool ok = emit_save_file(data, [&](const void* bytes, u32 size) {
        written += size;
        return out.w(bytes, size);
    });
    if (!ok) {
        rlog("! save: the save file was not written");
        return 0;
    }
    log_compressed(written);
    return 1;
}

int igame::save_save_bin(const save_data& data, vfs::istorage& out)
{
    if (!packed_for_writing(data))
        return 0;
    const s32 start = out.size();
    emit_save_file(data, [&](const void* bytes, u32 size) {
        out.w(bytes, size);
        return !out.failed();
    });
    if (out.failed()) {
        rlog("! save: no memory for the save file");
        return 0;
    }
    log_compressed(u32(out.size() - start));
    return 1;
}

int igame::load_save_bin(save_data& data, vfs::ireader& in, int header_only)
{
    part_entry entries[part_count];
    if (!read_preamble(in, entries))
        return 0;
    gtl::intrusive_ptr<vfs::istorage> parts[part_count];
    const u32 wanted = header_only ? 1 : part_count;
    for (u32 i = 0; i < wanted; ++i)
        if (!save_pack::load_data_part(in, entries[i].packed_size, parts[i]))
            return 0;
    data.header_size = entries[0].raw_size;
    data.dynamic_size = entries[1].raw_size;
    data.active_size = entries[2].raw_size;
    data.header = parts[0];
    if (!header_only) {
        data.dynamic = parts[1];
        data.active = parts[2];
    }
    data.state = save_data::state_packed;
    return 1;
}

int igame::load_save_bin_inner(save_data& data, const char* name, int header_only,
                               gtl::intrusive_ptr<vfs::ireader>& reader)
{
    // The platform keeps no cloud copy of saves: the user data folder only.
    reader = vfs::ropen_safe(name, true);
    if (!reader) {
        // A save that is there yet yields nothing is refused aloud; only an
        // absent one is passed over in silence.
        if (vfs::exist_safe(name))
            rlog("! save: '%s' is empty or cannot be read", name);
        return 0;
    }
    if (load_save_bin(data, *reader, header_only))
        return 1;
    rlog("! save: cannot read '%s'", name);
    return 0;
}

int igame::load_save_bin(save_data& data, const char* name, int header_only)
{
    gtl::intrusive_ptr<vfs::ireader> reader;
    return load_save_bin_inner(data, name, header_only, reader);
}

int igame::load_bin(u32 magic, gtl::intrusive_ptr<vfs::ireader>& reader, const char* name, int user_folder,
                    const char* build)
{
    const gtl::intrusive_ptr<vfs::ireader> file = user_folder ? vfs::ropen_safe(name, true) : vfs::ropen(name);
    gtl::intrusive_ptr<vfs::ireader> data = level_file::data_of(magic, file, build, name);
    if (!data)
        return 0;
    reader = data;
    return 1;
}

int igame::save_bin(u32 magic, u32 raw_size, const void* data, u32 size, vfs::istorage* out, const char* text)
{
    if (!out)
        return 0;
    out->w_u32(magic);
    if (text)
        out->w_stringz(text);
    if (raw_size)
        out->w_u32(raw_size);
    out->w(data, size);
    return out->failed() ? 0 : 1;
}

int igame::save_player_bin(const vfs::istorage& player, vfs::istorage& out)
{
    const u32 raw_size = u32(player.size());
    if (raw_size == 0) {
        // Its file would lack the raw size, which every reader expects.
        rlog("! save: no player data to write");
        return 0;
    }
    gtl::intrusive_ptr<vfs::istorage> packet;
    if (save_pack::compress(player.begin(), raw_size, packet) != raw_size)
        return 0;
    return save_bin(level_file::artm_magic, raw_size, packet->begin(), u32(packet->size()), &out, build_text());
}

int igame::save_player_bin(const vfs::istorage& player, vfs::iwriter& out)
{
    gtl::intrusive_ptr<vfs::istorage> file(new vfs::istorage);
    if (!save_player_bin(player, *file))
        return 0;
    return out.w(file->begin(), u32(file->size())) ? 1 : 0;
}

int igame::save_long_save(vfs::iwriter& out, bool hide_message)
{
    const int written = out.valid() ? write_checkpoint(last_checkpoint, out) : 0;
    if (hide_message)
        engine.hide_message(str_shared());
    return written;
}

int igame::save_long_save(vfs::istorage& out, bool hide_message)
{
    const int written = write_checkpoint(last_checkpoint, out);
    if (hide_message)
        engine.hide_message(str_shared());
    return written;
}

bool igame::save_long_save(vfs::istorage& out)
{
    return save_long_save(out, false) != 0;
}

bool igame::save_player_bin(vfs::istorage* source, vfs::istorage& out)
{
    return source && save_player_bin(*source, out) != 0;
}

bool igame::load_player_bin(gtl::intrusive_ptr<vfs::ireader>& out, const str_shared& name)
{
    return load_bin(level_file::artm_magic, out, name.c_str(), 1, build_text()) != 0;
}

void igame::delete_save(const str_shared& name)
{
    vfs::delete_safe(name.c_str(), true);
}
