#pragma once
// Hit-factor presets: damage multipliers of some bones of a skeleton (a
// head shot counting more than a hand). A preset is a small file shared by
// name; the skeleton manager loads it once, against the skeleton of the
// first model that names it, and every skeleton instance of such models
// answers bone_hit_factor from it.
//
// The file "content\scripts\hit_factors_presets_<name>.bin" of the engine's
// configuration is a tagged archive: "skeleton_ref" (a skeleton name, kept
// and written back, never compared) and the array "factors" of records
// ("bone", "hit_factor"). A preset covers bones 0 to 127: records naming a
// bone the skeleton lacks, or one of 128 or more, are skipped.
//
// Loaded on the thread that loads models, immutable afterwards: any thread
// may ask a preset it holds a reference to.

#include "core/archive/u_archive.h"
#include "core/containers/sbitarray.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {

class skeleton_value;

class hit_preset : public gtl::intrusive_base {
public:
    static constexpr u32 max_bones = 128;

    // Fills a fresh preset; a null archive leaves it empty. The preset is
    // usable when it has at least one bone (has_bones).
    void load(archive* in, const skeleton_value& skeleton, const str_shared& preset_name);
    // Writes the file: one record per bone with a factor, ascending, named
    // as in `skeleton` (empty beyond its bones).
    void save(u_archive& out, const skeleton_value& skeleton) const;

    bool has_bones() const { return bones.count() != 0; }
    // The bone's multiplier; 1 for a bone without one.
    float factor(u32 bone) const { return bones.test(bone) ? factors[bones.index_of_one(bone)] : 1.0f; }

    str_shared name;
    u_vector<float> factors;  // per set bit of bones, in ascending bone order
    str_shared skeleton_ref;
    sbitarray<max_bones> bones;
};

} // namespace uskeleton
