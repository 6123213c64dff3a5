#pragma once
// Constrained bones: after animation a bone takes a weighted blend of the
// positions and of the orientations of other bones (its two parent lists),
// or turns one of its axes toward the blended position of its position
// parents (a look-at bone).
//
// The records are not part of the skeleton file: the animation graph's
// constrained-bone blocks store them and bind them to the skeleton they are
// loaded for (sync); each update the blocks copy the records whose bone is
// evaluated into the scripted control's list, which applies them with
// apply_posrot_constrains (after the driven bones, before the dynamic ones)
// and apply_lookat_constrains (last). A stored parent list names its bones;
// sync resolves the names to bone ids, gives the bone itself the weight the
// parents leave (so a list always sums to 1) and sorts the entries by
// falling weight.
//
// The passes run on the thread that computes the instance's bones, under
// its skeleton lock, keep no state and allocate nothing: a list keeps 16
// records inline, each parent list two stored and two resolved entries.
// A record whose bone the skeleton lacks is skipped, and so is a resolved
// parent naming no bone of the instance.

#include "animation/procedural/procedural_bones.h"
#include "core/archive/u_archive.h"
#include "core/containers/u_hvector.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"

namespace uskeleton {
class skeleton_value;
}

namespace procedural {

struct constrained_bone {
    struct parent_bones {
        struct parent_bone_str {
            float weight = 0;
            str_shared name;
        };
        struct parent_bone_id {
            float weight = 0;
            u16 bone = 0xFFFF;
        };

        u_hvector<parent_bone_str, 2> bone_strs;  // as stored
        u_hvector<parent_bone_id, 2> bone_ids;    // made by sync

        // The stored list; "bone_names" decides which parents exist and in
        // which order, and weights summing over 1 are scaled down to 1.
        void load(u_archive& in);
        void save(u_archive& out) const;
        // Resolves the names against the definition; `own` takes what is
        // left of the weight.
        void sync(const uskeleton::skeleton_value& definition, u16 own);
        bool empty() const { return bone_strs.empty(); }
    };

    str_shared bone;
    u16 bone_id = 0xFFFF;
    parent_bones position;
    parent_bones orientation;
    u32 axis = component_none;  // an ecomponent: 0 posrot, 1 to 3 the aimed row

    void e_init(const str_shared& bone_name);
    // The stored record; the id becomes 0xFFFF until sync.
    void load(u_archive& in);
    void save(u_archive& out) const;
    void sync(const uskeleton::skeleton_value& definition);
    // "constr_<bone> [both|position|orientation|none]" into a buffer of
    // display_name_size.
    void name(char* out) const;
};

using constrained_bones = u_hvector<constrained_bone, 16>;

// 0 for an empty list, else 1 after the pass.
int apply_posrot_constrains(cskeleton& skeleton, const constrained_bones& list);
int apply_lookat_constrains(cskeleton& skeleton, const constrained_bones& list);

// The model transform of `bone` at its current position with row `axis`
// (1 X, 2 Y, 3 Z) aimed at `target` and the other rows kept as near as can
// be to those of `orientation`; its current transform when the target is
// on the bone.
void lookat(const cskeleton& skeleton, u16 bone, u32 axis, const _quat& orientation, const _vector& target,
            matrix_43T& out);

} // namespace procedural

namespace as {

// The constrained bones an animation graph's constrained-bone blocks hand
// over while it computes a pose (as::calc_result).
struct constrained_bone_list : procedural::constrained_bones {};

} // namespace as
