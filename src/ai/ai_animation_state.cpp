// The locomotion driver's graph parameters and its saved state.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "animation/graph/as_block.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/object_math.h"
#include "objects/base/base_npc.h"
#include "objects/motion/play_motion.h"

namespace {

using namespace movement_math;

// Callers pass angles in radians while the graph's angle parameters hold degrees, so 1 radian is
// stored as about 57.3.
constexpr float degrees_per_radian = 180.0f / pi;

// Wrapped once into [-pi, pi): enough for the sum or difference of two
// wrapped angles.
float wrap_once(float a)
{
    // Pi itself turns into -pi, so each direction has a single value; 3.5 becomes about -2.78.
    if (a >= pi)
        return a - two_pi;
    return a < -pi ? a + two_pi : a;
}

// 0..high; a NaN counts as 0.
float held_to(float value, float high)
{
    // The NaN test has to come first: std::clamp would hand a NaN straight back, as its
    // comparisons are all false. A huge value such as FLT_MAX comes out as high.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, high);
}

} // namespace

// ---- graph parameters --------------------------------------------------------------

const str_shared& anim_params::lean_param()
{
    static const str_shared name("cc_lean");
    return name;
}

// Walks the definition's parameters in order, so the first of two equal names wins. It asks the
// definition alone: the index may lie past the values that are there, and param_index adds that
// check.
u32 anim_params::definition_index(const str_shared& name) const
{
    if (!m_definition)
        return no_param;
    for (u32 i = 0; i < m_definition->params.size(); ++i)
        if (m_definition->params[i].name == name)
            return i;
    return no_param;
}

u32 anim_params::param_index(const str_shared& name) const
{
    const u32 found = definition_index(name);
    return found < value_count() ? found : no_param;
}

float anim_params::param(u32 index, float fallback) const
{
    // The caller picks what a missing parameter reads as; angle_approach passes its own target
    // here, so an absent angle counts as already reached.
    return index < value_count() ? (*m_values)[index].fp32() : fallback;
}

// Replaces the whole variant, so a slot that held a string or a packed motion holds a number
// afterwards. False means the index has no value and nothing was written.
bool anim_params::set_param(u32 index, float value)
{
    if (index >= value_count())
        return false;
    (*m_values)[index] = uskeleton::variant_t<6>::number(value);
    return true;
}

// The motion, its loop flag, its value and its speed share one slot as a packed variant, so they
// change together, and a later set_param on the same index would wipe them all.
bool anim_params::set_motion(u32 index, uskeleton::motion_id motion, u8 looped, u8 value, float speed)
{
    if (index >= value_count())
        return false;
    (*m_values)[index] = uskeleton::variant_t<6>::packed({motion, looped, value, 1, speed});
    return true;
}

bool anim_params::param_approach(u32 index, float target, float rate)
{
    if (index >= value_count() || std::isnan(target))
        return false;
    const float current = (*m_values)[index].fp32();
    // A NaN in the slot would stay NaN through any blend; starting from the target instead puts a
    // usable number back at once.
    const float from = std::isnan(current) ? target : current;
    (*m_values)[index] =
        uskeleton::variant_t<6>::number(object_math::param_approach(from, target, std::isnan(rate) ? 0.0f : rate));
    return true;
}

bool anim_params::lean_approach(u32 index, float target, float rate_out, float rate_in)
{
    if (index >= value_count() || std::isnan(target))
        return false;
    // The lean parameter runs from -1 to 1, so a target of 1.7 is approached as 1.
    const float wanted = std::clamp(target, -1.0f, 1.0f);
    const float held = param(index, 0.0f);
    // Within 0.001 of the target nothing is written. The test is negated so that a NaN lean also
    // ends here, since a NaN fails every comparison.
    if (!(std::fabs(held - wanted) >= 0.001f))
        return false;
    // Going further out uses rate_out and coming back uses rate_in: 0.2 to 0.8 is out, 0.8 to 0 is
    // in. Equal sizes on opposite sides, -0.5 to 0.5, count as out.
    const float rate = std::fabs(held) <= std::fabs(wanted) ? rate_out : rate_in;
    // The lower bound keeps a zero or NaN rate from freezing the lean: both become 0.001.
    return param_approach(index, wanted, std::clamp(std::isnan(rate) ? 0.0f : rate, 0.001f, 1.0f));
}

// Indexed by param_id, so the names must stand in the order of that enum; on_after_load_dynamic
// turns each one into the graph index kept in params[] under the same id.
const char* const ai_animation::param_names[param_count] = {
    "head_yaw", "head_pitch", "head_roll", "eye_yaw", "eye_pitch", "aim_yaw", "aim_pitch", "look_yaw", "look_pitch",
    "enemy_dist_static", "enemy_dist_dynamic", "enemy_yaw", "enemy_yaw_dynamic", "cover_to_enemy_yaw",
    "cover_to_enemy_pitch", "me_to_cover_yaw", "cover_travel_dist", "cover_to_me_dist",
    "cover_to_me_dist_entering", "cover_pose", "cover_to_path_yaw", "cover", "crouch", "inside_cover",
    "combat_pose", "hit_speed", "hit_power", "hit_yaw", "hit_damage_type", "cc_lean", "step", "weapon_type",
    "mental_state", "prev_mental_state", "next_mental_state", "move_speed", "move_yaw", "rotation_speed", "sprinting",
};

// Each link of the chain from body to skeleton to model may be absent, and any gap gives null,
// which the callers here take as having no graph.
const uskeleton::skeleton_value* ai_animation::definition() const
{
    const uskeleton::skeleton* bones = npc ? npc->skeleton() : nullptr;
    return bones && bones->model ? bones->model->skeleton.get() : nullptr;
}

anim_params ai_animation::graph() const
{
    const uskeleton::skeleton_value* found = definition();
    return found && m_values ? anim_params(found, *m_values) : anim_params();
}

// Starts a motion on a living or dying body, by one of two ways: through the graph when the
// skeleton runs one, else directly on the body, where speed is not used.
bool ai_animation::play_motion(const str_shared& name, const str_shared& bone_part, u8 looped, float speed)
{
    const uskeleton::skeleton_value* found = definition();
    if (!npc || !(npc->is_alive() || npc->is_dying()) || !found)
        return false;
    if (!runs_graph())
        return play_on_body(name, bone_part, looped);
    // An empty name is a request of its own and goes on as 0xFFFF, which end_motion relies on. A
    // name the skeleton does not know also gives 0xFFFF, so the next test checks the name's size
    // to tell the two apart.
    const uskeleton::motion_id motion = name.size() ? found->motion_id_ex(name, nullptr) : uskeleton::motion_id(0xFFFF);
    if (name.size() && motion == 0xFFFF)
        return false;
    return play_motion(motion, 0, bone_part, 1, vs::eforce_looped(looped), speed, 0, 1, -1.0f) != 0;
}

// With a graph, the bone part is given the empty motion and the name plays no role; without one,
// the motion is faded by its name, and an empty name does nothing.
void ai_animation::end_motion(const str_shared& name, const str_shared& bone_part)
{
    if (!npc)
        return;
    if (runs_graph())
        (void)play_motion(str_shared(), bone_part, vs::looped_as_motion, -1.0f);
    else if (name.size())
        npc->fade_motion(name, bone_part);
}

bool ai_animation::runs_graph() const
{
    uskeleton::skeleton* control = npc ? npc->skeleton() : nullptr;
    return control && control->is_scripted();
}

// Uses npc without a test, so it must be called after play_motion has checked it.
bool ai_animation::play_on_body(const str_shared& name, const str_shared& bone_part, u8 looped)
{
    if (name.size() == 0)
        return false;
    play_motion_data data;
    data.animation = name;
    data.bone_part = bone_part;
    data.force_looped = vs::eforce_looped(looped);
    return npc->play_motion(data, {}) != nullptr;
}

// Turns an angle parameter towards radians by at most speed * dt, the short way round. From 170
// degrees to -170 the raw difference is -340, which wraps to +20; with a limit of 0.1 radian the
// result is about 175.7. Both angles must already lie in [-pi, pi), since wrap_once takes off one
// turn at most.
bool ai_animation::angle_approach(u32 index, float radians, float speed, float dt)
{
    const anim_params view = graph();
    if (index == anim_params::no_param || std::isnan(radians))
        return false;
    const float current = view.param(index, radians * degrees_per_radian) / degrees_per_radian;
    const float d = wrap_once(radians - current);
    if (std::fabs(d) < 1e-7f)
        return graph().set_param(index, radians * degrees_per_radian);
    // A negative speed or step counts as 0, so the angle stands still instead of turning away from
    // its target.
    const float limit = std::max(speed * dt, 0.0f);
    const float turned = d < 0 ? -std::min(-d, limit) : std::min(d, limit);
    return graph().set_param(index, wrap_once(current + turned) * degrees_per_radian);
}

void ai_animation::anim_state_approach(float target, float rate)
{
    // Read before the step: the previous state follows only when the blend had already arrived
    // before this call. Going from 1 to 2, the next state becomes 2 at once, while the previous
    // one keeps its value until a later call finds the blend at 2.
    const float before = slot_value(p_mental_state);
    (void)param_approach(slot_index(p_mental_state), target, rate);
    if (std::fabs(before - target) < 1e-5f)
        write_value(p_prev_mental_state, target);
    write_value(p_next_mental_state, target);
}

// This parameter is not in param_names, so it has no slot in params[] and is looked up by name at
// each call.
bool ai_animation::body_state_approach(float target, float rate)
{
    static const str_shared name("body_state");
    const u32 found = graph().definition_index(name);
    return param_approach(found < no_index ? found : anim_params::no_param, target, rate);
}

float ai_animation::slot_angle(param_id id) const
{
    return slot_value(id) / degrees_per_radian;
}

void ai_animation::write_value(param_id id, float value) const
{
    // A graph need not have every parameter; writes to one it lacks are dropped silently. The
    // method can be const because the value goes into the graph's array and not into a member.
    if (params[id] != no_index)
        (void)graph().set_param(params[id], value);
}

void ai_animation::write_angle(param_id id, float radians) const
{
    write_value(id, radians * degrees_per_radian);
}

// ---- enemy, cover, hits -------------------------------------------------------------

void ai_animation::enemy_params(float dist_static, float dist_dynamic, float yaw, float yaw_dynamic)
{
    // Distances saturate at 10: an enemy at 25 reads the same as one at 10.
    write_value(p_enemy_dist_static, held_to(dist_static, 10.0f));
    write_value(p_enemy_dist_dynamic, held_to(dist_dynamic, 10.0f));
    // The enemy yaws are stored as given, without the change from radians to degrees that
    // write_angle makes, and get_enemy_params returns them just as raw.
    write_value(p_enemy_yaw, yaw);
    write_value(p_enemy_yaw_dynamic, yaw_dynamic);
}

void ai_animation::get_enemy_params(float& dist, float& yaw) const
{
    // The distance comes from the dynamic parameter but the yaw from the plain one, and the
    // distance has already been held to 0..10.
    dist = slot_value(p_enemy_dist_dynamic);
    yaw = slot_value(p_enemy_yaw);
}

void ai_animation::cover_params(float yaw, float pitch, float me_yaw, float travel, float to_me, float to_me_entering)
{
    write_angle(p_cover_to_enemy_yaw, yaw);
    write_angle(p_cover_to_enemy_pitch, pitch);
    write_angle(p_me_to_cover_yaw, me_yaw);
    // The three distances saturate at 20, which is also what the FLT_MAX passed by
    // reset_graph_params turns into.
    write_value(p_cover_travel_dist, held_to(travel, 20.0f));
    write_value(p_cover_to_me_dist, held_to(to_me, 20.0f));
    write_value(p_cover_to_me_dist_entering, held_to(to_me_entering, 20.0f));
}

void ai_animation::get_cover_params_angles(float& yaw, float& pitch) const
{
    yaw = slot_angle(p_cover_to_enemy_yaw);
    pitch = slot_angle(p_cover_to_enemy_pitch);
}

void ai_animation::get_cover_params_dist(float& travel, float& to_me, float& to_me_entering) const
{
    travel = slot_value(p_cover_travel_dist);
    to_me = slot_value(p_cover_to_me_dist);
    to_me_entering = slot_value(p_cover_to_me_dist_entering);
}

void ai_animation::body_posture(bool crouched, bool inside, const str_shared& name)
{
    // This copy is kept beside the graph's values and survives reset_graph_params, which clears
    // the graph's side alone.
    cover_posture = {crouched, inside, name};
    write_value(p_crouch, crouched ? 1.0f : 0.0f);
    write_value(p_inside_cover, inside ? 1.0f : 0.0f);
    write_variant(p_combat_pose, uskeleton::variant_t<6>::string(name));
}

// Reads the posture back from the graph. The pose slot must hold a string; if it is absent or
// holds another kind, the answer is 0, 0 and an empty name, whatever the crouch slots say.
void ai_animation::get_body_posture(int& crouch, int& inside, str_shared& name) const
{
    const u32 pose = slot_index(p_combat_pose);
    const bool named = pose != anim_params::no_param && m_values && pose < m_values->size() &&
                       (*m_values)[pose].kind() == uskeleton::variant_string;
    crouch = named && slot_value(p_crouch) > 0.5f ? 1 : 0;
    inside = named && slot_value(p_inside_cover) > 0.5f ? 1 : 0;
    name = named ? (*m_values)[pose].string() : str_shared();
}

void ai_animation::hit_params(float speed, float yaw, ai::eanim_hit_type type, const char* name)
{
    (void)name;
    static const str_shared move_speed(param_names[p_move_speed]);
    write_value(p_hit_speed, speed);
    write_angle(p_hit_yaw, yaw);
    // The power of the hit is the move speed the graph holds at this moment; without that
    // parameter, hit_power keeps its former value.
    const u32 moving = param_index(move_speed);
    if (moving != anim_params::no_param)
        write_value(p_hit_power, param(moving, 0.0f));
    write_value(p_hit_damage_type, float(type));
}

// ---- look angles ----------------------------------------------------------------------

void ai_animation::aim_angles(const _vec2<float>& pitch_yaw)
{
    m_aim = pitch_yaw;
    // The vector carries pitch in x and yaw in y, so they are swapped here for an overload that
    // takes yaw first.
    aim_angles(pitch_yaw.y, pitch_yaw.x, 1.0f);
}

void ai_animation::aim_angles(float yaw, float pitch, float weight) const
{
    // The slots hold degrees, so the mix is made in degrees and turned back to radians for
    // write_angle. With 10 degrees held, a target of 30 and a weight of 0.25 give 7.5 + 7.5 = 15.
    // A weight of 1 skips the mix and the rounding it brings.
    if (std::fabs(weight - 1.0f) >= 1e-5f) {
        yaw = (yaw * degrees_per_radian * weight + slot_value(p_aim_yaw) * (1 - weight)) / degrees_per_radian;
        pitch = (pitch * degrees_per_radian * weight + slot_value(p_aim_pitch) * (1 - weight)) / degrees_per_radian;
    }
    aim_angles(yaw, pitch, yaw, pitch);
}

void ai_animation::aim_angles(float yaw, float pitch, float look_yaw, float look_pitch) const
{
    write_angle(p_aim_yaw, yaw);
    write_angle(p_aim_pitch, pitch);
    write_angle(p_look_yaw, look_yaw);
    write_angle(p_look_pitch, look_pitch);
}

void ai_animation::get_aim_angles(float& yaw, float& pitch) const
{
    yaw = slot_angle(p_aim_yaw);
    pitch = slot_angle(p_aim_pitch);
}

void ai_animation::head_angles(float yaw, float pitch, float roll)
{
    // The goal is kept in radians apart from the graph, so it is still known when the graph lacks
    // these parameters or they are reset.
    m_head = {yaw, pitch, roll};
    write_angle(p_head_yaw, yaw);
    write_angle(p_head_pitch, pitch);
    write_angle(p_head_roll, roll);
}

void ai_animation::get_head_angles(float& yaw, float& pitch, float& roll) const
{
    yaw = slot_angle(p_head_yaw);
    pitch = slot_angle(p_head_pitch);
    roll = slot_angle(p_head_roll);
}

void ai_animation::eyes_angles(float yaw, float pitch)
{
    m_eyes = {yaw, pitch};
    write_angle(p_eye_yaw, yaw);
    write_angle(p_eye_pitch, pitch);
}

void ai_animation::get_eyes_angles(float& yaw, float& pitch) const
{
    yaw = slot_angle(p_eye_yaw);
    pitch = slot_angle(p_eye_pitch);
}

void ai_animation::reset_graph_params()
{
    // The graph's view only: the look manager's kept goals stay.
    aim_angles(0, 0, 1);
    // Written slot by slot because head_angles and eyes_angles would also overwrite m_head and
    // m_eyes.
    for (param_id id : {p_head_yaw, p_head_pitch, p_head_roll, p_eye_yaw, p_eye_pitch})
        write_value(id, 0);
    cover_params(0, 0, 0, FLT_MAX, FLT_MAX, FLT_MAX);
    cover_pose_params(6);
    cover_to_path_params(0);
    write_variant(p_cover, {});
    write_value(p_crouch, 0);
    write_value(p_inside_cover, 0);
    write_variant(p_combat_pose, uskeleton::variant_t<6>::string(str_shared()));
}

void ai_animation::write_variant(param_id id, const uskeleton::variant_t<6>& value) const
{
    // Goes to the value array directly, as a string or an empty variant cannot pass through
    // set_param; the size test replaces the bounds check made there.
    const u32 slot = slot_index(id);
    if (slot != anim_params::no_param && m_values && slot < m_values->size())
        (*m_values)[slot] = value;
}

// Ties the driver to the loaded graph. The names must be resolved before reset_graph_params runs,
// because its writes go through params[] and would otherwise use old indices.
void ai_animation::on_after_load_dynamic()
{
    const anim_params view = graph();
    for (u32 i = 0; i < param_count; ++i) {
        const u32 found = view.definition_index(str_shared(param_names[i]));
        params[i] = found < no_index ? u16(found) : no_index;
    }
    // A graph that names this distance dist_to_enemy gets that parameter in the same slot, so
    // enemy_params and get_enemy_params work with either name.
    if (params[p_enemy_dist_dynamic] == no_index) {
        const u32 fallback = view.definition_index(str_shared("dist_to_enemy"));
        params[p_enemy_dist_dynamic] = fallback < no_index ? u16(fallback) : no_index;
    }
    m_params_found = view.bound();
    reset_graph_params();
    // Current, previous and next state all start at the brain's state, so the graph does not begin
    // in the middle of a change.
    const float state = float(brain.anim_state);
    for (param_id id : {p_mental_state, p_prev_mental_state, p_next_mental_state})
        if (params[id] != no_index)
            (void)graph().set_param(params[id], state);
}

// ---- dynamic data -------------------------------------------------------------------

void ai_animation::load_dynamic(u_archive& in, u16 version)
{
    (void)in, (void)version;
    updated_yaw = false;
    clear_move_ideal();
}

// ---- active data ----------------------------------------------------------------------

void ai_animation::load_jump_script(u_archive& in)
{
    jump_script.clear();
    const u32 size = in.r_u32(0, "_jump_script_size");
    if (size == 0)
        return;
    // The length is stored twice, and the two must agree. The count is also held against the
    // unread bytes, at 4 for each id, before the loop trusts it; a negative unread() skips that
    // test.
    const u32 count = in.r_u32(0, "_jump_script");
    u_vector<ucover::link>& links = ucover_manager->links;
    const s32 left = in.unread();
    if (count != size || count > 0xFFFF || in.failed() || (left >= 0 && count > u32(left) / 4)) {
        rlog("! [%s] saved jump script of %u links (counted %u) does not fit its data: no jump script",
             body_name(), size, count);
        return;
    }
    // After a bad id the loop reads on without storing, so the archive stands at the right place
    // for the fields that follow.
    bool whole = true;
    for (u32 i = 0; i < count; ++i) {
        const u32 id = in.r_u32(0, "id");
        if (id >= links.size())
            whole = false;
        else if (whole && !jump_script.push_back(&links[id]))
            whole = false;
    }
    if (!whole || in.failed()) {
        rlog("! [%s] saved jump script names links past the level's %u: no jump script", body_name(),
             links.size());
        // All or nothing: a script with a link left out would lead along a different route.
        jump_script.clear();
    }
}

void ai_animation::save_jump_script(u_archive& out) const
{
    out.w_u32(0, "_jump_script_size", "u32", jump_script.size());
    if (jump_script.size() == 0)
        return;
    out.w_u32(0, "_jump_script", "u32", jump_script.size());
    // Links are saved as their place in the level's array, so each pointer must point into it; the
    // eighth link is written as 7 and read back as &links[7].
    const ucover::link* first = ucover_manager->links.data();
    for (const ucover::link* each : jump_script)
        out.w_u32(0, "id", "u32", u32(each - first));
}

void ai_animation::load_motors(u_archive& in, u16 version)
{
    if (pri_motor)
        pri_motor->load_active(in, version);
    if (sec_motor)
        sec_motor->load_active(in, version);
    // The flag is read before sec_motor is tested, so the archive moves past it even when there is
    // no secondary motor. Activation waits until both motors have their state.
    if (in.r_bool(0, "_sec_motor_active") && sec_motor)
        activate_sec_motor();
}

void ai_animation::save_motors(u_archive& out)
{
    if (pri_motor)
        pri_motor->save_active(out);
    if (sec_motor)
        sec_motor->save_active(out);
    out.w_bool(0, "_sec_motor_active", "bool", sec_motor && motor == sec_motor);
}

// Reads the fields in the order save_active writes them; a change to one must be made in the other
// at the same place.
void ai_animation::load_active(u_archive& in, u16 version)
{
    // Read once, so that all the saved times are restored against the same moment.
    const u32 time = engine_now();
    path_manager.load_active(in, version);
    movement_blocker = ai_path_manager::entity(in.r_u16(0, "_movement_blocker"));
    movementtype = ai::movementtype(in.r_u32(0, "_movementtype"));
    time_clipped = load_time(in, "_time_clipped", time);
    clipped_waypoints.clear();
    const u32 clipped = in.r_u32(0, "_clipped_waypoints");
    const s32 left = in.unread();
    // The count is checked against the limit and the unread bytes first; resize comes last in the
    // condition, so a damaged count never asks for memory.
    if (clipped > ai_path_manager::max_waypoints || (left >= 0 && clipped > u32(left) / 57) ||
        !clipped_waypoints.resize(clipped)) {
        rlog("! [%s] saved stopping path of %u waypoints does not fit its data: none", body_name(), clipped);
    } else {
        for (ai_path_manager::waypoint& each : clipped_waypoints)
            each.load_active(in, version);
    }
    prev_movement_action = in.r_str(0, "_prev_movement_action");
    prev_arrival_action = in.r_str(0, "_prev_arrival_action");
    nav_fail_counter = in.r_u32(0, "_nav_fail_counter");
    last_nav_fail_time = load_time(in, "_last_nav_fail_time", time);
    time_path_rebuild_max = load_time(in, "_time_path_rebuild_max", time);
    time_path_rebuild_fail = load_time(in, "_time_path_rebuild_fail", time);
    time_path_rebuild_next = load_time(in, "_time_path_rebuild_next", time);
    time_path_rebuild_delay = load_time(in, "_time_path_rebuild_delay", time);
    (void)as::load_move_ideal(in, "_p2p_move_ideal", p2p_move_ideal, time);
    updated_yaw = in.r_bool(0, "_updated_yaw");
    load_timer(in, "_process_ideal", time, steered_until);
    cur_vel = to_vector(in.r_vec4f(0, "_cur_vel"));
    // The save holds the average as one number and not its samples, so the old history is dropped
    // before the average is set.
    avg_vel = {};
    avg_vel.avg = in.r_fp32(0, "_avg_vel");
    load_jump_script(in);
    target_yaw = in.r_fp32(0, "_target_yaw");
    yaw_speed = in.r_fp32(0, "_yaw_speed");
    animmove_mode = in.r_u32(0, "_animmove_mode");
    attack_mode = in.r_bool(0, "_attack_mode");
    lock_from.load_active(in, version);
    lock_to.load_active(in, version);
    load_motors(in, version);
}

void ai_animation::save_active(u_archive& out)
{
    const u32 time = engine_now();
    path_manager.save_active(out);
    out.w_u16(0, "_movement_blocker", "u16", ai_path_manager::entity_id(movement_blocker));
    out.w_u32(0, "_movementtype", "u32", u32(movementtype));
    save_time(out, "_time_clipped", time_clipped, time);
    out.w_u32(0, "_clipped_waypoints", "u32", clipped_waypoints.size());
    for (const ai_path_manager::waypoint& each : clipped_waypoints)
        each.save_active(out);
    out.w_str(0, "_prev_movement_action", "stringz", prev_movement_action);
    out.w_str(0, "_prev_arrival_action", "stringz", prev_arrival_action);
    out.w_u32(0, "_nav_fail_counter", "u32", nav_fail_counter);
    save_time(out, "_last_nav_fail_time", last_nav_fail_time, time);
    save_time(out, "_time_path_rebuild_max", time_path_rebuild_max, time);
    save_time(out, "_time_path_rebuild_fail", time_path_rebuild_fail, time);
    save_time(out, "_time_path_rebuild_next", time_path_rebuild_next, time);
    save_time(out, "_time_path_rebuild_delay", time_path_rebuild_delay, time);
    as::save_move_ideal(out, "_p2p_move_ideal", p2p_move_ideal, time);
    out.w_bool(0, "_updated_yaw", "bool", updated_yaw);
    save_timer(out, "_process_ideal", steered_until, time);
    out.w_vec4f(0, "_cur_vel", "vec4f", {cur_vel.x, cur_vel.y, cur_vel.z, cur_vel.w});
    out.w_fp32(0, "_avg_vel", "fp32", avg_vel.calc_avg_speed());
    save_jump_script(out);
    out.w_fp32(0, "_target_yaw", "fp32", target_yaw);
    out.w_fp32(0, "_yaw_speed", "fp32", yaw_speed);
    out.w_u32(0, "_animmove_mode", "u32", animmove_mode);
    out.w_bool(0, "_attack_mode", "bool", attack_mode);
    lock_from.save_active(out);
    lock_to.save_active(out);
    save_motors(out);
}
