// Arbitrary bytes as a texture description file: the record must read
// without leaving the bytes, every code must stay in its field, and the
// values that are not numbers or out of range must be clamped, not cast.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "uRender/backend/handle_def.h"
#include "fuzz_check.h"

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
    textures::handle_def::ptr description;
    g_texture_manager->create(description);
    description->packed = 0;
    description->load_bin(*archive);
    using textures::handle_def;
    const u32 bump = description->get(handle_def::bump_height_field);
    check(bump >= 1 && bump <= 63);
    check(description->get(handle_def::depth_field) == 0);
    check(description->width() >= 1 && description->width() <= 32768);
    check(textures::handle_def::check_crn(description->type(), description->format(), description->streamable(),
                                          description->average_color) == description->is_crn());
    return 0;
}
