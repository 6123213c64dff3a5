/*
 * Finds, each substep, the dynamic bodies and fluids that touch a field's shapes and pushes them
 * with the force and torque its kernel gives at their position and velocity. simulate first lets
 * every shape take its world data, because the later inside tests and scene queries read only
 * that. It then fills the touched lists of each group, sorts the groups and walks the include
 * groups, pushing bodies by their centre of mass and fluids particle by particle. Both kinds of
 * push go through evaluate, which changes between world and field coordinates. Fields and further
 * groups hold plain pointers to each other, so adding, removing and destroying must keep both
 * sides in step.
 */
#include "physics/force_fields/nx_force_field.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/math/constants.h"

#include "physics/fluids/nx_fluid.h"
#include "physics/force_fields/nx_ff_kernels.h"
#include "physics/forms/collision_filter.h"

namespace {


bool finite(float v) { return std::isfinite(v); }

bool finite_bounds(const px::bounds3& b)
{
    // One NaN or infinite coordinate refuses the whole box; gather_fluids then drops the fluid
    // before a box geometry is built from it.
    for (u32 i = 0; i < 3; ++i)
        if (!finite(b.min[i]) || !finite(b.max[i]))
            return false;
    return true;
}

// The distance from p to the segment a-b, its parameter clamped to the
// ends.
float segment_distance2(const px::vec3& p, const px::vec3& a, const px::vec3& b)
{
    const px::vec3 ab = b - a;
    const float len2 = px::dot(ab, ab);
    // Coinciding ends give t = 0, so the segment becomes the point a and nothing is divided by
    // zero. With a = (0,0,0), b = (0,2,0) and p = (3,4,0), t comes out as 8 / 4 = 2, is clamped to
    // 1, and the result is 3*3 + 2*2 = 13.
    float t = len2 > 0 ? px::dot(p - a, ab) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const px::vec3 d = p - (a + ab * t);
    // Squared, without a root: the capsule compares it with its squared radius.
    return px::dot(d, d);
}

// The world centre of mass of a dynamic body; the actor's position for any
// other actor. The caller holds the scene's read lock.
px::vec3 body_com(px::rigid_actor& actor)
{
    if (const px::rigid_dynamic* body = actor.is_rigid_dynamic())
        return body->cmass_global_position();
    return actor.global_pose().p;
}

// Keeps the world centre and the squared radius from prepareShape, so that a point test needs
// neither the pose nor a root.
class NxSphereForceFieldShape final : public NxForceFieldShape {
public:
    NxSphereForceFieldShape(const NxSphereForceFieldShapeDesc& desc, NxForceFieldShapeGroup& group)
        : NxForceFieldShape(desc, group), m_radius(desc.radius)
    {
    }
    u32 getType() const override { return NxForceFieldShapeDesc::type_sphere; }
    void prepareShape() override
    {
        m_center = getGlobalPose().p;
        m_radius2 = m_radius * m_radius;
    }
    bool contains(const px::vec3& p) const override
    {
        const px::vec3 d = m_center - p;
        // A point exactly on the surface counts as inside, unlike in the box.
        return px::dot(d, d) <= m_radius2;
    }
    void query_geometry(px::geometry_holder& geometry, px::transform& pose) const override
    {
        geometry = px::sphere_geometry{m_radius};
        pose = {{}, m_center};
    }

private:
    px::vec3 m_center;
    float m_radius2 = 0;
    float m_radius;
};

// Keeps its three world axes from prepareShape; a point is then tested by projecting its offset on
// each axis.
class NxBoxForceFieldShape final : public NxForceFieldShape {
public:
    NxBoxForceFieldShape(const NxBoxForceFieldShapeDesc& desc, NxForceFieldShapeGroup& group)
        : NxForceFieldShape(desc, group), m_dimensions(desc.dimensions)
    {
    }
    u32 getType() const override { return NxForceFieldShapeDesc::type_box; }
    void prepareShape() override
    {
        const nx_pose pose = getGlobalPose();
        m_center = pose.p;
        // The axes must have unit length, or the projections in contains would be scaled against
        // the half extents.
        m_rotation = px::normalized(pose.q);
        m_half = m_dimensions;
        m_axes[0] = px::rotate(m_rotation, {1, 0, 0});
        m_axes[1] = px::rotate(m_rotation, {0, 1, 0});
        m_axes[2] = px::rotate(m_rotation, {0, 0, 1});
    }
    bool contains(const px::vec3& p) const override
    {
        const px::vec3 d = p - m_center;
        for (u32 i = 0; i < 3; ++i) {
            const float along = px::dot(m_axes[i], d), e = m_half[i];
            // Both compares are strict: with half extents (1, 2, 3) an offset of (0.5, -1.9, 3)
            // along the axes is outside, as 3 < 3 fails. A zero half extent therefore holds no
            // point, and a NaN projection is outside too.
            if (!(-e < along && along < e))
                return false;
        }
        return true;
    }
    void query_geometry(px::geometry_holder& geometry, px::transform& pose) const override
    {
        geometry = px::box_geometry{m_half};
        pose = {m_rotation, m_center};
    }

private:
    px::vec3 m_center;
    px::vec3 m_half;
    px::quat m_rotation;
    px::vec3 m_axes[3];
    px::vec3 m_dimensions;
};

// Keeps the two world ends of its middle segment from prepareShape; the radius is applied only
// when a point is tested.
class NxCapsuleForceFieldShape final : public NxForceFieldShape {
public:
    NxCapsuleForceFieldShape(const NxCapsuleForceFieldShapeDesc& desc, NxForceFieldShapeGroup& group)
        : NxForceFieldShape(desc, group), m_radius(desc.radius), m_height(desc.height)
    {
    }
    u32 getType() const override { return NxForceFieldShapeDesc::type_capsule; }
    // Contains along the pose's local y axis, but gathers (query_geometry)
    // with the scene's capsule, which lies along local x: a body is pushed
    // only where both hold.
    void prepareShape() override
    {
        m_pose = getGlobalPose();
        const float h = m_height / 2;
        const px::vec3 axis = px::rotate(m_pose.q, {0, 1, 0});
        m_p0 = m_pose.p - axis * h;
        m_p1 = m_pose.p + axis * h;
    }
    bool contains(const px::vec3& p) const override
    {
        return segment_distance2(p, m_p0, m_p1) <= m_radius * m_radius;
    }
    void query_geometry(px::geometry_holder& geometry, px::transform& pose) const override
    {
        // A capsule higher than its caps are wide has no segment: a sphere
        // of its radius (the scene refuses a negative half height).
        geometry = px::capsule_geometry{m_radius, std::max(0.0f, m_height / 2 - m_radius)};
        pose = {px::normalized(m_pose.q), m_pose.p};
    }

private:
    nx_pose m_pose;
    px::vec3 m_p0, m_p1;
    float m_radius;
    float m_height;
};

// Hands the touched shapes and actors of one gathering to the group's
// lists, each once, in the order first met; kinematic bodies are never
// pushed. One query reports a shape at most once and an actor's shapes one
// after another, so a shape is looked for only among earlier queries' and
// an actor besides only at the list's end.
class touched_collector {
public:
    explicit touched_collector(NxForceFieldShapeGroup& group) : m_group(group) {}
    // Before each query of the gathering.
    void next_query()
    {
        // What lies before these marks came from earlier queries of this gathering, and only that
        // part is searched for duplicates. Without a fresh mark, something met again by the next
        // shape's query would be listed twice.
        m_shapes_before = m_group.touched_shapes.size();
        m_actors_before = m_group.touched_actors.size();
    }
    void take(px::shape& shape, px::rigid_actor& actor)
    {
        // The shape is listed before the kinematic test below, so shapes of kinematic bodies
        // appear in touched_shapes although their actors never reach touched_actors.
        if (!among_first(m_group.touched_shapes, m_shapes_before, &shape))
            m_group.touched_shapes.push_back(&shape);
        const px::rigid_dynamic* body = actor.is_rigid_dynamic();
        if (body && (body->body_flags() & px::body_flag::kinematic))
            return;
        std::vector<px::rigid_actor*>& actors = m_group.touched_actors;
        // The compare with the last entry catches the further shapes of one actor within a query;
        // the search catches an actor met by an earlier query. A second entry would push the body
        // twice.
        if ((actors.empty() || actors.back() != &actor) && !among_first(actors, m_actors_before, &actor))
            actors.push_back(&actor);
    }

private:
    // A plain loop: the earlier queries' part is mostly empty (one shape per
    // group), where std::find's unrolled setup cost more than the search.
    template <class T>
    static bool among_first(const std::vector<T*>& list, size_t count, const T* item)
    {
        for (size_t i = 0; i < count; ++i)
            if (list[i] == item)
                return true;
        return false;
    }

    NxForceFieldShapeGroup& m_group;
    size_t m_shapes_before = 0;
    size_t m_actors_before = 0;
};

// The groups of 0-13 that the field's collision group meets.
u32 query_groups(const px::filter_data& mask)
{
    // The low five bits give 0 to 31, which can lie beyond the collision table. Such a group meets
    // nothing, and the test must come before the row is addressed.
    const u32 group = mask.word0 & 0x1F;
    if (group >= uphysics::group_count)
        return 0;
    const u8* row = uphysics::get_collision_flags() + group * uphysics::group_count;
    u32 bits = 0;
    // Bit j stands for group j: a row set only at 0 and 5 gives 1 + 32 = 33.
    for (u32 j = 0; j < 14; ++j)
        if (row[j])
            bits |= 1u << j;
    return bits;
}

} // namespace

// ---- shape descriptors ----

void NxForceFieldShapeDesc::setToDefault()
{
    // The type is left alone, because createShape picks the concrete class by it.
    pose = {};
    name = nullptr;
    userData = nullptr;
}

void NxSphereForceFieldShapeDesc::setToDefault()
{
    NxForceFieldShapeDesc::setToDefault();
    radius = 1;
}

bool NxSphereForceFieldShapeDesc::isValid() const { return finite(radius) && radius > 0; }

void NxBoxForceFieldShapeDesc::setToDefault()
{
    NxForceFieldShapeDesc::setToDefault();
    dimensions = {1, 1, 1};
}

bool NxBoxForceFieldShapeDesc::isValid() const
{
    // A NaN passes the test for negative values, so the finite test is needed as well. Zero is
    // accepted.
    for (u32 i = 0; i < 3; ++i)
        if (!finite(dimensions[i]) || dimensions[i] < 0)
            return false;
    return true;
}

void NxCapsuleForceFieldShapeDesc::setToDefault()
{
    NxForceFieldShapeDesc::setToDefault();
    radius = 1;
    height = 1;
}

bool NxCapsuleForceFieldShapeDesc::isValid() const
{
    // The finite tests are there for infinity, which is also greater than 0.
    return finite(radius) && radius > 0 && finite(height) && height > 0;
}

// ---- shapes ----

NxForceFieldShape::NxForceFieldShape(const NxForceFieldShapeDesc& desc, NxForceFieldShapeGroup& group)
    : m_pose(desc.pose), m_field(group.getForceField()), m_group(group)
{
}

nx_pose NxForceFieldShape::getGlobalPose() const
{
    // Set once, when the shape is made: a shape of a field's include group follows that field,
    // while a shape of any other group stays at its own pose whichever fields use the group.
    if (!m_field)
        return m_pose;
    return m_field->world_pose() * m_pose;
}

// ---- shape groups ----

NxForceFieldShapeGroup::NxForceFieldShapeGroup(px::scene& scene, u32 flags, NxForceField* field)
    : m_flags(flags), m_include(field != nullptr), m_scene(scene)
{
    // This must be in place before the first createShape, since each shape asks the group for its
    // field when it is constructed.
    if (field)
        m_fields.push_back(field);
}

NxForceFieldShapeGroup::~NxForceFieldShapeGroup()
{
    // Deletes the shapes but does not unlink the group from its fields, so it has to be removed
    // from them first.
    for (NxForceFieldShape* shape : m_shapes)
        delete shape;
}

NxForceFieldShape* NxForceFieldShapeGroup::createShape(const NxForceFieldShapeDesc& desc)
{
    NxForceFieldShape* shape = nullptr;
    // The casts are unchecked: the type value must match the descriptor's real class.
    switch (desc.type) {
    case NxForceFieldShapeDesc::type_capsule:
        shape = new NxCapsuleForceFieldShape(static_cast<const NxCapsuleForceFieldShapeDesc&>(desc), *this);
        break;
    case NxForceFieldShapeDesc::type_box:
        shape = new NxBoxForceFieldShape(static_cast<const NxBoxForceFieldShapeDesc&>(desc), *this);
        break;
    case NxForceFieldShapeDesc::type_sphere:
        shape = new NxSphereForceFieldShape(static_cast<const NxSphereForceFieldShapeDesc&>(desc), *this);
        break;
    default:
        // Leaves before the push_back, so the list never holds a null shape.
        return nullptr;
    }
    m_shapes.push_back(shape);
    return shape;
}

void NxForceFieldShapeGroup::releaseShape(NxForceFieldShape& shape)
{
    // Looked up before anything is deleted, so a shape owned by another group survives the call.
    auto at = std::find(m_shapes.begin(), m_shapes.end(), &shape);
    if (at == m_shapes.end())
        return;
    m_shapes.erase(at);
    delete &shape;
}

NxForceFieldShape* NxForceFieldShapeGroup::getNextShape()
{
    // The iterator is the index of the shape last handed out, -1 at the start. With two shapes it
    // hands out 0, then 1, then null until it is reset.
    if (m_iterator + 1 >= s32(m_shapes.size()))
        return nullptr;
    return m_shapes[++m_iterator];
}

bool NxForceFieldShapeGroup::contains(const px::vec3& p) const
{
    // The volume is the union of the shapes; a group without shapes holds no point.
    for (const NxForceFieldShape* shape : m_shapes)
        if (shape->contains(p))
            return true;
    return false;
}

// ---- fields ----

NxForceField::NxForceField(px::scene& scene) : m_scene(scene)
{
    // Flags of 0 make it an include group, and it stays at index 0: sorting and removal both start
    // at index 1.
    m_groups.push_back(new NxForceFieldShapeGroup(scene, 0, this));
}

NxForceField::~NxForceField()
{
    NxForceFieldShapeGroup* include = m_groups[0];
    // The further groups are reached through their pointers here, so they must still exist when
    // the field is destroyed. Each forgets the field but is not deleted.
    for (size_t i = 1; i < m_groups.size(); ++i)
        std::erase(m_groups[i]->m_fields, this);
    m_groups.clear();
    delete include;
}

void NxForceField::addShapeGroup(NxForceFieldShapeGroup& group)
{
    // Linked on both sides, so that either can be found from the other. Duplicates are not looked
    // for: a group added twice is walked twice in a step.
    m_groups.push_back(&group);
    group.m_fields.push_back(this);
    m_groups_sorted = false;
}

void NxForceField::removeShapeGroup(NxForceFieldShapeGroup& group)
{
    // Starting behind index 0 keeps the field's own include group from being removed.
    auto at = std::find(m_groups.begin() + 1, m_groups.end(), &group);
    if (at != m_groups.end()) {
        m_groups.erase(at);
        std::erase(group.m_fields, this);
    }
    // Sorting again also recomputes m_further_includes, which may no longer hold once an include
    // group has gone.
    m_groups_sorted = false;
}

NxForceFieldShapeGroup* NxForceField::getNextShapeGroup()
{
    // Counts from the first further group: with three groups in all it hands out index 1, then 2,
    // then null. A step may reorder the groups, so a walk should not span one.
    if (m_group_iterator + 2 >= s32(m_groups.size()))
        return nullptr;
    return m_groups[1 + ++m_group_iterator];
}

nx_pose NxForceField::world_pose() const
{
    if (!m_actor)
        return m_pose;
    px::scene_read_lock hold(m_actor->get_scene());
    return m_actor->global_pose() * m_pose;
}

NxForceField* nx_ff_create(px::scene& scene, const NxForceFieldDesc& desc)
{
    NxForceField* field = new NxForceField(scene);
    // The order of pose, actor and shapes does not matter for placement, as the shapes take their
    // world pose anew in each step.
    field->setPose(desc.pose);
    field->setActor(desc.actor);
    field->setGroupsMask(desc.groupsMask);
    field->setCoordinates(desc.coordinates);
    field->setForceFieldKernel(desc.kernel);
    field->setFlags(desc.flags);
    field->setFluidType(desc.fluidType);
    field->setClothType(desc.clothType);
    field->setSoftBodyType(desc.softBodyType);
    field->setRigidBodyType(desc.rigidBodyType);
    // Null entries are skipped, here and among the groups below.
    for (const NxForceFieldShapeDesc* shape : desc.includeGroupShapes)
        if (shape)
            field->getIncludeShapeGroup().createShape(*shape);
    for (NxForceFieldShapeGroup* group : desc.shapeGroups)
        if (group)
            field->addShapeGroup(*group);
    field->userData = desc.userData;
    return field;
}

void nx_ff_release(NxForceField* field) { delete field; }

// ---- the step ----

void NxForceField::gather_touched(NxForceFieldShapeGroup& group)
{
    // Cleared first, so that a group touching nothing now does not keep bodies or fluids of the
    // previous step.
    group.touched_shapes.clear();
    group.touched_actors.clear();
    group.touched_fluids.clear();
    const u32 groups = query_groups(m_groups_mask);
    touched_collector collector(group);
    for (const NxForceFieldShape* shape : group.m_shapes) {
        px::geometry_holder geometry;
        px::transform pose;
        shape->query_geometry(geometry, pose);
        {
            // Held over the query and the reading of its touches, which point into the scene;
            // released before the fluids, which take their own locks.
            px::scene_read_lock hold(&m_scene);
            collector.next_query();
            const u32 count = overlap_dynamics(geometry, pose, groups);
            for (u32 i = 0; i < count; ++i)
                collector.take(*m_touches[i].hit_shape, *m_touches[i].actor);
        }
        gather_fluids(group, geometry, pose);
    }
}

u32 NxForceField::overlap_dynamics(const px::geometry_holder& geometry, const px::transform& pose, u32 groups)
{
    const u16 flags = px::query_flag::dynamics;
    u32 count = m_scene.overlap_groups(geometry, pose, groups, flags, m_touches.data(), u32(m_touches.size()));
    // The query can report more touches than it had room for. With room for 64 and 90 reported,
    // the list grows to 90 and the query is repeated; the caller's read lock keeps the scene
    // unchanged between the two.
    if (count > m_touches.size()) {
        m_touches.resize(count);
        count = m_scene.overlap_groups(geometry, pose, groups, flags, m_touches.data(), count);
    }
    return count;
}

void NxForceField::gather_fluids(NxForceFieldShapeGroup& group, const px::geometry_holder& geometry,
                                 const px::transform& pose)
{
    for (nx_fluid_base* fluid : m_fluids) {
        fluid->read_lock();
        const u32 valid = fluid->valid_particles_count();
        fluid->read_unlock();
        // A fluid touched by several shapes of the group is listed once, or its particles would be
        // pushed once per shape.
        if (valid == 0 || std::find(group.touched_fluids.begin(), group.touched_fluids.end(), fluid) !=
                              group.touched_fluids.end())
            continue;
        px::bounds3 bounds;
        {
            px::scene_read_lock hold(&m_scene);
            bounds = fluid->world_bounds(1.01f);
        }
        // A minimum above the maximum marks empty bounds, which would give negative half extents.
        if (!finite_bounds(bounds) || bounds.min.x > bounds.max.x)
            continue;
        // Only the bounding box is tested here; push_fluid decides for the single particles.
        if (px::overlap(px::box_geometry{(bounds.max - bounds.min) * 0.5f}, {{}, (bounds.min + bounds.max) * 0.5f},
                        geometry, pose))
            group.touched_fluids.push_back(fluid);
    }
}

void NxForceField::sort_groups()
{
    if (m_groups_sorted)
        return;
    m_groups_sorted = true;
    m_further_includes = false;
    size_t next = 1;
    // Each include group is swapped to the next front place. With excludes X and Y, the order own,
    // X, A, B, Y becomes own, A, X, B, Y and then own, A, B, X, Y. Include groups keep their order
    // among themselves; exclude groups may not.
    for (size_t i = 1; i < m_groups.size(); ++i) {
        if (m_groups[i]->is_exclude())
            continue;
        std::swap(m_groups[next], m_groups[i]);
        ++next;
        m_further_includes = true;
    }
}

bool NxForceField::contains_all(const px::bounds3& b, u32 group) const
{
    // A false answer loses no push: push_fluid then tests each particle by itself.
    if (m_further_includes)
        return false;
    const NxForceFieldShapeGroup& g = *m_groups[group];
    for (u32 corner = 0; corner < 8; ++corner) {
        // The bits of the number choose minimum or maximum per axis: corner 5 is max x, min y, max
        // z.
        const px::vec3 p{corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                         corner & 4 ? b.max.z : b.min.z};
        if (!g.contains(p))
            return false;
    }
    return true;
}

bool NxForceField::evaluate_kernel(px::vec3& force, px::vec3& torque, const px::vec3& position,
                                   const px::vec3& velocity) const
{
    // The linear kernel's class is final, so this call can be bound without the virtual table. The
    // kernel must not be null here; simulate returns earlier when it is.
    return m_linear_kernel ? m_linear_kernel->evaluate(force, torque, position, velocity)
                           : m_kernel->evaluate(force, torque, position, velocity);
}

void NxForceField::evaluate(px::vec3& force, px::vec3& torque, const nx_pose& world, const px::vec3& p,
                            const px::vec3& v) const
{
    // A position loses the field's origin and its rotation, a velocity only the rotation. The
    // field's own motion is not subtracted.
    const px::vec3 q = px::rotate_inv(world.q, p - world.p);
    const px::vec3 u = px::rotate_inv(world.q, v);
    px::vec3 f, t;
    NxForceFieldCoordinates c = m_coordinates;
    // A kernel of type 1 gets the Cartesian treatment in a toroidal field, which also keeps its
    // torque; the toroidal case drops it.
    if (c == NX_FFC_TOROIDAL && m_kernel->getType() == 1)
        c = NX_FFC_CARTESIAN;
    switch (c) {
    case NX_FFC_CARTESIAN:
        if (!evaluate_kernel(f, t, q, u))
            break;
        force = px::rotate(world.q, f);
        torque = px::rotate(world.q, t);
        return;
    case NX_FFC_SPHERICAL: {
        // For q = (0,3,4) and u = (0,0,5) the distance is 5, the direction (0, 0.6, 0.8) and the
        // radial speed 4. A kernel force of -10 along x then becomes (0, -6, -8). Within about
        // 0.0001 of the centre the direction is zero, and so are force and torque, whatever the
        // kernel answers.
        const float r2 = px::dot(q, q);
        const float r = r2 > 1e-8f ? std::sqrt(r2) : 0;
        const px::vec3 d = r2 > 1e-8f ? q * (1 / r) : px::vec3{};
        if (!evaluate_kernel(f, t, {r, 0, 0}, {px::dot(d, u), 0, 0}))
            break;
        const px::vec3 wd = px::rotate(world.q, d);
        force = wd * f.x;
        torque = wd * t.x;
        return;
    }
    case NX_FFC_CYLINDRICAL: {
        // For q = (3,7,4) the radius is 5, er is (0.6, 0, 0.8) and et is (-0.8, 0, 0.6). Close to
        // the axis both are zero, so only the part along y remains. The kernel gets no angle: the
        // third position component is 0.
        const float rho = std::sqrt(q.x * q.x + q.z * q.z);
        const bool off_axis = rho > 1e-4f;
        const float cx = off_axis ? q.x / rho : 0, cz = off_axis ? q.z / rho : 0;
        const px::vec3 er{cx, 0, cz}, ey{0, 1, 0}, et{-cz, 0, cx};
        if (!evaluate_kernel(f, t, {off_axis ? rho : 0, q.y, 0}, {px::dot(u, er), u.y, px::dot(u, et)}))
            break;
        force = px::rotate(world.q, er * f.x + ey * f.y + et * f.z);
        torque = px::rotate(world.q, er * t.x + ey * t.y + et * t.z);
        return;
    }
    case NX_FFC_TOROIDAL:
        if (!evaluate_kernel(f, t, q, u))
            break;
        force = px::rotate(world.q, f);
        torque = {};
        return;
    }
    // Reached when the kernel answers false or the coordinates are none of the four, so the
    // outputs are written on every path.
    force = {};
    torque = {};
}

void NxForceField::push_rigid(NxForceFieldShapeGroup& group, const nx_pose& world)
{
    if (m_rigid_body_type == NX_FF_TYPE_NO_INTERACTION)
        return;
    // Plain force applies only to the OTHER type without mass scaling; every other acting type
    // gives accelerations, independent of mass. With scaling, a force of 8 on a mass of 4 is given
    // as an acceleration of 2, while the torque goes in undivided as an angular acceleration.
    const bool mass_scaling = m_rigid_body_type == NX_FF_TYPE_OTHER && (m_flags & nx_ff_flag::rigid_mass_scaling);
    const px::force_mode mode = m_rigid_body_type == NX_FF_TYPE_OTHER && !mass_scaling ? px::force_mode::force
                                                                                      : px::force_mode::acceleration;
    // Every body's state is read under one read lock and every push given
    // under one write lock: the same forces as a lock pair per body.
    m_pushes.clear();
    {
        px::scene_read_lock hold(&m_scene);
        for (px::rigid_actor* actor : group.touched_actors) {
            px::rigid_dynamic* body = actor->is_rigid_dynamic();
            // The actor that carries the field is not pushed by it.
            if (!body || actor == m_actor)
                continue;
            const px::vec3 p = body_com(*actor);
            // Touching a shape is not enough: the centre of mass must be inside. A body whose
            // centre lies in two include groups is pushed by each of them.
            if (!group.contains(p))
                continue;
            // Evaluated in place: a record built on the stack and copied in
            // would be read back across the narrower stores that filled it.
            rigid_push& push = m_pushes.emplace_back(rigid_push{body, {}, {}});
            evaluate(push.force, push.torque, world, p, body->linear_velocity());
            const float mass = mass_scaling ? body->mass() : 0;
            // A mass of 0 also stands for no scaling, and the test avoids a division by zero.
            if (mass != 0)
                push.force = push.force * (1 / mass);
        }
    }
    if (m_pushes.empty())
        return;
    // A zero torque given as a force leaves the body's torque sum as it
    // was, to the bit (a sum that starts at +0 never becomes -0, and a zero
    // added to anything else keeps it), and waking twice wakes once: such a
    // push is its force alone.
    px::scene_write_lock hold(&m_scene);
    for (const rigid_push& push : m_pushes) {
        if (mode == px::force_mode::force && push.torque == px::vec3{}) {
            push.body->add_force(push.force, mode, true);
            continue;
        }
        push.body->add_force(push.force, mode, false);
        push.body->add_torque(push.torque, mode, true);
    }
}

void NxForceField::push_fluid(u32 group_index, nx_fluid_base& fluid, const nx_pose& world, float dt)
{
    const NxForceFieldShapeGroup& group = *m_groups[group_index];
    const px::force_mode mode = m_fluid_type == NX_FF_TYPE_OTHER && !(m_flags & nx_ff_flag::fluid_scaling_off)
                                    ? px::force_mode::impulse
                                    : px::force_mode::force;
    // Held until after add_forces, because the particle pointers are read in between; each early
    // return has to release it.
    fluid.read_lock();
    const u32 valid = fluid.valid_particles_count();
    if (valid == 0) {
        fluid.read_unlock();
        return;
    }
    px::bounds3 bounds;
    u16 filtered = 0;
    {
        px::scene_read_lock hold(&m_scene);
        bounds = fluid.world_bounds(1.01f);
        const px::scene_desc& desc = m_scene.desc();
        u16 pair_flags = 0;
        // Any non-zero answer of the scene's filter shader keeps the field off this fluid. Without
        // a shader nothing is filtered.
        if (desc.shader)
            filtered = desc.shader(fluid.is_fluid() ? nx_attribute_particle_fluid : nx_attribute_particle_system,
                                   fluid.simulation_filter_data(), nx_attribute_force_field, m_groups_mask,
                                   pair_flags, desc.shader_constants, desc.shader_constants_size);
    }
    if (filtered != 0) {
        fluid.read_unlock();
        return;
    }
    const bool all_inside = contains_all(bounds, group_index);
    // Room for every valid particle; fewer may be filled, as particles outside the group are left
    // out.
    m_particles.assign(valid, p_upd{});
    u32 filled = 0, seen = 0;
    const u8* positions = reinterpret_cast<const u8*>(fluid.positions());
    const u8* velocities = reinterpret_cast<const u8*>(fluid.velocities());
    const u32 all = fluid.all_particles_count();
    // Valid particles can lie scattered among unused slots. With slots 0 and 3 valid, the loop
    // stops after slot 3 instead of running to the end.
    for (u32 j = 0; j < all && seen < valid; ++j) {
        if (!fluid.particle_is_valid(j))
            continue;
        ++seen;
        // The strides are in bytes, so the addressing is done on byte pointers.
        const float* pp = reinterpret_cast<const float*>(positions + size_t(j) * fluid.positions_stride());
        const float* vv = reinterpret_cast<const float*>(velocities + size_t(j) * fluid.velocities_stride());
        const px::vec3 p{pp[0], pp[1], pp[2]};
        if (!all_inside && !group.contains(p))
            continue;
        p_upd& record = m_particles[filled++];
        record.index = j;
        px::vec3 torque;
        evaluate(record.force, torque, world, p, {vv[0], vv[1], vv[2]});
        // As an impulse, a force of 10 over a substep of 0.02 s is 0.2. The torque is dropped,
        // since a particle is only moved.
        record.force = record.force * dt;
    }
    if (filled > 0) {
        px::scene_write_lock hold(&m_scene);
        // Indices and forces lie interleaved in one array, so the record size serves as the stride
        // of both.
        fluid.add_forces(filled, &m_particles[0].index, &m_particles[0].force, sizeof(p_upd), mode);
    }
    fluid.read_unlock();
}

void NxForceField::simulate(float dt)
{
    {
        // For a field riding on an actor, getGlobalPose takes the read lock again inside this one,
        // so the lock has to allow nested reads.
        px::scene_read_lock hold(&m_scene);
        for (NxForceFieldShapeGroup* group : m_groups)
            for (NxForceFieldShape* shape : group->m_shapes)
                shape->prepareShape();
    }
    nx_fluid_list(m_scene, m_fluids);
    size_t touched = 0;
    for (NxForceFieldShapeGroup* group : m_groups) {
        gather_touched(*group);
        touched += group->touched_actors.size() + group->touched_fluids.size();
    }
    // Tested only after the gathering, so the touched lists are up to date even in a step without
    // a kernel.
    if (touched == 0 || !m_kernel)
        return;
    const nx_pose world = world_pose();
    // Must come before the walk, which stops at the first exclude group, and before contains_all,
    // which relies on the flag set here.
    sort_groups();
    if (m_kernel->getType() == 0) {
        m_kernel->set_coordinates(m_coordinates);
        // A changed counter is what lets the kernel's update see that there is something to copy.
        ++m_kernel->change_counter;
    }
    for (u32 i = 0; i < m_groups.size() && !m_groups[i]->is_exclude(); ++i) {
        NxForceFieldShapeGroup& group = *m_groups[i];
        push_rigid(group, world);
        if (m_fluid_type != NX_FF_TYPE_NO_INTERACTION)
            for (nx_fluid_base* fluid : group.touched_fluids)
                push_fluid(i, *fluid, world, dt);
    }
}
