/*
 * Resolves the stored name to a motion id for the model and skeleton at hand, then leaves the
 * playing to the dynamic motion base. Starting, prefetching and counting share subst_id, so they
 * agree on which motion a model gets. The id is not kept in the block: a start writes it only into
 * the runtime record it was given.
 */
#include "animation/graph/motions/as_subst_motion.h"

#include "animation/manager/skeleton_manager.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"

namespace as {

void subst_motion::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    block_data::load_dynamic(owner, in, context);
    motion_name = archive_fields::r_reference(in, 0, "animation", "animation_str");
}

void subst_motion::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    block_data::save_dynamic(owner, out, context);
    out.w_str(0, "animation", "animation_str", motion_name);
}

const str_shared& subst_motion::subst(const uskeleton::model_value* model) const
{
    return model ? model->substituted(motion_name) : motion_name;
}

uskeleton::motion_id subst_motion::subst_id(const uskeleton::skeleton_value* skeleton,
                                            const uskeleton::model_value* model) const
{
    return skeleton ? skeleton->find_motion(subst(model)) : 0xFFFF;
}

bool subst_motion::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared& name) const
{
    if (!rd)
        return false;
    dynamic_motion_runtime_data& record = *record_of(rd);
    // Set before the base start, which receives the same rd; a reused record would otherwise still
    // hold its previous motion and overrides.
    record.motion = nullptr;
    record.force_speed = -1.0f;
    record.force_last_frame = 0;
    record.force_looped = force_looped_as_motion;
    record.motion_id = subst_id(context.skeleton_data, context.model);
    return dynamic_motion::start_ex(rd, time, context, name);
}

void subst_motion::prefetch_anims(const ls_context& context)
{
    dynamic_motion::prefetch_anims(context);
    const uskeleton::motion_id id = subst_id(context.skeleton_data.get(), context.model.get());
    if (id != 0xFFFF && context.model)
        g_skeleton->mpf_request(context.model, id);
}

void subst_motion::stats(const ls_context& context, u32& total) const
{
    uskeleton::skeleton_value* skeleton = context.skeleton_data.get();
    const uskeleton::motion_id id = subst_id(skeleton, context.model.get());
    // Also covers a null skeleton, for which subst_id gives 0xFFFF, so the dereference below needs
    // no test of its own.
    if (id == 0xFFFF)
        return;
    // A motion that is not resident adds nothing. The size is rounded up to a multiple of 16: 100
    // bytes count as 112.
    if (const uskeleton::motion* m = resident_motion(*skeleton, id))
        total += (m->data_size + 15u) & ~15u;
}

} // namespace as
