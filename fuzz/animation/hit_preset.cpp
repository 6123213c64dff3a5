// Hit-factor presets come from the configuration: the input is a preset
// archive (its options byte first), loaded against the demo skeleton. A
// loaded preset holds one factor per bone bit, and only bits of bones the
// skeleton has.
#include <cstdint>
#include <memory>

#include "animation/skeleton/hit_preset.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/reader.h"
#include "demo_skeleton.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

FUZZ_TARGET(hit_preset)(const uint8_t* data, size_t size)
{
    const uskeleton::skeleton_value& skeleton = *demo_skeleton();
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.get(), s32(size)));
    archive_ptr in = create_archive_stream(reader);
    uskeleton::hit_preset preset;
    preset.load(in.get(), skeleton, str_shared("fuzz"));
    check(preset.factors.size() == preset.bones.count());
    for (u32 bone = 0; bone < uskeleton::hit_preset::max_bones + 8; ++bone) {
        check(!preset.bones.test(bone) || bone < skeleton.bones.size());
        (void)preset.factor(bone);
    }
    return 0;
}
