// Motion files (".m2") come from the content packages, loaded on demand or
// by the streaming threads. A motion that loads is sampled at a few times,
// every curve of its block evaluated (also in three components at hostile
// times: before 0, not a number, far past the end, and as id curves), each
// locator it names sampled over a small fixed skeleton in both forms at
// such times, its root sampled (plain and cyclic), its movement points
// read and its IK rules weighed, and its root block examined; a raw
// block is also taken through the byte-order conversions and the checks
// on their own.
#include <cstdint>
#include <cstring>
#include <memory>

#include "animation/graph/as_blender_math.h"
#include "animation/ik/ik_context.h"
#include "animation/motion/motion.h"
#include "animation/motion/motion_data.h"
#include "animation/player/locator_motion.h"
#include "core/fs/reader.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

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
        for (float time : {0.0f, 0.5f, 7.0f, -2.0f, 1e30f, __builtin_nanf(""), -__builtin_inff()}) {
            curve.evaluate_at3(time, v, uskeleton::curve_ident_pos);
            (void)curve.id_at(time, 0);
        }
    }
    // Each locator the motion names, on bone 1 of a skeleton of four bones
    // and two locators, the partition covering bone 1 only.
    uskeleton::part_def partition;
    for (u8 infl : {0, 255, 0, 0})
        (void)partition.infl.push_back(infl);
    for (u32 l = 0; l < m.locators.size(); ++l) {
        uskeleton::locator_def locator;
        locator.name = m.locators[l].name;
        locator.id = 4;
        locator.parent_id = 1;
        for (float time : {0.0f, 0.49f, 7.0f, -2.0f, 1e30f, __builtin_nanf("")})
            for (int looped : {0, 1}) {
                as::locator_key_list base, additive;
                uskeleton::blend_locator<1>(time, looped, looped, 0.5f, m, locator, base, additive, &partition,
                                            nullptr, 6);
                uskeleton::blend_locator<0>(time, looped, 0, 1.0f, m, locator, base, additive, nullptr, nullptr, 6);
                check(base.size() <= 32 && additive.size() <= 32);
                _quat q;
                _vector t;
                (void)uskeleton::locator_motion_blend_local(q, t, time, looped, 1 - looped, m,
                                                            m.locators[l].id & 0x7FFFu);
            }
    }
    // The root samplers at hostile times, and the movement points.
    for (float time : {0.0f, 0.99f, 7.0f, -2.0f, 1e30f, __builtin_nanf("")}) {
        _quat q;
        _vector t;
        for (int wrap : {0, 1})
            (void)as::bone_motion_blend_movement(q, t, time, wrap, m);
        as::bone_motion_blend_movement(q, t, time, m, true, true);
    }
    // Each IK rule's weight at hostile progress.
    for (const uskeleton::motion_ik_rule& rule : m.ik_rules)
        for (float progress : {0.0f, 0.5f, 0.99f, -3.0f, 7.0f, __builtin_nanf("")}) {
            u32 frame = 0;
            float fraction = 0;
            const float w = uskeleton::ik_weight(rule, m, progress, frame, fraction);
            check(!(w < 0) && !(w > 1));
        }
    as::movement_pnts points;
    (void)as::movement_points(points, &m);
    (void)as::movement_points(points, &m, 15);
    check(points.size() <= 4);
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

FUZZ_TARGET(motion_file)(const uint8_t* data, size_t size)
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
