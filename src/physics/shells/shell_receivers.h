#pragma once
// What shell construction collects from a physics model, and how it groups
// it along the skeleton.
//
// The receivers are handed to the collection instantiator
// (collection/nxu_instantiator.h) with a creator that makes nothing:
// empty_notify keeps every actor record whose name names a bone of the
// skeleton (with its pose and bone) and the six-degrees-of-freedom joint
// records, both where the collection keeps them. collect_elems then walks the skeleton from its
// root and groups the actors into elements: an actor that is a joint's end
// (or the first one met) starts a group; any other joins the group of its
// nearest ancestor, its shapes posed relative to the group's first actor.
//
// Everything here lives for one construction, on its thread.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "physics/collection/nxu_collection.h"
#include "physics/collection/nxu_instantiator.h"

namespace uskeleton {
class skeleton_value;
}

class base_empty_notify : public NxuUserNotify {
public:
    // Keeps a six-degrees-of-freedom record; other kinds are not used.
    void NotifyJointDesc(const NxuJointDesc* joint) override;

    // The collection's records: it outlives the construction.
    u_vector16<const NxuD6JointDesc*> joints;
};

class empty_notify final : public base_empty_notify {
public:
    struct received_actor {
        const NxuActorDesc* actor = nullptr;
        px::transform pose;
        u16 bone = 0xFFFF;
    };

    // `skeleton` names the bones; `model_name` is for the log.
    empty_notify(const uskeleton::skeleton_value* skeleton, const str_shared& model_name)
        : m_skeleton(skeleton), m_model_name(model_name)
    {
    }
    void NotifyActorDesc(const NxuActorDesc* actor, const _matrix& pose, const str_shared& name) override;
    const char* name() const override { return m_model_name.c_str(); }

    u_vector16<received_actor> actors;

private:
    const uskeleton::skeleton_value* m_skeleton;
    str_shared m_model_name;
};

// Every scene record is the world's scene.
class world_scene_create : public NxuUserCreate {
public:
    px::scene* CreateScene(px::physics* physics, NxuSceneDesc* desc) override;
};

// Creates nothing.
class empty_create final : public world_scene_create {
public:
    px::rigid_actor* CreateActor(px::scene&, const NX_ACTOR_DESC&) override { return nullptr; }
    px::joint* CreateJoint(px::scene&, const NX_JOINT_DESC&) override { return nullptr; }
};

// The creation policy of physics shells: actors are made in the world's
// scene through the world (the notification receiver takes them, see
// nxu_instantiator.h); joints are left to the shell, which makes its own.
class user_create final : public world_scene_create {
public:
    px::rigid_actor* CreateActor(px::scene& scene, const NX_ACTOR_DESC& desc) override;
    px::joint* CreateJoint(px::scene&, const NX_JOINT_DESC&) override { return nullptr; }
};

// One element to build: its actors (the first is its frame, whose record's
// global pose is `frame`), the model-space bind matrix of the bone it
// starts at, one pose per shape of its actors relative to the first, and
// the actor made for it.
struct elem_desc {
    u_vector16<const empty_notify::received_actor*> actors;
    px::transform frame;
    _matrix bone_xform = m4f_identity;
    u_vector16<px::transform> shape_poses;
    px::rigid_actor* actor = nullptr;
};

// Ascending bone ids, by the gap sequence h = 3h + 1 (not stable).
void sort_actors_by_bone(empty_notify::received_actor* actors, u32 count);
// Whether a joint with both ends set has the actor at one of them.
bool actor_has_joint(const empty_notify::received_actor& actor, const u_vector16<const NxuD6JointDesc*>& joints);
// The groups of the sorted actors, depth first from the bone; each group
// is the caller's to delete.
void collect_elems(const uskeleton::skeleton_value& skeleton, u16 bone,
                   const u_vector16<empty_notify::received_actor>& sorted,
                   const u_vector16<const NxuD6JointDesc*>& joints, elem_desc* group, u_vector16<elem_desc*>& groups);
