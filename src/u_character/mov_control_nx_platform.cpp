// mov_control_nx: riding moving platforms. Attaching copies the shapes of
// the platform's bodies and restrictors once into the platform's own frame.
// Each move then carries the character with the platform (the point under
// its feet, followed through the platform's turn and travel) and resolves
// its own step against the copies placed where the platform is now: a
// vertical pass, then a horizontal one that slides along what it meets,
// each stopping 0.1 m short. The controller is moved by the sum without
// colliding, so the platform's own bodies in the scene never push it.

#include <algorithm>
#include <cmath>

#include "physics/controllers/controller.h"
#include "physics/forms/cnx_shape.h"
#include "physics/world/physics_owner.h"
#include "physics/forms/cnx_terrain.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "u_character/mov_control_nx.h"
#include "u_character/surface_processor.h"

namespace {

constexpr u32 pass_iterations = 4;
// Passes stop this far short of what they meet, and try this far back out
// of a shape they start in.
constexpr float pass_margin = 0.1f;
constexpr float no_motion = 1e-7f;
constexpr u32 actors_per_read = 64;
constexpr u32 shapes_per_read = 16;

px::vec3 row(const _vector& v)
{
    return {v.x, v.y, v.z};
}

// `world` in the frame of the rows (i, j, k) and origin c of `m`, which
// may be scaled: world = local.x i + local.y j + local.z k + c.
px::vec3 local_of(const _matrix& m, const px::vec3& world)
{
    const px::vec3 i = row(m.i), j = row(m.j), k = row(m.k);
    const px::vec3 jk = px::cross(j, k), ki = px::cross(k, i), ij = px::cross(i, j);
    const float det = px::dot(i, jk);
    if (!(std::fabs(det) > 1e-20f))
        return {};
    const px::vec3 w = world - row(m.c);
    return px::vec3{px::dot(w, jk), px::dot(w, ki), px::dot(w, ij)} * (1 / det);
}

px::vec3 rows_apply(const _matrix& m, const px::vec3& local)
{
    return row(m.i) * local.x + row(m.j) * local.y + row(m.k) * local.z;
}

bool copyable(px::geometry_type type)
{
    return type == px::geometry_type::sphere || type == px::geometry_type::box ||
           type == px::geometry_type::capsule || type == px::geometry_type::convex_mesh;
}

// Whether the actor carries a body or restrictor of `object` (never a
// character's controller).
bool belongs_to(const px::rigid_actor& actor, const uphysics::iphysics_owner* object)
{
    uph_shape_base* base = cast_uph_shape_base(actor);
    return base && !base->is_nx_character() && uphysics::physics_owner_of(base->owner_object()) == object;
}

} // namespace

// ---- attaching and leaving ----

bool mov_control_nx::platform_frame(px::transform& pose) const
{
    const uphysics::iphysics_owner* ride = uphysics::physics_owner_of(platform);
    if (!ride)
        return false;
    px::vec3 scale;
    pose = nx_pose_of(ride->owner_xform(), scale);
    return true;
}

void mov_control_nx::attach_to_platform(const gtl::weak_ptr<uobject>* objects, u32 count)
{
    write_lock();
    if (controller)
        controller->set_mode(mode_no_step_retry);
    platform = count != 0 ? objects[0] : gtl::weak_ptr<uobject>();
    px::transform pose;
    cnxph_world* world = physics_world();
    px::scene* scene = world ? world->main_scene() : nullptr;
    if (platform_frame(pose) && scene) {
        const px::transform to_platform = pose.inverse();
        px::scene_read_lock hold(scene);
        px::rigid_actor* actors[actors_per_read];
        for (u32 start = 0, got; (got = scene->actors(actors, actors_per_read, start)) != 0; start += got)
            for (u32 a = 0; a < got; ++a)
                for (u32 o = 0; o < count; ++o)
                    if (belongs_to(*actors[a], uphysics::physics_owner_of(objects[o])))
                        _attach_actor2platform(*actors[a], to_platform);
    }
    platform_step = {};
    _localize_platform_offset();
    if (m_surface)
        m_surface->reset();
    write_unlock();
}

// The caller holds the scene's read lock.
void mov_control_nx::_attach_actor2platform(px::rigid_actor& actor, const px::transform& to_platform)
{
    px::shape* shapes[shapes_per_read];
    for (u32 start = 0, got; (got = actor.shapes(shapes, shapes_per_read, start)) != 0; start += got)
        for (u32 i = 0; i < got; ++i)
            copy_to_platform(*shapes[i], to_platform);
}

void mov_control_nx::copy_to_platform(px::shape& shape, const px::transform& to_platform)
{
    const px::geometry_holder& geometry = shape.geometry();
    if (!copyable(geometry.type()))
        return;
    platform_geom copy;
    copy.geometry = geometry;
    if (geometry.type() == px::geometry_type::convex_mesh) {
        px::convex_mesh_geometry hull = geometry.convex();
        cnxph_world* world = physics_world();
        copy.owned_hull = world && hull.mesh
                              ? world->sdk()->create_convex_mesh(hull.mesh->vertices(), hull.mesh->vertex_count())
                              : nullptr;
        if (!copy.owned_hull)
            return;
        hull.mesh = copy.owned_hull;
        copy.geometry = hull;
    }
    const px::transform local = to_platform * nx_shape_gpose_unsafe(shape);
    copy.rotation = px::normalized(local.q);
    copy.offset = local.p;
    copy.group = u16(shape.simulation_filter_data().word0 & 31);
    if (!platform_geoms.push_back(copy) && copy.owned_hull)
        copy.owned_hull->release();
}

void mov_control_nx::_localize_platform_offset()
{
    platform_anchor = position;
    if (const uphysics::iphysics_owner* ride = uphysics::physics_owner_of(platform))
        platform_local = local_of(ride->owner_xform(), position);
}

void mov_control_nx::detach_from_platform(uobject*)
{
    write_lock();
    platform.reset();
    platform_step = {};
    if (controller) {
        controller->set_mode(mode_collide);
        free_platform_geoms();
        platform_local = platform_anchor = {};
    }
    write_unlock();
}

void mov_control_nx::free_platform_geoms()
{
    for (platform_geom& each : platform_geoms)
        if (each.owned_hull)
            each.owned_hull->release();
    platform_geoms.clear(true);
}

// ---- moving on a platform ----

void mov_control_nx::_move_platform(const px::vec3& d, u32& flags, u32 groups, px::vec3& own, px::vec3& carried)
{
    carried = {};
    const uphysics::iphysics_owner* who = uphysics::physics_owner_of(m_owner);
    if (state.attached) {
        if (who) {
            const _matrix& xform = who->owner_xform();
            carried = px::vec3{xform.c.x, xform.c.y, xform.c.z} - position;
        }
    } else if (const uphysics::iphysics_owner* ride = uphysics::physics_owner_of(platform)) {
        const _matrix& xform = ride->owner_xform();
        platform_local = rows_apply(xform, platform_local);
        carried = platform_local + row(xform.c) - platform_anchor;
    }
    const px::vec3 up = _move_platform_pass({0, d.y, 0}, flags, groups, carried, true);
    const px::vec3 side = _move_platform_pass({d.x, 0, d.z}, flags, groups, carried + up, false);
    own = up + side;
}

px::vec3 mov_control_nx::_move_platform_pass(const px::vec3& motion, u32& flags, u32 groups, const px::vec3& start,
                                             bool vertical) const
{
    px::vec3 result;
    px::transform frame;
    if (!platform_frame(frame))
        return result;
    const u32 bit = vertical ? collision_down : collision_sides;
    px::vec3 m = motion;
    for (u32 iteration = 0; iteration < pass_iterations; ++iteration) {
        const float length = px::length(m);
        if (length < no_motion)
            break;
        const px::vec3 d = m * (1 / length);
        float limit = length + pass_margin;
        px::capsule_geometry capsule;
        px::transform pose;
        calc_capsule(box_of(cur_box()), 0, vertical ? 0 : controller_step_offset, 1.0f, position + start + result,
                     capsule, pose);
        bool hit = false;
        px::vec3 normal;
        for (const platform_geom& each : platform_geoms) {
            if (!(groups & (1u << each.group)))
                continue;
            const px::transform placed{frame.q * each.rotation, frame.apply(each.offset)};
            if (px::overlap(capsule, pose, each.geometry, placed)) {
                // Started inside: back out along the motion if either try
                // is free, else give up the pass.
                for (const float back : {limit, pass_margin}) {
                    const px::transform moved{pose.q, pose.p + d * back};
                    if (!px::overlap(capsule, moved, each.geometry, placed))
                        return result + d * back;
                }
                flags |= bit;
                return result;
            }
            px::sweep_hit contact;
            if (!px::sweep(capsule, pose, d, limit, each.geometry, placed, contact) || !(contact.distance < limit))
                continue;
            flags |= bit;
            hit = true;
            normal = contact.normal;
            limit = contact.distance;
            if (limit < no_motion)
                return result;
        }
        if (!hit)
            return result + m;
        const float advance = std::max(0.0f, limit - pass_margin);
        result += d * advance;
        if (vertical)
            break;
        const float along = px::dot(d, normal);
        const px::vec3 slide = d - normal * along;
        if (px::dot(slide, slide) < no_motion)
            break;
        const float f = -along < 0 ? 1 : 1 + along;
        if (f <= no_motion)
            break;
        m = px::normalized(slide) * (f * (length - advance));
        m.y = std::min(m.y, 0.0f);
    }
    return result;
}

bool mov_control_nx::_check_overlap_platform(const px::geometry_holder& geometry, const px::transform& pose,
                                             u32 groups) const
{
    px::transform frame;
    if (!platform_frame(frame))
        return false;
    for (const platform_geom& each : platform_geoms)
        if ((groups & (1u << each.group)) &&
            px::overlap(geometry, pose, each.geometry, {frame.q * each.rotation, frame.apply(each.offset)}))
            return true;
    return false;
}
