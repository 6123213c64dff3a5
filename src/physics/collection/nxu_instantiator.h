#pragma once
// The collection instantiator: walks a read physics collection and hands
// its actors and joints to a creation receiver (which decides what is
// really made) and reports them to a notification receiver.
//
// Who calls it: instantiate_ph_model (physics/collection/physics_model_prep.h) for
// shell construction and ray-cast models, with receivers that decide what
// is made and collect the records. Threads: the caller's; the collection
// must not change meanwhile.
//
// What is walked: the contents of every scene record, in the scene the
// creation receiver gives for it (without a creation receiver, a new scene
// made from the record, the caller's to release); then, when the caller
// passes a scene, the collection's template model into it. A model's
// instances come first, each at pose x instance pose, then its actors
// (notified at pose x actor pose), then its joints that name an actor.
// Without a creation receiver actors are created in the scene and joints
// are not. What is made is notified first (NotifyActor, NotifyJoint) and
// is the notification receiver's to keep or release.

#include "core/math/matrix.h"
#include "core/strings/str_shared.h"

namespace px {
class physics;
class scene;
class rigid_actor;
class joint;
} // namespace px
class NxuPhysicsCollection;
class NxuPhysicsModel;
class NxuSceneDesc;
class NxuJointDesc;
struct NxuActorDesc;
struct NX_ACTOR_DESC;
struct NX_JOINT_DESC;

class NxuUserNotify {
public:
    virtual ~NxuUserNotify() = default;
    virtual void NotifyScene(px::scene* scene) { (void)scene; }
    virtual void NotifyJoint(px::joint* joint) { (void)joint; }
    virtual void NotifyJointDesc(const NxuJointDesc* joint) { (void)joint; }
    virtual void NotifyActor(px::rigid_actor* actor) { (void)actor; }
    virtual void NotifyActorDesc(const NxuActorDesc* actor, const _matrix& pose, const str_shared& name)
    {
        (void)actor, (void)pose, (void)name;
    }
    virtual const char* name() const { return nullptr; }
};

class NxuUserCreate {
public:
    virtual ~NxuUserCreate() = default;
    // The scene for a scene record (null: its contents are skipped).
    virtual px::scene* CreateScene(px::physics* physics, NxuSceneDesc* desc) = 0;
    virtual px::rigid_actor* CreateActor(px::scene& scene, const NX_ACTOR_DESC& desc) = 0;
    virtual px::joint* CreateJoint(px::scene& scene, const NX_JOINT_DESC& desc) = 0;
};

class NxuPhysicsInstantiator {
public:
    explicit NxuPhysicsInstantiator(NxuPhysicsCollection* collection) : m_collection(collection) {}
    // Walks the collection (nothing without one). `scene` takes the
    // template model at `pose` (the identity when null).
    void instantiate(px::physics* physics, NxuUserNotify* notify, NxuUserCreate* create,
                     px::scene* scene = nullptr, const _matrix* pose = nullptr);
    void instanceModel(px::scene& scene, NxuPhysicsModel& model, const _matrix& pose);

private:
    NxuPhysicsCollection* m_collection;
    NxuUserNotify* m_notify = nullptr;
    NxuUserCreate* m_create = nullptr;
};
