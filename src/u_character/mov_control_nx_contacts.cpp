// mov_control_nx: what the controller's sweeps report. A hit shape gives
// the ground shape and material (a terrain's mesh material, a zone's ground
// material for its restrictor shapes, a body piece's game material) and
// feeds the player's surface processor (a zone's obstacle underfoot is
// slippery when the zone's ground word says so);
// a small loose body hit while walking is kicked; a light body in the way
// is pushed with the character's mass. Kicks and pushes are gathered
// during the move (the sweep holds the scene's read lock, and bodies
// change only under its write lock) and applied once the move is done.

#include <cmath>

#include "core/fs/compression.h"
#include "physics/controllers/controller.h"
#include "physics/forms/cform_restrictor.h"
#include "physics/forms/cnx_terrain.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "u_character/mov_control_nx.h"
#include "u_character/surface_processor.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Loose bodies lighter than this are kicked by a walking character.
constexpr float kick_mass = 40;
constexpr float kick_factor = 10;
constexpr float push_factor = 0.2f;
// Bit 17 of a zone's ground word: its obstacle shapes are slippery ground.
constexpr u32 slippery_zone_bit = 1u << 17;

} // namespace

u16 mov_control_nx::up_direction_packed()
{
    return compression::compress::normal(_vec3<float>{0, 1, 0});
}

_vec3<float> mov_control_nx::engine_view_position()
{
    const _vector& at = engine.camera().position;
    return {at.x, at.y, at.z};
}

// The game material of a body's piece; 0xFFFF for anything else.
u16 mov_control_nx::shape_material(const px::shape& shape)
{
    cnx_geom* piece = cast_geom(shape);
    return piece ? geom2gmtrl(gtl::weak_ptr<cnx_geom>(piece)) : u16(0xFFFF);
}

void mov_control_nx::queue_push(px::rigid_dynamic& body, const px::vec3& force, const px::vec3& at, bool impulse)
{
    if (m_push_count == max_pushes)
        return;
    m_pushes[m_push_count++] = {&body, force, at, impulse};
}

void mov_control_nx::apply_pushes()
{
    if (m_push_count == 0)
        return;
    {
        px::scene_write_lock hold(controller ? controller->scene() : nullptr);
        for (u32 i = 0; i < m_push_count; ++i) {
            const pending_push& p = m_pushes[i];
            px::add_force_at_pos(*p.body, p.force, p.at, p.impulse ? px::force_mode::impulse : px::force_mode::force);
        }
    }
    m_push_count = 0;
}

// The world hears a touch of a body as a contact both ways: the body's
// owner may be hit by the character, and the character by a fast body.
void mov_control_nx::report_contact(const NxControllerShapeHit& hit, uph_shape_base& touched)
{
    cnxph_world* world = physics_world();
    if (!world)
        return;
    const px::rigid_dynamic* body = hit.shape->actor() ? hit.shape->actor()->is_rigid_dynamic() : nullptr;
    const px::vec3 v = body ? px::velocity_at_pos(*body, hit.world_pos) : px::vec3{};
    world->add_incoming_contact_unsafe(this, &touched, to_vec(velocity_out), {v.x, v.y, v.z},
                                       {hit.world_pos.x, hit.world_pos.y, hit.world_pos.z},
                                       {hit.world_normal.x, hit.world_normal.y, hit.world_normal.z}, true);
}

void mov_control_nx::on_shape_hit(const NxControllerShapeHit& hit)
{
    if (!hit.shape)
        return;
    uph_shape_base* base = cast_uph_shape_base(*hit.shape);
    if (!base)
        return;
    ground_shape = gtl::weak_ptr<uph_shape_base>(base);
    if (base->is_nx_character())
        return;
    if (m_surface)
        m_surface->add_normal(to_vec(hit.world_normal));
    if (const cnx_terrain* terrain = base->is_terrain()) {
        material_set(terrain->material(), hit.world_pos, hit.world_normal);
        return;
    }
    if (base->is_restrictor()) {
        const uphysics::iphysics_owner* owner = uphysics::physics_owner_of(base->owner_object());
        if (u32 word = 0; owner && owner->zone_ground_word(word))
            material_set(u16(word & 0xFFFF), hit.world_pos, hit.world_normal);
        return;
    }
    material_set(shape_material(*hit.shape), hit.world_pos, hit.world_normal);
    report_contact(hit, *base);
    if (px::dot(velocity_out, velocity_out) < 1e-7f)
        return;
    px::rigid_dynamic* body = hit.shape->actor() ? hit.shape->actor()->is_rigid_dynamic() : nullptr;
    if (!body || (body->body_flags() & px::body_flag::kinematic) || body->mass() >= kick_mass ||
        cast_uobj(*hit.shape))
        return;
    const float push = kick_factor * hit.length;
    queue_push(*body, {hit.dir.x * push, 0, hit.dir.z * push}, hit.world_pos, true);
}

void mov_control_nx::on_push_shape(px::shape* shape)
{
    if (!shape || pending_dt < 1e-7f)
        return;
    px::rigid_dynamic* body = shape->actor() ? shape->actor()->is_rigid_dynamic() : nullptr;
    if (!body)
        return;
    const px::bounds3 bounds = px::geometry_world_bounds(shape->geometry(), shape->global_pose(), 1.01f);
    const px::vec3 half = (bounds.max - bounds.min) * 0.5f;
    const px::vec3 centre = (bounds.max + bounds.min) * 0.5f;
    const float e = std::max(half.x, half.z);
    const px::vec3 d{centre.x - position.x, 0, centre.z - position.z};
    const float k = px::length(d);
    if (k > e + capsule_radius || k < 0.001f)
        return;
    const px::vec3 r{requested_disp.x, 0, requested_disp.z};
    const float r2 = px::dot(r, r);
    if (r2 <= 1.1754944e-38f)
        return;
    const float c = px::dot(r * (1 / std::sqrt(r2)), d * (1 / k));
    if (c <= 0)
        return;
    const px::vec3 force = px::vec3{r.x / pending_dt, 0, r.z / pending_dt} * (body->mass() * c * push_factor);
    queue_push(*body, force, position + px::vec3{0, 0.2f, 0}, true);
}

// ---- the multiplayer zone ----

namespace {

// A box's capsule in its segment form placed at `at`: the radius h.x, the
// half segment h.y - h.x, upright at the box's centre.
void zone_capsule(const mov_control::box& b, const px::vec3& at, px::capsule_geometry& geometry,
                  px::transform& pose)
{
    const float hx = (b.max.x - b.min.x) / 2, hy = (b.max.y - b.min.y) / 2, hz = (b.max.z - b.min.z) / 2;
    geometry.radius = hx;
    geometry.half_height = std::max(0.0f, hy - hx);
    pose.q = {0, 0, 0.7071068f, 0.7071068f};
    pose.p = at + px::vec3{b.min.x + hx, b.min.y + hy, b.min.z + hz};
}

} // namespace

void mov_control_nx::check_for_other_actors(px::vec3& d, u32& flags)
{
    const px::vec3 h{d.x, 0, d.z};
    const float length = px::length(h);
    if (length < 1e-7f || !controller || !controller->manager())
        return;
    px::capsule_geometry mine;
    px::transform my_pose;
    zone_capsule(box_of(cur_box()), position, mine, my_pose);
    const px::vec3 my_centre = controller->get_position();
    const float near = ph_cct_mp_zone_near, adder = ph_cct_mp_zone_adder;
    const px::vec3 back = h * (-1 / length);
    CharacterControllerManager& manager = *controller->manager();
    const u32 count = manager.getNbControllersUnsafe();
    NxController* const* all = manager.getControllersUnsafe();
    bool hit_before = false;
    for (u32 i = 0; i < count; ++i) {
        Controller* other = static_cast<Controller*>(all[i]);
        if (other == controller)
            continue;
        mov_control_nx* them = is_cct_control(other);
        if (!them || !them->is_player())
            continue;
        // Placed by its controller centre, as the zone always did.
        const px::vec3 their_centre = other->get_position();
        px::capsule_geometry theirs;
        px::transform their_pose;
        zone_capsule(them->box_of(them->cur_box()), their_centre, theirs, their_pose);
        if (px::length(their_centre - my_centre) >= mine.radius + adder + near + theirs.radius)
            continue;
        px::sweep_hit hit;
        if (!px::sweep(mine, my_pose, back, near + length, theirs, their_pose, hit))
            continue;
        flags |= collision_sides | collision_down;
        if (hit_before) {
            d.x = d.z = 0;
            return;
        }
        hit_before = true;
        const px::vec3 u = h * (1 / length);
        const float along = px::dot(u, hit.normal);
        const px::vec3 slide = px::normalized(u - hit.normal * along);
        const float f = -along < 0 ? 1 : 1 + along;
        d.x = slide.x * f * length;
        d.z = slide.z * f * length;
    }
}

bool mov_control_nx::on_slippery_zone()
{
    uph_shape_base* shape = ground_shape.get();
    const cform_restrictor* restrictor = shape ? shape->is_restrictor() : nullptr;
    if (!restrictor)
        return false;
    if (!restrictor->is_obstacle()) {
        ground_shape = {};
        return false;
    }
    const uphysics::iphysics_owner* owner = uphysics::physics_owner_of(restrictor->owner_object());
    u32 word = 0;
    return owner && owner->zone_ground_word(word) && (word & slippery_zone_bit) != 0;
}
