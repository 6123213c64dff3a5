// Arbitrary bytes as "content\scripts\texture_aliases.bin": the reader must
// stay inside the bytes, size nothing by the stored count, and hand back
// the aliases sorted by source name.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "uRender/backend/textures/texture_server.h"
#include "fuzz_target.h"

FUZZ_TARGET(texture_aliases)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const archive_input input(data, size);
    if (!input.archive)
        return 0;
    u_archive& archive = *input.archive;
    u_vector<textures::alias> aliases;
    textures::read_aliases(archive, aliases);
    check(aliases.size() <= size);
    for (u32 i = 1; i < aliases.size(); ++i)
        check(!(aliases[i].source < aliases[i - 1].source));
    return 0;
}
