// The receivers of shell construction, the sort by bone and the grouping
// walk over the skeleton.

#include "physics/shells/shell_receivers.h"

#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "physics/shells/shell_math.h"
#include "physics/world/nx_world.h"

void base_empty_notify::NotifyJointDesc(const NxuJointDesc* joint)
{
    // The static_cast checks nothing at run time, so the kind is tested first.
    if (!joint || joint->kind() != 9)
        return;
    (void)joints.push_back(static_cast<const NxuD6JointDesc*>(joint));
}

void empty_notify::NotifyActorDesc(const NxuActorDesc* actor, const _matrix& pose, const str_shared& name)
{
    const u16 bone = bone_id(m_skeleton, name);
    if (bone == 0xFFFF) {
        rlog("!E1 invalid BONE name [%s] for model [%s]!", name.c_str(), m_model_name.c_str());
        return;
    }
    (void)actors.push_back(received_actor{actor, pose_of(pose), bone});
}

px::scene* world_scene_create::CreateScene(px::physics*, NxuSceneDesc*)
{
    cnxph_world* world = physics_world();
    return world ? world->main_scene() : nullptr;
}

px::rigid_actor* user_create::CreateActor(px::scene& scene, const NX_ACTOR_DESC& desc)
{
    cnxph_world* world = physics_world();
    return world ? world->actor_create(&scene, &desc, "user_create::CreateActor", 0, 0) : nullptr;
}

void sort_actors_by_bone(empty_notify::received_actor* actors, u32 count)
{
    if (count == 0)
        return;
    // Finds the starting gap in 4, 13, 40 and so on: for 30 actors, 3 * 4 reaches 30 / 3, so the
    // passes use 13, 4 and 1.
    u32 gap = 1;
    if (count >= 3)
        for (u32 b = 1;; b = gap) {
            gap = 3 * b + 1;
            if (3 * b >= count / 3)
                break;
        }
    for (;; gap /= 3) {
        for (u32 i = gap; i < count; ++i) {
            const empty_notify::received_actor moving = actors[i];
            u32 j = i;
            for (; j >= gap && actors[j - gap].bone > moving.bone; j -= gap)
                actors[j] = actors[j - gap];
            actors[j] = moving;
        }
        // Gap 1 has just run as a plain insertion sort, which settles the order; another division
        // would make the gap 0.
        if (gap <= 2)
            break;
    }
}

bool actor_has_joint(const empty_notify::received_actor& actor, const u_vector16<const NxuD6JointDesc*>& joints)
{
    // A joint with a null end is passed over, so it starts no group.
    for (const NxuD6JointDesc* joint : joints)
        if (joint->actor[0] && joint->actor[1] && (joint->actor[0] == actor.actor || joint->actor[1] == actor.actor))
            return true;
    return false;
}

namespace {

// The first sorted actor of the bone, or null.
const empty_notify::received_actor* first_of_bone(const u_vector16<empty_notify::received_actor>& sorted, u16 bone)
{
    // Lower bound: in bones 2, 5, 5, 9 a search for 5 ends at index 1. low can end at size, hence
    // the bounds test before the read.
    u32 low = 0, high = sorted.size();
    while (low < high) {
        const u32 mid = (low + high) / 2;
        if (sorted[mid].bone < bone)
            low = mid + 1;
        else
            high = mid;
    }
    return low < sorted.size() && sorted[low].bone == bone ? &sorted[low] : nullptr;
}

// The bone's model-space bind matrix, from the inverse the skeleton keeps.
_matrix bind_matrix(const uskeleton::bone_def& bone)
{
    return inverse_xform(urender::from_43T(bone.m2b));
}

void join(elem_desc& group, const empty_notify::received_actor& actor)
{
    // The group points into the sorted array, so that array must not reallocate while the groups
    // are in use.
    if (!group.actors.push_back(&actor))
        return;
    const bool first = group.actors.size() == 1;
    if (first)
        group.frame = pose_of(actor.actor->pose);
    // Carries shapes into the first actor's space. Without rotation, a first actor at x = 1, this
    // one at x = 3 and a shape at local x = 0.5 give a shape pose of 2.5.
    const px::transform relative = group.actors[0]->pose.inverse() * actor.pose;
    for (const NX_SHAPE_DESC* shape : actor.actor->shapes) {
        const px::transform pose = first ? shape->local_pose : relative * shape->local_pose;
        (void)group.shape_poses.push_back({px::normalized(pose.q), pose.p});
    }
}

// The group pointer is passed by value: a group started at one bone reaches the bones below it but
// not its siblings, and a bone without an actor hands its parent's group on.
void walk(const uskeleton::skeleton_value& skeleton, u16 bone, const u_vector16<empty_notify::received_actor>& sorted,
          const u_vector16<const NxuD6JointDesc*>& joints, elem_desc* group, u_vector16<elem_desc*>& groups, u32 depth)
{
    // Child lists come from files: a cycle must not recurse for ever.
    if (bone >= skeleton.bones.size() || depth > uskeleton::skeleton_value::max_bones)
        return;
    const uskeleton::bone_def& def = skeleton.bones[bone];
    if (const empty_notify::received_actor* actor = first_of_bone(sorted, bone)) {
        // With actors on a chain of bones 0, 1, 2 and one joint between the first two, bones 0 and
        // 1 each start a group and 2 joins that of 1.
        if (!group || actor_has_joint(*actor, joints)) {
            group = new elem_desc;
            group->bone_xform = bind_matrix(def);
            // An element that groups cannot hold would have no owner, so it is deleted and the
            // bones below are skipped.
            if (!groups.push_back(group)) {
                delete group;
                return;
            }
        }
        join(*group, *actor);
    }
    for (u8 child : def.children)
        walk(skeleton, child, sorted, joints, group, groups, depth + 1);
}

} // namespace

// The actors must already ascend by bone, since each lookup is a binary search. A null group lets
// the first actor met start one.
void collect_elems(const uskeleton::skeleton_value& skeleton, u16 bone,
                   const u_vector16<empty_notify::received_actor>& sorted,
                   const u_vector16<const NxuD6JointDesc*>& joints, elem_desc* group, u_vector16<elem_desc*>& groups)
{
    walk(skeleton, bone, sorted, joints, group, groups, 0);
}
