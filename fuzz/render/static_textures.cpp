// Arbitrary bytes as the "render_static_textures" table of the engine
// configuration: the reader must stay inside the bytes and keep no more
// names than the bytes could hold.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "uRender/backend/textures/texture_server.h"
#include "fuzz_target.h"

FUZZ_TARGET(static_textures)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const archive_input input(data, size);
    if (!input.archive)
        return 0;
    u_archive& archive = *input.archive;
    u_vector<str_shared> names;
    textures::read_static_texture_names(archive, names);
    check(names.size() <= size);
    return 0;
}
