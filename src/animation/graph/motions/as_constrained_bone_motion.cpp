/*
 * Extends a redirector with a list of bone records: the base class computes the pose first, then
 * matching records are appended to the caller's result. Loading builds a separate list and moves
 * it into the member as its last step. Saving writes the fields in the order loading reads them,
 * base data first.
 */
#include "animation/graph/motions/as_constrained_bone_motion.h"

#include <cstdio>

#include "core/archive/u_archive.h"

namespace as {

namespace {

// The least a stored record takes: its bone's name and its axis, a byte
// each.
constexpr u32 least_record_bytes = 2;

} // namespace

bool constrained_bone_motion::calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                                        calc_result& result) const
{
    if (!redirector::calculate(rd, mask, context, result))
        return false;
    // A null list means the caller takes no records; the pose still counts.
    if (!result.constrained_bones)
        return true;
    procedural::constrained_bones& out = *result.constrained_bones;
    (void)out.reserve(out.size() + bones.size());
    // The 0xFFFF test comes first, so an unbound id never reaches the mask.
    for (const procedural::constrained_bone& each : bones)
        if (each.bone_id != 0xFFFF && mask.test(each.bone_id))
            (void)out.push_back(each);
    return true;
}

void constrained_bone_motion::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    block_data::load_dynamic(owner, in, context);
    const u32 stored = in.r_u32(0, "bones_cnt_pre");
    if (in.failed())
        return;
    // Checked before allocating: with 10 unread bytes, 5 records pass and 6 fail.
    if (stored > 0xFFFF || stored > u32(in.unread()) / least_record_bytes) {
        in.fail("animation constrained bones: %u records", stored);
        return;
    }
    procedural::constrained_bones loaded;
    if (!loaded.resize(stored)) {
        in.fail("animation constrained bones: no room for %u records", stored);
        return;
    }
    char name[24];
    for (u32 i = 0; i < stored; ++i) {
        std::snprintf(name, sizeof name, "%s%u", "bone", i);
        auto section = in.do_r_section(0, name);
        // A missing section leaves a default record in its slot, so later records keep their
        // index.
        if (!section)
            continue;
        loaded[i].load(*section);
        if (context.skeleton_data)
            loaded[i].sync(*context.skeleton_data);
    }
    const u32 kept = in.r_u32(0, "bones_cnt");
    if (in.failed())
        return;
    // With 3 stored and 2 kept, bone2 is read and then dropped.
    if (kept > 0xFFFF || !loaded.resize(kept)) {
        in.fail("animation constrained bones: %u records kept", kept);
        return;
    }
    bones = std::move(loaded);
}

void constrained_bone_motion::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    block_data::save_dynamic(owner, out, context);
    out.w_u32(0, "bones_cnt_pre", "u32", bones.size());
    char name[24];
    for (u32 i = 0; i < bones.size(); ++i) {
        std::snprintf(name, sizeof name, "%s%u", "bone", i);
        bones[i].save(*out.do_w_section(0, name, "section"));
    }
    // Equals the first count, so the loader's second resize changes nothing.
    out.w_u32(0, "bones_cnt", "u32", bones.size());
}

} // namespace as
