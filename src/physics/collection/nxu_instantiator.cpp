// The collection instantiator's walk over scenes, models, instances,
// actors and joints.

#include "physics/collection/nxu_instantiator.h"

#include "physics/collection/nxu_collection.h"
#include "physics/px/px.h"
#include "physics/world/nx_desc.h"

namespace {

// The room for contact data PhysX's first scene is given, and any later
// one's.
constexpr u32 first_contact_blocks = 256, first_max_contact_blocks = 1024, first_report_bytes = 8192;
constexpr u32 later_contact_blocks = 0, later_max_contact_blocks = 2, later_report_bytes = 2;

// A new scene of the record's gravity; its limits and bounds have no
// counterpart in our scenes.
px::scene* make_scene(px::physics* physics, const NxuSceneDesc& record)
{
    if (!physics)
        return nullptr;
    px::scene_desc desc;
    desc.gravity = record.gravity;
    const bool first = physics->scene_count() == 0;
    desc.contact_blocks = first ? first_contact_blocks : later_contact_blocks;
    desc.max_contact_blocks = first ? first_max_contact_blocks : later_max_contact_blocks;
    desc.contact_report_bytes = first ? first_report_bytes : later_report_bytes;
    return physics->create_scene(desc);
}

} // namespace

void NxuPhysicsInstantiator::instantiate(px::physics* physics, NxuUserNotify* notify, NxuUserCreate* create,
                                         px::scene* scene, const _matrix* pose)
{
    m_notify = notify;
    m_create = create;
    if (!m_collection)
        return;
    for (NxuSceneDesc* record : m_collection->scenes) {
        record->scene = create ? create->CreateScene(physics, record) : make_scene(physics, *record);
        if (!record->scene)
            continue;
        if (record->contents)
            instanceModel(*record->scene, *record->contents, m4f_identity);
        if (notify)
            notify->NotifyScene(record->scene);
    }
    if (scene)
        instanceModel(*scene, m_collection->template_model, pose ? *pose : m4f_identity);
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
        px::rigid_actor* made = m_create ? m_create->CreateActor(scene, *actor)
                                         : create_nx_actor(scene, *actor, "NxuPhysicsInstantiator::instanceModel", 0, 0);
        if (!m_notify)
            continue;
        if (made)
            m_notify->NotifyActor(made);
        m_notify->NotifyActorDesc(actor, matrix_of(at * pose_of(actor->pose)), actor->record_name);
    }
    for (NxuJointDesc* joint : model.joints) {
        if (!joint->actor[0] && !joint->actor[1])
            continue;
        px::joint* made = m_create ? m_create->CreateJoint(scene, *joint->getDesc()) : nullptr;
        if (!m_notify)
            continue;
        if (made)
            m_notify->NotifyJoint(made);
        m_notify->NotifyJointDesc(joint);
    }
}
