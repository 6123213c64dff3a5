/*
 * Turns the movement an animation gives its skeleton into the object's matrix and derives a
 * smoothed velocity from the result. bind sets the starting placement and rest velocity; after
 * that, pre_update and then update run once per step. update hands the matrix to one of two
 * builders, and the velocity follows only when that builder reports a new placement. The object is
 * held weakly and looked up through the helpers at each use, so once it is gone the builders fail
 * and the matrix stays as it came.
 */
#include "objects/motion/root_mover.h"

#include <cmath>

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"
#include "objects/base/uobject.h"
#include "objects/motion/ideal_move.h"

namespace {

// Bits of the saved "flags".
constexpr u8 saved_root_movement = 1u << 0;
constexpr u8 saved_local = 1u << 1;
constexpr u8 saved_local_copy = 1u << 2;

// Rows of the object's transform whose squared length is off 1 by more than
// this carry a scale, which the root movement's rotation takes on.
constexpr float unit_tolerance = 0.01f;
// Share of the new velocity sample in the smoothed velocity.
constexpr float velocity_smoothing = 0.8f;
// Below this (metres per second) a smoothed velocity is rest: an object
// that stopped settles at 0 instead of trailing off through ever smaller
// values, so its saved state is the one further updates keep.
constexpr float velocity_at_rest = 1e-6f;

bool scaled_axes(const _matrix& m)
{
    // Squared lengths avoid three roots. The tolerance is about half a percent of length: an axis
    // of 1.004 gives 1.008 and counts as unit, one of 1.006 gives 1.012 and counts as scaled.
    return std::fabs(object_math::length2(m.i) - 1.0f) > unit_tolerance ||
           std::fabs(object_math::length2(m.j) - 1.0f) > unit_tolerance ||
           std::fabs(object_math::length2(m.k) - 1.0f) > unit_tolerance;
}

uskeleton::skeleton* control_of(const gtl::weak_ptr<uobject>& object)
{
    const uobject* o = object.get();
    return o ? o->skeleton() : nullptr;
}

// Null when the object is gone, has no skeleton, or its skeleton is not an animated one; callers
// treat all three alike.
animated_control* player_of(const gtl::weak_ptr<uobject>& object)
{
    uskeleton::skeleton* control = control_of(object);
    return control ? control->is_animated() : nullptr;
}

_vec3<float> xyz(const _vector& v)
{
    return {v.x, v.y, v.z};
}

} // namespace

u_object_root_mover::u_object_root_mover(uobject& object, bool root_movement, bool local)
    : base(m4f_identity), m_root_movement(root_movement), m_local(local), m_local_copy(local), m_object(&object)
{
    bind();
}

void u_object_root_mover::bind()
{
    rebind = false;
    if (animated_control* player = m_root_movement ? player_of(m_object) : nullptr)
        player->rmove_enabled(true);
    const uobject* object = m_object.get();
    base = m_local || !object ? m4f_identity : object_math::unit_axes_of(object->xform);
    // Starting from where the object stands keeps the first velocity sample from measuring a jump
    // from the origin.
    last_position = object ? object->xform.c : _vector{0, 0, 0, 0};
    velocity = {0, 0, 0, 0};
}

void u_object_root_mover::unbind()
{
    if (animated_control* player = m_root_movement ? player_of(m_object) : nullptr)
        player->rmove_enabled(false);
    // Must come after the switch-off above, which reaches the player through this pointer.
    m_object.reset();
}

void u_object_root_mover::pre_update()
{
    // A pending bind goes first, so that this step already builds on the new base.
    if (rebind)
        bind();
    if (uskeleton::skeleton* control = m_root_movement ? control_of(m_object) : nullptr)
        control->serial_update("rmove_update");
}

void u_object_root_mover::update(_matrix& m, const _vec3<float>& scale, u32 dt_ms)
{
    m_local_copy = false;
    m_updating = true;
    const bool moved = m_root_movement ? update_rmove(m, scale) : update_posrot(m);
    m_updating = false;
    // A zero step would divide by zero. last_position stays as it was, so the distance moved now
    // is counted in the next step that takes time.
    if (!moved || dt_ms == 0)
        return;
    const float per_second = 1000.0f / float(dt_ms);
    const auto smooth = [per_second](float v, float now, float last) {
        // From rest, 0.1 m in 20 ms is a sample of 5 m/s and gives 4; the same step again gives
        // 4.8. Once the object stops, each update leaves a fifth: 0.96, then 0.192, until the rest
        // threshold makes it 0.
        const float next = v + velocity_smoothing * ((now - last) * per_second - v);
        return std::fabs(next) < velocity_at_rest ? 0.0f : next;
    };
    velocity = {smooth(velocity.x, m.c.x, last_position.x), smooth(velocity.y, m.c.y, last_position.y),
                smooth(velocity.z, m.c.z, last_position.z), 0};
    last_position = m.c;
}

bool u_object_root_mover::update_rmove(_matrix& m, const _vec3<float>& scale)
{
    animated_control* player = player_of(m_object);
    if (!player)
        return false;
    _quat rotation = quat_identity;
    _vector position = {0, 0, 0, 0};
    player->rmove_update(rotation, position);
    _matrix r = object_math::key_matrix(rotation, position);
    // The base normally has unit axes, so the object's scale would be lost here. Scaling the rows
    // of r applies it along the object's own axes, before the base turns them.
    if (scaled_axes(m)) {
        r.i = object_math::scaled(r.i, scale.x);
        r.j = object_math::scaled(r.j, scale.y);
        r.k = object_math::scaled(r.k, scale.z);
    }
    // Built from the fixed base and not from the incoming m, so repeated updates do not pile the
    // movement up.
    m = object_math::product(r, base);
    return true;
}

bool u_object_root_mover::update_posrot(_matrix& m)
{
    uskeleton::skeleton* control = control_of(m_object);
    animated_control* animated = control ? control->is_animated() : nullptr;
    const scripted_control* scripted = control ? control->is_scripted() : nullptr;
    if (!animated && !scripted)
        return false;
    uskeleton::motion_key key;
    uskeleton::move_ideal ideal;
    if (animated && !animated->movement_update(key, ideal))
        return false;
    int absolute = 0;
    if (scripted && !scripted->movement(key, ideal, absolute))
        return false;
    const _matrix r = object_math::key_matrix(key.rotation, key.position);
    // The result is kept apart from m until the end, so a refusal above leaves the caller's matrix
    // untouched.
    _matrix moved = m_local ? r : object_math::product(r, m);
    if (ideal.flags & (uskeleton::move_ideal::target_position_given | uskeleton::move_ideal::target_rotation_given))
        ideal_move::process_ideal(moved, ideal, m_local, m_object, nullptr);
    m = moved;
    return true;
}

void u_object_root_mover::load_active(u_archive& in, u16)
{
    const _matrix bound = in.r_pose(0, "bind_xform");
    const _vec3<float> last = in.r_vec3f(0, "pos_last");
    const _vec3<float> speed = in.r_vec3f(0, "lin_vel");
    const u8 flags = in.r_bool8(0, "flags");
    // Everything is read before anything is assigned, so a damaged state changes no member. A NaN
    // let in here would stay in the smoothed velocity for good.
    if (in.failed() || !object_math::finite_pose(bound) || !object_math::finite3(last) || !object_math::finite3(speed)) {
        rlog("! root mover: the saved state is damaged, the mover keeps its placement");
        return;
    }
    // The loaded values stand in for a bind; binding after this would overwrite base, last
    // position and velocity.
    base = bound;
    last_position = {last.x, last.y, last.z, 0};
    velocity = {speed.x, speed.y, speed.z, 0};
    m_root_movement = (flags & saved_root_movement) != 0;
    m_local = (flags & saved_local) != 0;
    m_local_copy = (flags & saved_local_copy) != 0;
}

void u_object_root_mover::save_active(u_archive& out) const
{
    out.w_pose(0, "bind_xform", "pose", base);
    out.w_vec3f(0, "pos_last", "vec3f", xyz(last_position));
    out.w_vec3f(0, "lin_vel", "vec3f", xyz(velocity));
    // The order of these names has to match the saved_ bits that load_active tests.
    out.w_bool8(0, "flags", "bool8",
                {{"rmove", m_root_movement}, {"local", m_local}, {"local_copy", m_local_copy}});
}
