// The scripted control's work after the pose: limb IK on the keys, the
// bones, then the procedural passes (animated_control.h).

#include <cmath>

#include "animation/ik/ik_context.h"
#include "animation/player/animated_control.h"
#include "animation/procedural/procedural_bones.h"
#include "animation/skeleton/bone_math.h"
#include "animation/skeleton/cskeleton.h"
#include "core/containers/u_svector.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The owner's matrix with its scale taken out of each row.
_matrix unscaled(const _matrix& m)
{
    _matrix out = m;
    for (_vector* row : {&out.i, &out.j, &out.k}) {
        const float scale = std::sqrt(row->x * row->x + row->y * row->y + row->z * row->z);
        if (std::fabs(scale - 1) >= 0.005f)
            *row = {row->x / scale, row->y / scale, row->z / scale, row->w};
    }
    return out;
}

// Below this length a row of the owner's matrix cannot be divided out: the
// limbs would be placed through a collapsed frame.
constexpr float least_scale = 1e-4f;

bool scale_divisible(const _matrix& m)
{
    for (const _vector* row : {&m.i, &m.j, &m.k})
        if (!(std::sqrt(row->x * row->x + row->y * row->y + row->z * row->z) >= least_scale))
            return false;
    return true;
}

// A network client (its own player index above 0) locks no feet.
bool network_client()
{
    return uskeleton::g_network_client && uskeleton::g_network_client();
}

} // namespace

void scripted_control::apply_ik(cskeleton& skeleton, uskeleton::iskeleton_owner& owner, uskeleton::motion_key* keys,
                                u32 count)
{
    const uskeleton::skeleton_value& definition = *skeleton.model->skeleton;
    const _matrix owner_matrix = unscaled(owner.owner_xform());
    sbitarray<128> all;
    for (u32 b = 0; b < count; ++b)
        all.set(b);
    matrices_holder holder;
    holder.reset(owner_matrix, all, skeleton.bone_parents(), count);
    ik_context context(ik_goals);
    context.init(definition, engine.timing().engine_time(), network_client());
    context.add_dependencies(reinterpret_cast<const u8*>(ik_rules.data()), sizeof(uskeleton::ik_rule), ik_rules.size());
    context.update_targets(keys, count, holder);
    context.calculate_locks(owner_matrix, &owner);
    context.smooth_results(ik_results);
    context.solve_dependencies(keys, count, holder, owner_matrix, &owner);
}

void scripted_control::write_bones(cskeleton& skeleton, uskeleton::motion_key* keys, u32 count,
                                   const uskeleton::bone_mask& without_face)
{
    const u8* order = skeleton.bone_order();
    const uskeleton::bone_def* defs = skeleton.bone_defs();
    uskeleton::bone_inst* bones = skeleton.bones();
    if (!fx_frame) {
        for (u32 n = 0; n < count; ++n) {
            const u32 b = order[n];
            skeleton.bone_apply(&defs[b], &bones[b], keys[b].rotation, keys[b].position);
        }
        return;
    }
    // The pose without the facial keys, by bone, for the locators that
    // ignore the face.
    const bool second = without_face.count() != 0;
    u_svector<_matrix, 128> plain;
    if (second)
        (void)plain.resize(count);
    for (u32 n = 0; n < count; ++n) {
        const u32 b = order[n];
        const uskeleton::bone_def& def = defs[b];
        if (second) {
            matrix_43T local = uskeleton::local_43T(quat_normalised(keys[b].rotation), keys[b].position);
            if (def.parent_id < count)
                local = uskeleton::mul_43T(local, uskeleton::from_matrix(plain[def.parent_id]));
            plain[b] = uskeleton::matrix_of_43T(local);
        }
        uskeleton::bone_key key{keys[b].rotation, keys[b].position, keys[b].extra};
        skeleton.bone_apply_fx(&def, key);
        keys[b].rotation = key.q;
        keys[b].position = key.t;
        skeleton.bone_apply(&def, &bones[b], key.q, key.t);
    }
    if (second)
        do_calc_locators(without_face, &plain);
}

void scripted_control::apply_postprocesses(cskeleton& skeleton, uskeleton::motion_key* keys, u32 count,
                                           const uskeleton::bone_mask& without_face)
{
    // One count on the owner for the pass, so that it cannot go underneath.
    const uskeleton::owner_hold<uskeleton::iskeleton_owner> held(uskeleton::owner_of(skeleton.owner));
    uskeleton::iskeleton_owner* owner = held.get();
    if (owner)
        owner->has_active_ik(0);
    const bool wanted = owner && owner->should_update_ik();
    if (wanted && !ik_rules.empty() && skeleton.model && skeleton.model->skeleton) {
        // An owner scaled to nothing on an axis gets no IK this frame; its
        // targets and results wait for the next.
        if (scale_divisible(owner->owner_xform()))
            apply_ik(skeleton, *owner, keys, count);
    } else {
        ik_goals.clear();
        if (ik_rules.empty())
            ik_results.clear();
    }
    write_bones(skeleton, keys, count, without_face);
    procedural::apply_driven_bones(skeleton);
    procedural::apply_posrot_constrains(skeleton, constrained_bones);
    procedural::apply_dynamic_bones(skeleton);
    procedural::apply_lookat_constrains(skeleton, constrained_bones);
}
