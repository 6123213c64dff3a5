/*
 * Builds a static collision form as a list of terrain pieces made from triangle meshes, and
 * answers ray, box, bounds and triangle queries from them. construct() picks one of two routes: an
 * owner supplies the meshes of its model, while a form without one takes the level's geometry,
 * whose pieces are searched through a spatial database instead of one by one. Both routes end in
 * create(), and drop_pieces() undoes its work but keeps the mesh data. Building and moving pieces
 * takes the form's write lock; ray, box and triangle queries take the read lock.
 */
#include "physics/forms/cform_nxmesh_static.h"

#include <cmath>

#include "core/log/log.h"
#include "physics/forms/cnx_terrain.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "spatial/spatial_db.h"
#include "uRender/models/model.h"

namespace {

_vec3<float> sub(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dot3(const _vec3<float>& a, const _vec3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Whether the ray (unit dir, range) may meet the sphere.
bool ray_meets_sphere(const uspatial::ray_defs& ray, const _vec3<float>& centre, float radius)
{
    const _vec3<float> to_centre = sub(centre, ray.origin);
    const float r2 = radius * radius;
    const float d2 = dot3(to_centre, to_centre);
    if (d2 <= r2)
        return true;
    const float along = dot3(to_centre, ray.dir);
    if (along < 0)
        return false;
    // Squared distance from the centre to the ray's line, by Pythagoras; it holds only for a unit
    // direction, since `along` is then a true length.
    const float off2 = d2 - along * along;
    if (off2 > r2)
        return false;
    const _vec3<float> end = {ray.origin.x + ray.dir.x * ray.range, ray.origin.y + ray.dir.y * ray.range,
                              ray.origin.z + ray.dir.z * ray.range};
    const _vec3<float> end_to_centre = sub(centre, end);
    // The far end may stop short of the centre and still touch. With range 10 along x from the
    // origin and a centre at (12, 1, 0), the end is 5 away squared: radius 3 (9) passes, radius 2
    // (4) fails because 12 is also past the range.
    return dot3(end_to_centre, end_to_centre) <= r2 || along <= ray.range;
}

// The ray query of the super-static form's database: each piece along the
// ray after the bounding-sphere check.
struct qray_callback_ss {
    bool append(uspatial::entity* entity)
    {
        // The cast is unchecked, so the form's database may hold nothing but cnx_terrain entities.
        const cnx_terrain* piece = static_cast<const cnx_terrain*>(entity);
        if (!ray_meets_sphere(*ray, piece->center, piece->radius))
            return false;
        // A zero direction gets past the sphere test only when the origin lies inside the sphere;
        // it is stopped here, before the piece is asked.
        if (dot3(ray->dir, ray->dir) < 1e-7f)
            return false;
        if (!piece->ray_query(*ray, *receiver))
            return false;
        hit = true;
        return true;
    }

    const uspatial::ray_defs* ray;
    const icform::ray_receiver* receiver;
    bool hit = false;
};

struct cnx_terrain_callback_qbox {
    bool append(uspatial::entity* entity)
    {
        // The database route answers a box query only when its options ask for static forms.
        if (!(box->options & uspatial::ray_defs::option_static_forms))
            return false;
        return static_cast<const cnx_terrain*>(entity)->box_query(*box, *receiver);
    }

    const uspatial::box_defs* box;
    const icform::ray_receiver* receiver;
};

} // namespace

cform_nxmesh_static::cform_nxmesh_static(const gtl::weak_ptr<uobject>& owner) : icform(owner)
{
    kind = kind_static_mesh;
}

cform_nxmesh_static::~cform_nxmesh_static()
{
    drop_pieces();
}

// Callers hold the write lock, except the destructor. The world is told while the pieces still
// exist, and the database goes after the pieces.
void cform_nxmesh_static::drop_pieces()
{
    m_flags &= ~valid_bit;
    if (cnxph_world* world = physics_world(); world && !m_pieces.empty())
        world->static_form_gone(this);
    for (cnx_terrain* piece : m_pieces)
        delete piece;
    m_pieces.release();
    database_destroy(&m_database);
}

void cform_nxmesh_static::release_pieces()
{
    ph_write_lock hold(*this);
    drop_pieces();
}

// The valid bit is carried over, so changing the settings of a built form does not make it look
// unbuilt. Bits of `group` outside group_bits are cut off, which keeps them from switching on
// other flags.
void cform_nxmesh_static::set_flags(bool raycast, u16 group, bool group_from_model)
{
    ph_write_lock hold(*this);
    m_flags = (m_flags & valid_bit) | (group & group_bits) | (raycast ? raycast_bit : 0) |
              (group_from_model ? group_from_model_bit : 0);
}

cform_nxmesh_static* cform_nxmesh_static::construct(bool raycast, u16 group, bool group_from_model)
{
    set_flags(raycast, group, group_from_model);
    // An owner that yields no physics owner takes the super-static route, just as an empty one
    // does.
    if (uphysics::physics_owner_of(owner))
        create_static_props(group, group_from_model);
    else
        create_super_static();
    return this;
}

void cform_nxmesh_static::create_static_props(u16 group, bool group_from_model)
{
    cnxph_world* world = physics_world();
    const uphysics::iphysics_owner* object = uphysics::physics_owner_of(owner);
    if (!world || !object)
        return;
    create(world->meshes().create_from_nxcform(object->owner_model()), false, group, group_from_model);
}

void cform_nxmesh_static::create_super_static()
{
    // Mesh data outlives release_pieces() and destroy(false), so a later construct() can rebuild
    // from it without asking the world again.
    if (m_meshes) {
        create(m_meshes, true, 0, false);
        return;
    }
    if (cnxph_world* world = physics_world())
        create(world->meshes().create_as_super_static(), true, 0, false);
}

void cform_nxmesh_static::create(const cnx_mesh::data_ptr& meshes, bool super_static, u16 group,
                                 bool group_from_model)
{
    ph_write_lock hold(*this);
    // The first mesh data a form receives stays: `meshes` is ignored while m_meshes is set.
    if (!m_meshes) {
        if (!meshes)
            return;
        m_meshes = meshes;
    }
    // A form already built returns here; going on would append a second set of pieces to the list.
    if (m_meshes->meshes.empty() || valid())
        return;
    if (super_static && !m_database)
        m_database = database_create();
    for (const gtl::intrusive_ptr<nx_trimesh>& mesh : m_meshes->meshes) {
        if (!mesh)
            continue;
        cnx_terrain* piece = new cnx_terrain(this);
        // With group 4 passed in and a mesh of group 9, the piece gets 9 when group_from_model is
        // set and 4 otherwise.
        const u16 piece_group = group_from_model ? u16(mesh->group()) : group;
        u32 unused = 0;
        // The list owns a piece only once push_back succeeded. A piece that failed to build is
        // never pushed, so deleting it here leaves no dangling entry, and the remaining meshes are
        // still tried.
        if (!piece->create(mesh, owner, piece_group, unused) || !grown(m_pieces.push_back(piece), "static pieces")) {
            delete piece;
            continue;
        }
        if (super_static)
            piece->enable_spatial_queries();
    }
    m_flags |= valid_bit;
    if (cnxph_world* world = physics_world(); world && !m_pieces.empty())
        world->static_form_built(this);
}

// Makes the same mesh request as create_static_props() but drops the result, since no form exists
// yet to hold it.
void cform_nxmesh_static::cache(const gtl::intrusive_ptr<urender::model>& model)
{
    if (cnxph_world* world = physics_world())
        world->meshes().create_from_nxcform(model);
}

void cform_nxmesh_static::destroy(bool release_mesh)
{
    {
        // The inner block ends the lock before the form is queued for release. The pieces go at
        // once whatever the argument; it decides only whether the mesh data is let go too.
        ph_write_lock hold(*this);
        drop_pieces();
        if (release_mesh)
            m_meshes = nullptr;
    }
    if (cnxph_world* world = physics_world())
        world->add_release_event(this);
}

// Setup and moves both end here and do the same work: the pose is read afresh from the owner and
// given to each piece. A form without a physics owner stays where it was built.
void cform_nxmesh_static::update_form(bool force)
{
    (void)force;
    const uphysics::iphysics_owner* object = uphysics::physics_owner_of(owner);
    if (!object)
        return;
    ph_write_lock hold(*this);
    px::vec3 scale;
    const px::transform pose = nx_pose_of(object->owner_xform(), scale);
    for (cnx_terrain* piece : m_pieces)
        piece->set_pose(pose);
}

bool cform_nxmesh_static::_ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver)
{
    ph_read_lock hold(*this);
    if (m_database)
        return _ray_query_ss(ray, receiver);
    if (!physx__raycast() || !valid())
        return false;
    // In first-hit mode the loop ends at the first piece in list order that reports, which need
    // not be the nearest one. Otherwise each piece gets its turn.
    const bool first_hit = ray.query_flags & uspatial::ray_defs::flag_first_hit;
    bool hit = false;
    for (const cnx_terrain* piece : m_pieces) {
        if (!piece->ray_query(ray, receiver))
            continue;
        hit = true;
        if (first_hit)
            break;
    }
    return hit;
}

bool cform_nxmesh_static::_ray_query_ss(const uspatial::ray_defs& ray, const ray_receiver& receiver)
{
    qray_callback_ss callback{&ray, &receiver};
    const bool stopped = m_database->q_ray(fastdelegate::MakeDelegate<&qray_callback_ss::append>(&callback),
                                           ray.query_flags, 0, ray.origin, ray.dir, ray.range);
    // In collect mode the database answers false: the hits are counted here.
    return stopped || callback.hit;
}

void cform_nxmesh_static::_box_query(const uspatial::box_defs& box, const ray_receiver& receiver)
{
    ph_read_lock hold(*this);
    if (!valid() || !physx__raycast() || m_pieces.empty())
        return;
    if (m_database) {
        // The database takes a centre and half sizes, not corners: an axis running from 2 to 6
        // gives half 2 and centre 4.
        const _vec3<float> half = {(box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                                   (box.max.z - box.min.z) * 0.5f};
        const _vec3<float> centre = {box.min.x + half.x, box.min.y + half.y, box.min.z + half.z};
        cnx_terrain_callback_qbox callback{&box, &receiver};
        m_database->q_box(fastdelegate::MakeDelegate<&cnx_terrain_callback_qbox::append>(&callback), box.flags, 0,
                          centre, half);
        return;
    }
    for (const cnx_terrain* piece : m_pieces)
        if (piece->box_query(box, receiver) && (box.flags & uspatial::box_defs::flag_first_hit))
            return;
}

_aabb3 cform_nxmesh_static::compute_bounds() const
{
    // Starts from the empty box with min above max, which is also the answer when no piece has an
    // actor.
    _aabb3 bounds = icform::compute_bounds();
    ph_write_lock hold(*this);
    for (const cnx_terrain* piece : m_pieces) {
        const px::rigid_actor* actor = piece->nx_actor();
        if (!actor)
            continue;
        _aabb3 box;
        get_actor_bounds(*actor, box);
        bounds.min = {std::fmin(bounds.min.x, box.min.x), std::fmin(bounds.min.y, box.min.y),
                      std::fmin(bounds.min.z, box.min.z), bounds.min.w};
        bounds.max = {std::fmax(bounds.max.x, box.max.x), std::fmax(bounds.max.y, box.max.y),
                      std::fmax(bounds.max.z, box.max.z), bounds.max.w};
    }
    return bounds;
}

// The two base parts of a piece can sit at different addresses, so `user` is compared with both.
// It is only compared, never read through. The caller holds the lock.
const cnx_terrain* cform_nxmesh_static::piece_of(void* user) const
{
    for (const cnx_terrain* piece : m_pieces)
        if (static_cast<const uspatial::entity*>(piece) == user ||
            static_cast<const uph_shape_base*>(piece) == user)
            return piece;
    return nullptr;
}

// A user value names the piece (its spatial part from a ray, its shape part
// from a box); without one the index runs over every piece in order. An
// index past the last triangle reads nothing and answers false, so the
// caller's copy stays as it was.
bool cform_nxmesh_static::get_triangle(u32 index, void* user, uphysics::triangle& out) const
{
    ph_read_lock hold(*this);
    if (user) {
        const cnx_terrain* piece = piece_of(user);
        return piece && piece->triangle(index, out);
    }
    for (const cnx_terrain* piece : m_pieces) {
        const u32 count = piece->triangle_count();
        if (index < count)
            return piece->triangle(index, out);
        // Makes the index relative to the next piece: with pieces of 5 and 4 triangles, index 7
        // becomes 2 in the second, and index 9 runs out of pieces.
        index -= count;
    }
    return false;
}

bool cform_nxmesh_static::get_triangle_count(u32& count) const
{
    ph_read_lock hold(*this);
    // The total comes from the mesh data, not the pieces, so it remains available after
    // release_pieces(). Without mesh data `count` is set to 0.
    count = m_meshes ? m_meshes->triangles : 0;
    return count != 0;
}

// ---- the server ----

gtl::intrusive_ptr<icform> cnx_cform_server_nx::create_static_mesh_form(const gtl::weak_ptr<uobject>& owner,
                                                                         bool raycast, u16 collision_group,
                                                                         bool group_from_model)
{
    // The local pointer holds a reference while construct() runs and until the returned one has
    // taken its own. The form comes back even if no pieces could be built, so a non-null result
    // does not mean it has geometry.
    gtl::intrusive_ptr<cform_nxmesh_static> form = new cform_nxmesh_static(owner);
    form->construct(raycast, collision_group, group_from_model);
    return form.get();
}

gtl::intrusive_ptr<icform> cnx_cform_server_nx::create_supper_static_form()
{
    // The empty owner is what sends construct() down the super-static route.
    gtl::intrusive_ptr<cform_nxmesh_static> form = new cform_nxmesh_static(gtl::weak_ptr<uobject>());
    form->construct(true, 0, false);
    return form.get();
}

void cnx_cform_server_nx::cache_static_cform(const gtl::intrusive_ptr<urender::model>& model)
{
    cform_nxmesh_static::cache(model);
}
