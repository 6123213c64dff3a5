// The collection instantiator's walk over scenes, models, instances,
// actors and joints.

#include "physics/collection/nxu_instantiator.h"

#include "physics/collection/nxu_collection.h"

namespace {

bool is_instanced(const NxuPhysicsCollection& collection, const NxuPhysicsModel& model)
{
    for (const NxuPhysicsModel* each : collection.models)
        for (const NxuPhysicsModelInstance* instance : each->instances)
            if (instance->model == &model)
                return true;
    return false;
}

} // namespace

void NxuPhysicsInstantiator::instantiate(px::physics* physics, NxuUserNotify* notify, NxuUserCreate* create)
{
    m_notify = notify;
    m_create = create;
    if (!m_collection || !create)
        return;
    for (NxuSceneDesc* record : m_collection->scenes) {
        record->scene = create->CreateScene(physics, record);
        if (!record->scene)
            continue;
        if (record->contents)
            instanceModel(*record->scene, *record->contents, m4f_identity);
        if (notify)
            notify->NotifyScene(record->scene);
    }
    if (!m_collection->scenes.empty())
        return;
    px::scene* scene = create->CreateScene(physics, nullptr);
    if (!scene)
        return;
    for (NxuPhysicsModel* model : m_collection->models)
        if (!is_instanced(*m_collection, *model))
            instanceModel(*scene, *model, m4f_identity);
    if (notify)
        notify->NotifyScene(scene);
}

// Instances are read only when their model was read before them (a model
// never names itself or a later one), so the recursion ends.
void NxuPhysicsInstantiator::instanceModel(px::scene& scene, NxuPhysicsModel& model, const _matrix& pose)
{
    const px::transform at = pose_of(pose);
    for (NxuPhysicsModelInstance* instance : model.instances)
        if (instance->model)
            instanceModel(scene, *instance->model, matrix_of(at * pose_of(instance->pose)));
    for (NxuActorDesc* actor : model.actors) {
        px::rigid_actor* made = m_create->CreateActor(scene, *actor);
        if (!m_notify)
            continue;
        if (made)
            m_notify->NotifyActor(made);
        m_notify->NotifyActorDesc(actor, matrix_of(at * pose_of(actor->pose)), actor->record_name);
    }
    for (NxuJointDesc* joint : model.joints) {
        if (!joint->actor[0] && !joint->actor[1])
            continue;
        px::joint* made = m_create->CreateJoint(scene, *joint->getDesc());
        if (!m_notify)
            continue;
        if (made)
            m_notify->NotifyJoint(made);
        m_notify->NotifyJointDesc(joint);
    }
}
