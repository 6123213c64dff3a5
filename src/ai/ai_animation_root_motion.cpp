// The locomotion driver's root motion: the body is moved by what its
// animation's root did over an interval, bent toward a move ideal (the
// driver's own point-to-point one, or the active motor's step landing),
// and handed to the active motor as a ground step.

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "animation/player/ideal_move_processor.h"
#include "core/math/object_math.h"
#include "core/math/quat.h"
#include "core/math/quat_math.h"
#include "objects/base/base_npc.h"
#include "objects/motion/ideal_move.h"

namespace {

using namespace movement_math;

// A root motion counts as steered this long after the last bend.
constexpr u32 steered_for_ms = 100;
// finish_move_ideal leaves a body this close to the target alone.
constexpr float finish_min_sq = 0.1f;

// Tested as a mask, so an ideal with either target counts as having one.
constexpr u32 mi_targets = uskeleton::move_ideal::target_position_given | uskeleton::move_ideal::target_rotation_given;
constexpr u32 mi_from_root = 0x04;
constexpr u32 mi_caller_flag = 0x08;
constexpr u32 mi_p2p = 0x10;
constexpr u32 mi_marked = 0x1000;

const str_shared& default_pos_name()
{
    static const str_shared name("default_pos");
    return name;
}

const str_shared& default_rot_name()
{
    static const str_shared name("default_rot");
    return name;
}

const str_shared& default_attp_name()
{
    static const str_shared name("default_attp");
    return name;
}

// The rotation of a transform whose rows may carry a uniform scale; the
// identity when the matrix is collapsed or mirrored (no cube root to take).
_quat root_rotation(const _matrix& m)
{
    _quat q = quat_identity;
    const double det = double(object_math::determinant3(m));
    // The cube root turns the determinant back into the uniform scale: rows scaled by 2 give a
    // determinant of 8 and so a scale of 2.
    if (det > 1e-9)
        _quat::build_exp(q, m, 0.1, std::cbrt(det));
    return q;
}

// Sets w to 1 so that the vector acts as a position, whatever its source held there.
_vector point_of(const _vector& v)
{
    return {v.x, v.y, v.z, 1};
}

} // namespace

// ---- speeds ---------------------------------------------------------------------------

float ai_animation::anim_speed() const
{
    float speed = 0;
    if (!npc || attached() || !static_cast<const scripted*>(npc)->speed(speed))
        return 0;
    return speed;
}

float ai_animation::anim_yaw() const
{
    float yaw = 0;
    if (!npc || !static_cast<const scripted*>(npc)->yaw(yaw))
        return 0;
    return yaw;
}

// Speed of the pending root movement, read without updating the tracks or clearing the movement,
// so auto_movement can still use it afterwards. The negated comparison also turns away a dt that
// is not a number.
float ai_animation::automove_speed(float dt) const
{
    if (!npc || attached() || !(dt > 0))
        return 0;
    const scripted_control* control = npc->runner();
    uskeleton::motion_key key;
    uskeleton::move_ideal ideal;
    int absolute = 0;
    // An absolute key holds a placement rather than a displacement, so its length would say
    // nothing about speed.
    if (!control || !control->movement(key, ideal, absolute) || absolute)
        return 0;
    return length3(key.position) / dt;
}

_vector ai_animation::path_dir(float dist) const
{
    return motor ? motor->path_dir(dist) : _vector{0, 0, 0, 0};
}

int ai_animation::update_tracks()
{
    if (!motor)
        return 0;
    // Read once, so that the end of the interval stays fixed while the loop runs.
    const u32 now = engine_now();
    u32 from = 0;
    // The motor may cut a piece short through reached, and the next piece starts there. With now
    // at 1000 and a first piece reaching 400, the second call covers 400 to 1000.
    while (from < now) {
        u32 reached = now;
        if (!motor->update_tracks_partly(from, reached))
            return 0;
        // A piece that reaches nothing would repeat for ever.
        if (reached <= from)
            break;
        from = reached;
    }
    return 1;
}

// ---- the interval's root movement ----------------------------------------------------------

int ai_animation::calc_auto_movement(int update, _quat& q, _vector& t, uskeleton::move_ideal& mi,
                                     int& absolute) const
{
    if (!npc || attached())
        return 0;
    scripted_control* control = npc->runner();
    if (!control)
        return 0;
    // The tracks must be brought up to date before the movement is read, or the key would describe
    // the earlier state.
    if (update && control->need_update())
        (void)control->update_tracks();
    uskeleton::motion_key key;
    absolute = 0;
    if (!control->movement(key, mi, absolute))
        return 0;
    q = key.rotation;
    t = key.position;
    // An absolute placement is used up by reading it; a relative movement is left in the control.
    // The method is const for the driver only, since the control does change.
    if (absolute)
        control->clear_movement();
    return 1;
}

// Mode is a set of bits: 0x01 stores the velocity, 0x02 passes the yaw of the movement to the
// motor, 0x04 passes the speed, 0x08 marks the ideal and 0x10 allows a track update. The result is
// 1 only when the motor's ground step returns 0.
int ai_animation::auto_movement(u32 dt_ms, const gtl::weak_ptr<uobject>& object, const ai_move_trace* trace,
                                u32 mode)
{
    if (dt_ms == 0 || !npc)
        return 0;
    _quat q = quat_identity;
    _vector t = {0, 0, 0, 0};
    uskeleton::move_ideal mi;
    int absolute = 0;
    if (!calc_auto_movement(int(mode & 0x10), q, t, mi, absolute)) {
        // With no movement to apply, the velocity and the motor's speed are zeroed under the same
        // bits, so that values from an earlier interval do not linger.
        if (mode & 0x01)
            cur_vel = {0, 0, 0, 0};
        if ((mode & 0x04) && motor)
            (void)motor->move_speed(0);
        return 0;
    }
    if (mode & 0x08)
        mi.flags |= mi_marked;
    q = quat_normalised(q);
    _matrix moved = object_math::key_matrix(q, t);
    if (!absolute) {
        // The key is relative to the body, so it is applied first and the body's world matrix
        // second. An absolute key skips this whole block, leaving the velocity, motor speed and
        // motor yaw as they were.
        moved = object_math::product(moved, npc->xform);
        // Turns movement per interval into movement per second: 0.2 units in 50 ms is scaled by 20
        // and gives 4. The velocity comes from the key itself and so stays in the body's own axes.
        const float scale = 1000.0f / float(dt_ms);
        const _vector velocity = {t.x * scale, t.y * scale, t.z * scale, 0};
        if (mode & 0x01)
            cur_vel = velocity;
        if ((mode & 0x04) && motor)
            (void)motor->move_speed(length3(velocity));
        if ((mode & 0x02) && motor)
            (void)motor->move_yaw(yaw_of(t.x, t.z), "auto_movement", 1);
    }
    // The bend has to come before the heading and the distance are taken, since both are read from
    // the matrix it changes.
    process_ideal(dt_ms, moved, t, q, mi, absolute);
    gtl::weak_ptr<uobject> watched = object;
    // The caller's object wins; the path manager's target is used only when that is empty and the
    // target is an entity.
    if (!watched.get() && path_manager.target0.kind() == uskeleton::variant_entity)
        watched = path_manager.target0.entity();
    const float yaw = base_npc::heading(moved);
    // Counts the distance the animation asks for, before the motor has moved anything, and does so
    // even without a motor.
    avg_vel.add(distance3(npc->xform.c, moved.c), dt_ms);
    if (!motor)
        return 0;
    return motor->move_ground_step(point_of(moved.c), watched, yaw, float(dt_ms) / 1000.0f,
                                   u32(aimap_clamp_mode()), trace) == 0
               ? 1
               : 0;
}

void ai_animation::process_ideal(u32 dt_ms, _matrix& m, const _vector& t, const _quat& q,
                                 const uskeleton::move_ideal& mi, int absolute)
{
    (void)t, (void)q;
    scripted_control* control = npc ? npc->runner() : nullptr;
    if (!control)
        return;
    // Targets are taken from the animation's own ideal first, then from the point-to-point one,
    // and last from the motor. If none supplies any, the matrix stays unbent and the steered time
    // is not extended.
    uskeleton::move_ideal steer = mi;
    if ((steer.flags & mi_targets) == 0) {
        if (p2p_move_ideal.flags & mi_targets) {
            float progress = 0;
            if (attached() || !control->progress(progress))
                return;
            steer = p2p_move_ideal;
            // The stored ideal keeps its time of 0; only this copy gets the control's current
            // progress.
            steer.time = progress;
        } else if (!motor || !motor->override_move_ideal(dt_ms, m, static_cast<scripted*>(npc), steer)) {
            return;
        }
    }
    if (absolute && attached())
        return;
    // `m` is already the world placement (a relative movement was applied
    // to the body's matrix): only an absolute one is the local form that
    // the bend takes from the body's own placement.
    ideal_move::process_ideal(m, steer, absolute, gtl::weak_ptr<uobject>(static_cast<uobject*>(npc)), control);
    const u32 now = engine_now();
    // Held at the top of the range instead of wrapping: 100 ms added to 0xFFFFFFF0 would give 84,
    // a time long past.
    steered_until = now > 0xFFFFFFFF - steered_for_ms ? 0xFFFFFFFF : now + steered_for_ms;
}

// ---- move ideals ---------------------------------------------------------------------------

void ai_animation::set_move_ideal_params(const uskeleton::variant& pos, const uskeleton::variant& rot,
                                         const uskeleton::variant& attp, int unused)
{
    (void)unused;
    const anim_params view = graph();
    if (!view.bound())
        return;
    const auto assign = [this, &view](const str_shared& name, const uskeleton::variant& value) {
        // Each name is looked up on its own, so a graph that lacks one parameter still receives
        // the others.
        const u32 index = view.param_index(name);
        if (index != anim_params::no_param)
            (*m_values)[index] = value;
    };
    assign(default_pos_name(), pos);
    assign(default_rot_name(), rot);
    assign(default_attp_name(), attp);
}

void ai_animation::clear_move_ideal()
{
    // Clearing the flags is enough to retire the point-to-point ideal, because process_ideal tests
    // them before using the rest. The empty variants below overwrite the targets held in the
    // graph.
    p2p_move_ideal.flags = 0;
    move_ideal = {};
    set_move_ideal_params({}, {}, {}, 0);
}

void ai_animation::set_p2p_move_ideal(const uskeleton::motion_key& key, int from_root, int flag, int position_only,
                                      float jump_from, float jump_to)
{
    uskeleton::move_ideal& mi = p2p_move_ideal;
    mi.flags = 0;
    // The start key is the body's placement at the time of this call. Without from_root it keeps
    // whatever it held before.
    if (from_root && npc) {
        mi.key0.rotation = root_rotation(npc->xform);
        mi.key0.position = npc->xform.c;
    }
    mi.key1 = uskeleton::motion_key();
    mi.correction = key;
    mi.reserved = engine_now();
    mi.time = 0;
    mi.window_start = jump_from;
    mi.window_end = jump_to;
    // This assignment replaces all the flags, so the other bits must be added after it.
    mi.flags = position_only ? uskeleton::move_ideal::target_position_given : mi_targets;
    if (from_root)
        mi.flags |= mi_from_root;
    // finish_move_ideal does nothing for an ideal that lacks this bit.
    if (flag)
        mi.flags |= mi_caller_flag;
    mi.flags |= mi_p2p;
}

void ai_animation::finish_move_ideal(const uskeleton::variant& pos, const uskeleton::variant& rot,
                                     const uskeleton::variant& attp)
{
    // A local ideal is filled here, so the stored point-to-point one is left untouched, unlike in
    // finish_p2p_move_ideal.
    uskeleton::move_ideal fresh;
    fill_move_ideal(fresh, pos, rot, attp);
    finish_move_ideal(fresh);
}

void ai_animation::finish_p2p_move_ideal(const uskeleton::variant& pos, const uskeleton::variant& rot,
                                         const uskeleton::variant& attp)
{
    fill_move_ideal(p2p_move_ideal, pos, rot, attp);
    finish_move_ideal(p2p_move_ideal);
}

void ai_animation::fill_move_ideal(uskeleton::move_ideal& mi, const uskeleton::variant& pos,
                                   const uskeleton::variant& rot, const uskeleton::variant& attp) const
{
    ideal_move::mi_proc targets;
    targets.pos = pos;
    targets.rot = rot;
    targets.offset = attp;
    (void)ideal_move::processor::update(mi, targets);
}

void ai_animation::finish_move_ideal(const uskeleton::move_ideal& mi)
{
    constexpr u32 needed = uskeleton::move_ideal::target_position_given | mi_caller_flag;
    if (!npc || (mi.flags & needed) != needed)
        return;
    // The limit is a squared distance, about 0.32 units: an offset of 0.3 gives 0.09 and is
    // ignored, 0.4 gives 0.16 and moves the body. A difference in rotation alone never gets past
    // this test.
    if (squared_distance(mi.target_position, npc->xform.c) < finish_min_sq)
        return;
    _matrix placed = npc->xform;
    // With a rotation target the whole matrix is rebuilt from the target; otherwise only the
    // position row is replaced and the body keeps its axes.
    if (mi.flags & uskeleton::move_ideal::target_rotation_given)
        placed = object_math::key_matrix(mi.target_rotation, mi.target_position);
    else
        placed.c = point_of(mi.target_position);
    // The mask keeps bits 0x01 and 0x08. The test at the top guarantees 0x08, so the argument is 8
    // or 9.
    npc->force_transform(placed, int(mi.flags & 9));
}

void ai_animation::set_move_ideal(const gtl::weak_ptr<ucover::cover>& cover, float value)
{
    // Replaces the whole record, so a target object set earlier is dropped along with the old
    // cover and value.
    move_ideal = {gtl::weak_ptr<uobject>(), cover, value};
}

void ai_animation::set_move_ideal(const gtl::weak_ptr<uobject>& target, const gtl::weak_ptr<ucover::cover>& cover,
                                  float value)
{
    move_ideal = {target, cover, value};
}
