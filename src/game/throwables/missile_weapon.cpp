/*
 * Launches a missile from its holder's fire position, builds the poses it takes at the start and
 * inside a surface, and saves and loads its state. do_throw fills the throw record (throw_pos,
 * throw_dir, last_pos) and sets ms_flying, which the flight steps work from; deactivate_missile
 * ends the flight with ms_rest. The start, penetration and hit poses share one frame builder,
 * missile_pose. The load methods read their fields in the order the save methods write them, so
 * the two sides must change together.
 */
#include "game/throwables/missile_weapon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/object_math.h"
#include "core/math/urandom.h"
#include "core/strings/u_identifier.h"
#include "game/throwables/missile_vectors.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/ray_front.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

using object_math::cross;
using object_math::unit_row;

constexpr float vertical_limit = 1e-5f;
// Saves before this version name the firing weapon's class; later ones keep
// its id.
constexpr u16 clsid_as_id_version = 26;

using missile_vectors::dot3;
using missile_vectors::of;
using missile_vectors::plus;
using missile_vectors::point;
using missile_vectors::vec3_of;


// Nothing but the owner lies between the fire position and a start point.
bool start_point_clear(uobject& owner, const _vector& from, const _vector& to)
{
    // The ray covers just this segment, so an obstacle beyond the start point does not count.
    const _vector way = {to.x - from.x, to.y - from.y, to.z - from.z, 0};
    uspatial::ray_defs ray;
    ray.origin = vec3_of(from);
    ray.dir = vec3_of(unit_row(way));
    ray.range = object_math::length3(way);
    ray.options = missile_weapon::ray_options;
    ray.query_flags = missile_weapon::probe_entities;
    return !uspatial::ray_test(ray, nullptr, gtl::weak_ptr<uobject>(&owner));
}

} // namespace

// Builds a frame around one given axis: row k for axis_row 2, row j for any other value. Direction
// (0, 0, 1) with axis_row 2 gives i = (1, 0, 0) and j = (0, 1, 0), the unrotated frame.
_matrix missile_pose(const _vector& direction, const _vector& position, int axis_row)
{
    const _vector dir = unit_row(direction);
    // A vertical direction is parallel to the usual up vector and their cross product would
    // vanish, so z stands in for up there.
    const _vector up = std::fabs(std::fabs(dir.y) - 1.0f) <= vertical_limit ? _vector{0, 0, 1, 0} : _vector{0, 1, 0, 0};
    _matrix m;
    if (axis_row == 2) {
        m.k = dir;
        m.i = unit_row(cross(up, dir));
        m.j = cross(m.k, m.i);
    } else {
        m.j = dir;
        m.i = unit_row(cross(dir, up));
        m.k = cross(m.i, m.j);
    }
    m.i.w = m.j.w = m.k.w = 0;
    m.c = point(position);
    return m;
}

void calc_hit_xform(const _vector& position, const _vector& direction, _matrix& out)
{
    // The surface normal goes on row j here, while a missile's own poses carry the flight
    // direction on row k.
    out = missile_pose(direction, position, 1);
}

missile_weapon::missile_weapon(uobject& owner) : m_owner(owner) {}

cphysics_shell* missile_weapon::shell() const { return m_owner.slow_physics_shell(); }

bool missile_weapon::can_be_thrown(const uobject* parent, bool force) const
{
    if (m_owner.parent.get() != parent || throwing || m_state == ms_flying)
        return false;
    if (force)
        return true;
    // Unless forced, the holder must exist and be alive; the parent check above applies even to a
    // forced throw.
    return parent && parent->is_alive() && !m_owner.bone_attached();
}

void missile_weapon::calc_startup_mat(_matrix& pose, int& check, const _vector& position) const
{
    (void)check;
    pose = missile_pose(throw_dir, position, 2);
}

void missile_weapon::calc_penetrate_mat(_matrix& pose, float flown, float extra, const _vector& origin,
                                        const _vector& direction, float range, const _vector& normal) const
{
    (void)normal;
    const static_params& p = params();
    // Without a positive fire distance k is 1, which avoids the division and gives the shallowest
    // depth.
    const float k = p.msl_fire_distance > 0 ? std::clamp((flown + range) / p.msl_fire_distance, 0.0f, 1.0f) : 1.0f;
    const float depth = p.penetrate_depth - k * 0.7f * p.penetrate_depth;
    const _vector dir = unit_row(direction);
    _vector at = plus(point(origin), object_math::scaled(dir, depth + range + extra));
    at.y -= range * p.fly_damp * 0.008f;
    pose = missile_pose(dir, at, 2);
}

void missile_weapon::load_dynamic(u_archive& in)
{
    const u16 stored = in.r_u16(0, "count");
    count = stored == count_none ? -1 : s32(stored);
    // The joint is destroyed through m_npc_pin, so a reload does not leave a body hanging from an
    // earlier pin.
    release_npc_pin();
    deactivate_missile();
    throwing = false;
    hit_coef = 1.0f;
    fly_speed = -1.0f;
    weapon_clsid = invalid_clsid;
}

void missile_weapon::save_dynamic(u_archive& out) const
{
    // The clamp keeps a large count from wrapping in the 16-bit field.
    out.w_u16(0, "count", "u16", count < 0 ? count_none : u16(std::min<s32>(count, count_none)));
}

_vector missile_weapon::sector_point() const
{
    // The sphere the spatial database placed last: the renderer's gathering
    // asks for this point on its own thread while the missile's update may
    // write its transform on a pool worker.
    constexpr float outside = 0.1f;
    const uspatial::entity::sphere at = m_owner.entry().placed();
    // The point lies behind the sphere against the throw direction: a radius of 0.2 puts it 0.3
    // back from the center. The radius travels in w.
    const float back = at.radius + outside;
    return {at.center.x - throw_dir.x * back, at.center.y - throw_dir.y * back, at.center.z - throw_dir.z * back,
            at.radius};
}

bool missile_weapon::can_be_taken() const
{
    return m_state == ms_rest && !(m_owner.object_flags & object_flag::destroy_requested);
}

// Touches only the flight state: the body and a pending pin stay as they are. A timer of 0 means
// no deadline, so update_xform does not end the flight again.
void missile_weapon::deactivate_missile()
{
    m_state = ms_rest;
    timer = 0;
    hit_coef = 1.0f;
}

bool missile_weapon::do_throw(u32 timer_ms, float speed, const _vec3<float>& angular_velocity)
{
    // Checked before anything is written, so a refused throw leaves the missile's state as it was.
    cphysics_shell* body = shell();
    if (!body) {
        rlog("!G: missile '%s' has no physics shell: throw refused", m_owner.name().c_str());
        return false;
    }
    m_state = ms_flying;
    if (timer_ms != 0) {
        // Summed in 64 bits and capped: a wrapped deadline would already lie in the past and end
        // the flight at the next update.
        const u64 deadline = u64(engine.timing().engine_time()) + timer_ms;
        timer = deadline > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(deadline);
    }

    // The missile's own pose is the fallback; a holder may replace all three values.
    _vector fire_pos = point(m_owner.xform.c), fire_dir = m_owner.xform.k, right = m_owner.xform.i;
    if (uobject* thrower = m_owner.parent.get())
        thrower->fire_params(fire_pos, fire_dir, right);
    fire_pos = point(fire_pos);

    // Three draws of the shared generator, in this order.
    const float g = 2.0f * urandom::game.unit() - 1.0f;
    const float phi = urandom::game.unit() * 2.0f * float(M_PI);
    const float k = urandom::game.unit() * std::tan(params().fire_dispersion);
    // g is the height on a unit sphere and ring the radius at that height, so r has length 1: g =
    // 0.6 gives ring = 0.8.
    const float ring = std::sqrt(std::max(0.0f, 1.0f - g * g));
    const _vector r = {ring * std::cos(phi), ring * std::sin(phi), g, 0};
    // The offset k comes from the tangent of the dispersion, so a zero fire_dispersion keeps the
    // fire direction exactly.
    const _vector dir = unit_row(plus(unit_row(fire_dir), object_math::scaled(r, k)));

    // The first flight segment starts at last_pos, and throw_pos is what the fire distance is
    // measured from.
    throw_pos = last_pos = fire_pos;
    throw_dir = m_flight_dir = {dir.x, dir.y, dir.z, 0};
    throw_right = right;

    _matrix pose;
    int check = 1;
    calc_startup_mat(pose, check, fire_pos);
    // The base pose starts at the fire position itself; a kind's pose that
    // starts elsewhere is pulled back when the way there is blocked.
    if (check && object_math::length3(plus(pose.c, object_math::scaled(fire_pos, -1.0f))) >= 1e-7f)
        pose.c = start_point_clear(m_owner, fire_pos, pose.c) ? pose.c : fire_pos;
    m_owner.force_transform(pose, 0);
    activate_ps();

    const uobject* top = m_owner.root();
    // Only the holder's speed along the throw counts. At 5 m/s forward, a coefficient of 0.5 and a
    // chosen speed of 20, the missile leaves at 22.5; a holder moving backward slows it.
    const _vector v = top && top != &m_owner ? of(top->lin_vel(), 0) : _vector{0, 0, 0, 0};
    const _vector inherited = object_math::scaled(throw_dir, dot3(v, throw_dir) * params().throw_parent_vel_coef);
    const float chosen = fly_speed > 0 ? fly_speed : speed > 0 ? speed : params().msl_speed;
    body->lin_vel(vec3_of(plus(inherited, object_math::scaled(throw_dir, chosen))));
    body->ang_vel(angular_velocity);
    // While this is 1, hit still replays a contact even if the flight has ended; a handled contact
    // sets it to 2.
    contact_state = 1;
    // Otherwise contacts of this throw would be tested against the body struck by the previous
    // one.
    stuck_target = {};
    return true;
}

u32 missile_weapon::update_type() const
{
    // With no deadline timer is 0 and the comparison fails, so only a timed flight asks for
    // fast_update.
    return !throwing && m_state == ms_flying && engine.timing().engine_time() < timer ? fast_update : 0;
}

void missile_weapon::deactivate_ps()
{
    if (cphysics_shell* body = shell()) {
        body->set_collision_group(held_group);
        body->kinematic(true);
    }
}

void missile_weapon::activate_ps()
{
    if (cphysics_shell* body = shell()) {
        body->set_collision_group(collision_group());
        // Left set, in_wall would treat every contact of the new flight as already handled.
        pinned_to_static = false;
    }
}

void missile_weapon::load_active(u_archive& in, u16 version)
{
    throw_pos = of(in.r_vec3f(0, "_throw_pos"), 1);
    // Not saved: the next segment starts at the current position, so the owner's transform must be
    // loaded before this.
    last_pos = point(m_owner.xform.c);
    throw_dir = m_flight_dir = of(in.r_vec3f(0, "_throw_dir"), 0);
    throw_right = of(in.r_vec3f(0, "_throw_right"), 0);
    const u16 id = in.r_u16(0, "_initiator");
    initiator = {};
    if (id != no_entity) {
        const gtl::weak_ptr<uobject> found = a_find_entity(id);
        // Only an entity throws or fires: any other object under the id is
        // a stale or damaged record.
        if (uobject* object = found.get(); object && object->dcast_centity())
            initiator = found;
    }
    if (version >= clsid_as_id_version) {
        weapon_clsid = in.r_u32(0, "_weapon_clsid");
    } else {
        const str_shared name = in.r_str(0, "_weapon_clsid");
        const char* text = name.c_str();
        // A record without a name becomes invalid_clsid, which weapon_fired_coef takes as not
        // fired from a weapon.
        weapon_clsid = !text || !*text ? invalid_clsid : u_identifier(text).value();
    }
    fly_speed = in.r_fp32(0, "_fly_speed");
    load_timer(in, "_timer", engine.timing().engine_time(), timer);
    hit_coef = in.r_fp32(0, "_hit_coef");
    const u8 state = in.r_u8(0, "_missile_state");
    // Any stored value other than ms_flying reads as rest, so a damaged byte cannot produce an
    // unknown state.
    m_state = state == ms_flying ? ms_flying : ms_rest;
    throwing = in.r_bool(0, "_throwing");
}

void missile_weapon::save_active(u_archive& out) const
{
    out.w_vec3f(0, "_throw_pos", "vec3f", vec3_of(throw_pos));
    out.w_vec3f(0, "_throw_dir", "vec3f", vec3_of(throw_dir));
    out.w_vec3f(0, "_throw_right", "vec3f", vec3_of(throw_right));
    const uobject* thrower = initiator.get();
    out.w_u16(0, "_initiator", "u16", thrower ? thrower->id : no_entity);
    out.w_u32(0, "_weapon_clsid", "u32", weapon_clsid);
    out.w_fp32(0, "_fly_speed", "fp32", fly_speed);
    save_timer(out, "_timer", timer, engine.timing().engine_time());
    out.w_fp32(0, "_hit_coef", "fp32", hit_coef);
    out.w_u8(0, "_missile_state", "u8", u8(m_state));
    out.w_bool(0, "_throwing", "bool", throwing);
}

void missile_weapon::save_wall_pin(u_archive& out) const
{
    out.w_bool(0, "_pin_due", "bool", wall_pin_pending());
    // The flag alone is written when no wall pin waits, and load_wall_pin stops at the same place.
    if (!wall_pin_pending())
        return;
    out.w_fp32(0, "_pin_flown", "fp32", m_static_pin.flown);
    out.w_fp32(0, "_pin_range", "fp32", m_static_pin.range);
    out.w_vec3f(0, "_pin_origin", "vec3f", vec3_of(m_static_pin.origin));
    out.w_vec3f(0, "_pin_direction", "vec3f", vec3_of(m_static_pin.direction));
    out.w_vec3f(0, "_pin_normal", "vec3f", vec3_of(m_static_pin.normal));
}

void missile_weapon::load_wall_pin(u_archive& in)
{
    if (!in.r_bool(0, "_pin_due"))
        return;
    // Read into a local first, so a damaged record leaves m_static_pin and the pending state
    // untouched.
    static_pin_record pin;
    pin.flown = in.r_fp32(0, "_pin_flown");
    pin.range = in.r_fp32(0, "_pin_range");
    pin.origin = of(in.r_vec3f(0, "_pin_origin"), 1);
    pin.direction = of(in.r_vec3f(0, "_pin_direction"), 0);
    pin.normal = of(in.r_vec3f(0, "_pin_normal"), 0);
    const float values[] = {pin.flown,       pin.range,       pin.origin.x,    pin.origin.y,
                            pin.origin.z,    pin.direction.x, pin.direction.y, pin.direction.z,
                            pin.normal.x,    pin.normal.y,    pin.normal.z};
    // A NaN or infinity here would pass through calc_penetrate_mat into the owner's transform.
    const bool finite = std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
    if (in.failed() || !finite) {
        rlog("! missile_weapon: a damaged wall pin in the save of '%s': it is not put into the wall",
             m_owner.name().c_str());
        return;
    }
    m_static_pin = pin;
    // This only marks the pin as due; on_pin_to_static places the missile once its callback is
    // queued and runs.
    m_pin_pending = pending_pin::wall;
}
