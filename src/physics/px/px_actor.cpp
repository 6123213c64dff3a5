// Actors and shapes: one Bullet rigid body over a compound of the actor's
// shapes. The body's frame is the actor's centre of mass (cmass), so the
// compound holds each shape at cmass^-1 * its local pose. An actor of one
// shape at its centre of mass collides as that shape itself (the compound
// still lists it).

#include <algorithm>
#include <cmath>
#include <cstring>

#include <LinearMath/btConvexHullComputer.h>

#include "core/containers/u_hvector.h"
#include "core/memory/segregated_storage.h"
#include "physics/px/px_local.h"

namespace px {
namespace {

// Relaxed order is enough, since the counter only has to give each actor a different number and
// orders no other memory. Counting starts at 1, so 0 is not handed out before the counter wraps.
std::atomic<u32> actor_ids{1};

// The actors' rigid bodies, side by side in the order the actors are made:
// Bullet's passes over its bodies go through them in that order, and
// bodies made one by one would lie among every other block made with
// them (the actor, its compound, its shapes). A released body's room goes
// to the next body made. Never destroyed: an actor released while the
// process ends still gives its body back.
segregated_storage<btRigidBody, 64>& body_storage()
{
    static auto* storage = new segregated_storage<btRigidBody, 64>;
    return *storage;
}

// These are also types for which unit_mass_properties gives no volume, so a moving body could draw
// no mass from them. create_shape turns them away on a dynamic actor.
bool belongs_on_static(geometry_type type)
{
    return type == geometry_type::triangle_mesh || type == geometry_type::plane;
}

// A child has to be looked up by pointer because Bullet fills the gap of a removed child with the
// last one, so compound order drifts away from the order of m_shapes. Gives -1 when the shape is
// not in the compound.
int child_index(const btCompoundShape& compound, const btCollisionShape* child)
{
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
        if (compound.getChildShape(i) == child)
            return i;
    return -1;
}

// The comparison is exact on purpose: a child even slightly off the centre of mass must stay in
// the compound, because only the compound carries its offset.
bool is_identity(const btTransform& t)
{
    const btMatrix3x3& b = t.getBasis();
    return t.getOrigin() == btVector3(0, 0, 0) && b.getRow(0) == btVector3(1, 0, 0) &&
           b.getRow(1) == btVector3(0, 1, 0) && b.getRow(2) == btVector3(0, 0, 1);
}

} // namespace

// ---- shapes ----

shape::shape(rigid_actor& actor, const geometry_holder& geometry, material* m, u8 flags)
    : m_actor(&actor), m_geometry(geometry), m_material(m), m_flags(flags)
{
}

// The shape owns its Bullet shape, while a compound only points at its children. Whoever deletes a
// shape has to take the child out of the compound first, or be about to delete the compound too.
shape::~shape()
{
    delete m_bt_shape;
}

// The pose is kept relative to the actor, while the compound's child is relative to the centre of
// mass, hence the cmass inverse. With cmass at (0, 1, 0) and a pose at (0, 3, 0), the child sits
// at (0, 2, 0).
void shape::set_local_pose(const transform& pose)
{
    if (pose == m_local_pose)
        return;
    m_local_pose = pose;
    btCompoundShape& compound = *actor_access::compound(*m_actor);
    int index = child_index(compound, m_bt_shape);
    if (index >= 0)
        compound.updateChildTransform(index, to_bt(actor_access::cmass(*m_actor).inverse() * pose), true);
    // Moving the only shape onto or off the centre of mass changes which Bullet shape the body
    // collides as. That needs a refilter; otherwise telling the scene of the move is enough.
    const bool reshaped = m_actor->choose_body_shape();
    if (scene* s = m_actor->get_scene())
        reshaped ? scene_refilter(*s, *m_actor) : scene_moved(*s, *m_actor);
}

// Swaps the geometry for another of the same type and keeps the shape's flags, material and pose.
// On false nothing has changed, as the new Bullet shape is made before the old one is touched.
bool shape::set_geometry(const geometry_holder& geometry)
{
    if (geometry.type() != type())
        return false;
    btCollisionShape* fresh = make_bt_shape(geometry);
    if (!fresh)
        return false;
    btCompoundShape& compound = *actor_access::compound(*m_actor);
    const int index = child_index(compound, m_bt_shape);
    // The child transform is saved before the removal, so the new shape goes back to the same
    // place relative to the centre of mass.
    const btTransform child = index >= 0 ? compound.getChildTransform(index) : btTransform::getIdentity();
    compound.removeChildShape(m_bt_shape);
    delete m_bt_shape;
    m_bt_shape = fresh;
    m_geometry = geometry;
    fresh->setUserPointer(this);
    compound.addChildShape(child, fresh);
    // The body may still point at the deleted Bullet shape here when it was the actor's only one.
    // This call points it at the new shape or the compound before the scene looks at the body
    // again.
    m_actor->shapes_changed();
    // The pairs of the old geometry go; the scene finds them again.
    if (scene* s = m_actor->get_scene())
        scene_refilter(*s, *m_actor);
    return true;
}

transform shape::global_pose() const
{
    return m_actor->global_pose() * m_local_pose;
}

// ---- actors ----

rigid_actor::rigid_actor(physics& owner, actor_type type, const transform& pose)
    : m_physics(owner), m_type(type), m_id(actor_ids.fetch_add(1, std::memory_order_relaxed))
{
    m_compound = new btCompoundShape(true);
    // A dynamic actor starts with mass 1 and unit inertia until its mass is set, because Bullet
    // treats a body of mass 0 as static.
    float mass = type == actor_type::rigid_dynamic ? 1.0f : 0.0f;
    btVector3 inertia = type == actor_type::rigid_dynamic ? btVector3(1, 1, 1) : btVector3(0, 0, 0);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, m_compound, inertia);
    info.m_startWorldTransform = to_bt(pose);
    // On the heap when the storage has no room (and says so in the log).
    void* room = body_storage().allocate();
    btRigidBody* body = room ? new (room) btRigidBody(info) : new btRigidBody(info);
    // Remembered because the destructor has to return the body to the place it came from, either
    // the storage or the heap.
    m_body_pooled = room != nullptr;
    body->setUserPointer(this);
    // Bullet calls its contact-added callback only for pairs in which at least one object carries
    // this flag.
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    m_object = body;
    m_reported_pose = pose;
}

// The shapes go first, each with its Bullet shape, then the list, the body and last the compound.
// Neither the body nor the compound owns what it points at, so each is freed once.
rigid_actor::~rigid_actor()
{
    for (u32 i = 0; i < m_shape_count; ++i)
        delete m_shapes[i];
    memory().main_realloc(m_shapes, 0, alignof(shape*), "px list");
    if (m_body_pooled)
        body_storage().destroy(actor_access::body(*this));
    else
        delete m_object;
    delete m_compound;
}

// The body stands at actor pose * cmass, so the actor's pose is the body's times the inverse of
// cmass. Without rotation, a body at (0, 5, 0) with cmass at (0, 1, 0) gives an actor at (0, 4,
// 0).
transform rigid_actor::global_pose() const
{
    return from_bt(m_object->getWorldTransform()) * actor_access::cmass(*this).inverse();
}

quat rigid_actor::global_rotation() const
{
    return from_bt(m_object->getWorldTransform().getRotation()) * conjugate(actor_access::cmass(*this).q);
}

void rigid_actor::set_global_pose(const transform& pose, bool wake)
{
    btTransform t = to_bt(pose * actor_access::cmass(*this));
    btRigidBody* body = actor_access::body(*this);
    body->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the step between its interpolation transform
    // and its world transform. Setting both makes this a teleport and not a very fast move.
    body->setInterpolationWorldTransform(t);
    if (m_scene)
        scene_moved(*m_scene, *this);
    if (wake && m_type == actor_type::rigid_dynamic)
        body->activate(true);
}

// Returns null, with the actor unchanged, when the type does not suit a dynamic actor, when no
// Bullet shape can be made or when the list cannot grow. Mass is not recomputed here;
// update_mass_and_inertia or set_mass_and_update_inertia does that.
shape* rigid_actor::create_shape(const geometry_holder& geometry, material* m, u8 flags, const transform& local_pose)
{
    if (m_type == actor_type::rigid_dynamic && belongs_on_static(geometry.type())) {
        m_physics.report(error_code::invalid_parameter, "a mesh or plane shape belongs on a static actor", __FILE__,
                         __LINE__);
        return nullptr;
    }
    btCollisionShape* bt_shape = make_bt_shape(geometry);
    // Room in the list is made before the shape object exists, so a failure has only the Bullet
    // shape to undo. Deleting a null one does nothing.
    if (!bt_shape || !grow(m_shapes, m_shape_count, m_shape_capacity)) {
        delete bt_shape;
        return nullptr;
    }
    shape* s = new shape(*this, geometry, m, flags);
    s->m_bt_shape = bt_shape;
    s->m_local_pose = local_pose;
    bt_shape->setUserPointer(s);
    m_compound->addChildShape(to_bt(actor_access::cmass(*this).inverse() * local_pose), bt_shape);
    m_shapes[m_shape_count++] = s;
    // Must follow both the compound and the list update, as the choice reads the two counts. A
    // second shape moves the body from the single shape back to the compound.
    choose_body_shape();
    if (m_scene)
        scene_refilter(*m_scene, *this);
    return s;
}

// Releases a shape of this actor; one that is not in the list is left alone.
void rigid_actor::release_shape(shape& s)
{
    shape** end = m_shapes + m_shape_count;
    shape** at = std::find(m_shapes, end, &s);
    if (at == end)
        return;
    // The scene has to drop what it holds on the shape while the shape still exists.
    if (m_scene)
        scene_forget_shape(*m_scene, s);
    m_compound->removeChildShape(s.m_bt_shape);
    // Closes the gap by moving the later shapes down one, so their order stays: releasing b from
    // a, b, c leaves a, c.
    std::copy(at + 1, end, at);
    --m_shape_count;
    delete &s;
    // The body may still point at the Bullet shape just deleted, so a new choice must be made
    // before the refilter.
    shapes_changed();
    if (m_scene)
        scene_refilter(*m_scene, *this);
}

u32 rigid_actor::shapes(shape** out, u32 capacity, u32 start) const
{
    return copy_range(m_shapes, m_shape_count, out, capacity, start);
}

void rigid_actor::set_actor_flags(u16 flags)
{
    btRigidBody* body = actor_access::body(*this);
    // The XOR leaves only the bits that change, so Bullet's gravity is touched just when
    // disable_gravity flips.
    if ((flags ^ m_actor_flags) & actor_flag::disable_gravity) {
        body->setFlags(flags & actor_flag::disable_gravity ? body->getFlags() | BT_DISABLE_WORLD_GRAVITY
                                                           : body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // The Bullet flag only stops the world from handing its gravity to the body; the gravity
        // the body already holds must be set as well. Without a scene there is none to take, so it
        // becomes zero.
        body->setGravity(flags & actor_flag::disable_gravity || !m_scene ? btVector3(0, 0, 0)
                                                                          : to_bt(m_scene->gravity()));
    }
    m_actor_flags = flags;
}

// Built from the geometries at their current poses, not from Bullet's own boxes. An actor without
// shapes gives empty bounds, which are not inflated.
bounds3 rigid_actor::world_bounds(float inflation) const
{
    transform pose = global_pose();
    bounds3 b;
    for (u32 i = 0; i < m_shape_count; ++i)
        b.include(geometry_world_bounds(m_shapes[i]->geometry(), pose * m_shapes[i]->local_pose(), 1.0f));
    if (!b.empty())
        b.inflate(inflation);
    return b;
}

// Called after the set of children or their transforms change. The local box is recomputed here
// once, which lets set_cmass_local_pose move all children without doing it for each.
void rigid_actor::shapes_changed()
{
    m_compound->recalculateLocalAabb();
    const bool reshaped = choose_body_shape();
    if (m_scene)
        reshaped ? scene_refilter(*m_scene, *this) : scene_moved(*m_scene, *this);
}

// Points the body at its lone child when that child sits exactly at the centre of mass, else at
// the compound. True means the body's collision shape changed, and callers in a scene then
// refilter.
bool rigid_actor::choose_body_shape()
{
    btCollisionShape* wanted = m_compound;
    if (m_shape_count == 1 && m_compound->getNumChildShapes() == 1 && is_identity(m_compound->getChildTransform(0)))
        wanted = m_compound->getChildShape(0);
    if (m_object->getCollisionShape() == wanted)
        return false;
    m_object->setCollisionShape(wanted);
    return true;
}

void rigid_actor::release()
{
    // The head of the list is read anew on each pass, so the loop ends only because disabling a
    // joint takes it off this list.
    while (m_joints)
        joint_access::disable(*m_joints);
    if (m_scene)
        m_scene->remove_actor(*this);
    // The actor is gone after this, so the caller must not use its pointer or any of its shapes
    // again.
    delete this;
}

// ---- dynamic actors ----

rigid_dynamic::rigid_dynamic(physics& owner, const transform& pose) : rigid_actor(owner, actor_type::rigid_dynamic, pose)
{
}

float rigid_dynamic::mass() const
{
    return actor_access::body(*this)->getMass();
}

// Bullet keeps the inverse inertia, where 0 stands for an axis that cannot be turned. It is given
// back as 0, which setMassProps turns into an inverse of 0 again, so set_mass keeps such axes
// locked.
vec3 rigid_dynamic::mass_space_inertia() const
{
    btVector3 inv = actor_access::body(*this)->getInvInertiaDiagLocal();
    return {inv.x() ? 1 / inv.x() : 0, inv.y() ? 1 / inv.y() : 0, inv.z() ? 1 / inv.z() : 0};
}

void rigid_dynamic::set_mass(float mass)
{
    set_mass_properties(mass, mass_space_inertia());
}

void rigid_dynamic::set_mass_space_inertia(const vec3& inertia)
{
    set_mass_properties(mass(), inertia);
}

void rigid_dynamic::set_mass_properties(float mass, const vec3& inertia)
{
    // Bullet makes a massless body static: a dynamic actor keeps a mass.
    if (!(mass > 0))
        mass = 1;
    btRigidBody* body = actor_access::body(*this);
    body->setMassProps(mass, to_bt(inertia));
    // setMassProps changes only the local inverse inertia; the world one, which the solver and
    // torques use, has to be refreshed from it.
    body->updateInertiaTensor();
}

// Moves the centre of mass within the actor while the actor itself stays where it is: the body's
// frame and the compound's children shift in opposite ways.
void rigid_dynamic::set_cmass_local_pose(const transform& pose)
{
    const transform cmass{normalized(pose.q), pose.p};
    if (cmass == m_cmass)
        return;
    // Has to be read before m_cmass changes, since global_pose divides the body's transform by the
    // current cmass.
    transform actor_pose = global_pose();
    m_cmass = cmass;
    transform inv = m_cmass.inverse();
    for (u32 i = 0; i < m_shape_count; ++i) {
        int index = child_index(*m_compound, shape_access::bt(*m_shapes[i]));
        if (index >= 0)
            m_compound->updateChildTransform(index, to_bt(inv * m_shapes[i]->local_pose()), false);
    }
    btTransform t = to_bt(actor_pose * m_cmass);
    btRigidBody* body = actor_access::body(*this);
    body->setWorldTransform(t);
    body->setInterpolationWorldTransform(t);
    body->updateInertiaTensor();
    // The children were updated without recomputing the compound's box, and the only shape may now
    // be on or off the centre, so both are settled here.
    shapes_changed();
}

vec3 rigid_dynamic::cmass_global_position() const
{
    // With an identity cmass the body's origin is the answer, which saves the inverse and two
    // products.
    if (identity_pose(m_cmass))
        return from_bt(actor_access::body(*this)->getWorldTransform().getOrigin());
    return global_pose().apply(m_cmass.p);
}

vec3 rigid_dynamic::linear_velocity() const
{
    return from_bt(actor_access::body(*this)->getLinearVelocity());
}

vec3 rigid_dynamic::angular_velocity() const
{
    return from_bt(actor_access::body(*this)->getAngularVelocity());
}

void rigid_dynamic::set_linear_velocity(const vec3& v, bool wake)
{
    actor_access::body(*this)->setLinearVelocity(to_bt(v));
    if (wake)
        wake_up();
}

void rigid_dynamic::set_angular_velocity(const vec3& w, bool wake)
{
    actor_access::body(*this)->setAngularVelocity(to_bt(w));
    if (wake)
        wake_up();
}

namespace {

// Bullet scales velocity by (1 - damping)^dt, so 1 - e^-rate makes it decay as e^(-rate * dt). A
// rate of 0.5 becomes about 0.393, and after one second about 0.607 of the speed is left.
float bullet_damping(float rate)
{
    return rate > 0 ? 1.0f - std::exp(-rate) : 0.0f;
}

} // namespace

// The rate is stored as given, with negatives and NaN as 0, and converted only for Bullet.
// setDamping takes both values at once, so the angular one is passed again unchanged.
void rigid_dynamic::set_linear_damping(float d)
{
    m_linear_damping = d > 0 ? d : 0;
    btRigidBody* body = actor_access::body(*this);
    body->setDamping(bullet_damping(m_linear_damping), bullet_damping(m_angular_damping));
}

void rigid_dynamic::set_angular_damping(float d)
{
    m_angular_damping = d > 0 ? d : 0;
    btRigidBody* body = actor_access::body(*this);
    body->setDamping(bullet_damping(m_linear_damping), bullet_damping(m_angular_damping));
}

void rigid_dynamic::set_damping(float linear, float angular)
{
    m_linear_damping = linear > 0 ? linear : 0;
    m_angular_damping = angular > 0 ? angular : 0;
    btRigidBody* body = actor_access::body(*this);
    body->setDamping(bullet_damping(m_linear_damping), bullet_damping(m_angular_damping));
}

// Forces and accelerations gather in the body until the step applies them over its time; impulses
// and velocity changes alter the velocity at once.
void rigid_dynamic::add_force(const vec3& f, force_mode mode, bool wake)
{
    btRigidBody* body = actor_access::body(*this);
    switch (mode) {
    case force_mode::force:
        body->applyCentralForce(to_bt(f));
        break;
    case force_mode::impulse:
        body->applyCentralImpulse(to_bt(f));
        break;
    case force_mode::velocity_change:
        body->setLinearVelocity(body->getLinearVelocity() + to_bt(f));
        break;
    case force_mode::acceleration:
        // Bullet divides the force by the mass again, so the mass cancels out. For mass 4, an
        // acceleration of 2 is passed as a force of 8.
        body->applyCentralForce(to_bt(f) * body->getMass());
        break;
    }
    if (wake)
        wake_up();
}

void rigid_dynamic::add_torque(const vec3& t, force_mode mode, bool wake)
{
    btRigidBody* body = actor_access::body(*this);
    switch (mode) {
    case force_mode::force:
        body->applyTorque(to_bt(t));
        break;
    case force_mode::impulse:
        body->applyTorqueImpulse(to_bt(t));
        break;
    case force_mode::velocity_change:
        body->setAngularVelocity(body->getAngularVelocity() + to_bt(t));
        break;
    case force_mode::acceleration:
        // The inverse of the world inverse inertia is the inertia itself. Multiplying by it
        // cancels Bullet's own division, so the angular acceleration comes out as asked.
        body->applyTorque(body->getInvInertiaTensorWorld().inverse() * to_bt(t));
        break;
    }
    if (wake)
        wake_up();
}

void rigid_dynamic::clear_forces()
{
    actor_access::body(*this)->clearForces();
}

void rigid_dynamic::set_body_flags(u8 flags)
{
    btRigidBody* body = actor_access::body(*this);
    int bt_flags = body->getCollisionFlags();
    if (flags & body_flag::kinematic) {
        body->setCollisionFlags(bt_flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Keeps Bullet from putting the body to sleep while it is moved from outside.
        body->setActivationState(DISABLE_DEACTIVATION);
        body->setLinearVelocity({0, 0, 0});
        body->setAngularVelocity({0, 0, 0});
    } else if (m_body_flags & body_flag::kinematic) {
        body->setCollisionFlags(bt_flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // The plain setActivationState is ignored while the state is DISABLE_DEACTIVATION, so
        // leaving the kinematic state needs the forced call.
        body->forceActivationState(ACTIVE_TAG);
        // The time spent still while kinematic does not count towards
        // sleep: a released body falls before it may sleep.
        body->setDeactivationTime(0);
        // A target left from the kinematic time must not be reported or used once the body is
        // free.
        m_has_target = false;
    }
    if (flags & body_flag::swept_contacts) {
        bounds3 b = m_compound->getNumChildShapes() ? world_bounds(1.0f) : bounds3{};
        // The thinnest side sets the limit, as that is how far the body can move before it may
        // skip through something. Bounds of 0.2 by 1 by 1 give a threshold of 0.1 per step.
        float size = b.empty() ? 0.1f : std::fmin(b.max.x - b.min.x, std::fmin(b.max.y - b.min.y, b.max.z - b.min.z));
        body->setCcdMotionThreshold(size * 0.5f);
    } else {
        body->setCcdMotionThreshold(0);
    }
    m_body_flags = flags;
    if (m_scene)
        scene_refilter(*m_scene, *this);
}

// Only stores the target; the body does not move here. Ignored unless the actor is kinematic.
void rigid_dynamic::set_kinematic_target(const transform& pose)
{
    if (!(m_body_flags & body_flag::kinematic))
        return;
    m_target = pose;
    m_has_target = true;
}

bool rigid_dynamic::kinematic_target(transform& out) const
{
    if (m_has_target)
        out = m_target;
    return m_has_target;
}

bool rigid_dynamic::is_sleeping() const
{
    return actor_access::body(*this)->getActivationState() == ISLAND_SLEEPING;
}

// Bullet counts the time spent slow upwards, while this counter runs down to sleep. With
// gDeactivationTime at 2 and 0.5 seconds counted, 1.5 remain.
float rigid_dynamic::wake_counter() const
{
    if (is_sleeping())
        return 0;
    return std::fmax(0.0f, gDeactivationTime - actor_access::body(*this)->getDeactivationTime());
}

void rigid_dynamic::set_wake_counter(float seconds)
{
    if (!(seconds > 0)) {
        put_to_sleep();
        return;
    }
    btRigidBody* body = actor_access::body(*this);
    body->activate(true);
    // Must come after activate, which sets the count back to 0. With gDeactivationTime at 2,
    // asking for 0.5 seconds stores 1.5; asking for more than 2 stores 0, so the counter never
    // exceeds gDeactivationTime.
    body->setDeactivationTime(std::fmax(0.0f, gDeactivationTime - seconds));
}

void rigid_dynamic::wake_up()
{
    btRigidBody* body = actor_access::body(*this);
    body->activate(true);
    body->setDeactivationTime(0);
}

// Velocities and gathered forces are cleared so that the body does not resume an old motion when
// it wakes. Kinematic bodies are left as they are.
void rigid_dynamic::put_to_sleep()
{
    if (m_body_flags & body_flag::kinematic)
        return;
    btRigidBody* body = actor_access::body(*this);
    body->setLinearVelocity({0, 0, 0});
    body->setAngularVelocity({0, 0, 0});
    body->clearForces();
    body->setActivationState(ISLAND_SLEEPING);
}

void rigid_dynamic::set_sleep_threshold(float energy)
{
    m_sleep_threshold = energy;
    // The threshold is an energy per unit mass, v * v / 2, while Bullet compares speeds, so v =
    // sqrt(2 * energy). An energy of 0.005 gives 0.1, used for both linear and angular speed.
    float speed = std::sqrt(2 * std::fmax(0.0f, energy));
    actor_access::body(*this)->setSleepingThresholds(speed, speed);
}

void rigid_dynamic::set_solver_iteration_counts(u32 position, u32 velocity)
{
    m_position_iterations = position;
    m_velocity_iterations = velocity;
    // A joint can be in the lists of two actors, so the next one is asked for with this actor to
    // stay on its own list.
    for (joint* j = actor_access::joints(*this); j; j = joint_access::next(*j, *this))
        joint_access::apply_iterations(*j);
}

// ---- mass helpers ----

namespace {

// A convex hull at density 1, its scale applied: the volume, the centre
// of mass and principal axes (in the shape's frame) and the inertia per
// unit mass about them, from the hull's faces (fans of triangles).
float computed_hull_mass_properties(const convex_mesh_geometry& c, vec3& inertia, transform& principal)
{
    inertia = {};
    principal = {};
    const u32 count = c.mesh->vertex_count();
    std::vector<vec3> points(count);
    for (u32 i = 0; i < count; ++i)
        points[i] = scale_point(c.scale, c.mesh->vertices()[i]);
    btConvexHullComputer hull;
    // The points are read as three floats every sizeof(vec3) bytes, so vec3 must begin with x, y
    // and z in a row. The two zeros ask for no shrinking of the hull.
    hull.compute(&points[0].x, sizeof(vec3), int(count), 0, 0);
    btTriangleMesh faces;
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btVector3& a = hull.vertices[first->getSourceVertex()];
        // The fan starts at the face's first vertex and stops at the edge that leads back to it. A
        // face 0, 1, 2, 3 gives triangles (0, 1, 2) and (0, 2, 3).
        for (const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace(); e->getTargetVertex() !=
                                                                                first->getSourceVertex();
             e = e->getNextEdgeOfFace())
            faces.addTriangle(a, hull.vertices[e->getSourceVertex()], hull.vertices[e->getTargetVertex()]);
    }
    if (faces.getNumTriangles() == 0)
        return 0;
    btConvexTriangleMeshShape shape(&faces, true);
    btTransform axes;
    btVector3 unit;
    btScalar volume = 0;
    shape.calculatePrincipalAxisTransform(axes, unit, volume);
    if (!(volume > 0))
        return 0;
    inertia = from_bt(unit);
    principal = {normalized(from_bt(axes.getRotation())), from_bt(axes.getOrigin())};
    return volume;
}

// computed_hull_mass_properties, once per scale of a mesh.
float hull_mass_properties(const convex_mesh_geometry& c, vec3& inertia, transform& principal)
{
    // Held through the computation too, so that threads sharing a mesh neither repeat the work nor
    // read a half-written memo. The memo holds one scale: meshes used at alternating scales are
    // computed each time.
    threading::scoped_lock<threading::spin_lock> hold(mesh_access::mass_lock(*c.mesh));
    auto& memo = mesh_access::mass(*c.mesh);
    // The same scale to the bit gives the same hull, so the same answer.
    if (!memo.valid || std::memcmp(&memo.scale, &c.scale, sizeof(mesh_scale)) != 0) {
        memo.scale = c.scale;
        memo.volume = computed_hull_mass_properties(c, memo.inertia, memo.principal);
        memo.valid = true;
    }
    // A hull without volume is remembered as well. The caller's inertia and principal then stay
    // untouched.
    if (memo.volume == 0)
        return 0;
    inertia = memo.inertia;
    principal = memo.principal;
    return memo.volume;
}

// Volume and inertia per unit mass of a geometry about its principal axes
// (`principal`, in the shape's own frame: the identity but for a hull);
// meshes and planes have none.
float unit_mass_properties(const geometry_holder& g, vec3& inertia, transform& principal)
{
    constexpr float pi = 3.14159265f;
    switch (g.type()) {
    case geometry_type::sphere: {
        float r = g.sphere().radius;
        inertia = vec3{1, 1, 1} * (0.4f * r * r);
        return 4.0f / 3.0f * pi * r * r * r;
    }
    case geometry_type::box: {
        vec3 h = g.box().half_extents;
        // With half extents a full box's (b² + c²) / 12 becomes (y² + z²) / 3. For half extents 1,
        // 2, 3 the x inertia is 13 / 3 and the volume 48.
        inertia = {(h.y * h.y + h.z * h.z) / 3, (h.x * h.x + h.z * h.z) / 3, (h.x * h.x + h.y * h.y) / 3};
        return 8 * h.x * h.y * h.z;
    }
    case geometry_type::capsule: {
        capsule_geometry c = g.capsule();
        float r2 = c.radius * c.radius, h = c.half_height;
        float cylinder = pi * r2 * 2 * h, spheres = 4.0f / 3.0f * pi * r2 * c.radius;
        float v = cylinder + spheres;
        if (v <= 0)
            return 0;
        float ix = (cylinder * r2 * 0.5f + spheres * 0.4f * r2) / v;
        // The capsule lies along x. Each half sphere has its centroid 3/8 of the radius beyond the
        // cylinder's end, which gives the h² + 0.75 * h * r term. Radius 1 and half height 1 give
        // about 0.46 for ix and 1.21 for iy.
        float iy = (cylinder * (r2 * 0.25f + h * h / 3) + spheres * (0.4f * r2 + h * h + 0.75f * h * c.radius)) / v;
        inertia = {ix, iy, iy};
        return v;
    }
    case geometry_type::convex_mesh: {
        const convex_mesh_geometry c = g.convex();
        return c.mesh ? hull_mass_properties(c, inertia, principal) : 0;
    }
    default:
        return 0;
    }
}

struct mass_properties {
    float mass = 0;
    vec3 center;
    btMatrix3x3 inertia{0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// The body's mass properties at density 1, about `center` when given, else
// about the centroid of its simulation shapes.
mass_properties shape_mass(const rigid_actor& actor, const vec3* center)
{
    const u32 n = actor.shape_count();
    struct part {
        float mass;
        transform pose;
        vec3 inertia;
    };
    // Most actors have one shape or a few: their parts stay on the stack.
    u_hvector<part, 4, allocator_t, u32> parts;
    mass_properties out;
    if (!parts.resize(n))
        return out;
    vec3 weighted;
    for (u32 i = 0; i < n; ++i) {
        shape* s = nullptr;
        actor.shapes(&s, 1, i);
        vec3 unit;
        transform principal;
        // Shapes without the simulation flag count as volume 0, so they shift neither the mass nor
        // the centre.
        float v = s->flags() & shape_flag::simulation ? unit_mass_properties(s->geometry(), unit, principal) : 0;
        parts[i] = {v, s->local_pose() * principal, unit * v};
        out.mass += v;
        weighted += parts[i].pose.p * v;
    }
    // The centroid is weighted by volume: volumes 1 and 3 at x = 0 and x = 4 give x = 3. With no
    // volume and no given centre it is the actor's origin.
    out.center = center ? *center : out.mass > 0 ? weighted * (1 / out.mass) : vec3{};
    for (u32 i = 0; i < n; ++i) {
        btMatrix3x3 r(to_bt(parts[i].pose.q));
        // Turns the part's inertia from its principal axes into the actor's axes, as R * D * R^T;
        // scaled multiplies the columns of R by the diagonal.
        btMatrix3x3 local = r.scaled(to_bt(parts[i].inertia)) * r.transpose();
        vec3 d = parts[i].pose.p - out.center;
        float d2 = dot(d, d), m = parts[i].mass;
        // The parallel axis term, m * (d² * I - d * d^T), moves the inertia from the part's own
        // centre to the common one. Mass 2 at d = (1, 0, 0) adds 0 about x and 2 about y and z.
        btMatrix3x3 shift(m * (d2 - d.x * d.x), -m * d.x * d.y, -m * d.x * d.z, -m * d.y * d.x, m * (d2 - d.y * d.y),
                          -m * d.y * d.z, -m * d.z * d.x, -m * d.z * d.y, m * (d2 - d.z * d.z));
        out.inertia = out.inertia + local + shift;
    }
    return out;
}

// Looks at the upper half only, as inertia matrices are symmetric. The limit is relative to the
// diagonal, so it works at any size, and a zero matrix counts as diagonal.
bool is_diagonal(const btMatrix3x3& m)
{
    const float off = std::fabs(m[0][1]) + std::fabs(m[0][2]) + std::fabs(m[1][2]);
    return off <= 1e-6f * (std::fabs(m[0][0]) + std::fabs(m[1][1]) + std::fabs(m[2][2]));
}

void apply_mass(rigid_dynamic& body, const mass_properties& p, float scale)
{
    btMatrix3x3 rotation = btMatrix3x3::getIdentity(), diagonal = p.inertia;
    // diagonalize leaves the principal inertias in the matrix and their axes in rotation, which
    // becomes the orientation of the centre of mass frame. Skipping it for a diagonal matrix keeps
    // the frame unrotated, so a single centred shape can still collide as itself.
    if (!is_diagonal(diagonal))
        diagonal.diagonalize(rotation, 1e-6f, 32);
    btQuaternion q;
    rotation.getRotation(q);
    vec3 inertia{diagonal[0][0] * scale, diagonal[1][1] * scale, diagonal[2][2] * scale};
    // Without any simulation volume the inertia would be 0, which Bullet takes as an axis that
    // cannot turn, so unit values stand in.
    if (!(inertia.x > 0 && inertia.y > 0 && inertia.z > 0))
        inertia = {1, 1, 1};
    body.set_cmass_local_pose({normalized(from_bt(q)), p.center});
    body.set_mass_properties(p.mass * scale, inertia);
}

} // namespace

// The shapes' properties are taken at density 1, so the density itself is the scale for both mass
// and inertia.
void update_mass_and_inertia(rigid_dynamic& body, float density, const vec3* center)
{
    apply_mass(body, shape_mass(body, center), density);
}

void set_mass_and_update_inertia(rigid_dynamic& body, float mass, const vec3* center)
{
    mass_properties p = shape_mass(body, center);
    // Without volume there is nothing to scale: the centre moves to the one given, or the actor's
    // origin, and the body keeps its inertia.
    if (p.mass <= 0) {
        body.set_cmass_local_pose({{}, center ? *center : vec3{}});
        body.set_mass(mass);
        return;
    }
    // The mass at density 1 is the volume, so this ratio is the density that gives the wanted
    // mass: volume 2 and mass 10 give 5.
    apply_mass(body, p, mass / p.mass);
}

void add_force_at_pos(rigid_dynamic& body, const vec3& force, const vec3& position, force_mode mode, bool wake)
{
    vec3 com = from_bt(actor_access::body(body)->getCenterOfMassPosition());
    // Wakes the body, if asked, only in the second call, once both parts are in. A force (0, 10,
    // 0) applied 2 along x from the centre adds a torque of 20 about z.
    body.add_force(force, mode, false);
    body.add_torque(cross(position - com, force), mode, wake);
}

force_sum::force_sum(const rigid_dynamic& body)
    : m_com(from_bt(actor_access::body(body)->getCenterOfMassPosition()))
{
}

// Adds the totals as one force and one torque about the centre and then wakes the body. The centre
// was read in the constructor, so the body should not be moved in between.
void force_sum::apply(rigid_dynamic& body) const
{
    body.add_force(m_force, force_mode::force, false);
    body.add_torque(m_torque, force_mode::force, true);
}

// Adds the turning part w x r to the centre's velocity: turning at 2 about z, a point 3 along x
// from the centre gains 6 along y.
vec3 velocity_at_pos(const rigid_dynamic& body, const vec3& position)
{
    vec3 com = from_bt(actor_access::body(body)->getCenterOfMassPosition());
    return body.linear_velocity() + cross(body.angular_velocity(), position - com);
}

// The same sum as velocity_at_pos, but from the body's step velocities; the centre is still where
// the body stands now.
vec3 step_velocity_at_pos(const rigid_dynamic& body, const vec3& position)
{
    vec3 com = from_bt(actor_access::body(body)->getCenterOfMassPosition());
    return body.step_linear_velocity() + cross(body.step_angular_velocity(), position - com);
}

} // namespace px
