// The skeleton form: building from the raycast scene, and rays shape by
// shape in each shape's frame.

#include "physics/forms/cform_nxskeleton.h"

#include <cmath>

#include "animation/skeleton/skeleton_value.h"
#include "core/containers/u_hvector.h"
#include "physics/collection/physics_models.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/shells/shell_math.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "uRender/models/model.h"

namespace {

// The smallest normal float. A length above it has a finite reciprocal (1 / 1.18e-38 is about
// 8.5e37), so vectors at or below it are left unscaled instead of turning into infinities.
constexpr float tiny_length = 1.1754944e-38f;

float length_of(const _vec3<float>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

_vec3<float> scaled(const _vec3<float>& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

_vec3<float> minus(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The ray in model space, shape by shape: hits along the shape's ray are
// carried to world space and kept within the caller's range.
struct skeleton_forwarder {
    const uspatial::ray_defs* ray = nullptr;
    const icform::ray_receiver* caller = nullptr;
    const _matrix* owner_xform = nullptr;
    _matrix shape_model = m4f_identity;
    _vec3<float> origin{0, 0, 0};
    _vec3<float> dir{0, 0, 0};
    bool accepted = false;

    // Takes the distance along the model-space ray, finds the hit point, moves it to world space
    // and measures again from the caller's origin. With an owner scaled by 2, a model distance of
    // 3 becomes 6, which a range of 5 refuses. The result's distance is rewritten only for an
    // accepted hit, and `accepted` tells the query loop, which cannot see a refusal in any other
    // way.
    bool within_range(uspatial::rq_result& result)
    {
        const _vec3<float> hit = transform_point(
            _vec3<float>{origin.x + dir.x * result.distance, origin.y + dir.y * result.distance, origin.z + dir.z * result.distance},
            *owner_xform);
        const float distance = length_of(minus(hit, ray->origin));
        if (distance > ray->range)
            return false;
        result.distance = distance;
        accepted = true;
        return true;
    }
    // The normal arrives in the shape's frame, so it goes through the bone's placement and then
    // the owner's transform. Either may scale, hence the new normalisation; a zero normal is
    // passed on unchanged.
    void full(uspatial::rq_result& result)
    {
        if (!within_range(result))
            return;
        const _vec3<float> n = transform_direction(transform_direction(result.normal, shape_model), *owner_xform);
        const float l = length_of(n);
        result.normal = l > 0 ? scaled(n, 1 / l) : n;
        (*caller)(result);
    }
    void simple(uspatial::rq_result& result)
    {
        if (within_range(result))
            (*caller)(result);
    }
    // Used when the caller gave no receiver: the hit is still checked against the range, so the
    // query's yes or no means the same as with one.
    void very_simple(uspatial::rq_result& result) { (void)within_range(result); }
};

// The sphere about a slot's shape in its bone's frame, for the shapes that
// have a plain one (false for meshes and planes).
bool shape_reach(const NX_RAYCAST_SHAPE& shape, _vec3<float>& centre, float& radius)
{
    // Each radius reaches the shape's farthest point from its centre: a capsule's is its cap
    // radius plus half height, a box's is its half diagonal, so half extents of 1, 2, 2 give 3.
    switch (shape.geometry.type()) {
    case px::geometry_type::sphere:
        radius = shape.geometry.sphere().radius;
        break;
    case px::geometry_type::capsule:
        radius = shape.geometry.capsule().radius + shape.geometry.capsule().half_height;
        break;
    case px::geometry_type::box:
        radius = px::length(shape.geometry.box().half_extents);
        break;
    default:
        return false;
    }
    centre = {shape.pose.p.x, shape.pose.p.y, shape.pose.p.z};
    return true;
}

// Whether the axes of `m` are unit and square to each other: then lengths
// in the frame it maps from are lengths in model space.
bool rigid_axes(const _matrix& m)
{
    // Compared with squared lengths, so an axis may be off by about 0.00005 in length. That stays
    // well below the 0.001 share by which skeleton_slot_may_meet grows its radius.
    constexpr float slack = 1e-4f;
    const auto dot = [](const _vector& a, const _vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    return std::fabs(dot(m.i, m.i) - 1) < slack && std::fabs(dot(m.j, m.j) - 1) < slack &&
           std::fabs(dot(m.k, m.k) - 1) < slack && std::fabs(dot(m.i, m.j)) < slack &&
           std::fabs(dot(m.i, m.k)) < slack && std::fabs(dot(m.j, m.k)) < slack;
}

// The name the model is loaded by: the skeleton's physics model, else the
// render model's own.
str_shared physics_name_of(const uphysics::iphysics_owner& owner, const uskeleton::skeleton_value& skeleton)
{
    if (skeleton.physics_shell.size())
        return skeleton.physics_shell;
    return owner.owner_model() ? owner.owner_model()->name() : str_shared();
}

// The owner's transform and the slots' bones of one pose, taken at once so
// that a ray meets the shapes where one update left them, whichever thread
// writes the owner meanwhile.
struct ray_pose {
    _matrix xform = m4f_identity;
    u_hvector<matrix_43T, 24> bones;

    // False when the arrays cannot take the slot count or the skeleton gives no pose; the ray is
    // then a miss. bones[i] belongs to slots[i], so the form's lock must stay held from here to
    // the end of the slot loop.
    bool read(const uskeleton::skeleton& control, const _matrix& owner_xform, const u_vector16<nx_rc_slot>& slots)
    {
        u_hvector<u16, 24> ids;
        if (!ids.resize(slots.size()) || !bones.resize(slots.size()))
            return false;
        for (u32 i = 0; i < slots.size(); ++i)
            ids[i] = slots[i].bone;
        return control.read_pose(owner_xform, xform, ids.data(), ids.size(), bones.data());
    }
};

} // namespace

// Solves the ray against the sphere with the direction stretched to the full range, then divides
// by that range once, so t is a distance. For a unit direction, radius 1 and a centre 5 ahead:
// range 10 gives k = -50, d = 100, t = 4, a hit; range 4 also gives t = 4, which is not below the
// range, a miss.
bool skeleton_broad_check(const _vec3<float>& center, float r, const uspatial::ray_defs& ray)
{
    const _vec3<float> oc = minus(ray.origin, center);
    const float oc2 = oc.x * oc.x + oc.y * oc.y + oc.z * oc.z;
    if (oc2 <= r * r + 1e-7f)
        return true;
    const float length = ray.range;
    const float k = length * (ray.dir.x * oc.x + ray.dir.y * oc.y + ray.dir.z * oc.z);
    const float d = k * k - length * length * (oc2 - r * r);
    if (d < 0 || length <= 0)
        return false;
    float t = (-k - std::sqrt(d)) / length;
    // The origin is outside the sphere here, so both roots have the same sign: a sphere behind the
    // ray gives a negative far root as well and fails the last test.
    if (t < 0)
        t = (std::sqrt(d) - k) / length;
    return t >= 0 && t < length;
}

bool skeleton_slot_may_meet(const NX_RAYCAST_SHAPE& shape, const _matrix& shape_model, const _vec3<float>& origin,
                            const _vec3<float>& dir, float range)
{
    _vec3<float> local_centre;
    float radius = 0;
    if (!shape_reach(shape, local_centre, radius) || !rigid_axes(shape_model))
        return true;
    // The growth absorbs rounding, so the cull does not drop a shape that its own exact test would
    // have hit. A reach of 1.5 becomes 1.5025.
    radius = radius * 1.001f + 1e-3f;
    const _vec3<float> centre = transform_point(local_centre, shape_model);
    const _vec3<float> oc = minus(centre, origin);
    float t = oc.x * dir.x + oc.y * dir.y + oc.z * dir.z;
    // Clamping picks the nearest point of the segment, not of the endless line. With the ray along
    // x, range 10 and the centre at (4, 2, 0), t is 4 and the gap 2, so a sphere of radius 1.5025
    // is skipped.
    t = t < 0 ? 0 : t > range ? range : t;
    const _vec3<float> off = minus(oc, scaled(dir, t));
    return off.x * off.x + off.y * off.y + off.z * off.z <= radius * radius;
}

cform_nxskeleton::~cform_nxskeleton()
{
    give_back();
}

// Callers other than the destructor hold the write lock. The built flag drops first, because
// is_not_empty reads it without the lock and must not promise shapes that are being returned.
// Without a world or raycast scene the slots are just dropped.
void cform_nxskeleton::give_back()
{
    m_built.store(false, std::memory_order_release);
    cnxph_world* world = physics_world();
    if (cnx_raycast_scene* scene = world ? world->raycast_scene() : nullptr)
        scene->destroy_cf_model(m_rc);
    m_rc.slots.clear(true);
    m_rc.actor = nullptr;
}

// Returns the form whether or not it got shapes; callers learn that from is_not_empty. The
// receiver passed to the registry holds a weak pointer to this form, so a model that arrives later
// does not keep the form alive.
cform_nxskeleton* cform_nxskeleton::construct()
{
    uphysics::iphysics_owner* holder = uphysics::physics_owner_of(owner);
    const uskeleton::skeleton* control = holder ? holder->owner_skeleton() : nullptr;
    const uskeleton::skeleton_value* def = control && control->model ? control->model->skeleton.get() : nullptr;
    cnxph_world* world = physics_world();
    if (!def || !world || !world->raycast_scene())
        return this;
    // Asked outside the form's lock: the registry may rebuild other forms
    // meanwhile.
    physics_model_helper helper(physics_name_of(*holder, *def), nx_mdl_receiver{{}, gtl::weak_ptr<icform>(this)});
    ph_write_lock hold(*this);
    // Old shapes go back before m_rc is overwritten, since it holds the only record of them here.
    // The built flag is stored last, once the slots it speaks for are in place.
    world->raycast_scene()->destroy_cf_model(m_rc);
    m_rc = world->raycast_scene()->create_cf_model(helper.model, *def, this);
    m_built.store(!m_rc.slots.empty(), std::memory_order_release);
    return this;
}

void cform_nxskeleton::forget()
{
    ph_write_lock hold(*this);
    m_built.store(false, std::memory_order_release);
    m_rc.slots.clear(true);
    m_rc.actor = nullptr;
}

// The lock is released before construct, which asks the registry unlocked and then takes the lock
// itself. A ray that gets in between finds the form empty and misses.
void cform_nxskeleton::reload_model()
{
    {
        ph_write_lock hold(*this);
        give_back();
    }
    construct();
}

void cform_nxskeleton::destroy(bool)
{
    {
        ph_write_lock hold(*this);
        give_back();
    }
    if (cnxph_world* world = physics_world())
        world->add_release_event(this);
}

// Narrows in three steps: the model's bounding sphere in world space, each slot's sphere in model
// space, then the exact test in the shape's frame. Hits travel back through the forwarder to the
// caller's receiver in slot order, not sorted by distance.
bool cform_nxskeleton::_ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver)
{
    ph_read_lock hold(*this);
    uphysics::iphysics_owner* holder = uphysics::physics_owner_of(owner);
    uskeleton::skeleton* control = holder ? holder->owner_skeleton() : nullptr;
    if (!is_not_empty() || !holder || !holder->owner_model() || !control)
        return false;
    ray_pose pose;
    if (!pose.read(*control, holder->owner_xform(), m_rc.slots))
        return false;
    const _matrix& xform = pose.xform;
    const _matrix unit = object_math::unit_axes_of(xform);
    const _sphere& sphere = holder->owner_model()->bounding_sphere;
    if (!skeleton_broad_check(transform_point(sphere.c, unit), sphere.r, ray))
        return false;
    const _matrix to_model = inverse_xform(xform);
    skeleton_forwarder forward;
    forward.ray = &ray;
    forward.caller = &receiver;
    forward.owner_xform = &xform;
    const _vec3<float> model_origin = transform_point(ray.origin, to_model);
    // Both ends of the ray are transformed, not just its direction, so the range follows the
    // owner's scale: range 10 on an owner scaled by 2 becomes 5 in model space.
    _vec3<float> model_dir = minus(transform_point(_vec3<float>{ray.origin.x + ray.dir.x * ray.range,
                                                             ray.origin.y + ray.dir.y * ray.range,
                                                             ray.origin.z + ray.dir.z * ray.range},
                                                to_model),
                                   model_origin);
    float model_range = length_of(model_dir);
    if (model_range > tiny_length)
        model_dir = scaled(model_dir, 1 / model_range);
    else
        model_range = 0;
    forward.origin = model_origin;
    forward.dir = model_dir;
    // The delegates point at `forward` on this stack frame, so they are good only during this
    // call. Normals are transformed only when the ray asks for them.
    const rq_receiver forwarder =
        receiver.empty() ? fastdelegate::MakeDelegate<&skeleton_forwarder::very_simple>(&forward)
        : (ray.query_flags & uspatial::ray_defs::flag_normal) ? fastdelegate::MakeDelegate<&skeleton_forwarder::full>(&forward)
                                                               : fastdelegate::MakeDelegate<&skeleton_forwarder::simple>(&forward);
    uspatial::rq_result result;
    result.form = gtl::weak_ptr<icform>(this);
    result.material = 0xFFFF;
    bool any = false;
    for (u32 i = 0; i < m_rc.slots.size(); ++i) {
        const nx_rc_slot& slot = m_rc.slots[i];
        forward.shape_model = urender::mul(slot.to_bone, urender::from_43T(pose.bones[i]));
        if (!skeleton_slot_may_meet(slot.shape, forward.shape_model, model_origin, model_dir, model_range))
            continue;
        const _matrix to_shape = inverse_xform(forward.shape_model);
        uspatial::ray_defs local = ray;
        local.origin = transform_point(model_origin, to_shape);
        local.dir = transform_direction(model_dir, to_shape);
        const float l = length_of(local.dir);
        if (l > tiny_length)
            local.dir = scaled(local.dir, 1 / l);
        local.range = model_range;
        result.element = slot.bone;
        result.material = control->bone_material(slot.bone);
        forward.accepted = false;
        // A true answer from the shape test is not enough: the forwarder may have refused the hit
        // as beyond the world range, and such a slot must neither count nor end a first-hit
        // search.
        if (raycast_shape(slot.shape, local, result, forwarder) && forward.accepted)
            any = true;
        if (any && (ray.query_flags & uspatial::ray_defs::flag_first_hit))
            break;
    }
    return any;
}

u8 cform_nxskeleton::ii_count() const
{
    ph_read_lock hold(*this);
    return u8(m_rc.slots.size());
}

// Expects the form's lock. The scan stops before index 255, since that value means no slot and
// must not come back as a real one.
u8 cform_nxskeleton::_bone2ii(u16 bone) const
{
    for (u32 i = 0; i < m_rc.slots.size() && i < 255; ++i)
        if (m_rc.slots[i].bone == bone)
            return u8(i);
    return 255;
}

u8 cform_nxskeleton::bone2ii(u16 bone) const
{
    ph_read_lock hold(*this);
    return _bone2ii(bone);
}

u16 cform_nxskeleton::ii2bone(u8 slot) const
{
    ph_read_lock hold(*this);
    return slot < m_rc.slots.size() ? m_rc.slots[slot].bone : u16(0xFFFF);
}

bool cform_nxskeleton::is_bone_physics(u16 bone) const
{
    return bone2ii(bone) != 255;
}

s32 cform_nxskeleton::bone_idx(u16 bone) const
{
    const u8 slot = bone2ii(bone);
    return slot == 255 ? -1 : s32(slot);
}

gtl::intrusive_ptr<icform> cnx_cform_server_nx::create_skeleton_form(const gtl::weak_ptr<uobject>& owner)
{
    // The counted pointer takes the form before construct runs, because construct makes a weak
    // pointer to it.
    gtl::intrusive_ptr<cform_nxskeleton> form(new cform_nxskeleton(owner));
    form->construct();
    return form;
}
