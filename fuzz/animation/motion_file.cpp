// Motion files (".m2") come from the content packages, loaded on demand or
// by the streaming threads. A motion that loads is sampled at a few times,
// every curve of its block evaluated (also in three components at hostile
// times: before 0, not a number, far past the end) and its root block examined; a raw
// block is also taken through the byte-order conversions and the checks
// on their own.
#include <cstdint>
#include <cstring>
#include <memory>

#include "animation/motion/motion.h"
#include "animation/motion/motion_data.h"
#include "core/fs/reader.h"
#include "fuzz_check.h"

namespace {

void use(const uskeleton::motion& m)
{
    check(m.data_size >= m.header_size);
    uskeleton::bone_key keys[128];
    for (float time : {0.0f, 0.4f, 1.0f, 100.0f, -3.0f})
        uskeleton::calc_motion(keys, time, m);
    uskeleton::motion_data_header header;
    memcpy(&header, m.data, sizeof(header));
    const u32 curves = uskeleton::motion_data::curve_count(header);
    const float fallback[4] = {0, 0, 0, 1};
    for (u32 i = 0; i < curves; ++i) {
        u32 offset;
        memcpy(&offset, m.data + uskeleton::motion_header_size + 4 * i, sizeof(offset));
        const uskeleton::curve curve(m.data + offset);
        float out[4];
        for (float time : {0.0f, 0.5f, 7.0f})
            curve.evaluate(time, fallback, out);
        // The three-component form at hostile times too.
        _vector v;
        for (float time : {0.0f, 0.5f, 7.0f, -2.0f, 1e30f, __builtin_nanf(""), -__builtin_inff()})
            curve.evaluate_at3(time, v, uskeleton::curve_ident_pos);
    }
    u16 jump = m.jump_frame;
    u16 land = m.land_frame;
    int far = 0;
    uskeleton::motion::check_xform_motion(m.data, m.data_size, m.frames < 200 ? m.frames : 200, jump, land, &far);
}

// The bytes as a stored data block on their own.
void convert(const uint8_t* data, size_t size)
{
    std::unique_ptr<u8[]> block(new u8[size ? size : 1]);
    memcpy(block.get(), data, size);
    if (uskeleton::motion_data::adapt2native(block.get(), u32(size)) &&
        uskeleton::motion_data::check(block.get(), u32(size))) {
        check(uskeleton::motion_data::compute_size(block.get(), u32(size)) != 0);
        // Offsets that share a curve swap it twice: the way back may refuse.
        (void)uskeleton::motion_data::convert2be(block.get(), u32(size));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    vfs::reader_base in(bytes.get(), s32(size));
    uskeleton::motion* m = uskeleton::motion::create(in, "fuzz_motion", nullptr, false);
    if (m)
        use(*m);
    uskeleton::motion::destroy(m);
    convert(data, size);
    return 0;
}
