// Arbitrary bytes as "content\scripts\texture_aliases.bin": the reader must
// stay inside the bytes, size nothing by the stored count, and hand back
// the aliases sorted by source name.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "fuzz_check.h"
#include "uRender/backend/texture_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // An exact-size copy, so any overrun lands outside the allocation.
    std::vector<u8> bytes(data, data + size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    if (!archive)
        return 0;
    u_vector<textures::alias> aliases;
    textures::read_aliases(*archive, aliases);
    check(aliases.size() <= size);
    for (u32 i = 1; i < aliases.size(); ++i)
        check(!(aliases[i].source < aliases[i - 1].source));
    return 0;
}
