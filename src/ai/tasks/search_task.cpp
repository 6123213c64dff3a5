/*
 * Runs one squad member's share of a search: a leader plays or walks around a path between two
 * covers, while a follower keeps near the leader and looks its role's way. On each update the
 * scripted base steps the current script, calling select_script, part_start and part_run here, and
 * then the speed limit is blended toward the role's target. The parts give the brain movement
 * goals, and the movement code reads the result back through on_move_facing and
 * on_clamp_move_speed. num_runs carries state between scripts, since it decides which script a
 * leader gets next. Followers read the leader's body, path and search speed, so those reads are
 * made under the leader's owner lock.
 */
#include "ai/tasks/search_task.h"

#include <cmath>
#include <limits>

#include "ai/ai_animation.h"
#include "ai/cover/ucover.h"
#include "ai/memory/memory_records.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "ai/tasks/human_tasks.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr float degrees = 0.017453292f;
// u · v above it: the follower stands within 45° ahead of the leader.
constexpr float ahead_cos = 0.70710677f;
// Steps and times smaller than this count as no change in blend_speed.
constexpr float speed_epsilon = 1e-7f;
constexpr u32 walk_slowly = 1, walk = 2;
// The saved id of an empty cover link. It is the largest u16, so it can never also stand for a
// real cover.
constexpr u16 no_cover = 0xFFFF;
// How long the turn to the squad's threat may take.
constexpr u32 face_threat_ms = 2000;
// The turn toward the search path ends within this yaw (radians), or when
// a look finds it turned no further.
constexpr float path_turn_done = 0.1f, path_turn_stalled = 1e-5f;
// Start value of last_turn_difference, well away from an ordinary yaw, so the first look of a turn
// does not read as stalled. With 0.5 left to turn, the change is 0.5 + 6.28 = 6.78, far above
// path_turn_stalled.
constexpr float no_turn_yet = -2 * 3.1415927f;
// A threat felt within this band (m) is faced from a look point.
constexpr float look_threat_near = 1.0f, look_threat_far = 6.0f;

u32 search_clock() { return engine.timing().engine_time(); }

// Turns v about the vertical axis by `angle` radians.
_vector turned(const _vector& v, float angle)
{
    // A positive angle turns +z toward +x: (0, 0, 1) turned by 90° gives (1, 0, 0). The height and
    // w pass through unchanged.
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w};
}

// Scales a draw from the game's shared random stream, so 0 gives 0 and 32767 gives 1. Each call
// advances that stream, so adding or dropping a call shifts the later draws.
float draw_unit() { return float(urandom::game.draw()) / 32767.0f; }

uskeleton::variant_t<6> cover_value(const gtl::weak_ptr<ucover::cover>& item)
{
    uskeleton::variant_t<6> v;
    v.assign(item);
    return v;
}

uskeleton::variant_t<6> entity_value(const uobject* object)
{
    // The goal holds a weak link, so it does not keep the object alive. The const_cast is there
    // only because the link type takes a non-const object.
    uskeleton::variant_t<6> v;
    v.assign(gtl::weak_ptr<uobject>(const_cast<uobject*>(object)));
    return v;
}

u16 cover_id(const gtl::weak_ptr<ucover::cover>& item)
{
    // A link whose cover is gone reads as null and is saved the same way as one that was never
    // set.
    const ucover::cover* held = item.get();
    return held ? ucover_link_base::id_of(*held) : no_cover;
}

// Reads a saved cover id back into a link. The "none" id and a failed read give an empty link
// silently; an id outside the level's covers does so with a log line. With 300 covers, 299 is the
// last id accepted.
gtl::weak_ptr<ucover::cover> load_cover(u_archive& in, const char* name, const uobject* body)
{
    const u16 id = in.r_u16(0, name);
    if (id == no_cover || in.failed())
        return {};
    if (!ucover_manager || id >= ucover_manager->covers.size()) {
        rlog("! search task of [%s]: saved cover %u lies past the level's covers, read as none",
             body ? body->name().c_str() : "", id);
        return {};
    }
    return ucover_link_base::link(id, nullptr);
}

} // namespace

// ---- the role table ------------------------------------------------------------------------------

const search_task::role_info* search_task::search_squad_role_info()
{
    // Built once, on the first call; the language makes that initialisation safe between threads.
    // Later calls return the same rows.
    static const role_info* table = [] {
        static role_info rows[role_count];
        // The logarithm of a negative number is NaN. Roles past the known rows get it in each
        // field, so every distance comparison with them is false.
        const float none = std::log(-1.0f);
        // The columns are the offset angle in degrees, the distance in metres and the facing angle
        // in degrees. Row 4, {110, 2, 70}, places a member 2 m away at 110° from the given
        // direction, looking 70° off it.
        const role_info known[] = {{0, 0, 0},       {0, 0, 0},      {0, 0, -45},    {0, 0, 45},
                                   {110, 2, 70},    {-110, 2, -70}, {140, 2, 70},   {-140, 2, -70},
                                   {180, 2, 180},   {180, 2, -90},  {180, 4, 90}};
        for (u32 i = 0; i < role_count; ++i)
            rows[i] = i < std::size(known) ? known[i] : role_info{none, none, none};
        return rows;
    }();
    return table;
}

const search_task::role_info* search_task::role_record(u32 role)
{
    // Null for a role outside the table, so callers must test the result before reading a row.
    return role < role_count ? &search_squad_role_info()[role] : nullptr;
}

_vector search_task::squad_get_role_dir(const _vector& direction, int scale, int role) const
{
    (void)scale;
    // own_role asks for this task's current role; other values are taken as role numbers. A
    // negative one becomes a huge u32 and finds no record.
    const role_info* info = role_record(role == int(own_role) ? this->role() : u32(role));
    const float facing = info ? info->facing_angle : 0.0f;
    // The facing angle varies by up to 15° either way for a unit draw between 0 and 1. For role 2
    // (-45°), a draw of 0 gives -60° and a draw of 1 gives -30°.
    return turned(direction, (draw_unit() * 30.0f + facing - 15.0f) * degrees);
}

_vector search_task::squad_get_role_offset(const _vector& direction, int scale, int role) const
{
    (void)scale;
    // Without a record both values are 0, which leaves a point within half a metre of the origin
    // along roughly the given direction.
    const role_info* info = role_record(role == int(own_role) ? this->role() : u32(role));
    const float angle = info ? info->offset_angle : 0.0f, distance = info ? info->distance : 0.0f;
    const _vector v = turned(direction, (draw_unit() * 20.0f + angle - 10.0f) * degrees);
    // The length varies by half a metre around the role's distance, and the angle by 10°. Role 4
    // therefore lands 1.5 to 2.5 m out, at 100° to 120°. A distance of 0 can give a negative
    // length, which puts the point on the opposite side.
    const float length = draw_unit() + distance - 0.5f;
    return {v.x * length, v.y * length, v.z * length, v.w};
}

// Tests whether a member is closer to the leader than its role's distance, or three times that
// distance when wide. A null object means this task's own body and role; otherwise the object's
// own search task supplies the role. Role 4 has a distance of 2 m, so it is near below 2 m and
// widely near below 6 m. A missing leader, body, task or record gives false.
bool search_task::follower_near_leader(const uobject* object, bool wide) const
{
    const base_brain_unit* lead = leader();
    const base_brain_unit* own = brains();
    const uobject* who = object ? object : own ? own->owner() : nullptr;
    if (!lead || !who || !lead->owner())
        return false;
    const base_brain_unit* their = const_cast<uobject*>(who)->base_brains();
    const alert_search* their_search = their ? their->search_task() : nullptr;
    const search_task* task = object ? static_cast<const search_task*>(their_search) : this;
    const role_info* info = task ? role_record(task->role()) : nullptr;
    const float k = wide ? 3.0f : 1.0f;
    // NaN (roles 11 to 14) and 0 (roles 0 to 3) are never near.
    return info && movement_math::distance3(lead->owner()->xform.c, who->xform.c) < k * info->distance;
}

// ---- activation ------------------------------------------------------------------------------

int search_task::can_be_active(int restricted, int dead) const
{
    (void)restricted;
    // These refusals, and the approach one below, return before the search time is stamped, so
    // update_search_time moves only when the search was really considered.
    if (dead || !m_host || !m_host->can_goto_search())
        return 0;
    base_brain_unit* brain = brains();
    if (const approach_task* approach = brain ? brain->approach_task() : nullptr;
        approach && approach->cover_approach(search_clock()))
        return 0;
    // The query is const, yet it records when the search was last considered; the cast is what
    // allows that one write.
    const_cast<search_task*>(this)->update_search_time = search_clock();
    const u32 r = role();
    // A leader needs a start cover. Without one it falls through to the second test, which asks
    // for a search role and a known leader.
    if (leader_role(r) && beg_cover.get())
        return 1;
    return search_role_1_to_10(r) && leader() ? 1 : 0;
}

// Clears the idle interrupt bit on the brain, so that bit does not carry into the search's
// preconditions.
void search_task::update_task_preconds(u32 delta)
{
    (void)delta;
    if (base_brain_unit* brain = brains())
        brain->preconds.reset(ai::precond_idle_interrupt);
}

void search_task::on_activate(base_task* prev)
{
    script_selector_task::on_activate();
    base_brain_unit* brain = brains();
    const base_task* approach = brain ? brain->approach_task() : nullptr;
    // Coming straight from the approach task counts as one run already made, so a leader goes
    // directly to the walkaround instead of playing the path first. The test of prev keeps a null
    // previous task from matching a missing approach task.
    num_runs = prev && prev == approach ? 1 : 0;
    path_calculated = false;
}

void search_task::on_deactivate(int reason)
{
    if (base_brain_unit* brain = brains())
        brain->animation.clear_goal(0, 0);
    // This must come before num_runs is zeroed below, as the count decides whether the host is
    // told that the search ended.
    if (num_runs != 0 && m_host)
        m_host->on_alert_search_end();
    const u32 now = search_clock();
    // Both time stamps take the same moment, so after a search the threat timeout in
    // time_go_search_passed is counted afresh from here.
    in_black_list = 0, num_runs = 0;
    time_threat_detected = now, time_last_deactivate = now;
    cur_search_speed = 1.0f;
    script_selector_task::on_deactivate(reason);
}

// Puts the run state back to its start values. Unlike on_deactivate it also clears the wander
// angle, the search time and the turn progress, and it tells neither the host nor the animation.
// The covers and the three timeouts are left alone.
void search_task::clear_data(u32 now)
{
    in_black_list = 0, num_runs = 0;
    time_threat_detected = now, time_last_deactivate = now;
    cur_search_speed = 1.0f;
    follower_delta_timer = 0, follower_delta_angle = 0;
    update_search_time = 0;
    last_turn_difference = no_turn_yet;
}

// Empties both cover links. A leader then fails the start cover test in can_be_active, and the
// parts that need the end cover fail when they start. The running script is not touched here.
void search_task::stop_search()
{
    beg_cover.reset();
    end_cover.reset();
}

// True while the task is inactive, has no current part, or sits in the half-second wait that
// closes a run (part_search_wait with argument 1). The long wait, argument 0, does not count.
bool search_task::free_state_allowed() const
{
    const ai_script_part* part = current_part();
    return !is_active() || !part || (part->code == ai::part_search_wait && part->_data_0.as_u32() == 1);
}

// ---- timeouts and the threat ----------------------------------------------------------------

u32 search_task::get_timeout() const
{
    const base_brain_unit* brain = brains();
    return brain && brain->mental_state >= 40 ? timeout_nervous_alert_uber : timeout_nervous_alert;
}

bool search_task::time_go_search_passed() const
{
    const base_brain_unit* brain = brains();
    if (!brain || !brain->memory.complete() || !brain->threat.object.get())
        return false;
    // Unsigned subtraction keeps these ages right when the millisecond clock wraps.
    const u32 now = search_clock(), elapsed = now - time_threat_detected;
    u32 limit = get_timeout();
    // Once the task has been inactive for longer than the nervous timeout, the go-search timeout
    // replaces it. With timeouts of 10000 and 3000 ms, a search that ended 12000 ms ago and a
    // threat time set 4000 ms ago give a limit of 3000, so the answer is true. Had the search
    // ended 5000 ms ago, the limit would stay 10000 and the answer would be false.
    if (now - time_last_deactivate > limit)
        limit = timeout_go_search;
    return limit < elapsed;
}

void search_task::on_threat_changed(const memory_space::object_data* old_threat,
                                    const memory_space::object_data* new_threat, u32 now)
{
    const base_brain_unit* brain = brains();
    if (brain && brain->is_player())
        return;
    // Gaining a first threat or losing the current one restarts the search timeout.
    if (!old_threat || !old_threat->object.get() || !new_threat) {
        time_threat_detected = now;
        return;
    }
    // A switch between two different objects leaves the threat time as it was; only movement of
    // the same object is measured below.
    if (old_threat->object.get() != new_threat->object.get())
        return;
    const _vec3<float> a = old_threat->position_at(now), b = new_threat->position_at(now);
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // Squared metres are compared, which avoids a square root. Both positions are taken at the
    // same time, so only the difference between the two records counts.
    if (dx * dx + dy * dy + dz * dz > far_threat_sq)
        time_threat_detected = now;
}

// ---- scripts -------------------------------------------------------------------------------------

ai::scripts search_task::select_script()
{
    const u32 r = role();
    if (r == 0)
        return ai::scr_idle_stand;
    // num_runs is zero until a closing wait (part_search_wait with argument 1) ends a run, or when
    // the task was not entered from the approach task. A leader therefore plays its path first and
    // walks around afterwards.
    if (leader_role(r))
        return num_runs != 0 ? ai::scr_search_walkaround : ai::scr_search_play_path;
    base_brain_unit* lead = leader();
    const uobject* lead_body = lead ? lead->owner() : nullptr;
    if (!lead_body)
        return ai::scr_search_wait;
    // The leader's brain updates its tracker and path under its body's lock
    // on another worker: read under it, as the follower's speed is (a
    // leader never takes a follower's).
    const gtl::intrusive_base::owner_lock hold(*const_cast<uobject*>(lead_body));
    // The trackers are refreshed first, so that the ground position tested next is current.
    lead->update_trackers();
    if (!lead->ground_position().valid())
        return ai::scr_search_wait;
    // The wide distance is used here, while run_wait_for_movement ends the approach at the narrow
    // one. A role 4 member sets out at 6 m and stops under 2 m, so it does not switch scripts back
    // and forth around a single distance.
    if (!follower_near_leader(nullptr, true))
        return ai::scr_search_move_to_leader;
    return lead->animation.path_manager.waypoints.size() != 0 ? ai::scr_search_follow : ai::scr_search_wait;
}

// ---- speed ------------------------------------------------------------------------------------------

float search_task::follower_speed(const base_brain_unit& lead) const
{
    const base_brain_unit* own = brains();
    const uobject* lead_body = lead.owner();
    const uobject* self = own ? own->owner() : nullptr;
    if (!lead_body || !self)
        return 1.0f;
    const gtl::intrusive_base::owner_lock hold(*const_cast<uobject*>(lead_body));
    const _vector& from = lead_body->xform.c;
    const _vector u = movement_math::normalised(movement_math::difference(self->xform.c, from));
    const auto& path = lead.animation.path_manager.waypoints;
    _vector v = movement_math::normalised({lead_body->xform.k.x, lead_body->xform.k.y, lead_body->xform.k.z, 0});
    // The route is held goal first: the next waypoint is the last one.
    if (path.size() >= 2)
        v = movement_math::normalised(movement_math::difference(path.back().pos, from));
    // u points from the leader to the follower and v along the leader's heading. With the leader
    // at the origin heading +z and the follower at (1, 0, 2), the product is 0.89, above 0.707, so
    // the follower drops to half its walking speed and lets the leader pass.
    if (u.x * v.x + u.y * v.y + u.z * v.z > ahead_cos)
        return own->anim_state_speed(walk, 0) * 0.5f;
    const search_task* lead_task = static_cast<const search_task*>(lead.search_task());
    // A member that is following copies the leader's blended speed, so the two keep pace even
    // while the leader's speed is still changing. One that is still catching up walks at its own
    // full walking speed.
    if (current_scr() == ai::scr_search_follow)
        return lead_task ? lead_task->cur_search_speed : 1.0f;
    return own->anim_state_speed(walk, 0);
}

float search_task::target_speed(u32 r) const
{
    if (!search_role_1_to_10(r))
        return 1.0f;
    const base_brain_unit* own = brains();
    if (leader_role(r))
        return own ? own->anim_state_speed(walk_slowly, 0) : 1.0f;
    const base_brain_unit* lead = leader();
    const ai::scripts script = current_scr();
    // Followers get a speed of their own only in the two scripts that move them; in the others the
    // target is the neutral 1.
    if (!lead || !own || (script != ai::scr_search_follow && script != ai::scr_search_move_to_leader))
        return 1.0f;
    return follower_speed(*lead);
}

// Closes the gap to the target at twice its size per second. From 1.0 toward 2.0, a 100 ms frame
// adds 2 × 0.1 × 1.0 = 0.2 and gives 1.2. A frame of 500 ms or more, or a gap under 0.001, lands
// on the target exactly, so the speed cannot overshoot. A zero time step changes nothing.
void search_task::blend_speed(float target, u32 dt)
{
    const float t = float(dt) / 1000.0f;
    if (t < speed_epsilon)
        return;
    const float gap = target - cur_search_speed;
    if (std::fabs(gap) < 0.001f || 2.0f * t >= 1.0f) {
        cur_search_speed = target;
        return;
    }
    float step = 2.0f * t * gap;
    if (std::fabs(step) < speed_epsilon)
        step = 2.0f * gap;
    const float before = cur_search_speed;
    cur_search_speed += step;
    // When the step is too small to change the float, the speed is set to the target, so it cannot
    // hang just short of it.
    if (std::fabs(cur_search_speed - before) < speed_epsilon)
        cur_search_speed = target;
}

_vector search_task::add_follower_delta_angle(const _vector& v, u32 now)
{
    // The wander angle is drawn once and held until its timer runs out, which keeps the look
    // steady between draws. It lies within the host's limit either way, in radians because turned
    // takes radians; without a host it is 0.
    if (now >= follower_delta_timer) {
        const float limit = m_host ? m_host->follower_delta_angle() : 0.0f;
        follower_delta_angle = (draw_unit() * 2.0f - 1.0f) * limit;
        follower_delta_timer = ai::deadline(now, m_host ? m_host->follower_timeout() : 0);
    }
    return turned(v, follower_delta_angle);
}

void search_task::update(u32 delta)
{
    // The script step comes first because target_speed depends on the script that is current after
    // it.
    scripted_task::update(delta);
    blend_speed(target_speed(role()), delta);
}

bool search_task::should_override_speed() const { return is_active() && search_role_1_to_10(role()); }

void search_task::on_clamp_move_speed(float& speed, float low, float high) const
{
    (void)low, (void)high;
    // Only an upper limit: a speed already below the search speed passes unchanged, and the given
    // range is not consulted.
    if (should_override_speed() && speed > cur_search_speed)
        speed = cur_search_speed;
}

// ---- facing while moving ---------------------------------------------------------------------

int search_task::on_move_facing(ai_local_movement_goal& goal, float dt)
{
    base_brain_unit* brain = brains();
    if (!brain)
        return 0;
    // The facing mode is reset before the role test, so a member without a search role is left
    // with mode 0 and a result of 0.
    brain->move_facing(0, "search_task::on_move_facing 1");
    const u32 r = role();
    if (!search_role_1_to_10(r))
        return 0;
    brain->facing_priority = 3;
    brain->facing_label = "search_task::on_move_facing 2";
    return leader_role(r) ? leader_move_facing(*brain, goal, dt) : follower_move_facing(*brain, goal, dt);
}

// Where the search path ends at a look point the leader faces a threat it
// feels close by; otherwise it strafes toward where it looks.
int search_task::leader_move_facing(base_brain_unit& brain, ai_local_movement_goal& goal, float dt)
{
    const auto& path = brain.animation.path_manager.waypoints;
    const uobject* self = brain.owner();
    // The path is held goal first, so entry 0 is its end and carries the look point mark.
    const bool look_point = path.size() != 0 && (path[0].flags & ai_path_manager::waypoint::wp_search_lead);
    if (look_point && self && brain.threat.object.get()) {
        const _vec3<float> felt = brain.threat_feel_pos(nullptr);
        const _vector to = movement_math::difference({felt.x, felt.y, felt.z, 1}, self->xform.c);
        const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        // The distance includes height, but the facing below drops it, so the body turns only
        // about the vertical axis. A threat 3 m away is faced; one at 0.5 m or 8 m falls through
        // to the strafing below.
        if (d >= look_threat_near && d <= look_threat_far) {
            brain.move_facing(2, brain.facing_label);
            goal.facing = movement_math::normalised({to.x, 0, to.z, 0});
            brain.apply_move_facing(goal, dt, "search_task::on_move_facing");
            return 1;
        }
    }
    // Where the brain looks is its look manager's view target (the tasks'
    // look point is not kept up by the look manager: it would be the origin).
    brain.move_facing(1, brain.facing_label);
    const _vector& looked = brain.look.view_target;
    return brain.apply_strafing(goal, {looked.x, looked.y, looked.z}, 100, 100, dt, "search_task::on_move_facing 2")
               ? 1
               : 0;
}

// A following member looks its role's way off the walk, wandering a little.
int search_task::follower_move_facing(base_brain_unit& brain, ai_local_movement_goal& goal, float dt)
{
    if (current_scr() != ai::scr_search_follow)
        return 0;
    const _vector way = squad_get_role_dir(goal.direction, 0, int(own_role));
    goal.facing = add_follower_delta_angle(way, search_clock());
    brain.apply_move_facing(goal, dt, "search_task::on_move_facing");
    return 1;
}

// ---- parts ----------------------------------------------------------------------------------------

void search_task::give_goal(ai::goaltype type, const uskeleton::variant_t<6>& first,
                            const uskeleton::variant_t<6>& second, u32 flags)
{
    ai_movement_goal goal;
    goal.type = type;
    goal.target0 = first;
    goal.target1 = second;
    base_brain_unit* brain = brains();
    path_calculated = brain && brain->animation.goal(goal, flags) != 0;
}

// A start cover can be used when this body already holds it, or when nobody does and its next lock
// time has come. A cover held by someone else never qualifies.
bool search_task::start_cover_free(const ucover::cover& start) const
{
    const base_brain_unit* brain = brains();
    const uobject* locker = start.owner.get();
    if (brain && locker == brain->owner())
        return true;
    return !locker && search_clock() >= start.next_lock;
}

// Every way out either completes or fails the part and returns 1, so nothing is left for part_run.
// Argument 0 also tells the host that the search begins and marks the path; another argument asks
// for the reversed path.
int search_task::start_get_search_path(const ai_script_part& part)
{
    if (!leader_role(role())) {
        on_part_failed(*this, "not leader any more");
        return 1;
    }
    if (!end_cover.get()) {
        on_part_failed(*this, "search_task : cannot find cover(s)");
        return 1;
    }
    const u32 option = part._data_0.as_u32();
    if (option == 0 && m_host)
        m_host->on_alert_search_begin();
    // A start cover that is taken ends the part as completed, not failed, and gives no goal.
    // path_calculated then keeps its earlier value. An empty start cover does not stop here.
    if (const ucover::cover* start = beg_cover.get(); start && !start_cover_free(*start)) {
        on_part_completed(*this, false);
        return 1;
    }
    const u32 flags = option != 0 ? ai_movement_goal::lead_reversed : ai_movement_goal::lead_marked;
    give_goal(ai::goal_search_lead, cover_value(beg_cover), cover_value(end_cover), flags);
    if (path_calculated)
        on_part_completed(*this, false);
    else
        on_part_failed(*this, "search_task : pathfind failed");
    return 1;
}

int search_task::start_search_wait(const ai_script_part& part)
{
    switch (part._data_0.as_u32()) {
    case 1:
        (void)chain_part_start(ai::part_wait, 500);
        // Counting the run here is what makes select_script choose the walkaround for a leader the
        // next time.
        ++num_runs;
        if (m_host)
            m_host->on_alert_search_end();
        return 0;
    case 0:
        // The long wait lasts for the nervous timeout that fits the brain's mental state when the
        // part starts; a later change of state does not alter it.
        return chain_part_start(ai::part_wait, get_timeout());
    default:
        return 0;
    }
}

int search_task::start_walkaround(const ai_script_part& part)
{
    (void)part;
    if (!leader_role(role())) {
        on_part_failed(*this, "not leader any more");
        return 1;
    }
    if (!end_cover.get()) {
        on_part_failed(*this, "no end cover");
        return 1;
    }
    // The approach task is told before the goal is given, and only after both checks have passed.
    tell_approach_of_search();
    // Three rounds at 12 m: n + r × 100.
    give_goal(ai::goal_walk_around, cover_value(end_cover), uskeleton::variant_t<6>::number(3 + 12 * 100.0f), 0);
    on_part_completed(*this, false);
    return 1;
}

int search_task::start_follow_path_to_leader()
{
    const base_brain_unit* lead = leader();
    if (!lead) {
        on_part_failed(*this, "leader already stopped");
        return 1;
    }
    give_goal(ai::goal_search_follow, entity_value(lead->owner()), {}, 0);
    // Completes once the goal is given, without reading path_calculated; the part fails only when
    // there is no leader.
    on_part_completed(*this, false);
    return 1;
}

int search_task::start_path_to_waitpoint()
{
    base_brain_unit* brain = brains();
    const base_brain_unit* lead = leader();
    const uobject* lead_body = lead ? lead->owner() : nullptr;
    if (brain)
        brain->target = gtl::weak_ptr<uobject>(const_cast<uobject*>(lead_body));
    give_goal(ai::goal_target, entity_value(lead_body), {}, 8);
    if (path_calculated)
        on_part_completed(*this, false);
    else
        on_part_failed(*this, "search_task : part_follow_get_path_to_waitpoint failed");
    return 1;
}

// Runs the ordinary movement wait and, in the script that moves to the leader, also ends it once
// the member is within its role's distance. In other scripts the base result is returned as it is.
int search_task::run_wait_for_movement(const ai_script_part& part)
{
    tell_approach_of_search();
    const int moved = script_selector_task::part_run(part);
    if (current_scr() != ai::scr_search_move_to_leader)
        return moved;
    // The completion is not forced, so a movement that the base class has just failed stays
    // failed.
    return complete_when(moved || follower_near_leader(nullptr, false));
}

int search_task::start_face_group_threat()
{
    base_brain_unit* brain = brains();
    _vec3<float> at;
    if (!brain || !m_host || !m_host->group_threat_pos(at)) {
        on_part_failed(*this, "cannot get threat_pos, because I'm not human");
        return 1;
    }
    (void)brain->uprise_priority_ai(face_threat_ms);
    // The deadline bounds the turn at two seconds, so a threat that keeps moving, or a body that
    // cannot turn, does not hold the script.
    m_face_deadline = ai::deadline(search_clock(), face_threat_ms);
    (void)brain->target_yaw_update(at, "ai::part_face_group_threat start, on threat_pos");
    return 0;
}

int search_task::run_face_group_threat()
{
    base_brain_unit* brain = brains();
    _vec3<float> at;
    // The position is asked for again on each run, so the turn tracks a moving threat. If it can
    // no longer be had, the part waits for the deadline and then completes.
    const bool faced = brain && m_host && m_host->group_threat_pos(at) &&
                       brain->target_yaw_update(at, "ai::part_face_group_threat run, on threat_pos");
    if (!faced && search_clock() < m_face_deadline)
        return 0;
    if (brain)
        brain->stop_turning();
    on_part_completed(*this, false);
    return 1;
}

// Reports the time of the latest search action to the approach task, if the brain has one. The
// walkaround, the movement wait and the start of the path walk all call this.
void search_task::tell_approach_of_search()
{
    base_brain_unit* brain = brains();
    if (approach_task* approach = brain ? brain->approach_task() : nullptr)
        approach->on_search_action(search_clock());
}

// Signed yaw from the body's forward axis to the next waypoint, which is the last entry of the
// path. Without a body or with fewer than two waypoints it is 0, which run_follow_search_path
// takes as a finished turn.
float search_task::yaw_to_path() const
{
    const base_brain_unit* brain = brains();
    const uobject* self = brain ? brain->owner() : nullptr;
    if (!self || brain->animation.path_manager.waypoints.size() < 2)
        return 0.0f;
    const _vector to = movement_math::difference(brain->animation.path_manager.waypoints.back().pos, self->xform.c);
    const float ahead = ai_motor::yaw_of(to.x, to.z), facing = ai_motor::yaw_of(self->xform.k.x, self->xform.k.z);
    return ai_motor::fraction_wrap(ahead - facing);
}

// The leader turns in place toward its path before it walks it, when the
// body can turn that way; otherwise it sets out at once.
int search_task::start_follow_search_path()
{
    base_brain_unit* brain = brains();
    tell_approach_of_search();
    if (brain && brain->animation.path_manager.waypoints.size() >= 2 && brain->start_turning(yaw_to_path()) &&
        brain->turning()) {
        // Cleared for each new turn, so the last look of an earlier turn cannot make this one seem
        // stalled.
        last_turn_difference = no_turn_yet;
        brain->turning_to_search_path = true;
        return 0;
    }
    return chain_part_start(ai::part_walk_path_slowly, 0);
}

int search_task::run_follow_search_path()
{
    base_brain_unit* brain = brains();
    if (brain && brain->turning_to_search_path) {
        const float left = yaw_to_path();
        // A turn that no longer gains (the body stuck, the action over)
        // ends as well as one that arrived.
        if (std::fabs(left) >= path_turn_done && std::fabs(left - last_turn_difference) >= path_turn_stalled) {
            last_turn_difference = left;
            return 0;
        }
        brain->stop_turning();
        brain->turning_to_search_path = false;
    }
    return chain_part_start(ai::part_walk_path_slowly, 0);
}

// Turns the result of a chained part into the end of the script's own part: zero keeps it running,
// anything else completes it and returns 1.
int search_task::complete_when(int done)
{
    if (!done)
        return 0;
    on_part_completed(*this, false);
    return 1;
}

int search_task::part_start(const ai_script_part& part)
{
    base_brain_unit* brain = brains();
    switch (part.code) {
    case ai::part_face_group_threat:
        return start_face_group_threat();
    // The base result is dropped and 0 returned, so the wait is left to part_run, where the
    // distance to the leader is checked as well.
    case ai::part_wait_for_movement:
        (void)script_selector_task::part_start(part);
        return 0;
    case ai::part_follow_get_path_to_leader:
        return start_follow_path_to_leader();
    // The chained wait goes through this task's own part_start and part_run, so it also ends when
    // the member comes near enough to the leader, not only when the path is done.
    case ai::part_follow_move_to_leader:
        if (brain)
            brain->move_path(walk_slowly);
        (void)chain_part_start(ai::part_wait_for_movement, 0);
        return 0;
    case ai::part_follow_get_path_to_waitpoint:
        return start_path_to_waitpoint();
    case ai::part_get_search_path:
        return start_get_search_path(part);
    case ai::part_follow_search_path:
        return start_follow_search_path();
    case ai::part_search_wait:
        return start_search_wait(part);
    case ai::part_get_walkaround_path:
        return start_walkaround(part);
    default:
        return script_selector_task::part_start(part);
    }
}

int search_task::part_run(const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_face_group_threat:
        return run_face_group_threat();
    case ai::part_wait_for_movement:
        return run_wait_for_movement(part);
    case ai::part_search_wait:
        // Only the two waits its start arms end; another argument waits on.
        if (part._data_0.as_u32() > 1)
            return 0;
        // The argument 0 plays no part in the length, which was set when the wait was started with
        // 500 or the nervous timeout.
        return complete_when(chain_part_run(ai::part_wait, 0));
    case ai::part_follow_move_to_leader:
        return complete_when(chain_part_run(ai::part_wait_for_movement, 0));
    case ai::part_follow_search_path:
        return run_follow_search_path();
    default:
        return script_selector_task::part_run(part);
    }
}

// ---- data -----------------------------------------------------------------------------------------

void search_task::load_dynamic(u_archive& in)
{
    // The run state is reset before the settings are read; clear_data does not touch the three
    // timeouts, so the order loses nothing.
    clear_data(search_clock());
    (void)search_squad_role_info();
    timeout_go_search = in.r_u32(0, "timeout_go_search");
    timeout_nervous_alert = in.r_u32(0, "timeout_nervous_alert");
    timeout_nervous_alert_uber = in.r_u32(0, "timeout_nervous_alert_uber");
}

void search_task::save_dynamic(u_archive& out) const
{
    out.w_u32(0, "timeout_go_search", "u32", timeout_go_search);
    out.w_u32(0, "timeout_nervous_alert", "u32", timeout_nervous_alert);
    out.w_u32(0, "timeout_nervous_alert_uber", "u32", timeout_nervous_alert_uber);
}

// Writes the base class's data first, then this task's fields. load_active reads the same names in
// the same order, so a field added here needs its match there. Covers are stored by id, since
// links mean nothing in another session.
void search_task::save_active(u_archive& out, uobject* body)
{
    script_selector_task::save_active(out, body);
    const u32 now = search_clock();
    out.w_u16(0, "_cover_beg", "u16", cover_id(beg_cover));
    out.w_u16(0, "_cover_end", "u16", cover_id(end_cover));
    save_timer(out, "_in_black_list", in_black_list, now);
    save_time(out, "_update_search_time", update_search_time, now);
    out.w_u32(0, "_timeout_go_search", "u32", timeout_go_search);
    out.w_u32(0, "_timeout_nervous_alert", "u32", timeout_nervous_alert);
    out.w_u32(0, "_timeout_nervous_alert_uber", "u32", timeout_nervous_alert_uber);
    out.w_u32(0, "_time_threat_detected", "u32", time_threat_detected);
    out.w_u32(0, "_num_runs", "u32", num_runs);
    out.w_bool(0, "_path_calculated", "bool", path_calculated);
    out.w_u32(0, "_time_last_deactivate", "u32", time_last_deactivate);
    out.w_fp32(0, "_cur_search_speed", "fp32", cur_search_speed);
}

void search_task::load_active(u_archive& in, uobject* body, u16 version)
{
    script_selector_task::load_active(in, body, version);
    const u32 now = search_clock();
    beg_cover = load_cover(in, "_cover_beg", body);
    end_cover = load_cover(in, "_cover_end", body);
    // load_timer takes the field by reference, so it is given a known value first.
    in_black_list = 0;
    load_timer(in, "_in_black_list", now, in_black_list);
    update_search_time = load_time(in, "_update_search_time", now);
    timeout_go_search = in.r_u32(0, "_timeout_go_search");
    timeout_nervous_alert = in.r_u32(0, "_timeout_nervous_alert");
    timeout_nervous_alert_uber = in.r_u32(0, "_timeout_nervous_alert_uber");
    time_threat_detected = in.r_u32(0, "_time_threat_detected");
    num_runs = in.r_u32(0, "_num_runs");
    path_calculated = in.r_bool(0, "_path_calculated");
    time_last_deactivate = in.r_u32(0, "_time_last_deactivate");
    const float speed = in.r_fp32(0, "_cur_search_speed");
    // A speed limit that is not a positive number would stop the squad.
    cur_search_speed = std::isfinite(speed) && speed > 0 ? speed : 1.0f;
}
