#pragma once
// as::subst_motion: plays one named motion, unless the skeleton's model
// plays that name under another (model_value::substitutions, the first pair
// naming it): so one graph plays different motions on different models. It
// is a dynamic motion (as_dynamic_motion.h) whose motion is looked up anew
// at every start; a running record keeps the motion it started with. A
// name (after substitution) that the skeleton does not know starts
// nothing, and is neither prefetched nor counted.
//
// Script record: the editor data, then "animation" (the motion's name).
// Active data: the dynamic motion's.
//
// Threads: as every block; the name is read-only while graphs play.

#include "animation/graph/motions/as_dynamic_motion.h"

namespace as {

class subst_motion : public dynamic_motion {
public:
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    using block_data::load_dynamic;
    using block_data::save_dynamic;

    // The name to play on `model` (none: the block's own).
    const str_shared& subst(const uskeleton::model_value* model) const;
    // The motion id of the substituted name on the skeleton: its motion
    // set's name index, then its collections; 0xFFFF for none.
    uskeleton::motion_id subst_id(const uskeleton::skeleton_value* skeleton,
                                  const uskeleton::model_value* model) const;

    // Writes the record's options (the motion's own speed, end and
    // looping, the substituted motion) and starts it as a dynamic motion.
    bool start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const override;
    void prefetch_anims(const ls_context& context) override;
    // Adds the substituted motion's data, in 16-byte units, to `total`.
    void stats(const ls_context& context, u32& total) const override;

    str_shared motion_name;
};

} // namespace as
