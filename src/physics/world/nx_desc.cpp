/*
 * Builds actors, shapes and materials from plain records and holds the small helpers around them.
 * create_nx_actor is the way in: it turns a collection record into a plain one where needed, then
 * nx_create_actor builds the actor with its shapes outside the lock and sets the mass and inserts
 * it under the scene's write lock. Shapes have to be on the actor before the mass is set, because
 * the inertia is computed from them. Materials are looked up by value across the whole SDK before
 * a new one is made. The rest converts poses, finds bones by actor name, tests segments against
 * triangle lists and copies shape records; nothing here keeps state between calls.
 */
#include "physics/world/nx_desc.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "uRender/models/soft_model.h"

namespace {

px::vec3 vec_of(const _vector& v)
{
    return {v.x, v.y, v.z};
}

} // namespace

px::transform pose_of(const _matrix& m)
{
    // The matrix's rows are the rotated axes, so row i becomes the first column of the usual
    // column-vector rotation matrix; swapping the two readings would give the inverse rotation.
    const float r00 = m.i.x, r10 = m.i.y, r20 = m.i.z;
    const float r01 = m.j.x, r11 = m.j.y, r21 = m.j.z;
    const float r02 = m.k.x, r12 = m.k.y, r22 = m.k.z;
    const float trace = r00 + r11 + r22;
    px::quat q;
    // Each branch divides by four times the quaternion component it takes as the largest, so the
    // divisor stays well away from zero. Identity has trace 3, s = 4 and w = 1; a half turn about
    // x has trace -1, takes the r00 branch, and gets s = 4 and x = 1.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1) * 2;
        q = {(r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s, s / 4};
    } else if (r00 > r11 && r00 > r22) {
        const float s = std::sqrt(1 + r00 - r11 - r22) * 2;
        q = {s / 4, (r01 + r10) / s, (r02 + r20) / s, (r21 - r12) / s};
    } else if (r11 > r22) {
        const float s = std::sqrt(1 + r11 - r00 - r22) * 2;
        q = {(r01 + r10) / s, s / 4, (r12 + r21) / s, (r02 - r20) / s};
    } else {
        const float s = std::sqrt(1 + r22 - r00 - r11) * 2;
        q = {(r02 + r20) / s, (r12 + r21) / s, s / 4, (r10 - r01) / s};
    }
    // Normalising removes what rounding or a slightly scaled matrix leaves in the quaternion; any
    // scale in the rows is lost, as a transform has no place for it.
    return {px::normalized(q), vec_of(m.c)};
}

_matrix matrix_of(const px::transform& t)
{
    // Rotating the unit axes gives the rows directly, the reverse of the reading in pose_of. The
    // last column is 0, 0, 0, 1, with the position in row c.
    const px::vec3 x = px::rotate(t.q, {1, 0, 0}), y = px::rotate(t.q, {0, 1, 0}), z = px::rotate(t.q, {0, 0, 1});
    return {{x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0}, {t.p.x, t.p.y, t.p.z, 1}};
}

namespace {

// The plain record of a collection's actor record.
void convert_collection_actor(const NxuActorDesc& from, NX_ACTOR_DESC& to)
{
    to.global_pose = pose_of(from.pose);
    // Clears the visualization flag that a plain record carries by default.
    to.actor_flags = 0;
    to.value = from.value;
    to.name = from.name;
    to.user_data = from.user_data;
    // Only the pointers are copied: the shapes still belong to the collection record, which has to
    // outlive the plain one. When the list refuses an entry, the actor is built with those already
    // taken.
    for (NX_SHAPE_DESC* s : from.shapes)
        if (!to.shapes.push_back(s)) {
            rlog("! physics: actor %s keeps only %u of its shapes", from.name ? from.name : "", to.shapes.size());
            break;
        }
    // Without a body the mass, damping and wake-up fields keep their defaults, which creation does
    // not read for a static actor.
    if (!from.has_body) {
        to.type = NX_ACTOR_DESC::type_static;
        return;
    }
    to.type = NX_ACTOR_DESC::type_dynamic;
    to.mass = from.mass;
    to.mass_space_inertia = from.mass_space_inertia;
    to.angular_damping = from.angular_damping;
    to.angular_velocity = from.angular_velocity;
    to.linear_damping = from.linear_damping;
    to.max_angular_velocity = from.max_angular_velocity;
    to.wake_up_counter = from.wake_up_counter;
    // The trip through a transform leaves a pure rotation and position, dropping any scale in the
    // stored matrix.
    to.mass_local_pose = matrix_of(pose_of(from.mass_local_pose));
    to.body_flags = from.kinematic ? px::body_flag::kinematic : 0;
    if (from.kinematic)
        to.actor_flags |= px::actor_flag::disable_gravity;
}

// Needs the body's shapes attached already, as mass and inertia are worked out from them. A
// positive mass is used as given; otherwise the mass follows from the density. Only the position
// of mass_local_pose is used, as the centre of mass.
void set_up_mass(px::rigid_dynamic& body, const NX_ACTOR_DESC& desc)
{
    const px::vec3 center = vec_of(desc.mass_local_pose.c);
    if (desc.mass > 0)
        px::set_mass_and_update_inertia(body, desc.mass, &center);
    else
        px::update_mass_and_inertia(body, desc.density, &center);
    const bool kinematic = desc.body_flags & px::body_flag::kinematic;
    // The negated test also catches a NaN counter. Kinematic bodies are left alone.
    if (!kinematic && !(desc.wake_up_counter > 0))
        body.set_wake_counter(0);
}

} // namespace

// ---- shapes ----

void NX_SHAPE_DESC::setToDefault(const px::tolerances_scale&)
{
    // These values repeat the field initialisers in the header, so a change has to be made in both
    // places. The scale argument is not used.
    contact_offset = 0.005f;
    flags = px::shape_flag::simulation | px::shape_flag::scene_query;
    local_pose = {};
    material = nullptr;
    rest_offset = 0;
    user_data = nullptr;
    name = nullptr;
}

px::shape* nx_create_shape(px::rigid_actor& actor, const NX_SHAPE_DESC& desc)
{
    // The shape is created with all three flags, and set_flags below replaces them with the
    // record's own.
    constexpr u8 creation_flags =
        px::shape_flag::simulation | px::shape_flag::scene_query | px::shape_flag::visualization;
    px::shape* shape = actor.create_shape(desc.geometry(), desc.material, creation_flags, desc.local_pose);
    if (!shape)
        return nullptr;
    // Offsets are applied only when the contact offset is above both zero and the rest offset;
    // otherwise the shape keeps those it was created with. A record with 0.005 and 0 passes, one
    // with 0 and 0 does not.
    if (desc.contact_offset > desc.rest_offset && desc.contact_offset > 0) {
        shape->set_contact_offset(desc.contact_offset);
        shape->set_rest_offset(desc.rest_offset);
    }
    shape->set_flags(desc.flags);
    shape->set_name(desc.name);
    shape->set_simulation_filter_data(desc.simulation_filter);
    // Scene queries get the same filter words as the simulation; the record's query_filter is not
    // read here.
    shape->set_query_filter_data(desc.simulation_filter);
    shape->user_data = desc.user_data;
    return shape;
}

// ---- actors ----

px::rigid_actor* nx_create_actor(px::scene& scene, const NX_ACTOR_DESC& desc, const char* name)
{
    px::physics& sdk = scene.get_physics();
    px::rigid_actor* actor = nullptr;
    px::rigid_dynamic* body = nullptr;
    if (desc.type == NX_ACTOR_DESC::type_static) {
        actor = sdk.create_rigid_static(desc.global_pose);
    } else if (desc.type == NX_ACTOR_DESC::type_dynamic) {
        // `body` stays null for a static actor and later decides whether a mass is set.
        actor = body = sdk.create_rigid_dynamic(desc.global_pose);
        body->set_angular_damping(desc.angular_damping);
        body->set_angular_velocity(desc.angular_velocity);
        body->set_linear_damping(desc.linear_damping);
        body->set_linear_velocity(desc.linear_velocity);
        body->set_max_angular_velocity(desc.max_angular_velocity);
        body->set_body_flags(desc.body_flags);
    } else {
        rlog("!P physics: an actor record of type %u cannot be created (%s)", desc.type, name ? name : "");
        return nullptr;
    }
    actor->set_actor_flags(desc.actor_flags);
    // The name comes from the argument, not from desc.name.
    actor->set_name(name);
    actor->user_data = desc.user_data;
    for (const NX_SHAPE_DESC* shape : desc.shapes)
        nx_create_shape(*actor, *shape);
    // Held until return, so mass and insertion form one step for other threads that use the scene
    // lock.
    px::scene_write_lock hold(&scene);
    if (body)
        set_up_mass(*body, desc);
    scene.add_actor(*actor);
    return actor;
}

px::rigid_actor* create_nx_actor(px::scene& scene, const NX_ACTOR_DESC& desc, const char* name, int, int)
{
    px::rigid_actor* actor = nullptr;
    // The type tag alone decides the cast, so a record marked type_collection must really be an
    // NxuActorDesc. `plain` lives only as long as this block; the actor is complete before it
    // goes.
    if (desc.type == NX_ACTOR_DESC::type_collection) {
        NX_ACTOR_DESC plain;
        convert_collection_actor(static_cast<const NxuActorDesc&>(desc), plain);
        actor = nx_create_actor(scene, plain, name);
    } else {
        actor = nx_create_actor(scene, desc, name);
    }
    if (!actor)
        return nullptr;
    // nx_create_actor has released its own lock by now, and the actor is already in the scene, so
    // changing its shapes needs the lock again.
    px::scene_write_lock hold(&scene);
    px::shape* shapes[16];
    // Walks the shapes in batches of 16 until a batch comes back empty: 20 shapes give 16, then 4,
    // then 0.
    for (u32 start = 0, count; (count = actor->shapes(shapes, 16, start)) != 0; start += count)
        for (u32 i = 0; i < count; ++i)
            shapes[i]->set_flag(px::shape_flag::visualization, false);
    return actor;
}

// ---- materials ----

namespace {

// Equal flags, combine modes and exactly equal frictions and restitution.
template <class Material>
bool same_values(const NX_MTRL_DESC& a, const Material& b)
{
    // Floats are compared exactly, so 0.5 and 0.5001 are different materials and a NaN never
    // matches. The anisotropy direction, the _v frictions and the user data are not compared.
    return a.flags == b.flags && a.dynamic_friction == b.dynamic_friction && a.friction_combine == b.friction_combine &&
           a.restitution == b.restitution && a.restitution_combine == b.restitution_combine &&
           a.static_friction == b.static_friction;
}

} // namespace

bool nx_mtrls_is_eqval(const NX_MTRL_DESC& a, const NX_MTRL_DESC& b)
{
    return same_values(a, b);
}

bool nx_mtrls_is_eqval(const NX_MTRL_DESC& a, const px::material& b)
{
    return same_values(a, b);
}

px::material* get_nx_material(px::scene& scene, const NX_MTRL_DESC& desc)
{
    px::physics& sdk = scene.get_physics();
    // Searches every material of the SDK, not just those used in this scene, and returns the first
    // match in list order.
    px::material* batch[16];
    for (u32 start = 0, count; (count = sdk.materials(batch, 16, start)) != 0; start += count)
        for (u32 i = 0; i < count; ++i)
            if (nx_mtrls_is_eqval(desc, *batch[i]))
                return batch[i];
    return nullptr;
}

px::material* create_nx_material(px::scene& scene, const NX_MTRL_DESC& desc)
{
    // The result may already be in use elsewhere, so changing its fields later changes the surface
    // of all its users. Callers wanting other values should ask with another record.
    if (px::material* shared = get_nx_material(scene, desc))
        return shared;
    px::material* m = scene.get_physics().create_material(desc.static_friction, desc.dynamic_friction, desc.restitution);
    if (!m)
        return nullptr;
    m->flags = desc.flags;
    m->friction_combine = desc.friction_combine;
    m->restitution_combine = desc.restitution_combine;
    return m;
}

// ---- small functions ----

void get_actor_bounds(const px::rigid_actor& actor, _aabb3& out)
{
    // The lambda confines the read lock to the query itself; the copy into `out` runs without it.
    const px::bounds3 b = [&] {
        px::scene_read_lock hold(actor.get_scene());
        return actor.world_bounds(1.01f);
    }();
    out.min = {b.min.x, b.min.y, b.min.z, 0};
    out.max = {b.max.x, b.max.y, b.max.z, 0};
}

float get_comb_param(float a, float b, px::combine_mode mode)
{
    // For 0.4 and 0.8 the modes give 0.6 for average, 0.4 for min, 0.32 for multiply and 0.8 for
    // max; a mode outside the enum gives 0.
    switch (mode) {
    case px::combine_mode::average:
        return (a + b) / 2;
    case px::combine_mode::min:
        return std::min(a, b);
    case px::combine_mode::multiply:
        return a * b;
    case px::combine_mode::max:
        return std::max(a, b);
    }
    return 0;
}

u16 bone_id(const uskeleton::skeleton_value* skeleton, const str_shared& actor_name)
{
    constexpr u32 suffix = 9;
    // An unnamed actor is not reported; the failures further down are logged.
    if (!actor_name.size())
        return 0xFFFF;
    // Used only in the log lines: the physics shell's name if there is one, else the skeleton's
    // own.
    const char* model = skeleton ? (skeleton->physics_shell.size() ? skeleton->physics_shell.c_str()
                                                                   : skeleton->name.c_str())
                                 : "";
    char buffer[256];
    const u32 length = std::min<u32>(actor_name.size(), sizeof(buffer) - 1);
    std::copy_n(actor_name.c_str(), length, buffer);
    buffer[length] = 0;
    // A name of nine characters or fewer would leave no bone name once the suffix is cut.
    if (length <= suffix) {
        rlog("E1 PhysX: can't find bone for actor! Actor's name: [%s], ph model: [%s]", buffer, model);
        return 0xFFFF;
    }
    // Cutting nine characters turns "Bip01_Head_shape_01" into "Bip01_Head", and the loop below
    // makes it "bip01_head". Only ASCII letters are lowered.
    buffer[length - suffix] = 0;
    for (char* c = buffer; *c; ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = char(*c - 'A' + 'a');
    const str_shared bone(buffer);
    const uskeleton::nb_pair* entry = skeleton ? uskeleton::find_nb(skeleton->bone_index, bone) : nullptr;
    if (!entry) {
        rlog("E1 PhysX: can't find bone for actor! Required bone: [%s], ph model: [%s]", buffer, model);
        return 0xFFFF;
    }
    // The flag bit shares the id's word and has to be masked off to leave the bone number.
    return u16(entry->id & ~uskeleton::nb_flag);
}

// ---- rays against triangle lists ----

namespace {

// The triangle test of the ray tests below. The hit must lie on the
// segment: a triangle behind the origin or past the end is missed.
bool segment_hits(const px::vec3& origin, const px::vec3& segment, const px::vec3& p0, const px::vec3& p1,
                  const px::vec3& p2)
{
    // This is the Möller–Trumbore test: u and v are the hit's weights along the two edges from p0.
    const px::vec3 e1 = p1 - p0, e2 = p2 - p0;
    const px::vec3 p = px::cross(segment, e2);
    const float det = px::dot(e1, p);
    // A determinant near zero means the segment runs parallel to the triangle or the triangle has
    // no area. Taking the absolute value lets both faces be hit.
    if (std::fabs(det) < 1.1920929e-7f)
        return false;
    const px::vec3 t = origin - p0;
    const float u = px::dot(t, p) / det;
    if (u < 0 || u > 1)
        return false;
    const px::vec3 q = px::cross(t, e1);
    const float v = px::dot(q, segment) / det;
    if (v < 0 || u + v > 1)
        return false;
    // The segment is not normalised, so this is a fraction of its length: 0.3 on a segment of 10
    // is a hit 3 units from the origin.
    const float along = px::dot(e2, q) / det;
    return along >= 0 && along <= 1;
}

// Returns the first hit in index order, which need not be the nearest. `corner` maps an index to a
// point in the space of origin and direction, so vertices are transformed only for triangles
// actually tested. `direction` should have unit length for `length` to be a distance. On a miss,
// `index` and `point` are left untouched.
template <class Corner>
bool first_triangle_hit(const u16* indices, u32 index_count, const px::vec3& origin, const px::vec3& direction,
                        float length, u32& index, px::vec3& point, Corner&& corner)
{
    const px::vec3 segment = direction * length;
    // An incomplete last triangle is ignored: seven indices are read as two triangles.
    for (u32 i = 0; i + 2 < index_count; i += 3) {
        const px::vec3 a = corner(indices[i]), b = corner(indices[i + 1]), c = corner(indices[i + 2]);
        if (!segment_hits(origin, segment, a, b, c))
            continue;
        // This is the vertex number of the triangle's first corner, not the triangle's position in
        // the list.
        index = indices[i];
        point = (a + b + c) * (1.0f / 3.0f);
        return true;
    }
    return false;
}

} // namespace

bool raycast_tri_array(const vformat::v_soft_vertex* vertices, const u16* indices, u32 index_count,
                       const px::vec3& origin, const px::vec3& direction, float length, u32& index, px::vec3& point)
{
    return first_triangle_hit(indices, index_count, origin, direction, length, index, point, [&](u16 i) {
        const vformat::v_soft_vertex& v = vertices[i];
        return px::vec3{v.x, v.y, v.z};
    });
}

bool raycast_tri_array(const px::vec3* vertices, const u16* indices, u32 index_count, const _matrix& pose,
                       const px::vec3& scale, const px::vec3& origin, const px::vec3& direction, float length,
                       u32& index, px::vec3& point)
{
    return first_triangle_hit(indices, index_count, origin, direction, length, index, point, [&](u16 i) {
        // Scaling comes first, in the mesh's own axes, and the pose then rotates and moves the
        // result; the returned centroid is therefore in the pose's outer space.
        const px::vec3 s = px::mul(vertices[i], scale);
        return vec_of(pose.i) * s.x + vec_of(pose.j) * s.y + vec_of(pose.k) * s.z + vec_of(pose.c);
    });
}

// ---- shape descriptions and copies ----

px::transform nx_shape_gpose_unsafe(const px::shape& shape)
{
    px::transform pose = shape.actor()->global_pose() * shape.local_pose();
    // The product of two unit quaternions drifts slightly from unit length through rounding.
    pose.q = px::normalized(pose.q);
    return pose;
}

void nx_shape2desc(const px::shape& shape, NX_SHAPE_DESC& desc)
{
    // The shape must be attached to an actor, though that actor need not be in a scene. The reset
    // also clears the name, which is not copied from the shape.
    desc.setToDefault(shape.actor()->get_scene() ? shape.actor()->get_scene()->get_physics().tolerances_scale()
                                                  : px::tolerances_scale{});
    desc.contact_offset = shape.contact_offset();
    desc.flags = shape.flags();
    desc.local_pose = shape.local_pose();
    desc.material = shape.get_material();
    desc.query_filter = shape.query_filter_data();
    desc.rest_offset = shape.rest_offset();
    desc.simulation_filter = shape.simulation_filter_data();
    desc.user_data = shape.user_data;
    // A record of another kind refuses the geometry and keeps its previous one, while the common
    // fields are already overwritten; the refusal is not reported.
    desc.set_geometry(shape.geometry());
}

void nx_copy_sd(const NX_SHAPE_DESC& source, NX_SHAPE_DESC& destination, const px::vec3& scale)
{
    destination.contact_offset = source.contact_offset;
    destination.flags = source.flags;
    destination.local_pose = source.local_pose;
    // The material pointer is shared between both records, not duplicated.
    destination.material = source.material;
    destination.query_filter = source.query_filter;
    destination.simulation_filter = source.simulation_filter;
    destination.rest_offset = source.rest_offset;
    destination.name = nullptr;
    destination.user_data = nullptr;
    const px::geometry_holder g = source.geometry();
    switch (g.type()) {
    case px::geometry_type::sphere:
        // A sphere cannot stretch, so the largest factor wins: radius 2 under a scale of (1, 3, 2)
        // becomes 6.
        destination.set_geometry(px::sphere_geometry{g.sphere().radius * std::max({scale.x, scale.y, scale.z})});
        break;
    case px::geometry_type::capsule:
        // The capsule lies along x: x scales its half height, and the larger of y and z its
        // radius.
        destination.set_geometry(
            px::capsule_geometry{g.capsule().radius * std::max(scale.y, scale.z), g.capsule().half_height * scale.x});
        break;
    case px::geometry_type::box:
        destination.set_geometry(px::box_geometry{px::mul(g.box().half_extents, scale)});
        break;
    case px::geometry_type::convex_mesh: {
        px::convex_mesh_geometry c = g.convex();
        // The scale replaces the one held in the source geometry instead of multiplying it; the
        // mesh itself is shared.
        c.scale.scale = scale;
        destination.set_geometry(c);
        break;
    }
    case px::geometry_type::triangle_mesh: {
        px::triangle_mesh_geometry t = g.triangle_mesh();
        t.scale.scale = scale;
        destination.set_geometry(t);
        break;
    }
    // These kinds leave the destination's geometry as it was.
    case px::geometry_type::plane:
    case px::geometry_type::invalid:
        break;
    }
}

NX_SHAPE_DESC* nx_new_shape_desc(px::geometry_type kind)
{
    switch (kind) {
    case px::geometry_type::sphere:
        return new NX_SPHERE_SHAPE_DESC;
    case px::geometry_type::box:
        return new NX_BOX_SHAPE_DESC;
    case px::geometry_type::capsule:
        return new NX_CAPSULE_SHAPE_DESC;
    case px::geometry_type::convex_mesh:
        return new NX_CONVEX_SHAPE_DESC;
    case px::geometry_type::triangle_mesh:
        return new NX_TRI_SHAPE_DESC;
    // Planes end up here too, although a plane record type exists.
    default:
        return nullptr;
    }
}
