// Arbitrary bytes as a texture description file: the record must read
// without leaving the bytes, every code must stay in its field, and the
// values that are not numbers or out of range must be clamped, not cast.

#include <cstddef>
#include <cstdint>

#include "uRender/backend/textures/handle_def.h"
#include "archive_input.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

FUZZ_TARGET(texture_description)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const archive_input input(data, size);
    if (!input.archive)
        return 0;
    u_archive& archive = *input.archive;
    textures::handle_def::ptr description;
    g_texture_manager->create(description);
    description->packed = 0;
    description->load_bin(archive);
    using textures::handle_def;
    const u32 bump = description->get(handle_def::bump_height_field);
    check(bump >= 1 && bump <= 63);
    check(description->get(handle_def::depth_field) == 0);
    check(description->width() >= 1 && description->width() <= 32768);
    check(textures::handle_def::check_crn(description->type(), description->format(), description->streamable(),
                                          description->average_color) == description->is_crn());
    return 0;
}
