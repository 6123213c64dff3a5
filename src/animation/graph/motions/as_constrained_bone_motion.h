#pragma once
// as::constrained_bone_motion ("procedural/constrained"; the class ids of
// "procedural/driven" and "procedural/dynamic" make it too): a redirector
// that plays whatever its target plays and, whenever the target produces a
// pose, hands the skeleton control the constrained procedural bones of its
// list whose bones the pose covers (calc_result::constrained_bones). The
// control applies them after the pose (animated_control.h:
// apply_postprocesses; the records and their solvers are
// animation/procedural/constrained_bone.h).
//
// Script record after the editor data: "bones_cnt_pre" u32 N, N sections
// "bone0", "bone1", ... each a constrained-bone record (bound to the
// skeleton as it loads), then "bones_cnt" u32 M, the final count (records
// past N are unbound and never handed on). A count beyond the data left,
// or one the list cannot take, fails the script ("!") and keeps the list.
//
// Threads: the records are read-only while graphs run; calculate copies
// them into the calc result of the thread that evaluates the skeleton.

#include "animation/graph/redirectors/as_redirector.h"
#include "animation/procedural/constrained_bone.h"

namespace as {

class constrained_bone_motion : public redirector {
public:
    constrained_bone_motion() = default;
    constrained_bone_motion(const constrained_bone_motion& other) = default;

    // The target's pose, then a copy of every bound record whose bone the
    // mask holds; false, nothing handed on, when the target gives no pose.
    bool calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                   calc_result& result) const override;
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;

    procedural::constrained_bones bones;
};

} // namespace as
