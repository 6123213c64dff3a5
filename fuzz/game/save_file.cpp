// Save files come from the user data folder. The first input byte's bit 0
// asks for the header-only read; the rest is the file. A file the reader
// takes is unpacked part by part and in place; what unpacks must have
// exactly the raw sizes of the preamble.
#include <cstddef>
#include <cstdint>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "fuzz_check.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/save_data.h"
#include "fuzz_target.h"

namespace {

u32 size_of(const gtl::intrusive_ptr<vfs::istorage>& part)
{
    return part ? u32(part->size()) : 0;
}

} // namespace

FUZZ_TARGET(save_file)(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int header_only = data[0] & 1;
    vfs::ireader in(data + 1, s32(size - 1));
    save_data packed;
    if (!igame::load_save_bin(packed, in, header_only))
        return 0;
    check(packed.state == save_data::state_packed);
    check(packed.filesize() <= size - 1 + 0u);

    save_data raw;
    if (raw.decompress(packed)) {
        check(size_of(raw.header) == raw.header_size);
        check(size_of(raw.dynamic) == raw.dynamic_size);
        check(size_of(raw.active) == raw.active_size);
    }
    if (packed.decompress())
        check(size_of(packed.header) == packed.header_size);
    return 0;
}
