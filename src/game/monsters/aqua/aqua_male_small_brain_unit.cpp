/*
 * Decides at each precondition update what a monster at home on land and in water may do, and how
 * fast it sprints. update_preconds runs the base pass first; in water it then settles only hiding,
 * while on land it ends a due crit, refreshes the sprint and weighs a hiss, in that order because
 * the hiss test reads the sprint just chosen. The sprint's state, timer, speed and target are
 * shared members: update_sprint picks state and target, update_spec_sprint_speed turns the
 * remaining distance into a speed, and the movement overrides read it. The other overrides mostly
 * bend a base class answer for water, climbing, sprinting or the running script.
 */
#include "game/monsters/aqua/aqua_male_small_brain_unit.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_animation.h"
#include "ai/ai_types.h"
#include "ai/cover/ucover.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/monsters/aqua/aqua_male_small.h"
#include "game/name_tables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

// Shared by all brains of this class, so the short and long overpower actions alternate across the
// whole group and not per monster.
std::atomic<u32> aqua_male_small_brain_unit::overpower_turn{0};

namespace {

// Reads x, y and z only; callers pass vectors whose w is 0 or 1, and it has no effect on the
// result.
float small_distance(const _vector& a, const _vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool small_finite4(const _vec4<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The cosine between two directions in the horizontal plane; 0 when one is
// a zero vector.
float small_flat_cosine(const _vector& a, const _vector& b)
{
    // Height is left out of both lengths, so a purely vertical direction also counts as zero
    // length and takes the early return that guards the division.
    const float la = std::sqrt(a.x * a.x + a.z * a.z), lb = std::sqrt(b.x * b.x + b.z * b.z);
    if (la <= 0 || lb <= 0)
        return 0;
    return (a.x * b.x + a.z * b.z) / (la * lb);
}

} // namespace

u32 aqua_male_small_brain_unit::clock_now()
{
    // Every deadline compared in this class is a value of this clock, so the timers can be set
    // against one another.
    return engine.timing().engine_time();
}

aqua_male_small_brain_unit::~aqua_male_small_brain_unit() = default;

// Null without an owner or when the owner is not this kind of monster, so callers must test the
// result or rely on a caller that has.
aqua_male_small* aqua_male_small_brain_unit::small_object() const
{
    uobject* self = owner();
    return self ? self->dcast_aqua_male_small() : nullptr;
}

void aqua_male_small_brain_unit::construct(uobject* self, ground::holder* holder)
{
    // A default task that was set earlier is kept. The scripted one is in place by the time the
    // base construct runs.
    if (!default_task())
        default_task(std::make_unique<aqua_male_small_scripted_task>());
    monster_brain_unit::construct(self, holder);
}

void aqua_male_small_brain_unit::add_tasks()
{
    tasks.add_task(&overpower_task);
    monster_brain_unit::add_tasks();
}

ai::scripts aqua_male_small_brain_unit::current_script() const
{
    return task().current_scr();
}

void aqua_male_small_brain_unit::am_state(u8 state)
{
    // Compares with the state being left, so it has to run before the base call. The deltas are
    // cleared on entry into water; a repeated am_water call while already there leaves them alone.
    if (state == am_water && am_state_value != am_water)
        if (aqua_male_small* body = small_object())
            body->clear_deltas();
    aqua_male_base_brain_unit::am_state(state);
}

void aqua_male_small_brain_unit::write_param(const str_shared& name, float value)
{
    // The index is looked up by name on each write, and without a body the write is dropped.
    if (aqua_male_small* body = small_object())
        body->anim_param(body->anim_param_index(name), value);
}

// ---- level data and saves ---------------------------------------------------------------

void aqua_male_small_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    aqua_male_base_brain_unit::load_dynamic(in, version);
    // The animation parameter and the sprint state are cleared together, so the animation does not
    // go on sprinting when the brain has stopped.
    write_param(::params()->sprinting, 0.0f);
    spec_sprint_state = sprint_none;
    spec_sprint_cur_speed = 0;
}

void aqua_male_small_brain_unit::load_active(u_archive& in, u16 version)
{
    aqua_male_base_brain_unit::load_active(in, version);
    // One clock reading serves all three timers, so they are restored against the same moment.
    // Names and order of the fields mirror save_active; change the two together.
    const u32 t = clock_now();
    load_timer(in, "_hissing_cooldown", t, hissing_cooldown);
    load_timer(in, "_crit_cooldown", t, crit_cooldown);
    load_timer(in, "_spec_sprint_timer", t, spec_sprint_timer);
    u8 state = in.r_u8(0, "_spec_sprint_ex");
    // sprint_link is the highest accepted value, so a state added after it has to move this bound
    // or its saves will be read as none.
    if (state > sprint_link) {
        const aqua_male_small* body = small_object();
        rlog("! small aqua male '%s': saved sprint %u is not one, read as none", body ? body->name().c_str() : "",
             state);
        state = sprint_none;
    }
    spec_sprint_state = state;
    const float speed = in.r_fp32(0, "_spec_sprint_speed");
    // The ramp adds to this speed, so a NaN let in here would survive each later step of it.
    spec_sprint_cur_speed = std::isfinite(speed) ? speed : 0.0f;
    const _vec4<float> at = in.r_vec4f(0, "_spec_sprint_target");
    // One bad component discards the whole vector, since a target mixed from good and replaced
    // coordinates would be a place nobody chose.
    spec_sprint_target = small_finite4(at) ? at : _vec4<float>{0, 0, 0, 0};
}

void aqua_male_small_brain_unit::save_active(u_archive& out)
{
    aqua_male_base_brain_unit::save_active(out);
    // Taken once so that all three timers are saved against the same moment, as load_active reads
    // them.
    const u32 t = clock_now();
    save_timer(out, "_hissing_cooldown", hissing_cooldown, t);
    save_timer(out, "_crit_cooldown", crit_cooldown, t);
    save_timer(out, "_spec_sprint_timer", spec_sprint_timer, t);
    out.w_u8(0, "_spec_sprint_ex", "u8", spec_sprint_state);
    out.w_fp32(0, "_spec_sprint_speed", "fp32", spec_sprint_cur_speed);
    out.w_vec4f(0, "_spec_sprint_target", "vec4f", spec_sprint_target);
}

// ---- the update -----------------------------------------------------------------------------

bool aqua_male_small_brain_unit::enemy_is_accessible()
{
    // An enemy whose own brain finds itself off its map is out of reach
    // whatever the graph says (the copy of its flag it keeps for others).
    if (!monster_brain_unit::enemy_is_accessible())
        return false;
    // With no enemy, or with one that has no brains, the base verdict of accessible stands.
    const uobject* foe = enemy.get();
    const base_brain_unit* theirs = foe ? foe->base_brains() : nullptr;
    return !(theirs && theirs->off_map());
}

void aqua_male_small_brain_unit::end_crit_when_due()
{
    // 0 means no crit is running. The crit ends on the very tick of the deadline, since only an
    // earlier time returns here.
    if (crit_cooldown == 0 || clock_now() < crit_cooldown)
        return;
    crit_time = 0;
    crit_cooldown = 0;
    // preserve_preconds carries the crit bit from the old set to the new one, so it has to be
    // cleared explicitly here. The idle interrupt is raised in the same step.
    preconds.reset(ai::precond_crit);
    preconds.set(ai::precond_idle_interrupt);
}

void aqua_male_small_brain_unit::update_preconds(u32 step)
{
    aqua_male_base_brain_unit::update_preconds(step);
    // Cleared before the early returns, so a hiss has to be earned again on each update and cannot
    // linger in water or during the cooldown.
    preconds.reset(ai::precond_aqua_male_small_hissing);
    aqua_male_small* body = small_object();
    if (!body || !memory.complete())
        return;
    uobject* foe = enemy.get();
    const bool npc_enemy = foe && foe->dcast_base_npc();
    // An enemy that is not an NPC counts as not accessible, which in water is enough to ask for
    // hiding.
    const bool accessible = npc_enemy && enemy_is_accessible();
    // The water branch returns before the crit, sprint and hiss steps, so those stand still while
    // the monster swims.
    if (water()) {
        if (!accessible || body->hide_request)
            preconds.set(ai::precond_aqua_monster_hide);
        preconds.reset(ai::precond_too_close_to_attack);
        return;
    }
    end_crit_when_due();
    // Must come before update_hissing, which refuses to hiss during a sprint and also drops the
    // melee precondition when the chase is a sprint.
    update_sprint();
    if (npc_enemy && clock_now() >= hissing_cooldown)
        update_hissing(accessible);
}

// An enemy out of reach earns a hiss at once, whatever the angle, distance or damage. Otherwise
// the monster must face the enemy, be farther away than the chosen reach, and be either tired or
// hurt beyond hissing_health.
bool aqua_male_small_brain_unit::hissing_wanted(float facing, float dist, float damage, bool accessible) const
{
    if (!accessible)
        return true;
    const aqua_male_small* body = small_object();
    if (!body)
        return false;
    const aqua_male_small::static_params& p = body->small_params();
    const float reach = tired() ? p.hissing_dist_closed : p.hissing_dist_normal;
    // hissing_angle is compared with a cosine, so a larger value means a narrower cone: 0.5 would
    // admit enemies up to 60 degrees off the head's heading, 0.9 only up to about 26.
    return facing >= p.hissing_angle && dist > reach && (tired() || damage > p.hissing_health);
}

void aqua_male_small_brain_unit::update_hissing(bool accessible)
{
    const ai::scripts script = current_script();
    // Done before the early return below, so melee is withdrawn during a sprint attack or
    // sprinting chase even while climbing. update_melee_attack_preconds refuses in the same two
    // cases.
    if (script == ai::scr_aqua_male_small_sprint_attack || (script == ai::scr_aqua_monster_chase_enemy && sprinting()))
        preconds.reset(ai::precond_can_melee_attack);
    const aqua_male_small* body = small_object();
    const uobject* foe = enemy.get();
    if (!body || !foe || climb())
        return;
    const _vector head = body->head_position(), foe_head = foe->head_position();
    const _vector to_foe = {foe_head.x - head.x, foe_head.y - head.y, foe_head.z - head.z, 0};
    // Only the heading counts here, so an enemy on a ledge straight ahead is still faced fully,
    // while the distance passed below does include height.
    const float facing = small_flat_cosine(body->head_direction(), to_foe);
    // The worse of the two losses is used, not their sum: 0.1 on the body and 0.3 on the head
    // count as 0.3.
    const float damage = std::max(body->body_health_delta, body->head_health_delta);
    if (!sprinting() && hissing_wanted(facing, small_distance(head, foe_head), damage, accessible))
        preconds.set(ai::precond_aqua_male_small_hissing);
}

// ---- the special sprint -------------------------------------------------------------------

float aqua_male_small_brain_unit::sprint_animation_speed() const
{
    return anim_state_speed(sprint_type, 0);
}

// A ramp begins only on the change from no sprint to some sprint. Repeated calls during a sprint
// leave the timer and speed alone; otherwise each update would throw the speed back to its start.
void aqua_male_small_brain_unit::spec_sprint(u8 state)
{
    if (!sprinting() && state != sprint_none) {
        // A timer that already lies later is kept, so starting a sprint can push the deadline back
        // but not bring it forward.
        spec_sprint_timer = std::max(spec_sprint_timer, ai::deadline(clock_now(), sprint_ramp_ms));
        spec_sprint_cur_speed = sprint_animation_speed();
    }
    write_param(::params()->sprinting, 0.0f);
    spec_sprint_state = state;
}

// The sprint's target: the enemy in its chase, else the last path point
// before the goal that carries a live object (the next-to-last point when
// none does), else the body's own place on a one-point path.
bool aqua_male_small_brain_unit::sprint_target(_vec4<float>& at, float& limit)
{
    // Used without a null test: update_preconds has checked the body before it calls
    // update_sprint, and any new caller must do the same.
    const aqua_male_small* body = small_object();
    const aqua_male_small::static_params& p = body->small_params();
    uobject* foe = enemy.get();
    if (foe && current_script() == ai::scr_aqua_monster_chase_enemy && enemy_is_accessible()) {
        // Where the view placed it: its update may be moving it now.
        const _vec3<float> there = view().place_of(*foe);
        // The fourth component is not a coordinate but the distance over which
        // update_spec_sprint_speed slows the sprint down.
        at = {there.x, there.y, there.z, 4.0f};
        // The limit is the least distance that permits a sprint. It depends on whether one is
        // running, so a sprint can continue at distances that differ from those needed to start
        // it; the path case below does likewise.
        limit = sprinting() ? 0.5f : p.spec_sprint_max_dist;
        return true;
    }
    const auto& points = animation.path_manager.waypoints;
    limit = sprinting() ? p.spec_sprint_min_dist : p.spec_sprint_max_dist;
    if (points.size() == 1) {
        // The distance to itself is 0, so with any positive limit this target ends a sprint or
        // keeps one from starting.
        at = {body->xform.c.x, body->xform.c.y, body->xform.c.z, 4.0f};
        return true;
    }
    // Also protects the unsigned subtraction below, which would wrap on an empty path.
    if (points.size() < 2)
        return false;
    u32 chosen = points.size() - 2;
    // The decrement sits in the test, so the goal itself is skipped and index 0 is still tried.
    // With 5 points the default is 3 and the search visits 3, 2, 1, 0, stopping at the first live
    // object.
    for (u32 i = points.size() - 1; i-- > 0;)
        if (const_cast<gtl::weak_ptr<uobject>&>(points[i].path_point).get()) {
            chosen = i;
            break;
        }
    const _vector& pos = points[chosen].pos;
    at = {pos.x, pos.y, pos.z, 4.0f};
    return true;
}

void aqua_male_small_brain_unit::update_sprint()
{
    // A link sprint is not judged by mood, distance or direction here; it lasts until other code
    // changes the state, as on_move_jump_step does.
    if (spec_sprint_state == sprint_link)
        return;
    const aqua_male_small* body = small_object();
    // Only 30 to 50, both ends included, allows a sprint: 29 and 51 both count as calm.
    const bool calm = mental_state < 30 || mental_state > 50;
    // Being tired forbids the sprint unless the monster's parameters permit it through
    // spec_sprint_closed.
    if (calm || water() || climb() || (tired() && !body->small_params().spec_sprint_closed)) {
        spec_sprint_state = sprint_none;
        write_param(::params()->sprinting, 0.0f);
        return;
    }
    _vec4<float> at{};
    float limit = 0;
    u8 next = sprint_none;
    if (sprint_target(at, limit)) {
        // Stored even when the sprint is then refused, and refreshed during one, so the speed is
        // measured to where the target is now.
        spec_sprint_target = at;
        const _vector to = {at.x, at.y, at.z, 1};
        const bool straight = animation.check_direction(body->xform.c, to, 1) != 0;
        // Both tests must pass: a direct way to the target and enough distance. Failing either
        // hands sprint_none to spec_sprint, which ends a running sprint.
        if (straight && small_distance(body->xform.c, to) >= limit)
            next = sprint_point;
    }
    spec_sprint(next);
}

// Works in two phases. Until the timer runs out the speed climbs by elapsed time; after that it is
// computed afresh from the distance to the target and no longer depends on its previous value.
void aqua_male_small_brain_unit::update_spec_sprint_speed(u32 dt)
{
    const aqua_male_small* body = small_object();
    if (!sprinting() || !body)
        return;
    const float top = body->small_params().spec_sprint_speed, base = sprint_animation_speed();
    if (clock_now() < spec_sprint_timer) {
        // Adds the share of the whole gain that dt covers. With base 4 and top 10, steps adding up
        // to half of sprint_ramp_ms add 3 and bring the speed to 7.
        spec_sprint_cur_speed += float(dt) * (top - base) / float(sprint_ramp_ms);
        return;
    }
    const _vector to = {spec_sprint_target.x, spec_sprint_target.y, spec_sprint_target.z, 1};
    // The distance left before the monster is within spec_sprint_min_dist of the target, so the
    // slowdown finishes there and not at the target itself.
    const float e = small_distance(body->xform.c, to) - body->small_params().spec_sprint_min_dist;
    const float w = spec_sprint_target.w;
    // Full speed beyond w, then a straight line down to base. With w 4, base 4 and top 10, e of 6
    // gives 10, e of 2 gives 4 + 2 * 6 / 4 = 7, and e of 0 gives 4. At e equal to w both branches
    // agree, so there is no jump. A link sprint does not slow down.
    spec_sprint_cur_speed = (w < e || spec_sprint_state == sprint_link) ? top : base + e * (top - base) / w;
}

// ---- movement -----------------------------------------------------------------------------

float aqua_male_small_brain_unit::movement_type_speed(u32 type, int sprint) const
{
    const aqua_male_small* body = small_object();
    // Only the sprint movement type during a sprint is replaced; other types keep the base speed.
    if (type != sprint_type || !sprinting() || !body)
        return aqua_male_base_brain_unit::movement_type_speed(type, sprint);
    // Once the ramp is over, a chase runs at full speed right up to the enemy, bypassing the
    // slowdown that applies to path targets.
    if (current_script() == ai::scr_aqua_monster_chase_enemy && clock_now() >= spec_sprint_timer)
        return body->small_params().spec_sprint_speed;
    return spec_sprint_cur_speed;
}

void aqua_male_small_brain_unit::clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const
{
    const aqua_male_small* body = small_object();
    // Without a body this falls back to the incoming speed, so the forced cases below leave it
    // unchanged.
    const float top = body ? body->small_params().spec_sprint_speed : speed;
    if (current_script() == ai::scr_aqua_male_small_sprint_attack) {
        speed = top;
        return;
    }
    // For sprint_ramp_ms after heavy damage a running sprint holds top speed, and the base clamp
    // with its yaw angles is skipped.
    if (sprinting() && clock_now() - heavy_damage_time < sprint_ramp_ms) {
        speed = top;
        return;
    }
    aqua_male_base_brain_unit::clamp_move_speed(speed, torso_yaw, legs_yaw);
}

bool aqua_male_small_brain_unit::should_reset_speed_on_stop() const
{
    // The sprint attack keeps its speed through a stop.
    if (current_script() == ai::scr_aqua_male_small_sprint_attack)
        return false;
    return aqua_male_base_brain_unit::should_reset_speed_on_stop();
}

int aqua_male_small_brain_unit::override_move_facing(ai_local_movement_goal& goal, float dt)
{
    // Added to the flags already in the goal, and before the base call so that it works on the
    // changed goal.
    if (water())
        goal.flags |= 0x14;
    return aqua_male_base_brain_unit::override_move_facing(goal, dt);
}

void aqua_male_small_brain_unit::on_path_completed()
{
    if (aqua_male_small* body = small_object())
        body->on_path_completed();
    aqua_male_base_brain_unit::on_path_completed();
}

int aqua_male_small_brain_unit::on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag)
{
    ucover::link& l = const_cast<ucover::link&>(link);
    const ucover::cover* from = l.from.object().get();
    const ucover::cover* to = l.to.object().get();
    // Either end of the link may be gone and the manager may be absent; the type is then null and
    // the link does not count as an escape.
    const ucover::cover_type* from_type = from && ucover_manager ? ucover_manager->type_of(*from) : nullptr;
    const ucover::cover_type* to_type = to && ucover_manager ? ucover_manager->type_of(*to) : nullptr;
    const bool escape_to_water = from_type && to_type && from_type->type == aqua_male_small::cover_surface_escape &&
                                 to_type->type == aqua_male_small::cover_water_return && l.move_action.size() > 0;
    // Applies only to a sprint at near_end 0 with mode still 0. mode is a reference, so the caller
    // sees the new value too, while flag changes just for the base call below.
    if (sprinting() && near_end == 0 && mode == 0 && escape_to_water) {
        mode = 3;
        write_param(::params()->sprinting, 0.0f);
        // Ends even a link sprint, which update_sprint would leave running. The parameter is
        // cleared with it so the two agree.
        spec_sprint_state = sprint_none;
        flag = 0;
    }
    return aqua_male_base_brain_unit::on_move_jump_step(link, near_end, mode, flag);
}

// The smaller value is about a hundred times tighter than the usual one, and applies in water,
// while turning to the enemy and while a hiss is called for.
float aqua_male_small_brain_unit::max_yaw_delta() const
{
    if (water() || current_script() == ai::scr_aqua_male_small_turn2enemy ||
        preconds.test(ai::precond_aqua_male_small_hissing))
        return 0.000174533f;
    return 0.0176278f;
}

void aqua_male_small_brain_unit::mark_for_refind()
{
    // Requests made in water or on a climb are dropped, not postponed.
    if (water() || climb())
        return;
    aqua_male_base_brain_unit::mark_for_refind();
}

float aqua_male_small_brain_unit::optimal_melee_dist(const gtl::weak_ptr<uobject>& target) const
{
    // The margin is added to the base distance: a base of 3 becomes 8 in a sprint and 5 otherwise.
    return aqua_male_base_brain_unit::optimal_melee_dist(target) + (sprinting() ? 5.0f : 2.0f);
}

bool aqua_male_small_brain_unit::interrupt_ground_jumping() const
{
    // On a climb the jump may be broken off only when the climb crit and the big flinch script
    // coincide; either alone is not enough.
    if (!climb())
        return true;
    const aqua_male_small* body = small_object();
    return body && body->climb_crit && current_script() == ai::scr_big_flinch;
}

int aqua_male_small_brain_unit::aimap_clamp_mode() const
{
    const aqua_male_small* body = small_object();
    // Either condition suffices here, unlike in interrupt_ground_jumping, which needs both.
    if ((body && body->climb_crit) || current_script() == ai::scr_big_flinch)
        return 0;
    return aqua_male_base_brain_unit::aimap_clamp_mode();
}

bool aqua_male_small_brain_unit::play_invisible_flinch() const
{
    static const str_shared do_not_disturb("do_not_disturb");
    return target_action == do_not_disturb || current_script() == ai::scr_big_flinch;
}

ai::precond aqua_male_small_brain_unit::update_melee_attack_preconds(u32 delta, const _vec3<float>& dir, float dot,
                                                                     float dist, const sighted_object& foe,
                                                                     const memory_space::memory_info& info)
{
    const ai::scripts script = current_script();
    // Returns before the records are touched, so their disabled flags stay as the last full pass
    // left them.
    if (water() || climb() || script == ai::scr_aqua_male_small_sprint_attack ||
        (script == ai::scr_aqua_monster_chase_enemy && sprinting()))
        return ai::precond_invalid;
    static const str_shared face("melee_attack_face_0"), back("melee_attack_back_0");
    const ai_brain_unit_static_params* p = brain_params();
    // Disables the records whose action is the current action_attack, except for the face and back
    // attacks named above. The flag is dropped again on a later pass once action_attack differs.
    // This precedes the base call so that it works with the updated flags.
    for (melee_attack& record : melee_attacks) {
        // Covers missing parameters and an index beyond the configured attacks, either of which
        // would make the lookup below invalid.
        const bool known = p && record.index < p->melee_attacks.size();
        const str_shared& action = known ? p->melee_attacks[record.index].action : str_shared::empty;
        if (action == action_attack && action != face && action != back)
            record.raise(melee_attack::flag_disabled);
        else
            record.drop(melee_attack::flag_disabled);
    }
    return monster_brain_unit::update_melee_attack_preconds(delta, dir, dot, dist, foe, info);
}

// type is written only when the result is true. In water there is a slow type whenever the body
// exists; on land it takes a tired monster with a live enemy closer than slow_speed_closed_dist.
bool aqua_male_small_brain_unit::slow_speed(u8& type) const
{
    const aqua_male_small* body = small_object();
    if (!body)
        return false;
    if (water()) {
        type = body->crit_taken ? sprint_type : body->small_params().aqua.slow_speed_mov_type;
        return true;
    }
    const uobject* foe = live_enemy();
    if (tired() && foe && small_distance(body->center(), foe->center()) < body->small_params().slow_speed_closed_dist) {
        type = body->small_params().slow_speed_closed_mov_type;
        return true;
    }
    return false;
}

// 255 marks a value as unset. An explicit type comes first, then a set maximum, and only without
// both do sprint, slow speed and mental state get a say. The result can itself be 255 when nothing
// applies and no minimum is set.
u8 aqua_male_small_brain_unit::effective_movement_type() const
{
    constexpr u8 none = 255;
    if (movement_type != none) {
        u8 type = movement_type;
        if (min_movement_type != none)
            type = std::max(type, min_movement_type);
        // Applied after the minimum, so the maximum wins a conflict: type 1 with minimum 3 and
        // maximum 2 becomes 3, then 2.
        if (max_movement_type != none)
            type = std::min(type, max_movement_type);
        return type;
    }
    // A maximum alone is returned as the type, so it also overrides a sprint. With both bounds set
    // the lower one is taken: minimum 1 and maximum 3 give 1.
    if (max_movement_type != none)
        return min_movement_type != none ? std::min(min_movement_type, max_movement_type) : max_movement_type;
    u8 slow = 0;
    const aqua_male_small* body = small_object();
    if (sprinting())
        return sprint_type;
    if (slow_speed(slow))
        return slow;
    if (mental_state == 50 && body)
        return body->small_params().increase_speed_mov_type;
    return min_movement_type;
}

str_shared aqua_male_small_brain_unit::overpower_action(u8 kind) const
{
    static const str_shared explosion("big_flinch_exlplison"), shorter("overpower_short"), longer("overpower_long");
    if (kind == aqua_male_small_overpower_task::action_explosion)
        return explosion;
    // Each call uses up a turn although the method is const, so ask once per action: count 0 gives
    // the short one, 1 the long one, 2 the short one again. fetch_add hands concurrent callers
    // different numbers, and relaxed order is enough because no other data depends on the counter.
    if (kind == aqua_male_small_overpower_task::action_overpower)
        return overpower_turn.fetch_add(1, std::memory_order_relaxed) % 2 == 0 ? shorter : longer;
    return str_shared::empty;
}

void aqua_male_small_brain_unit::on_signal(const str_shared& signal)
{
    // Movement is unlocked when walking starts and locked when it ends; other signals leave the
    // parameter as it was.
    if (signal == ::signals()->idle2walk)
        write_param(::params()->lock_movement, 0.0f);
    else if (signal == ::signals()->walk2idle)
        write_param(::params()->lock_movement, 1.0f);
}

void aqua_male_small_brain_unit::preserve_preconds(const ai::preconds& old, ai::preconds& now) const
{
    aqua_male_base_brain_unit::preserve_preconds(old, now);
    // Bits are only added, so a crit already present in the new set is not lost when the old one
    // lacks it. A carried crit lasts until something resets it, as end_crit_when_due does.
    for (ai::precond bit : {ai::precond_crit, ai::precond_explosion_crit})
        if (old.test(bit))
            now.set(bit);
}
