/*
 * Converts hit factors between archive records keyed by bone name and an array packed by bone
 * number. Loading gathers the factors per bone and then packs them; saving walks the same bit set
 * to unpack them. A bone's rank among the set bits is its slot in the array, so the two must
 * change together.
 */
#include "animation/skeleton/hit_preset.h"

#include <limits>

#include "animation/skeleton/skeleton_value.h"

namespace uskeleton {

void hit_preset::load(archive* in, const skeleton_value& skeleton, const str_shared& preset_name)
{
    if (!in)
        return;
    name = preset_name;
    skeleton_ref = in->r_str(0, "skeleton_ref");
    bones = {};
    archive::array_ptr rows = in->r_array(0, "factors", "rec_%04d");
    if (!rows)
        return;
    // The last record naming a bone wins.
    float scratch[max_bones];
    for (float& f : scratch)
        f = -std::numeric_limits<float>::infinity();
    const u32 count = rows->count();
    u32 index = 0;
    for (archive::ptr* row = rows->next(); *row && index < count; row = rows->next(), ++index) {
        const str_shared bone_name = (*row)->r_str(0, "bone");
        const float factor = (*row)->r_fp32(0, "hit_factor");
        const nb_pair* entry = find_nb(skeleton.bone_index, bone_name);
        const u32 bone = entry ? u32(entry->id & ~nb_flag) : no_id;
        // A bone may exist in the skeleton and still lie beyond the 128 entries of scratch and the
        // bit set.
        if (bone >= max_bones || bone >= skeleton.bones.size())
            continue;
        scratch[bone] = factor;
        bones.set(bone);
    }
    // Slots are settled only after the last record: bones 10 then 3 end with 3 in slot 0 and 10 in
    // slot 1.
    if (!factors.resize(bones.count())) {
        // With no bit set, factor() answers 1 and never indexes factors.
        bones = {};
        return;
    }
    for (u32 bone = 0; bone < max_bones; ++bone)
        if (bones.test(bone))
            factors[bones.index_of_one(bone)] = scratch[bone];
}

void hit_preset::save(u_archive& out, const skeleton_value& skeleton) const
{
    out.w_str(0, "skeleton_ref", "stringz", skeleton_ref);
    auto rows = out.w_array(0, "factors", "rec_%04d", bones.count());
    for (u32 bone = 0; bone < max_bones; ++bone) {
        // Skipped before next(), so the records taken match the count announced above.
        if (!bones.test(bone))
            continue;
        u_archive& row = **rows->next();
        row.w_str(0, "bone", "stringz", bone < skeleton.bones.size() ? skeleton.bones[bone].name : str_shared::empty);
        row.w_fp32(0, "hit_factor", "fp32", factors[bones.index_of_one(bone)]);
    }
}

} // namespace uskeleton
