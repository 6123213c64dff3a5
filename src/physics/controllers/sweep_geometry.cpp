// Swept-capsule collision: the geometry cache (gathering the shapes and
// controllers near the capsule), the sweeps of the capsule against each
// kind of record, and the segment-box distance that places box contacts.

#include <algorithm>
#include <cmath>

#include "physics/controllers/controller.h"
#include "physics/controllers/sweep_test.h"
#include "physics/forms/nx_overlap.h"

namespace {

// Marks a contact that came from no stored triangle. take_hit writes it for every hit it accepts,
// and the mesh sweep then replaces it with a real index into world_triangles.
constexpr u32 no_triangle = 0xFFFFFFFF;
// Bodies at least this heavy stop a controller; lighter ones are pushed.
constexpr float pushable_mass = 100;

// Touching faces count as inside. An empty outer box contains nothing, which is what makes a
// cleared cache gather again, and a NaN bound in the inner box fails its comparison with the same
// result.
bool inside(const NxExtendedBounds3& inner, const NxExtendedBounds3& outer)
{
    return !outer.empty() && inner.min.x >= outer.min.x && inner.min.y >= outer.min.y &&
           inner.min.z >= outer.min.z && inner.max.x <= outer.max.x && inner.max.y <= outer.max.y &&
           inner.max.z <= outer.max.z;
}

// Serves as the origin of the touched-geometry records. Both gathering passes and the controller
// capsules are given the same cache box, so their records share one origin.
px::vec3 centre_of(const NxExtendedBounds3& box)
{
    return (box.min + box.max) * 0.5f;
}

// Keeps the shapes the overlap meets that a controller collides with:
// no plane, no controller's body, no trigger, only shapes that both
// simulate and answer queries. Asked before the overlap test, so that the
// others cost nothing more.
class shape_keeper final : public overlap_receiver {
public:
    shape_keeper(u_vector32<px::shape*>& shapes, controller_callback* callback)
        : m_shapes(shapes), m_callback(callback)
    {
    }
    // Controllers' bodies are dropped here because FindTouchedCCTs adds those controllers as
    // capsules of its own; a body kept here would be met twice, and the moving controller would
    // meet itself. The callback is asked last, after the cheaper flag tests.
    bool wanted(px::shape& shape) override
    {
        constexpr u8 both = px::shape_flag::scene_query | px::shape_flag::simulation;
        const u8 flags = shape.flags();
        return shape.type() != px::geometry_type::plane && !(flags & px::shape_flag::trigger) &&
               (flags & both) == both && !(m_callback && m_callback->is_cct(&shape));
    }
    // A shape that finds no room in the list is left out of this gathering, and the overlap goes
    // on.
    void on_hit(px::shape& shape, px::rigid_actor&) override { grown(m_shapes.push_back(&shape), "cct shapes"); }

private:
    u_vector32<px::shape*>& m_shapes;
    controller_callback* m_callback;
};

// Collects indices only; mesh_record fetches the corners once the overlap is over.
class triangle_keeper final : public px::triangle_receiver {
public:
    explicit triangle_keeper(u_vector32<u32>& indices) : m_indices(indices) {}
    void on_triangle(u32 index) override { grown(m_indices.push_back(index), "cct triangles"); }

private:
    u_vector32<u32>& m_indices;
};

// Whether a shape in a dynamic pass is collided with; light bodies are
// handed to the owner to push instead.
bool collides_in_dynamic_pass(px::shape& shape, Controller* controller)
{
    // Three outcomes: a shape without a rigid dynamic is refused silently, a kinematic or heavy
    // body collides, a light one is refused and offered for pushing. A kinematic body of mass 10
    // collides, as does a simulated one of exactly 100, while one of 99 is pushed.
    px::rigid_dynamic* body = shape.actor() ? shape.actor()->is_rigid_dynamic() : nullptr;
    if (!body || (body->body_flags() & px::body_flag::kinematic) || body->mass() >= pushable_mass)
        return body != nullptr;
    // This runs while a gathering holds the scene's read lock, so the owner must not write the
    // scene from it. It is called for each light body gathered, whether or not a sweep later
    // touches it.
    if (controller_callback* callback = controller->callback())
        callback->on_push_shape(&shape);
    return false;
}

bool append_triangles(u_vector32<px::triangle>& triangles, const px::triangle* added, u32 count,
                      const px::vec3& offset, TouchedGeom& record)
{
    for (u32 i = 0; i < count; ++i) {
        px::triangle t = added[i];
        for (px::vec3& corner : t.v)
            corner -= offset;
        if (!grown(triangles.push_back(t), "cct world triangles"))
            return false;
        // Counted one by one, so that when the array cannot grow the record still covers exactly
        // the triangles that were stored.
        ++record.tri_count;
    }
    return true;
}

void mesh_record(px::shape& shape, const px::transform& pose, const NxExtendedBounds3& box,
                 u_vector32<px::triangle>& triangles, controller_scratch& scratch, TouchedGeom& record)
{
    record.kind = touched_mesh;
    // Must be read before anything is appended. With 30 triangles stored already, a mesh that adds
    // 12 gets tri_first 30 and tri_count 12; the sweeps rely on that run being unbroken.
    record.tri_first = triangles.size();
    const px::geometry_holder geometry = shape.geometry();
    if (geometry.type() == px::geometry_type::convex_mesh) {
        // The first call, with no buffer, only asks for the count; the second fills the buffer. A
        // hull is taken whole, whereas a triangle mesh gives just the triangles that meet the box.
        const u32 count = px::convex_triangles(geometry.convex(), pose, nullptr, 0);
        u_vector32<px::triangle> fan;
        // On failure the record keeps a tri_count of zero, which the mesh sweep passes over.
        if (!grown(fan.resize(count), "cct hull triangles"))
            return;
        const u32 written = px::convex_triangles(geometry.convex(), pose, fan.data(), count);
        append_triangles(triangles, fan.data(), written, record.offset, record);
        return;
    }
    const px::triangle_mesh_geometry mesh = geometry.triangle_mesh();
    // The index list is shared by all meshes of a gathering. Left uncleared, it would apply the
    // previous mesh's indices to this one.
    scratch.triangles.clear();
    triangle_keeper keeper(scratch.triangles);
    px::mesh_overlap_box(mesh, pose, box, keeper);
    for (u32 index : scratch.triangles) {
        const px::triangle t = px::mesh_triangle(mesh, pose, index);
        if (!append_triangles(triangles, &t, 1, record.offset, record))
            return;
    }
}

// The record of one shape; false for geometry that adds nothing.
bool shape_record(px::shape& shape, const NxExtendedBounds3& box, u_vector32<px::triangle>& triangles,
                  controller_scratch& scratch, TouchedGeom& record)
{
    const px::transform pose = shape.global_pose();
    const px::geometry_holder geometry = shape.geometry();
    // ShapeHitCallback casts this back to a px::shape, so it must hold one for every kind set in
    // this function.
    record.user_data = &shape;
    switch (geometry.type()) {
    case px::geometry_type::sphere:
        record.kind = touched_sphere;
        record.p0 = pose.p - record.offset;
        record.radius = geometry.sphere().radius;
        return true;
    case px::geometry_type::box:
        record.kind = touched_box;
        record.p0 = pose.p - record.offset;
        record.extents = geometry.box().half_extents;
        record.rotation = pose.q;
        return true;
    case px::geometry_type::capsule: {
        // A capsule lies along its own x axis. With half_height 1 and no rotation, its ends are
        // one unit either side of the centre along x.
        const px::vec3 axis = px::rotate(pose.q, {geometry.capsule().half_height, 0, 0});
        record.kind = touched_capsule;
        record.p0 = pose.p + axis - record.offset;
        record.p1 = pose.p - axis - record.offset;
        record.radius = geometry.capsule().radius;
        return true;
    }
    case px::geometry_type::convex_mesh:
    case px::geometry_type::triangle_mesh:
        mesh_record(shape, pose, box, triangles, scratch, record);
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- the cache ----

bool FindTouchedGeometry(const NxExtendedBounds3& box, u_vector32<px::triangle>& triangles,
                         u_vector32<TouchedGeom>& stream, u32 groups, bool static_pass, bool dynamic_pass,
                         Controller* controller)
{
    controller_scratch* scratch = controller->scratch();
    px::scene* scene = controller->scene();
    // A controller made without scratch lists gathers no shapes at all.
    if (!scratch || !scene)
        return false;
    scratch->shapes.clear();
    px::transform pose;
    pose.p = centre_of(box);
    const px::box_geometry query{box.max - box.min};
    u16 flags = px::query_flag::any_hit;
    if (static_pass)
        flags |= px::query_flag::statics;
    if (dynamic_pass)
        flags |= px::query_flag::dynamics;
    // Held to the end of the function: the list keeps bare shape pointers, and their poses and
    // geometry are read after the overlap has finished.
    px::scene_read_lock hold(scene);
    shape_keeper keeper(scratch->shapes, controller->callback());
    nx_overlap(*scene, query, pose, groups, flags, keeper);
    if (scratch->shapes.size() == 0)
        return false;
    for (px::shape* shape : scratch->shapes) {
        if (dynamic_pass && !collides_in_dynamic_pass(*shape, controller))
            continue;
        TouchedGeom record;
        // Records are kept relative to the box centre, so that coordinates stay small and floats
        // stay precise far from the world's origin. Sweeps subtract this offset from the moving
        // centre and add it back to the contact point.
        record.offset = pose.p;
        if (shape_record(*shape, box, triangles, *scratch, record))
            grown(stream.push_back(record), "cct touched geometry");
    }
    // True means that the overlap found shapes, even if all of them were refused or handed over
    // for pushing.
    return true;
}

void SweepTest::UpdateTouchedGeoms(px::scene*, const SweptVolume&, u32 nb_capsules,
                                   const NxExtendedCapsule* capsules, Controller** controllers, u32 groups,
                                   const NxExtendedBounds3& box, Controller* controller)
{
    // Three cases: a box that has left the cached one rebuilds everything, a stale cache rebuilds
    // only its dynamic part, and otherwise the records are used again as they are.
    if (!inside(box, cache_box)) {
        clear_cache();
        cache_box = box;
        // The margin lets small moves stay within the cached box and skip the static gathering.
        cache_box.inflate(cache_inflation);
        FindTouchedGeometry(cache_box, world_triangles, geom_stream, groups, true, false, controller);
        // The static part has to come first in both lists, as these sizes mark where it ends. With
        // 40 records and 900 triangles, a later refresh cuts back to 40 and 900 and appends the
        // dynamic part anew.
        static_stream_size = geom_stream.size();
        static_tri_count = world_triangles.size();
    } else if (dynamics_stale) {
        // Shrinking never fails.
        (void)geom_stream.resize(static_stream_size);
        (void)world_triangles.resize(static_tri_count);
    } else {
        return;
    }
    dynamics_stale = false;
    // Uses cache_box rather than box, so that the dynamic part covers the same region and has the
    // same origin as the static part it follows.
    FindTouchedGeometry(cache_box, world_triangles, geom_stream, groups, false, true, controller);
    FindTouchedCCTs(nb_capsules, capsules, controllers, cache_box);
}

// Every other controller whose capsule reaches into the box.
void SweepTest::FindTouchedCCTs(u32 nb_capsules, const NxExtendedCapsule* capsules, Controller** controllers,
                                const NxExtendedBounds3& box)
{
    const px::vec3 offset = centre_of(box);
    for (u32 i = 0; i < nb_capsules; ++i) {
        const NxExtendedCapsule& c = capsules[i];
        NxExtendedBounds3 reach;
        reach.include(c.p0), reach.include(c.p1);
        // The box around both caps: ends at heights 1 and 2 with radius 0.5 reach from 0.5 to 2.5.
        reach.min -= px::vec3{c.radius, c.radius, c.radius};
        reach.max += px::vec3{c.radius, c.radius, c.radius};
        if (!reach.overlaps(box))
            continue;
        TouchedGeom record;
        record.kind = touched_user_capsule;
        // For this kind the pointer is a Controller, which UserHitCallback relies on. The two
        // arrays run in parallel: controllers[i] owns capsules[i].
        record.user_data = controllers[i];
        record.offset = offset;
        // Unlike the shape records, these ends stay in world coordinates; the sweep against a
        // controller subtracts the offset itself.
        record.p0 = c.p0, record.p1 = c.p1, record.radius = c.radius;
        grown(geom_stream.push_back(record), "cct touched geometry");
    }
}

// ---- contacts to the owner ----

void ShapeHitCallback(Controller* controller, const SweptContact& contact, const px::vec3& direction,
                      float length)
{
    controller_callback* callback = controller->callback();
    if (!callback)
        return;
    NxControllerShapeHit hit;
    // Valid only for records made from a shape. A touched_user_capsule record holds a Controller
    // and belongs to UserHitCallback.
    hit.shape = static_cast<px::shape*>(contact.geom->user_data);
    hit.world_pos = contact.world_pos;
    hit.world_normal = contact.world_normal;
    hit.dir = direction;
    hit.length = length;
    callback->on_shape_hit(hit);
}

void UserHitCallback(Controller* controller, const SweptContact& contact, const px::vec3&, float)
{
    if (controller_callback* callback = controller->callback())
        callback->on_cct_hit({controller, static_cast<Controller*>(contact.geom->user_data)});
}

// ---- sweeps ----

namespace {

const SweptCapsule& capsule_of(const SweptVolume& volume)
{
    // Unchecked: every volume passed to these sweeps must be a SweptCapsule.
    return static_cast<const SweptCapsule&>(volume);
}

// The moving capsule upright at `centre` (relative to the record).
px::transform upright_at(const px::vec3& centre)
{
    return {cct_upright_rotation, centre};
}

// Takes a hit closer than the contact's distance; initial overlaps are no
// contact where `reject_overlap`.
bool take_hit(const px::sweep_hit& hit, const TouchedGeom& geom, SweptContact& contact, bool reject_overlap)
{
    // A capsule that already overlaps the shape is not stopped by it and can move out. The point
    // and normal are cleared, but the distance found so far stays.
    if (reject_overlap && hit.distance == 0) {
        contact.world_pos = {};
        contact.world_normal = {};
        return false;
    }
    // Written as a negation so that a NaN distance is refused too. On a tie the earlier contact
    // stays: against 0.5, a hit at 0.5 is refused and one at 0.3 taken.
    if (!(hit.distance < contact.distance))
        return false;
    contact.distance = hit.distance;
    contact.world_normal = hit.normal;
    contact.world_pos = hit.position + geom.offset;
    contact.tri_index = no_triangle;
    return true;
}

bool sweep_against(const SweptVolume& volume, const TouchedGeom& geom, const px::vec3& centre,
                   const px::vec3& direction, const px::geometry_holder& other, const px::transform& other_pose,
                   SweptContact& contact)
{
    const SweptCapsule& moving = capsule_of(volume);
    px::sweep_hit hit;
    // The closest distance so far is also the length of the sweep, so each accepted hit shortens
    // the sweeps after it. The geometry takes half the segment length, hence the halved height.
    if (!px::sweep(px::capsule_geometry{moving.radius, moving.height * 0.5f}, upright_at(centre - geom.offset),
                   direction, contact.distance, other, other_pose, hit))
        return false;
    return take_hit(hit, geom, contact, true);
}

} // namespace

bool sweep_cctcapsule_vs_cctcapsule(SweepTest&, const SweptVolume& volume, const TouchedGeom& geom,
                                    const px::vec3& centre, const px::vec3& direction, SweptContact& contact)
{
    // With practically no distance left, no closer hit worth having can be found.
    if (contact.distance < 1e-7f)
        return false;
    NX_CAPSULE other{geom.p0 - geom.offset, geom.p1 - geom.offset, geom.radius};
    px::transform pose;
    // Controllers stand upright, so the fixed rotation is used; it also works for a segment of
    // zero length, which has no direction to derive one from.
    nxcapsule2transf(other, pose, 1);
    return sweep_against(volume, geom, centre, direction,
                         px::capsule_geometry{geom.radius, px::length(geom.p0 - geom.p1) * 0.5f}, pose, contact);
}

bool sweep_cctcapsule_vs_mesh(SweepTest& test, const SweptVolume& volume, const TouchedGeom& geom,
                              const px::vec3& centre, const px::vec3& direction, SweptContact& contact)
{
    if (geom.tri_count == 0)
        return false;
    // One hint per pass, shared by all mesh records. It may exceed the current record: a hint of
    // 20 left by a mesh of 30 triangles becomes 0 for a mesh of 12.
    u32& hint = test.pass_tri_hint[test.pass_index];
    const SweptCapsule& moving = capsule_of(volume);
    px::sweep_hit hit;
    if (!px::sweep(px::capsule_geometry{moving.radius, moving.height * 0.5f}, upright_at(centre - geom.offset),
                   direction, contact.distance, test.world_triangles.data() + geom.tri_first, geom.tri_count,
                   hint < geom.tri_count ? hint : 0, hit))
        return false;
    // Unlike the other shapes, a mesh keeps hits at distance zero, so a capsule already touching
    // it gets a contact.
    if (!take_hit(hit, geom, contact, false))
        return false;
    hint = hit.face_index;
    // The sweep counts faces from the record's first triangle: face 5 of a record that starts at
    // 30 is world triangle 35.
    contact.tri_index = hit.face_index + geom.tri_first;
    return true;
}

bool sweep_cctcapsule_vs_box(SweepTest&, const SweptVolume& volume, const TouchedGeom& geom,
                             const px::vec3& centre, const px::vec3& direction, SweptContact& contact)
{
    if (!sweep_against(volume, geom, centre, direction, px::box_geometry{geom.extents}, {geom.rotation, geom.p0},
                       contact))
        return false;
    // The contact point: the box's point nearest the capsule's segment
    // where the capsule is now.
    const SweptCapsule& moving = capsule_of(volume);
    const px::vec3 local = centre - geom.offset, half{0, moving.height * 0.5f, 0};
    px::vec3 closest;
    NxSegmentOBBSqrDist({local + half, local - half, moving.radius}, geom.p0, geom.extents, geom.rotation, nullptr,
                        &closest);
    // closest is in the box's frame, so it is rotated, moved to the box and then shifted back to
    // world coordinates. The distance and normal remain those of the sweep.
    contact.world_pos = geom.p0 + px::rotate(geom.rotation, closest) + geom.offset;
    return true;
}

bool sweep_cctcapsule_vs_sphere(SweepTest&, const SweptVolume& volume, const TouchedGeom& geom,
                                const px::vec3& centre, const px::vec3& direction, SweptContact& contact)
{
    return sweep_against(volume, geom, centre, direction, px::sphere_geometry{geom.radius}, {{}, geom.p0},
                         contact);
}

bool sweep_cctcapsule_vs_capsule(SweepTest&, const SweptVolume& volume, const TouchedGeom& geom,
                                 const px::vec3& centre, const px::vec3& direction, SweptContact& contact)
{
    if (contact.distance < 1e-7f)
        return false;
    px::transform pose;
    // These ends are already relative to the offset, and the capsule may point in any direction,
    // so the pose is derived from them.
    nxcapsule2transf({geom.p0, geom.p1, geom.radius}, pose, 0);
    return sweep_against(volume, geom, centre, direction,
                         px::capsule_geometry{geom.radius, px::length(geom.p0 - geom.p1) * 0.5f}, pose, contact);
}

// The five entries answer to the five touched_ kinds that the gathering writes, so a new kind
// needs a sweep of its own here.
const sweep_function gSweepMap[5] = {sweep_cctcapsule_vs_cctcapsule, sweep_cctcapsule_vs_mesh,
                                     sweep_cctcapsule_vs_box, sweep_cctcapsule_vs_sphere,
                                     sweep_cctcapsule_vs_capsule};

// ---- poses and distances ----

void nxcapsule2transf(const NX_CAPSULE& capsule, px::transform& pose, int upright)
{
    pose.p = (capsule.p0 + capsule.p1) * 0.5f;
    if (upright) {
        pose.q = cct_upright_rotation;
        return;
    }
    // The shortest turn of x onto the unit axis p1 -> p0.
    const px::vec3 axis = px::normalized(capsule.p0 - capsule.p1);
    const float d = axis.x;
    // For an axis opposite to x the quaternion below would shrink to zero length, so a half turn
    // about z is given instead.
    if (d < -0.9999999f) {
        pose.q = {0, 0, 1, 0};
        return;
    }
    const px::vec3 c = px::cross({1, 0, 0}, axis);
    // For an axis along y, c is (0, 0, 1) and d is 0; (0, 0, 1, 1) normalised is the quarter turn
    // about z that takes x to y.
    pose.q = px::normalized(px::quat{c.x, c.y, c.z, 1 + d});
}

float PointOBBSqrDist(const px::vec3& point, const px::vec3& centre, const px::vec3& extents,
                      const px::quat& rotation, px::vec3* closest)
{
    const px::vec3 local = px::rotate_inv(rotation, point - centre);
    float sum = 0;
    px::vec3 clamped;
    for (u32 i = 0; i < 3; ++i) {
        const float c = local[i], e = extents[i];
        // With extents of 1, the local point (3, 0.5, -2) is clamped to (1, 0.5, -1), giving 4 + 0
        // + 1 = 5. A point inside the box gives zero and is its own closest point, which is
        // returned in the box's frame.
        const float kept = std::clamp(c, -e, e);
        sum += (c - kept) * (c - kept);
        (i == 0 ? clamped.x : i == 1 ? clamped.y : clamped.z) = kept;
    }
    if (closest)
        *closest = clamped;
    return sum;
}

// The squared distance along the segment is a convex, piecewise quadratic
// function of its parameter, with pieces that change where a coordinate
// crosses a face plane: each piece's minimum is found exactly and the
// least one kept.
float NxSegmentOBBSqrDist(const NX_CAPSULE& segment, const px::vec3& centre, const px::vec3& extents,
                          const px::quat& rotation, float* parameter, px::vec3* closest)
{
    const px::vec3 a = px::rotate_inv(rotation, segment.p0 - centre);
    const px::vec3 b = px::rotate_inv(rotation, segment.p1 - segment.p0);
    // The two ends plus at most two face crossings on each of three axes fill the eight places
    // exactly.
    float breaks[8] = {0, 1};
    u32 count = 2;
    for (u32 i = 0; i < 3; ++i)
        for (float face : {-extents[i], extents[i]})
            if (b[i] != 0) {
                // For a start of -3, a run of 6 and an extent of 1, the crossings lie at 1/3 and
                // 2/3. An axis along which the segment does not run crosses no face and would
                // divide by zero.
                const float t = (face - a[i]) / b[i];
                if (t > 0 && t < 1)
                    breaks[count++] = t;
            }
    // At most eight: an insertion sort.
    for (u32 i = 1; i < count; ++i)
        for (u32 j = i; j > 0 && breaks[j] < breaks[j - 1]; --j)
            std::swap(breaks[j], breaks[j - 1]);
    float best_t = 0, best = 3.4028235e38f;
    for (u32 k = 0; k + 1 < count; ++k) {
        // No coordinate crosses a face within a piece, so its midpoint tells on which side of each
        // slab the whole piece lies.
        const float t0 = breaks[k], t1 = breaks[k + 1], mid = (t0 + t1) * 0.5f;
        // On this piece each axis is below, inside or above its slab.
        float num = 0, den = 0;
        for (u32 i = 0; i < 3; ++i) {
            const float c = a[i] + mid * b[i];
            const float target = c > extents[i] ? extents[i] : c < -extents[i] ? -extents[i] : c;
            if (target == c)
                continue;
            // Sums the derivative's terms over the axes outside their slab. In the example above,
            // the first piece has target -1, num (-3 + 1) * 6 = -12 and den 36, so the minimum is
            // at 12 / 36 = 1/3.
            num += (a[i] - target) * b[i];
            den += b[i] * b[i];
        }
        // A den of zero means that the distance is constant on this piece, so its start will do.
        // The clamp keeps the minimum within the piece whose targets were used.
        const float t = den > 0 ? std::clamp(-num / den, t0, t1) : t0;
        const float d = PointOBBSqrDist(a + b * t, {}, extents, {}, nullptr);
        // Strictly less, so among equal distances the one nearest p0 is kept.
        if (d < best)
            best = d, best_t = t;
    }
    if (parameter)
        *parameter = best_t;
    if (closest)
        PointOBBSqrDist(a + b * best_t, {}, extents, {}, closest);
    // Squared and measured from the segment itself; the capsule's radius is not taken off.
    return best;
}
