// The memory job's view, the enemy and its positions, the chase's path
// re-finding, the line of sight and the aiming tests.

#include <algorithm>
#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/brain/brain_local.h"
#include "ai/ground/ground_graph.h"
#include "ai/weapon_queries.h"
#include "core/math/urandom.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "physics/forms/cform.h"
#include "physics/world/physics_owner.h"
#include "physics/world/ray_front.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

using namespace brain_local;

namespace {

// On the game thread take_view copies the objects around the body, its weapon and the camera into
// m_view, and the memory rules then read those records instead of live bodies that move on other
// workers. set_enemy keeps the enemy pointer and its index in the view in step. Enemy positions
// come as remembered or actual ones, and calc_feel_pos chooses between them. The chase compares
// the goal with the felt position and only marks the path for re-finding. Sight tests cast one ray
// that passes through the looker and the target.
constexpr float rad_to_deg = 57.29578f;
// How far short of the target's point a sight line ends: well inside a
// body's radius, so no wall that near the point stands between.
constexpr float sight_end_margin = 0.05f;

// An angle as a 16-bit fraction of a turn, back in radians.
float quantised(float radians)
{
    // The u16 cast folds the angle into one turn, from 0 up to just under two pi. Minus a quarter
    // turn becomes -16384, which is 49152 as a u16, and comes back as about 4.712, three quarters
    // of a turn.
    return float(u16(s32(radians * 10430.378f))) * 9.58738e-5f;
}

// Brings an angle into the range from -pi, included, to pi, excluded. It goes turn by turn, which
// suits inputs a turn or two away, such as the difference of two quantised angles.
float wrapped(float radians)
{
    constexpr float pi = 3.14159265f, turn = 6.2831853f;
    while (radians >= pi)
        radians -= turn;
    while (radians < -pi)
        radians += turn;
    return radians;
}

float yaw_of(const _vec3<float>& d)
{
    // Yaw is 0 along +z and grows toward +x. A purely vertical direction has none and gives 0.
    return d.x == 0 && d.z == 0 ? 0.0f : std::atan2(d.x, d.z);
}

// Skips the looker and the target (climbing from what is met to its
// topmost parent).
struct skip_two_objects {
    bool call(const uspatial::ray_defs& ray, uphysics::iphysics_owner* object)
    {
        (void)ray;
        if (!object)
            return false;
        uphysics::iphysics_owner* root = object->owner_root();
        // The object and its topmost parent are both compared, so whatever is attached to the
        // looker or the target is passed through as well.
        return root != a && root != b && object != a && object != b;
    }
    uphysics::iphysics_owner* a;
    uphysics::iphysics_owner* b;
};

} // namespace

// ---- the view ---------------------------------------------------------------------

u32 base_brain_unit::current_group_mask() const
{
    if (!group || group->members().size() == 0)
        return 1;
    const u32 index = group->members().index_of(owner());
    // A body that is not in its group's list gets the bit just after the last member's, so it does
    // not share one with a member while the group is small.
    const u32 shift = index == agent_manager_member::no_index ? group->members().size() : index;
    // The modulo keeps the shift below 32, as a wider one is undefined. Index 32 therefore shares
    // bit 0 with index 0.
    return 1u << (shift % 32);
}

void base_brain_unit::take_view()
{
    perception_view& view = m_view;
    // Starts from an empty view, so nothing of the last one survives. A brain without a body keeps
    // only the time.
    view = perception_view{};
    view.time = now_ms();
    uobject* self = owner();
    if (!self)
        return;
    view.self = perception_world::sight_of(*self);
    view.width = self->bounding_box.max.x - self->bounding_box.min.x;
    view.depth = self->bounding_box.max.z - self->bounding_box.min.z;
    view.group_mask = current_group_mask();
    // Here, on the game thread with no job of the brain running, as the
    // hits reported on this thread read the member bit beside the jobs.
    memory.group_mask(view.group_mask);
    // The player, the enemies and the threat take their places first: a
    // hall of more perceivable objects than the view holds left the
    // player out, and the brain forgot the enemy it was fighting.
    uobject* player = g_level ? g_level->player() : nullptr;
    if (player != self) {
        view.player = perception_world::include(view, player);
        view.player_is_enemy = player && self->is_enemy(player) ? 1 : 0;
    }
    view.enemy = perception_world::include(view, enemy.get());
    view.prv_enemy = perception_world::include(view, prv_enemy.get());
    view.threat = perception_world::include(view, threat.object.get());
    const vision_parameters& vision = memory.visual()->params[1];
    // The longer of the forward and backward ranges, with a margin of 1, so that objects at the
    // edge of sight are collected too.
    perception_world::instance().collect(view, std::fmax(vision.range, vision.bwd_range) + 1.0f);
    const base_visual_memory_manager& visual = *memory.visual();
    // Objects the visual memory already has records of are included as well, since they may have
    // moved beyond the collected range.
    for (u32 i = 0; i < visual.count; ++i)
        perception_world::include(view, visual.records[i].data.object.get());
    const gtl::weak_ptr<uobject> me(self);
    // Runs after the last include, so it covers the final list. The other brains' memories and
    // enemy locks are asked here, and a job reads just the resulting flags.
    for (u32 i = 0; i < view.count; ++i) {
        sighted_object& other = view.objects[i];
        uobject* live = other.object.get();
        const base_brain_unit* brain = live ? live->base_brains() : nullptr;
        other.sees_owner = brain && brain->memory.complete() && brain->memory.visual()->visible(self) ? 1 : 0;
        other.locks_owner = live && live->locked_as_enemy(me) ? 1 : 0;
        if (brain)
            brain->take_alarm(other, view.time);
    }
    if (uobject* item = self->active_child(0); item && g_ai_weapons)
        g_ai_weapons->view(*item, view.weapon);
    view.view_position = xyz(engine.camera().position);
    view.view_direction = xyz(engine.camera().direction);
}

// Called on the seen object's brain to write its alarm into the looker's view: this is the one
// alarmed, seen is its entry. Nothing is written unless its memory is complete, its mental state
// matches and its threat is a live object.
void base_brain_unit::take_alarm(sighted_object& seen, u32 now) const
{
    const uobject* threat_object = threat.object.get();
    if (!memory.complete() || mental_state != ai::mental_40 || !threat_object || !threat_object->is_alive())
        return;
    seen.alarmed = 1;
    seen.alarm_object = threat.object;
    seen.alarm_point = threat.position_at(now);
    seen.alarm_real = threat.real_pos;
    seen.alarm_until = threat_valid_time();
}

bool base_brain_unit::sight_line(const _vec3<float>& from, const _vec3<float>& to, const sighted_object& looker,
                                 const sighted_object& target)
{
    return is_visible(from, to, looker.object, target.object, nullptr);
}

u32 base_brain_unit::rules_time() const
{
    // Inside the job time stands still at the view's moment, so the rules of one run agree with
    // one another and with the copied positions.
    return m_in_job ? m_view.time : now_ms();
}

// ---- the enemy --------------------------------------------------------------------

void base_brain_unit::set_enemy(const gtl::weak_ptr<uobject>& wp, const uobject* identity)
{
    // The comparison is by the identity in the view, so naming the same enemy again changes
    // nothing: the previous enemy is kept and no appearance is reported.
    const sighted_object* current = m_view.at(m_view.enemy);
    if ((current ? current->identity : nullptr) == identity)
        return;
    // The old pointer and the old view index move to the previous enemy together, before either is
    // overwritten.
    prv_enemy = enemy;
    m_view.prv_enemy = m_view.enemy;
    enemy = wp;
    // Stays none for an enemy that has no entry in the view. Functions that read the enemy through
    // the view then act as if there were no enemy, though the pointer is set.
    m_view.enemy = perception_view::none;
    for (u32 i = 0; identity && i < m_view.count; ++i)
        if (m_view.objects[i].identity == identity)
            m_view.enemy = i;
    // Only a new enemy raises the mark and the priority; losing one does not.
    if (identity) {
        memory_preconds.set(ai::precond_enemy_appear);
        uprise_priority_ai(0);
    }
}

void base_brain_unit::update_enemy_memory(const _vec3<float>& pos, const ground::pos& ground)
{
    enemy_pos = pos;
    enemy_node = ground;
    // enemy_node goes in by reference and may come back as another, unobstructed place. The map
    // position below is therefore read from the node and can differ from pos.
    enemy_on_map = place_enemy_on_map(pos, enemy_node) ? 1 : 0;
    // The raw position is the fallback for an enemy who could not be placed on the map.
    enemy_map_pos = pos;
    if (enemy_on_map) {
        const _vector at = ground_holder()->position(enemy_node);
        enemy_map_pos = {at.x, at.y, at.z};
    }
}

// Keeps a valid node, else takes the enemy brain's own place, else searches the map around pos;
// then moves the result off obstructed ground. It returns false without a map, a collision context
// or a body.
bool base_brain_unit::place_enemy_on_map(const _vec3<float>& pos, ground::pos& node) const
{
    const ground::holder* map = ground_holder();
    nav::iCollisionContext* cc = map ? slow_pathfind_cc() : nullptr;
    const uobject* self = owner();
    if (!cc || !self)
        return false;
    // The enemy as the view saw it: its place and its brain's place on the
    // map then. Both bodies' agents are skipped (the view names the enemy,
    // the job never reads its brain).
    const sighted_object* foe = m_view.at(m_view.enemy);
    const uobject* identity = foe ? foe->identity : nullptr;
    ground::agent_ignorer ignore{self, identity, {}};
    const nav::agent_filter filter = ignore.filter();
    nav::iShape* shape = self->pathfind_shape();
    if (!node.valid()) {
        // The place copied from the enemy's brain fits only if pos is where the view saw him, to
        // within 0.001 on each axis. For a remembered position elsewhere the map is searched
        // instead.
        const bool there = foe && std::fabs(foe->position.x - pos.x) < 0.001f &&
                           std::fabs(foe->position.y - pos.y) < 0.001f && std::fabs(foe->position.z - pos.z) < 0.001f;
        if (there && foe->has_brain) {
            node = foe->ground;
            if (!map->valid(node))
                return false;
        } else if (!map->position(node, {pos.x, pos.y, pos.z, 1}, valid_y_offset(), cc, shape, max_multiplier(),
                                  filter, -1.0f)) {
            return false;
        }
    }
    if (!map->position_unobstructed(node, cc, shape, filter))
        node = map->unobstructed_position(node, cc, shape, filter);
    // The search for free ground can itself end without a place, so validity is tested last.
    return node.valid();
}

float base_brain_unit::enemy_distance(const sighted_object* obj, int real) const
{
    if (!memory.complete())
        return 0;
    const sighted_object* current = m_view.at(m_view.enemy);
    const bool is_current = (!obj && !current) || (obj && current && obj->identity == current->identity);
    // With real at 0 the current enemy is measured to where he is remembered, not to where the
    // view saw him. Other objects, or a nonzero real, use the centre in the view.
    if (real == 0 && is_current)
        return length(minus(m_view.self.center, enemy_pos));
    return obj ? length(minus(m_view.self.center, obj->center)) : 0.0f;
}

// Chooses between the eye position in the view and the remembered one. Without an object in the
// view the memory is used, or the fallback if nothing is remembered.
_vec3<float> base_brain_unit::calc_feel_pos(const memory_space::memory_info& info, const sighted_object* object,
                                            const _vec3<float>& fallback)
{
    const u32 time = rules_time();
    const _vec3<float> remembered = info.position_at(time);
    if (!object)
        return info.remembered() ? remembered : fallback;
    const _vec3<float>& actual = object->eye;
    const base_visual_memory_manager& visual = *memory.visual();
    if (!info.remembered() || (visual.visible_strict(object->identity) && visual.ghost_time(object->identity) == 0)) {
        // Clear sight, or having no memory to go by, gives the actual position and opens a window
        // of 500 to 999 ms. The random part keeps brains from all losing the exact position after
        // the same delay.
        feel_timer = ai::deadline(time, 500 + urandom::game.draw() % 500);
        return actual;
    }
    const _vec3<float> off = minus(remembered, actual);
    // Just after sight is lost the actual position is still known while the memory lies within 2
    // units of it. An offset of 1.5 squares to 2.25 and passes; one of 2.5 squares to 6.25 and
    // gives the remembered position, as does a window that has run out.
    if (time < feel_timer && dot3(off, off) <= 4)
        return actual;
    return remembered;
}

_vec3<float> base_brain_unit::enemy_feel_pos()
{
    const sighted_object* foe = m_view.at(m_view.enemy);
    if (!foe || !memory.complete())
        return enemy_pos;
    return calc_feel_pos(memory.memory_object(foe->identity), foe, foe->position);
}

_vec3<float> base_brain_unit::enemy_real_pos() const
{
    const sighted_object* foe = m_view.at(m_view.enemy);
    // The visual memory may hold no ghost for this enemy; the null pointer then gives the stored
    // enemy position.
    const _vec3<float>* ghost = foe && memory.complete() ? memory.visual()->ghost_pos(foe->identity) : nullptr;
    return ghost ? *ghost : enemy_pos;
}

_vec3<float> base_brain_unit::threat_feel_pos(const memory_space::object_data* data)
{
    // The brain's own threat has precedence: data is used only while the brain has no threat, and
    // a null data also falls back to the brain's record.
    const memory_space::object_data& record = has_threat || !data ? threat : *data;
    const _vec3<float> fallback = record.position_at(rules_time());
    if (!memory.complete())
        return fallback;
    return calc_feel_pos(memory.memory_threat(record), m_view.at(m_view.threat), fallback);
}

// The time until which the enemy's memory counts. The current time is returned when there is no
// enemy, no memory of him or no live body, which leaves no time remaining.
u32 base_brain_unit::enemy_valid_time() const
{
    const uobject* self = owner();
    const sighted_object* foe = m_view.at(m_view.enemy);
    if (!self || !self->is_alive() || !foe || !memory.complete())
        return rules_time();
    const memory_space::memory_info& info = memory.memory_object(foe->identity);
    return info.remembered() ? info.valid_time : rules_time();
}

u32 base_brain_unit::threat_valid_time() const
{
    const uobject* self = owner();
    if (!self || !self->is_alive() || !memory.complete())
        return rules_time();
    const memory_space::memory_info info = memory.memory_threat(threat);
    return info.remembered() ? info.valid_time : rules_time();
}

u32 base_brain_unit::enemy_ghost_time() const
{
    const uobject* self = owner();
    const sighted_object* foe = m_view.at(m_view.enemy);
    if (!self || !self->is_alive() || !memory.complete())
        return rules_time();
    // The ghost time is a span, so it is added to the current time to give an end time like the
    // two functions above.
    return rules_time() + (foe ? memory.visual()->ghost_time(foe->identity) : 0);
}

float base_brain_unit::enemy_yaw(const sighted_object* obj, int real) const
{
    const sighted_object* current = m_view.at(m_view.enemy);
    const bool feel = real == 0 && ((!obj && current) || (obj && current && obj->identity == current->identity));
    const _vec3<float> target = feel ? enemy_pos : (obj ? obj->center : m_view.self.center);
    const _vec3<float> d = minus(target, m_view.self.center);
    const float aim = quantised(yaw_of(d)), own = quantised(yaw_of(m_view.self.forward));
    // The two quantised angles each lie within one turn, so their difference can reach almost a
    // full turn either way and has to be wrapped. A target at 350 degrees and a body facing 10
    // differ by 340, which becomes -20.
    return wrapped(aim - own) * rad_to_deg;
}

float base_brain_unit::enemy_pitch(const sighted_object* obj, int real) const
{
    const sighted_object* current = m_view.at(m_view.enemy);
    const bool feel = real == 0 && ((!obj && current) || (obj && current && obj->identity == current->identity));
    const _vec3<float> target = feel ? enemy_pos : (obj ? obj->center : m_view.self.center);
    const _vec3<float> d = minus(target, m_view.self.center);
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    // Straight up or down is answered without the arc tangent: -90 for a target above, 90 for one
    // below, and 0 when both points coincide.
    if (h == 0)
        return d.y == 0 ? 0.0f : (-d.y > 0 ? 90.0f : -90.0f);
    // Measured from the horizontal, not from where the body looks, and positive downward: a target
    // 1 below and 1 ahead gives 45.
    return std::atan2(-d.y, h) * rad_to_deg;
}

// ---- chasing ----------------------------------------------------------------------

// A goal to the enemy was planned toward where the enemy was felt then:
// once the felt position has gone further from the goal than the
// body's repath tolerance, the next heavy update plans again.
void base_brain_unit::update_enemy_pos()
{
    ai_path_manager& goal = animation.path_manager;
    // No new mark is made while one is pending or before the refind timer has passed, and other
    // goal kinds are left alone.
    if (!animation.is_interruptable() || refind_path || now_ms() < refind_path_timer ||
        goal.goaltype_value != ai::goal_enemy)
        return;
    const uobject* foe = enemy.get();
    // The goal still follows another enemy. It is only pointed at the present one here, with the
    // old offset dropped; the distance test waits for a later call.
    if (goal.target0.kind() != uskeleton::variant_entity || goal.target0.entity().get() != foe) {
        goal.target0.assign(enemy);
        goal.target_offset = {0, 0, 0, 0};
        return;
    }
    // Without a live enemy the script's own interrupts end the chase.
    if (!foe)
        return;
    // Copies, because check_pathfind_goal is given them to adjust while enemy_pos and enemy_node
    // have to stay as the memory wrote them.
    _vector point = {enemy_pos.x, enemy_pos.y, enemy_pos.z, 1};
    ground::pos node = enemy_node;
    check_pathfind_goal(animation.movementtype, foe, point, node);
    const bool player = g_level && foe == g_level->player();
    const float tolerance = goal_repath_tolerance(player, xyz(point), goal.goal_tolerance);
    if (length(minus(xyz(goal.goalpos_value), xyz(point))) >= tolerance)
        mark_for_refind();
}

void base_brain_unit::update_target_pos(u32 delta)
{
    // The same for the goals of kinds 1 and 3 (the scripted target).
    (void)delta;
}

float base_brain_unit::goal_repath_tolerance(bool target_is_player, const _vec3<float>& goal_pos,
                                             float goal_tolerance) const
{
    const uobject* self = owner();
    const float speed = self ? length(self->lin_vel()) : 0.0f;
    float t = 2.5f;
    if (self && speed > 0) {
        // The tolerance shrinks with the time left to the goal, so the path follows the enemy more
        // closely near the end. With 6 units to go, a goal tolerance of 1 and a speed of 10, it is
        // 0.5 times 2.5, or 1.25 for the player and 1.5 for others. A body at rest keeps the full
        // 2.5 or 3.
        t = (length(minus(xyz(self->xform.c), goal_pos)) - goal_tolerance) / speed * 2.5f;
        // Inside the goal's tolerance the value would be negative and is held at 0, where the
        // caller's comparison passes for any distance.
        t = t < 0 ? 0 : (t > 2.5f ? 2.5f : t);
    }
    return target_is_player ? t : t * 1.2f;
}

// The flag blocks further marks until it is cleared, and the timer then keeps the next one at
// least 100 ms from this one.
void base_brain_unit::mark_for_refind()
{
    refind_path_timer = ai::deadline(now_ms(), 100);
    refind_path = 1;
}

bool base_brain_unit::refind_ground_path(const _vector& pos)
{
    const u32 time = now_ms();
    if (time < refind_next_time)
        return false;
    // Requests soon after the last one wait ever longer: 100, 200, 400 and so on to 6400, then
    // 10000. After that longest wait the last request is no longer within 10000 ms, so the next
    // interval starts at 100 again.
    const bool recent = refind_interval != 0 && time - refind_last_time < 10000;
    u32 interval = recent ? refind_interval * 2 : 100;
    refind_last_time = time;
    // The animation's own re-finding comes with the movement layer; until
    // then a request always succeeds.
    if (interval > 10000)
        interval = 10000;
    refind_interval = interval;
    refind_pos = pos;
    refind_next_time = ai::deadline(time, interval);
    return true;
}

// ---- sight ------------------------------------------------------------------------

bool base_brain_unit::is_visible(const _vec3<float>& from, const _vec3<float>& to, const gtl::weak_ptr<uobject>& looker,
                                 const gtl::weak_ptr<uobject>& target, gtl::weak_ptr<uobject>* blocker)
{
    // A looker or target gone meanwhile sees and is seen by nothing.
    if (!looker.get() || !target.get())
        return false;
    const _vec3<float> d = minus(to, from);
    const float range = length(d);
    // Points this close have no direction to divide out, and nothing can stand between them.
    if (range < 1e-6f)
        return true;
    uspatial::ray_defs ray;
    ray.origin = from;
    ray.dir = {d.x / range, d.y / range, d.z / range};
    // The line stops short of its end: a body without a model is seen at
    // its feet, a point on the ground it stands on, and the ground a tenth
    // of a millimetre above that point hid it from a looker in the open.
    ray.range = std::max(range - sight_end_margin, 0.0f);
    ray.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
    ray.query_flags = uspatial::ray_defs::flag_entry_only;
    // Lives on the stack and is handed to the ray by pointer, so it must outlast the ray_pick
    // call, as it does here.
    skip_two_objects skip{uphysics::physics_owner_of(looker), uphysics::physics_owner_of(target)};
    uspatial::rq_result hit;
    if (!uspatial::ray_pick(ray, nullptr, hit, fastdelegate::MakeDelegate<&skip_two_objects::call>(&skip),
                            uspatial::hit_receiver()))
        return true;
    const icform* form = hit.form.get();
    uobject* met = form ? form->owner.get() : nullptr;
    // Meeting the target itself is not an obstruction, even when the filter did not pass over that
    // form.
    if (met && met == target.get())
        return true;
    // Written only when something blocks the line, and empty when what was met has no object. On
    // the other returns the caller's value is untouched, so it means something only after false
    // with both objects alive.
    if (blocker)
        *blocker = met ? gtl::weak_ptr<uobject>(met) : gtl::weak_ptr<uobject>();
    return false;
}

// The enemy's eye as the view saw it: his body moves on another worker.
void base_brain_unit::enemy_los_process()
{
    uobject* foe = enemy.get();
    uobject* self = owner();
    if (!foe || !self)
        return;
    const _vec3<float> eye = view().eye_of(*foe);
    visibility_query.process(self->eye_position(), {eye.x, eye.y, eye.z, 1}, self, foe);
}

// ---- aiming -----------------------------------------------------------------------

float base_brain_unit::los_dot(const _vec3<float>& obj_pos, const _vec3<float>& obj_forward, const _vec3<float>& point,
                               _vec3<float>& dir, int flat)
{
    dir = minus(point, obj_pos);
    if (flat)
        dir.y = 0;
    const float l = length(dir);
    // dir is an output as well: the caller gets the unit direction, or zero when the points
    // coincide, even if the result below is 0.
    dir = l > 0 ? _vec3<float>{dir.x / l, dir.y / l, dir.z / l} : _vec3<float>{0, 0, 0};
    // The forward vector is always flattened, while flat decides whether dir is. With flat at 0 a
    // point high above therefore gives a lower value than one level with the body.
    _vec3<float> f = {obj_forward.x, 0, obj_forward.z};
    const float fl = length(f);
    if (fl == 0)
        return 0;
    f = {f.x / fl, 0, f.z / fl};
    return dot3(dir, f);
}

bool base_brain_unit::in_aim_cone(const _vec3<float>& p) const
{
    return in_aim_cone(p, attack_dot());
}

bool base_brain_unit::in_aim_cone(const _vec3<float>& p, float cos) const
{
    const uobject* self = owner();
    if (!self)
        return false;
    _vec3<float> dir;
    // Flat, so the height of the point does not count. The comparison is strict, and a point at
    // the body's own position gives 0.
    return los_dot(xyz(self->xform.c), xyz(self->xform.k), p, dir, 1) > cos;
}

float base_brain_unit::weapon_aimed_dot(float dist) const
{
    if (is_sniper())
        return 0.965926f;
    float k = 1.0f / (dist + 1.0f);
    k = k < 0 ? 0 : (k > 1 ? 1 : k);
    // Close targets allow a wide error and far ones a narrow one. At distance 0 the limit is 0.5,
    // or 60 degrees; at 9 it is about 0.919; far away it nears 0.965926, or 15 degrees, which a
    // sniper needs at any distance.
    return 0.965926f - 0.465926f * k;
}

bool base_brain_unit::weapon_is_aimed(int los, int suppress)
{
    if (m_view.enemy == perception_view::none || (los == 0 && suppress == 0) || !m_view.weapon.weapon)
        return false;
    // Suppression takes precedence over sight: it aims at the last place the enemy was strictly
    // visible, not at where he is felt to be.
    const _vec3<float> point = suppress ? last_enemy_visible_strict_pos : enemy_feel_pos();
    const _vec3<float> d = minus(point, m_view.weapon.fire_point);
    const float l = length(d);
    if (l < 0.001f)
        return false;
    return dot3({d.x / l, d.y / l, d.z / l}, m_view.weapon.fire_direction) >= weapon_aimed_dot(l);
}

bool base_brain_unit::weapon_has_LOS() const
{
    if (memory_preconds.test(ai::precond_enemy_is_really_close))
        return true;
    const sighted_object* foe = m_view.at(m_view.enemy);
    // A human enemy has to be seen strictly, while ordinary sight is enough for others. An enemy
    // marked as really close needs neither.
    return memory_preconds.test(foe && foe->human ? ai::precond_see_enemy_strict : ai::precond_see_enemy);
}

bool base_brain_unit::is_being_aimed() const
{
    const sighted_object* foe = m_view.at(m_view.enemy);
    if (!preconds.test(ai::precond_in_pvs) || !foe || !foe->player)
        return false;
    const _vec3<float> v = minus(m_view.self.center, m_view.view_position);
    const float l = length(v);
    // Judged by the camera copied into the view, so it applies only to a player enemy. The body's
    // centre must lie within 30 units and about 15 degrees of the camera's direction.
    return l > 0 && l < 30 && dot3({v.x / l, v.y / l, v.z / l}, m_view.view_direction) >= 0.9659258f;
}

// Only sets the mark and never clears it, so the mark has to be reset elsewhere before this is
// asked again.
void base_brain_unit::check_enemy_is_really_close()
{
    const sighted_object* foe = m_view.at(m_view.enemy);
    if (!foe)
        return;
    const _vec3<float> d = minus(foe->position, m_view.self.position);
    const float l = length(d);
    // The reach grows with the body: one 0.6 wide and 0.8 deep gets 2 times 0.8 plus 1, or 2.6.
    const float reach = 2 * std::fmax(m_view.width, m_view.depth) + 1;
    // The enemy must also be in front, in the half space of the forward vector. The lower bound
    // keeps the division away from zero.
    if (l >= 0.001f && l < reach && dot3(d, m_view.self.forward) / l > 0)
        memory_preconds.set(ai::precond_enemy_is_really_close);
}

bool base_brain_unit::check_on_ai_map(const _vec3<float>& a, const _vec3<float>& b, float radius, float height)
{
    const _vec3<float> d = minus(a, b);
    // A positive height tests an upright cylinder around b, with its own vertical limit. Otherwise
    // the radius is that of a sphere, and height differences count as distance.
    if (height > 0)
        return std::sqrt(d.x * d.x + d.z * d.z) < radius && std::fabs(d.y) < height;
    return length(d) < radius;
}

bool base_brain_unit::check_on_ai_map(const ground::pos& a, const _vec3<float>& b, float radius, float height) const
{
    // The height of a mesh position is the mesh's: without a graph there is none.
    const ground::holder* map = graph();
    return a.valid() && map && check_on_ai_map(xyz(map->position(a)), b, radius, height);
}

// ---- what the memory asks of the brain ------------------------------------------

void base_brain_unit::on_enemy_changed(const uobject* old_enemy, const uobject* new_enemy)
{
    (void)old_enemy, (void)new_enemy;
    ++enemy_changes;
    look.on_enemy_changed();
}

void base_brain_unit::on_threat_changed(const memory_space::object_data* old_threat,
                                        const memory_space::object_data* new_threat)
{
    (void)old_threat, (void)new_threat;
}

bool base_brain_unit::memory_side::on_ai_map() const
{
    return m_brain.owner_on_ai_map();
}

bool base_brain_unit::memory_side::ground_valid(const ground::pos& at) const
{
    const ground::holder* map = m_brain.ground_holder();
    return map && at.valid() && map->valid(at);
}

// Objects that are not NPCs, and those without a brain, are never reported as off the map.
bool base_brain_unit::memory_side::not_on_map(const uobject& target) const
{
    uobject& other = const_cast<uobject&>(target);
    const base_brain_unit* brain = other.dcast_base_npc() ? other.base_brains() : nullptr;
    return brain && brain->off_map();
}

bool base_brain_unit::memory_side::region_reachable(u16 region)
{
    const uobject* self = m_brain.owner();
    if (!self || region == 0xFFFF)
        return false;
    // Brings the body's ground place up to date before its region is read for the reachability
    // question.
    m_brain.update_light(self->xform.c, 0, 1, 0, 0);
    return m_brain.accessible(m_brain.region(), int(region), 0, 0, {});
}

bool base_brain_unit::memory_side::melee() const
{
    const base_npc* body = m_brain.body();
    return body && body->melee_attack_type() != 0;
}

void base_brain_unit::memory_side::on_enemy_changed(const uobject* old_enemy, const uobject* new_enemy)
{
    m_brain.on_enemy_changed(old_enemy, new_enemy);
}

void base_brain_unit::memory_side::on_threat_changed(const memory_space::object_data* old_threat,
                                                     const memory_space::object_data* new_threat)
{
    m_brain.on_threat_changed(old_threat, new_threat);
}

squad_explosives* base_brain_unit::memory_side::explosive_watch() const
{
    const brain_unit_group* squad = m_brain.group_ptr();
    // The pointer leads into the group, so it is good only while the group lives.
    return squad ? &squad->explosives() : nullptr;
}

// ---- script interests ----------------------------------------------------------------

bool base_brain_unit::add_interest(uobject* target, u16 attp, float distance, float fov, float seconds, bool reload,
                                   bool repeat, const serializable_callback& callback, const void* key)
{
    base_visual_memory_manager* visual = visual_memory();
    if (!visual || !target)
        return false;
    // The target and the key together name the interest, so remove_interest has to be given the
    // same pair.
    visual->add_interest(gtl::weak_ptr<uobject>(target), attp, distance, fov, seconds, reload, repeat, callback, key);
    return true;
}

bool base_brain_unit::remove_interest(const uobject* target, const void* key)
{
    base_visual_memory_manager* visual = visual_memory();
    if (!visual || !target)
        return false;
    visual->remove_interest(target, key);
    // True means that the request was passed on, not that an interest with this key existed.
    return true;
}
