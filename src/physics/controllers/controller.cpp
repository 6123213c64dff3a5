// The capsule controller: construction with its kinematic body, moves
// (computed on any thread, recorded as one request) and the commit that
// applies the request on the physics thread.

#include "physics/controllers/controller.h"

#include <cmath>
#include <new>

#include "core/memory/u_memory.h"
#include "physics/world/nx_desc.h"

namespace {

// Groups 6, 8, 11 and 13: the bodies of characters.
constexpr u32 free_mode_groups = 0x2940;

bool is_finite(const px::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// An index of 0 or 1 selects x or y, and any other value selects z.
float& axis(px::vec3& v, u32 index)
{
    return index == 0 ? v.x : index == 1 ? v.y : v.z;
}

} // namespace

void NxControllerDesc::setToDefault()
{
    *this = NxControllerDesc{};
}

bool NxControllerDesc::isValid() const
{
    // Zero is accepted for both, and a NaN fails because its comparison is false. The radius and
    // height are not tested here.
    return skin_width >= 0 && step_offset >= 0;
}

// ---- construction ----

Controller::Controller(const NxControllerDesc& desc, px::scene* scene, bool scratch)
    : m_up_axis(desc.up_axis), m_skin_width(desc.skin_width), m_step_offset(desc.step_offset),
      m_callback(desc.callback), m_user_data(desc.user_data), m_scene(scene)
{
    // The part of the state that other threads read and change; from here on it is accessed under
    // m_published_lock.
    m_published = {desc.position, desc.radius, desc.height, desc.mode, desc.interaction};
    // Without scratch room the controller never sweeps: move_in_mode then adds displacements
    // directly, as in free mode.
    if (scratch) {
        void* room = memory().main_realloc(nullptr, sizeof(controller_scratch), alignof(controller_scratch),
                                           "cct_alloc");
        // main_realloc returns raw memory, so the object is constructed in place, and the
        // destructor has to destroy it by hand before giving the room back.
        m_scratch = new (room) controller_scratch;
    }
    m_cct.scratch = m_scratch;
    create_actor(scene, desc);
    // Comes after create_actor, since it does nothing without a body.
    _update_height_radius();
}

void Controller::create_actor(px::scene* scene, const NxControllerDesc& desc)
{
    // A controller without a body is a valid state, and the methods that use m_actor test for it.
    // A body implies a callback, which the destructor relies on to release it.
    if (!scene || !m_callback)
        return;
    NX_CAPSULE_SHAPE_DESC shape;
    shape.geom.radius = desc.radius;
    // The height is that of the straight part, without the round caps. A radius of 0.3 and a
    // height of 1.2 give a half height of 0.6 and a capsule 1.8 tall.
    shape.geom.half_height = desc.height * 0.5f;
    shape.local_pose.q = cct_upright_rotation;
    shape.contact_offset = 0.005f;
    scene->get_physics().materials(&shape.material, 1);
    NX_ACTOR_DESC actor;
    actor.type = NX_ACTOR_DESC::type_dynamic;
    actor.body_flags = px::body_flag::kinematic;
    actor.global_pose.p = desc.position;
    // The actor description holds a pointer to the local shape description, so both must last
    // until actor_create has returned.
    if (!actor.shapes.push_back(&shape))
        return;
    px::rigid_actor* made = m_callback->actor_create(scene, &actor, "cct");
    // Only a rigid dynamic can be driven; anything else is let go.
    m_actor = made ? made->is_rigid_dynamic() : nullptr;
    if (made && !m_actor)
        m_callback->actor_release(made);
}

Controller::~Controller()
{
    if (m_actor) {
        // The scene is locked for writing while the body is taken out of it.
        px::scene_write_lock hold(m_actor->get_scene());
        px::rigid_actor* actor = m_actor;
        m_callback->actor_release(actor);
        m_actor = nullptr;
    }
    if (m_scratch) {
        m_scratch->~controller_scratch();
        memory().main_realloc(m_scratch, 0, alignof(controller_scratch), "cct_alloc");
    }
}

// ---- what others read ----

controller_shape Controller::published() const
{
    // Returns a copy made under the lock, so position, radius and height belong together. Callers
    // should take one copy and not call this once per value.
    threading::scoped_lock<threading::spin_lock> hold(m_published_lock);
    return m_published;
}

void Controller::publish_position(const NxExtendedVec3& position)
{
    threading::scoped_lock<threading::spin_lock> hold(m_published_lock);
    m_published.position = position;
}

NxExtendedCapsule Controller::capsule(u32 up) const
{
    const controller_shape shape = published();
    // Both ends of the segment start at the centre and move half the height along the up axis. A
    // centre at 1.0 with a height of 1.2 gives ends at 1.6 and 0.4, and the caps reach one radius
    // further.
    NxExtendedCapsule c{shape.position, shape.position, shape.radius};
    axis(c.p0, up) += shape.height * 0.5f;
    axis(c.p1, up) -= shape.height * 0.5f;
    return c;
}

void Controller::set_interaction_mt_unsafe(NxCCTInteractionFlag flag)
{
    threading::scoped_lock<threading::spin_lock> hold(m_published_lock);
    m_published.interaction = flag;
}

void Controller::set_mode(NxControllerMode mode)
{
    threading::scoped_lock<threading::spin_lock> hold(m_published_lock);
    m_published.mode = mode;
}

void Controller::set_radius_mt_safe(float radius)
{
    {
        threading::scoped_lock<threading::spin_lock> hold(m_published_lock);
        m_published.radius = radius;
    }
    // The body keeps its old geometry until the next commit finds this flag cleared. It is cleared
    // after the new radius is published, so the commit it triggers reads the new value.
    m_shape_current = false;
}

void Controller::set_height_mt_safe(float height)
{
    {
        threading::scoped_lock<threading::spin_lock> hold(m_published_lock);
        m_published.height = height;
    }
    m_shape_current = false;
}

void Controller::getWorldBox(NxExtendedBounds3& box) const
{
    const controller_shape shape = published();
    // Along y the cap adds its radius to half the height: radius 0.3 and height 1.2 give half
    // extents of 0.3, 0.9 and 0.3.
    const px::vec3 half{shape.radius, shape.height * 0.5f + shape.radius, shape.radius};
    box.min = shape.position - half;
    box.max = shape.position + half;
}

// ---- requests ----

void Controller::_move_mt_safe(const NxExtendedVec3& position)
{
    // One request is kept, and a newer one replaces it. Nothing is lost between two moves, since
    // move_mt_safe starts from the position the earlier one published and the last target contains
    // both.
    m_pending_op = op_move;
    m_pending_position = position;
}

void Controller::_set_pos_mt_safe(const NxExtendedVec3& position)
{
    if (!is_finite(position))
        return;
    // Readers and the next move see the new position at once, while the body follows at the
    // commit.
    publish_position(position);
    m_pending_op = op_set_position;
    m_pending_position = position;
}

// ---- moves ----

void Controller::move_mt_safe(const px::vec3& displacement, u32 active_groups, float min_distance,
                              u32& collision_flags, float sharpness, const px::vec3* surface_normal)
{
    const controller_shape shape = published();
    SweptCapsule volume;
    volume.center = shape.position;
    volume.radius = shape.radius;
    volume.height = shape.height;
    // Unlike the height, this includes the cap: a height of 1.2 and a radius of 0.3 give 0.9.
    volume.half_height = shape.height * 0.5f + shape.radius;
    move_in_mode(shape.mode, volume, displacement, active_groups, min_distance, collision_flags, sharpness,
                 surface_normal);
}

void Controller::_move_mt_safe(SweptVolume& volume, const px::vec3& displacement, u32 active_groups,
                               float min_distance, u32& collision_flags, float sharpness,
                               const px::vec3* surface_normal)
{
    // Works on the caller's volume, whose centre is changed to the result, and takes nothing but
    // the mode from the published state.
    move_in_mode(get_mode(), volume, displacement, active_groups, min_distance, collision_flags, sharpness,
                 surface_normal);
}

void Controller::move_in_mode(NxControllerMode mode, SweptVolume& volume, const px::vec3& displacement,
                              u32 active_groups, float min_distance, u32& collision_flags, float sharpness,
                              const px::vec3* surface_normal)
{
    // A displacement that is not finite would carry the capsule, and then
    // the body, out of the world.
    if (!is_finite(displacement) || (surface_normal && !is_finite(*surface_normal)))
        return;
    const NxExtendedVec3 start = volume.center;
    // Free mode takes the displacement whole, without a sweep. The collision flags are left as the
    // caller passed them, and a zero displacement makes no request.
    if (mode == mode_free || !m_scratch) {
        if (displacement == px::vec3{})
            return;
        volume.center += displacement;
        publish_position(volume.center);
        _move_mt_safe(volume.center);
        return;
    }
    m_cct.skin_width = m_skin_width;
    m_cct.step_offset = m_step_offset;
    m_cct.up_axis = m_up_axis;
    m_cct.dynamics_stale = true;
    // The scratch lists are reused from move to move, so they are emptied before
    // gather_controllers appends to them.
    m_scratch->controllers.clear();
    m_scratch->capsules.clear();
    gather_controllers(active_groups);
    report_free_controllers();

    const u32 count = m_scratch->capsules.size();
    m_cct.MoveCharacter(nullptr, this, volume, displacement, count, m_scratch->capsules.data(),
                        m_scratch->controllers.data(), active_groups, min_distance, collision_flags, surface_normal);
    // The first pass ended on a slope that blocks, so its result is dropped and the move is
    // repeated from the start with climbing off. The flag is reset afterwards, or the next move
    // would begin without climbing.
    if (m_cct.blocked_by_slope) {
        m_cct.no_climb_pass = true;
        volume.center = start;
        m_cct.MoveCharacter(nullptr, this, volume, displacement, count, m_scratch->capsules.data(),
                            m_scratch->controllers.data(), active_groups, min_distance, collision_flags,
                            surface_normal);
        m_cct.no_climb_pass = false;
    }
    // A negative sharpness makes this a trial: the centre goes back, so the moved distance below
    // is zero and nothing is published or requested, while the collision flags remain for the
    // caller.
    if (sharpness < 0)
        volume.center = start;
    clamp_fall(start, displacement, volume.center, collision_flags);
    const px::vec3 moved = volume.center - start;
    // The finite test is needed beside the other one, since a NaN distance also compares as
    // different from zero.
    if (dot(moved, moved) != 0 && is_finite(volume.center)) {
        publish_position(volume.center);
        _move_mt_safe(volume.center);
    }
}

// Which other controllers take part in this move. The filter reads each
// other controller's body: the scene's read lock is taken once for all of
// them (the filter's own locks nest in it).
void Controller::gather_controllers(u32 active_groups)
{
    const controller_shape self = published();
    // A controller that excludes interaction, or has no manager, sweeps with empty lists and so
    // against no other controller.
    if (self.interaction == interaction_exclude || !m_manager)
        return;
    px::scene_read_lock hold(m_scene);
    const u32 count = m_manager->getNbControllersUnsafe();
    NxController* const* all = m_manager->getControllersUnsafe();
    for (u32 i = 0; i < count; ++i) {
        Controller* other = static_cast<Controller*>(all[i]);
        if (other == this)
            continue;
        bool taken;
        // With the filter mode the callback decides, and without a callback everyone is taken. In
        // the remaining mode the other controller's own setting decides.
        if (self.interaction == interaction_use_filter)
            taken = !m_callback || m_callback->on_before_cct_hit(other, active_groups);
        else
            taken = other->get_interaction() != interaction_exclude;
        if (!taken)
            continue;
        // The other capsule is laid out along this controller's up axis. If the list cannot grow,
        // gathering stops and the move goes on with those already taken.
        if (!grown(m_scratch->capsules.push_back(other->capsule(m_up_axis)), "cct capsules"))
            return;
        if (!grown(m_scratch->controllers.push_back(other), "cct controllers")) {
            // The two lists are matched by index and share one count in MoveCharacter, so a
            // capsule without its controller is taken out again.
            m_scratch->capsules.erase(m_scratch->capsules.size() - 1);
            return;
        }
    }
}

void Controller::report_free_controllers()
{
    if (!m_actor || !m_callback)
        return;
    NxExtendedBounds3 box;
    getWorldBox(box);
    // The sphere has the capsule's radius and sits at its centre: a box 0.6 wide gives 0.3, so the
    // upper and lower ends of a tall capsule are not covered. The box comes from the published
    // position, which is still the one before this move.
    const float radius = (box.max.x - box.min.x) * 0.5f;
    px::transform pose;
    pose.p = (box.min + box.max) * 0.5f;
    mc_collector collector(*m_callback);
    px::scene* scene = m_actor->get_scene();
    if (!scene)
        return;
    px::scene_read_lock hold(scene);
    nx_overlap(*scene, px::sphere_geometry{radius}, pose, free_mode_groups,
               px::query_flag::dynamics | px::query_flag::any_hit, collector);
}

// A move without ground under it never falls whole metres further than it
// asked.
void Controller::clamp_fall(const px::vec3& start, const px::vec3& displacement, NxExtendedVec3& centre,
                            u32 flags) const
{
    const float side = displacement.x * displacement.x + displacement.z * displacement.z;
    // The limit is on the squared sideways distance, about 0.0003 in length. Straight falls, moves
    // that touched ground and moves not directed downwards are left alone.
    if (side <= 1e-7f || (flags & collision_down) || displacement.y >= 0)
        return;
    // Whole units are compared, so small differences pass. From y 10 with -0.4 asked, ending at
    // 8.7 compares 1 with 0 and is set to 9.6, while ending at 9.2 compares 0 with 0 and stays.
    const float fallen = std::trunc(centre.y - start.y), asked = std::trunc(displacement.y);
    if (std::fabs(fallen) > std::fabs(asked))
        centre.y = start.y + displacement.y;
}

void mc_collector::on_hit(px::shape& shape, px::rigid_actor& actor)
{
    Controller* other = m_callback.is_cct(&shape);
    // Skips shapes that are no controller's, this controller's own body and controllers that are
    // not in free mode.
    if (!other || other == m_callback.my_cct() || other->get_mode() != mode_free)
        return;
    px::shape* first = nullptr;
    // Counting just the actor's first shape keeps an actor with several shapes from being reported
    // once for each.
    actor.shapes(&first, 1);
    if (first != &shape)
        return;
    NxControllersHit hit{other, m_callback.my_cct()};
    m_callback.on_cct_hit(hit);
}

// ---- commit (physics thread) ----

void Controller::_commit_mt_unsafe()
{
    // The size is brought up to date before the request is applied, so the body arrives with its
    // new shape.
    if (!m_shape_current)
        _update_height_radius();
    m_shape_current = true;
    if (m_pending_op == op_move)
        _move_mt_unsafe();
    else if (m_pending_op == op_set_position)
        _set_pos_mt_unsafe();
    // Cleared after use, so a commit without a new request does not move the body again.
    m_pending_op = op_none;
}

void Controller::_move_mt_unsafe()
{
    if (!m_actor)
        return;
    px::scene_write_lock hold(m_actor->get_scene());
    // Gives the kinematic body a target to be driven to, with its rotation kept; a set position
    // places it directly instead.
    m_actor->set_kinematic_target({m_actor->global_rotation(), m_pending_position});
}

void Controller::_set_pos_mt_unsafe()
{
    if (!m_actor)
        return;
    px::scene_write_lock hold(m_actor->get_scene());
    // The current pose is read first so that the rotation survives and just the position changes.
    px::transform pose = m_actor->global_pose();
    pose.p = m_pending_position;
    m_actor->set_global_pose(pose, false);
}

void Controller::_update_height_radius()
{
    if (!m_actor)
        return;
    const controller_shape shape = published();
    px::scene_write_lock hold(m_actor->get_scene());
    px::shape* first = nullptr;
    // A body without shapes, or whose first shape is not a capsule, is left as it is.
    if (m_actor->shapes(&first, 1) == 0 || first->type() != px::geometry_type::capsule)
        return;
    // The geometry takes half of the straight part, the same convention create_actor uses.
    first->set_geometry(px::capsule_geometry{shape.radius, shape.height * 0.5f});
}
