/*
 * Puts one cooked triangle mesh into the main physics scene as a static actor and answers the
 * spatial database's ray and box queries against it. create builds the actor, wraps its shape and
 * takes m_copy, a copy of the shape's geometry and pose; enable_spatial_queries then registers a
 * bounding sphere. The queries work on m_copy and take no scene lock, so code that moves the actor
 * has to renew the copy, as set_pose does. Until create has succeeded m_shape is null, and the
 * methods that need the actor do nothing or report no hit. The free functions below do the
 * mesh-space work for boxes and single triangles.
 */
#include "physics/forms/cnx_terrain.h"

#include <cmath>

#include "physics/forms/cform_nxmesh_static.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"

namespace {

// One threshold for three things: the ray's range, its squared direction length and the gap
// between entry and exit.
constexpr float ray_epsilon = 1e-7f;

px::vec3 to_px(const _vec3<float>& v)
{
    return {v.x, v.y, v.z};
}

float length_of(const _vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

_vector unit(const _vector& v)
{
    const float l = length_of(v);
    // A zero axis has no direction and is returned as it is, which avoids dividing by zero.
    return l > 0 ? _vector{v.x / l, v.y / l, v.z / l, 0} : v;
}

// The rotation whose rows are the unit axes i, j and k (a row vector times
// the matrix), as a quaternion.
px::quat quat_of_rows(const _vector& i, const _vector& j, const _vector& k)
{
    // Column-vector form: R[r][c] with the axes as columns.
    const float m00 = i.x, m10 = i.y, m20 = i.z;
    const float m01 = j.x, m11 = j.y, m21 = j.z;
    const float m02 = k.x, m12 = k.y, m22 = k.z;
    const float trace = m00 + m11 + m22;
    px::quat q;
    // w is the largest safe divisor here. The identity has trace 3, so s is 4 and the result (0,
    // 0, 0, 1); a quarter turn about z has trace 1, s about 2.83, and z and w both about 0.707.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        // With a trace of 0 or less, w may be zero, so the component with the largest diagonal
        // entry is taken first. A half turn about x has trace -1: m00 is 1, s is 4 and the result
        // (1, 0, 0, 0).
        const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    // Removes the rounding error of the steps above and of axes not quite at right angles.
    return px::normalized(q);
}

} // namespace

// Splits the matrix, since a physics pose has no room for scale: the row lengths go to scale and
// the unit rows to the rotation. A first row of (2, 0, 0) gives a scale of 2 along x and no turn.
px::transform nx_pose_of(const _matrix& m, px::vec3& scale)
{
    scale = {length_of(m.i), length_of(m.j), length_of(m.k)};
    return {quat_of_rows(unit(m.i), unit(m.j), unit(m.k)), {m.c.x, m.c.y, m.c.z}};
}

cnx_terrain::cnx_terrain(cform_nxmesh_static* form) : uspatial::entity(form->database()), m_form(form) {}

cnx_terrain::~cnx_terrain()
{
    // Leaves the database first, so that no query can reach an object whose shape is going.
    if (registered())
        spatial_unregister(0);
    if (!m_shape)
        return;
    // Fetched before m_shape is cleared, because the shape is the only way to the actor. The user
    // data is cleared so that the mapping functions find no owner behind the dying shape.
    px::rigid_actor* actor = m_shape->actor();
    m_shape->user_data = nullptr;
    m_shape = nullptr;
    if (cnxph_world* world = physics_world())
        world->actor_release(actor);
}

cnx_terrain* cnx_terrain::create(const gtl::intrusive_ptr<nx_trimesh>& mesh, const gtl::weak_ptr<uobject>& owner,
                                 u16 group, u32& unused)
{
    (void)unused;
    cnxph_world* world = physics_world();
    if (!world || !world->main_scene() || !mesh || !mesh->mesh)
        return nullptr;
    // The reference keeps the cooked mesh alive for as long as the terrain uses it.
    m_mesh = mesh;
    NX_TRI_SHAPE_DESC shape;
    shape.material = world->mtrl_preset2mtrl(0);
    shape.user_data = static_cast<uph_shape_base*>(this);
    shape.geom.mesh = mesh->mesh;
    shape.geom.flags = 0;
    NX_ACTOR_DESC actor;
    actor.type = NX_ACTOR_DESC::type_static;
    // One call fills two places: the returned pose goes to the actor and the scale to the mesh
    // geometry. Without a physics owner both keep their defaults.
    if (const uphysics::iphysics_owner* object = uphysics::physics_owner_of(owner))
        actor.global_pose = nx_pose_of(object->owner_xform(), shape.geom.scale.scale);
    // The description points to a local shape, which is enough because actor_create runs before
    // this function returns.
    if (!grown(actor.shapes.push_back(&shape), "terrain shapes"))
        return nullptr;
    px::rigid_actor* made = world->actor_create(world->main_scene(), &actor, "cform_nxmesh_static::create", 0, 0);
    if (!made)
        return nullptr;
    made->user_data = nullptr;
    px::shape* first = nullptr;
    made->shapes(&first, 1);
    {
        px::scene_write_lock hold(made->get_scene());
        px::filter_data filter = first->simulation_filter_data();
        // Only the low five bits are replaced, so a group of 37 would be stored as 5.
        filter.word0 = (filter.word0 & ~31u) | (group & 31u);
        filter.word2 = 0xFFFFFFFF;
        first->set_simulation_filter_data(filter);
        first->set_query_filter_data(filter);
        wrap(first);
        // Taken last and under the same lock, so that the queries see the shape as it was finally
        // set up.
        m_copy = nx_raycast_copy(*first);
    }
    return this;
}

void cnx_terrain::set_pose(const px::transform& pose)
{
    if (!m_shape)
        return;
    px::rigid_actor* actor = m_shape->actor();
    px::scene_write_lock hold(actor->get_scene());
    actor->set_global_pose(pose, false);
    // Without this the ray and box queries would go on testing the mesh at its old place.
    m_copy = nx_raycast_copy(*m_shape);
}

void cnx_terrain::enable_spatial_queries()
{
    if (!m_shape || !db)
        return;
    _aabb3 box;
    get_actor_bounds(*m_shape->actor(), box);
    center = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    const float dx = box.max.x - center.x, dy = box.max.y - center.y, dz = box.max.z - center.z;
    // Half the box's diagonal, the smallest sphere around the box: half sides of 3, 4 and 0 give a
    // radius of 5.
    radius = std::sqrt(dx * dx + dy * dy + dz * dz);
    spatial_register();
}

const gtl::weak_ptr<uobject>& cnx_terrain::owner_object() const
{
    return m_form->owner;
}

u32 cnx_terrain::triangle_count() const
{
    return m_mesh && m_mesh->mesh ? m_mesh->mesh->triangle_count() : 0;
}

// Reads m_mesh without a test, so callers check it first.
void cnx_terrain::fill_result(uspatial::rq_result& result) const
{
    result = {};
    result.form = m_form;
    result.material = m_mesh->material();
    result.has_triangle = 1;
    result.user = static_cast<uspatial::entity*>(const_cast<cnx_terrain*>(this));
}

// Returns whether the mesh was hit and reports at most two results, the entry and then the exit.
// Distances are measured along dir, which must have unit length for the exit arithmetic to hold.
bool cnx_terrain::ray_query(const uspatial::ray_defs& ray, const rq_receiver& receiver) const
{
    if (!m_mesh || !m_mesh->raycast() || !m_shape)
        return false;
    const px::vec3 dir = to_px(ray.dir);
    // The dot product is a squared length, so this refuses directions shorter than about 0.0003 as
    // well as empty ranges.
    if (std::fabs(ray.range) < ray_epsilon || px::dot(dir, dir) < ray_epsilon)
        return false;
    u16 flags = px::hit_flag::distance | px::hit_flag::normal;
    if (ray.query_flags & uspatial::ray_defs::flag_one_sided)
        flags |= px::hit_flag::mesh_one_sided;
    if (ray.query_flags & uspatial::ray_defs::flag_barycentric)
        flags |= px::hit_flag::uv;
    px::ray_hit hit;
    if (!px::raycast(to_px(ray.origin), dir, m_copy.geometry, m_copy.pose, ray.range, flags, hit))
        return false;
    // Without a receiver the query is a plain yes or no, and the cast back is not needed.
    if (!receiver)
        return true;
    report(hit, hit.distance, receiver);
    // A two-sided query asks for the exit too: the first surface met from
    // the ray's end back (shoot-through bullets pair it with the entry).
    const u32 entry_only = uspatial::ray_defs::flag_first_hit | uspatial::ray_defs::flag_entry_only |
                           uspatial::ray_defs::flag_one_sided;
    // One of the three flags is enough to end here.
    if (ray.query_flags & entry_only)
        return true;
    // The exit lies beyond the entry, and R - t2 never exceeds R: once the
    // receiver has shortened the range to the entry (a pick keeps its
    // nearest hit so), no exit can be reported and the cast back is spared.
    if (!(ray.range > hit.distance + ray_epsilon))
        return true;
    // Say the range is 10 and a wall reaches from 4 to 6. The cast back from 10 hits after 4, and
    // 10 - 4 puts the exit at 6.
    const px::vec3 end = to_px(ray.origin) + dir * ray.range;
    px::ray_hit exit;
    // The first test drops a surface on which the ray ends. The second drops the entry met again
    // from behind: a single sheet at 4 is hit after 6 on the way back, and 10 - 6 is not beyond 4.
    if (px::raycast(end, -dir, m_copy.geometry, m_copy.pose, ray.range, flags, exit) && exit.distance >= ray_epsilon &&
        ray.range - exit.distance > hit.distance + ray_epsilon)
        report(exit, ray.range - exit.distance, receiver);
    return true;
}

void cnx_terrain::report(const px::ray_hit& hit, float distance, const rq_receiver& receiver) const
{
    uspatial::rq_result result;
    fill_result(result);
    // Receivers never see a negative distance.
    result.distance = distance < 0 ? 0 : distance;
    result.element = hit.face_index;
    result.normal = {hit.normal.x, hit.normal.y, hit.normal.z};
    result.bary_u = hit.u;
    result.bary_v = hit.v;
    receiver(result);
}

bool cnx_terrain::box_query(const uspatial::box_defs& box, const rq_receiver& receiver) const
{
    if (!m_mesh || !m_mesh->raycast() || !m_shape)
        return false;
    u_vector<u32> found;
    const px::bounds3 world{{box.min.x, box.min.y, box.min.z}, {box.max.x, box.max.y, box.max.z}};
    // The triangles are collected before the first is reported, so the receiver runs after the
    // mesh walk is over.
    if (!nx_overlap_aabb_tris(m_copy, found, world))
        return false;
    if (receiver)
        for (u32 index : found) {
            uspatial::rq_result result;
            fill_result(result);
            result.element = index;
            // Replaces the entity pointer set by fill_result. Both are stored untyped, so a
            // receiver must cast user back by the kind of query: entity for rays, uph_shape_base
            // for boxes.
            result.user = static_cast<uph_shape_base*>(const_cast<cnx_terrain*>(this));
            receiver(result);
        }
    return true;
}

bool cnx_terrain::triangle(u32 index, uphysics::triangle& out) const
{
    if (!m_shape)
        return false;
    bool read = false;
    {
        // This reads the live shape and not m_copy, hence the lock.
        px::scene_read_lock hold(m_shape->actor()->get_scene());
        read = nx_mesh_tri_unsafe(*m_shape, index, out.corners);
    }
    // Filled in even when the index was out of range; only the return value tells whether the
    // corners are valid.
    out.material = m_mesh->material();
    return read;
}

// ---- mesh helpers ----

bool nx_overlap_aabb_tris(const NX_RAYCAST_SHAPE& shape, u_vector<u32>& out, const px::bounds3& box)
{
    if (shape.geometry.type() != px::geometry_type::triangle_mesh)
        return false;
    const px::triangle_mesh_geometry mesh = shape.geometry.triangle_mesh();
    if (!mesh.mesh)
        return false;
    // Mesh space: the pose undone, then the scale along its own axes.
    const px::vec3 centre = (box.min + box.max) * 0.5f, half = (box.max - box.min) * 0.5f;
    const px::quat to_scale = mesh.scale.rotation;
    const px::vec3 s = mesh.scale.scale;
    auto to_mesh = [&](const px::vec3& v) {
        px::vec3 r = px::rotate_inv(to_scale, v);
        r = {r.x / s.x, r.y / s.y, r.z / s.z};
        return px::rotate(to_scale, r);
    };
    // With an unrotated scale of 2, a centre 10 units from the pose's origin lands at 5, and a
    // half extent of 1 shrinks to 0.5.
    const px::vec3 local_centre = to_mesh(shape.pose.apply_inv(centre));
    // Each world axis of the box carried into mesh space: the absolute sum
    // of the carried half extents bounds the carried box.
    px::vec3 local_half{0, 0, 0};
    const px::vec3 axes[3] = {{half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}};
    for (const px::vec3& axis : axes) {
        const px::vec3 a = to_mesh(px::rotate_inv(shape.pose.q, axis));
        // A turned box is replaced by the upright box around it. With half extents of 1 and a 45
        // degree turn about z, x and y grow to about 1.41, so triangles may be added but none are
        // lost.
        local_half = local_half + px::vec3{std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)};
    }
    const u32* indices = mesh.mesh->indices();
    const px::vec3* vertices = mesh.mesh->vertices();
    const u32 count = mesh.mesh->triangle_count();
    // out may already hold entries; they are kept, and only new ones make the result true.
    const u32 before = out.size();
    // Visits the triangles one by one, so the cost grows with the mesh and not with the box. If
    // the list cannot grow, the walk stops and what was found stays.
    for (u32 t = 0; t < count; ++t)
        if (nx_tri_box_overlap(local_centre, local_half, vertices, indices + 3 * t))
            if (!grown(out.push_back(t), "terrain triangles"))
                break;
    return out.size() != before;
}

// Compares the triangle's bounding box with the given box, not the triangle itself. A flat
// triangle (0,0), (10,0), (0,10) passes for a box of half extent 1 around (9,9), which it does not
// reach; callers get candidates. Boxes that just touch count as overlapping.
bool nx_tri_box_overlap(const px::vec3& centre, const px::vec3& half, const px::vec3* vertices, const u32* indices)
{
    const px::vec3 a = vertices[indices[0]] - centre, b = vertices[indices[1]] - centre,
                   c = vertices[indices[2]] - centre;
    const float lo[3] = {std::fmin(a.x, std::fmin(b.x, c.x)), std::fmin(a.y, std::fmin(b.y, c.y)),
                         std::fmin(a.z, std::fmin(b.z, c.z))};
    const float hi[3] = {std::fmax(a.x, std::fmax(b.x, c.x)), std::fmax(a.y, std::fmax(b.y, c.y)),
                         std::fmax(a.z, std::fmax(b.z, c.z))};
    const float h[3] = {half.x, half.y, half.z};
    for (int axis = 0; axis < 3; ++axis)
        if (lo[axis] > h[axis] || hi[axis] < -h[axis])
            return false;
    return true;
}

bool nx_mesh_tri_unsafe(const px::shape& shape, u32 index, _vec3<float> (&out)[3])
{
    if (shape.type() != px::geometry_type::triangle_mesh)
        return false;
    const px::triangle_mesh* mesh = shape.geometry().triangle_mesh().mesh;
    // The valid range ends at triangle_count() - 1; beyond it out is left untouched.
    if (!mesh || index >= mesh->triangle_count())
        return false;
    const px::transform pose = nx_shape_gpose_unsafe(shape);
    for (u32 corner = 0; corner < 3; ++corner) {
        // Three indices per triangle: triangle 5 uses entries 15 to 17.
        const px::vec3 v = pose.apply(mesh->vertices()[mesh->indices()[3 * index + corner]]);
        out[corner] = {v.x, v.y, v.z};
    }
    return true;
}
