// The raycast scene: building, sharing and releasing the bind-pose actors
// of skeleton forms.

#include "physics/forms/cnx_raycast_scene.h"

#include <memory>

#include "animation/skeleton/skeleton_value.h"
#include "physics/collection/nxu_collection.h"
#include "physics/collection/nxu_instantiator.h"
#include "physics/collection/physics_model_prep.h"
#include "physics/collection/physics_models.h"
#include "physics/forms/cform_nxskeleton.h"
#include "physics/shells/shell_math.h"
#include "physics/world/nx_world.h"

namespace {

// Collects the shapes of bone-named actors at their bind place: the slots,
// and the descriptions of the actor that holds them.
class raycast_scene_notify final : public NxuUserNotify {
public:
    // Keeps only a reference, so the skeleton must outlive this object; construct uses both within
    // one call.
    explicit raycast_scene_notify(const uskeleton::skeleton_value& skeleton) : m_skeleton(skeleton) {}
    raycast_scene_notify(const raycast_scene_notify&) = delete;
    raycast_scene_notify& operator=(const raycast_scene_notify&) = delete;

    // An actor whose name matches no bone adds nothing. For the others the shapes are copied,
    // moved out of their actor's frame and tagged with the bone, so that one static actor can hold
    // the shapes of many bones.
    void NotifyActorDesc(const NxuActorDesc* actor, const _matrix& pose, const str_shared& name) override
    {
        const u16 bone = bone_id(&m_skeleton, name);
        // 0xFFFF means no such bone; the size test guards the index into bones below.
        if (bone == 0xFFFF || bone >= m_skeleton.bones.size())
            return;
        const px::transform at = pose_of(pose);
        const _matrix model_to_bone = urender::from_43T(m_skeleton.bones[bone].m2b);
        for (const NX_SHAPE_DESC* shape : actor->shapes) {
            std::unique_ptr<NX_SHAPE_DESC> copy(nx_new_shape_desc(shape->kind()));
            if (!copy)
                continue;
            nx_copy_sd(*shape, *copy, {1, 1, 1});
            // The bone actors' own poses are lost when their shapes are merged, so the pose goes
            // into the shape: unrotated, an actor 2 up with a shape 1 up inside it gives a shape 3
            // up.
            copy->local_pose = at * shape->local_pose;
            copy->user_data = reinterpret_cast<void*>(uintptr_t(bone));
            nx_rc_slot slot;
            slot.shape = {{}, copy->geometry()};
            slot.bone = bone;
            // Shape to model, then model to bone. The result does not depend on where the bone is
            // later, so it stays valid while the skeleton animates.
            slot.to_bone = urender::mul(matrix_of(copy->local_pose), model_to_bone);
            if (!slots.push_back(slot) || !desc.shapes.push_back(copy.get()))
                return;
            // desc.shapes holds plain pointers; this list keeps the copies alive until
            // actor_create has read them.
            m_owned.push_back(std::move(copy));
        }
    }

    u_vector16<nx_rc_slot> slots;
    NX_ACTOR_DESC desc;

private:
    const uskeleton::skeleton_value& m_skeleton;
    std::vector<std::unique_ptr<NX_SHAPE_DESC>> m_owned;
};

// Everything goes into the raycast scene; nothing is created meanwhile.
class use_scene final : public NxuUserCreate {
public:
    explicit use_scene(px::scene* scene) : m_scene(scene) {}
    px::scene* CreateScene(px::physics*, NxuSceneDesc*) override { return m_scene; }
    // With null for actors and joints, the instantiation serves only for its notifications.
    px::rigid_actor* CreateActor(px::scene&, const NX_ACTOR_DESC&) override { return nullptr; }
    px::joint* CreateJoint(px::scene&, const NX_JOINT_DESC&) override { return nullptr; }

private:
    px::scene* m_scene;
};

} // namespace

cnx_raycast_scene::cnx_raycast_scene(px::physics& sdk)
{
    // Never simulated: no gravity, and the least room for contacts (the
    // level's scenes exist already).
    px::scene_desc desc;
    desc.gravity = {0, 0, 0};
    desc.contact_blocks = 0;
    desc.max_contact_blocks = 2;
    desc.contact_report_bytes = 2;
    m_scene = sdk.create_scene(desc);
}

cnx_raycast_scene::~cnx_raycast_scene()
{
    for (const gtl::weak_ptr<icform>& user : m_users)
        if (icform* form = user.get())
            if (cform_nxskeleton* skeleton = form->is_cform_nxskeleton())
                skeleton->forget();
    for (link* each : m_links) {
        // Released whatever the count says, and before the scene that holds them.
        if (each->shared.actor)
            each->shared.actor->release();
        delete each;
    }
    if (m_scene)
        m_scene->release();
}

nx_rc_actor cnx_raycast_scene::create_cf_model(const physics_model* model, const uskeleton::skeleton_value& skeleton,
                                               icform* user)
{
    nx_rc_actor out;
    if (!model || !m_scene)
        return out;
    // Held through construct as well, so two threads asking for the same pair cannot both build
    // it: the second finds the first one's link.
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    if (user) {
        bool known = false;
        // Walking down, an erase disturbs only positions already visited. The same pass drops dead
        // forms and looks for this one.
        for (u32 i = m_users.size(); i-- > 0;) {
            icform* each = m_users[i].get();
            if (!each)
                m_users.erase_fast(i);
            else
                known = known || each == user;
        }
        if (!known)
            (void)m_users.push_back(gtl::weak_ptr<icform>(user));
    }
    for (link* each : m_links)
        if (each->physics_name == model->name && each->skeleton_name == skeleton.name) {
            // Three forms of one pair share one actor with a count of 3; each still gets its own
            // copy of the slots.
            ++each->count;
            out.slots = each->shared.slots;
            out.actor = each->shared.actor;
            return out;
        }
    link* made = new link;
    made->physics_name = model->name;
    made->skeleton_name = skeleton.name;
    made->count = 1;
    if (!construct(*model, skeleton, made->shared) || !m_links.push_back(made)) {
        // A failed construct leaves no actor, but a failed push_back does. Nothing is kept either
        // way, so the next request for the pair builds again.
        if (made->shared.actor)
            made->shared.actor->release();
        delete made;
        return out;
    }
    out.slots = made->shared.slots;
    out.actor = made->shared.actor;
    return out;
}

// The caller holds the lock.
bool cnx_raycast_scene::construct(const physics_model& model, const uskeleton::skeleton_value& skeleton,
                                  nx_rc_actor& out)
{
    cnxph_world* world = physics_world();
    if (!world || !model.collection())
        return false;
    raycast_scene_notify notify(skeleton);
    use_scene scene(m_scene);
    instantiate_ph_model(model, &notify, &scene);
    if (notify.desc.shapes.empty())
        return false;
    out.actor = world->actor_create(m_scene, &notify.desc, "cnx_raycast_model::construct", 0, 0);
    // The copies belong to the notifier's m_owned, which is destroyed before desc; emptying the
    // list keeps desc from outliving what it points to.
    notify.desc.shapes.clear(true);
    if (!out.actor)
        return false;
    out.slots = notify.slots;
    return true;
}

void cnx_raycast_scene::destroy_cf_model(nx_rc_actor& rc)
{
    if (rc.actor) {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        // The actor pointer identifies the link, so the caller needs no names. Unless this was the
        // last user, only the count drops.
        for (u32 i = 0; i < m_links.size(); ++i) {
            link* each = m_links[i];
            if (each->shared.actor != rc.actor)
                continue;
            if (--each->count == 0) {
                px::scene_write_lock write(m_scene);
                each->shared.actor->release();
                delete each;
                m_links.erase(i);
            }
            break;
        }
    }
    rc.slots.clear(true);
    rc.actor = nullptr;
}

u32 cnx_raycast_scene::link_count()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    // Counts pairs, not forms: five forms of one pair are one link.
    return m_links.size();
}
