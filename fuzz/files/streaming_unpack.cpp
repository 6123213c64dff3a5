// Arbitrary stored bytes through a work item's default unpacking: the item
// must end with either no reader or a reader of exactly the unpacked size
// the package claimed (or keep its reader when it claimed 0), and never read
// or write outside its buffers. The first two input bytes give the claimed
// size in 16-byte steps (up to 1 MiB); the rest is what the download read.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/fs/reader.h"
#include "core/fs/streaming.h"
#include "core/memory/u_memory.h"
#include "fuzz_target.h"

namespace {

class fuzzed_item : public streaming::wi {
public:
    fuzzed_item(const uint8_t* stored, u32 size, u32 claimed)
    {
        // An exact-size copy, so any overrun lands outside an allocation.
        void* block = memory().main_realloc(nullptr, size ? size : 1, 16, "fuzz");
        if (size)
            std::memcpy(block, stored, size);
        m_reader = new vfs::autofree_reader(block, s32(size));
        m_unpacked_size = claimed;
    }
};

} // namespace

FUZZ_TARGET(streaming_unpack)(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const u32 claimed = (u32(data[0]) | u32(data[1]) << 8) * 16;
    fuzzed_item item(data + 2, u32(size - 2), claimed);
    const vfs::ireader* stored = item.reader().get();
    item._decompress();
    // A claimed size of 0 means the bytes were stored unpacked.
    const bool kept = item.reader().get() == stored;
    if (claimed == 0 ? !kept : item.reader() && u32(item.reader()->size()) != claimed)
        __builtin_trap();
    return 0;
}
