/*
 * Runs the aqua female's decisions around two values: the medium, mirrored into the animation's
 * mode, and the role, which picks the spit window and the path filter. update_preconds chooses a
 * role when none is set, then turns the enemy's distance into preconditions. A hit goes from
 * on_hit to crit_on_hit, which routes it by medium to one of three crit rules; the water and
 * climbing rules weigh the damage deltas kept on the body. A jump over a coast link can start an
 * attack whose coast flag then changes melee, hit handling and map clamping. The body is reached
 * through object(), which may be null, so crit_on_hit checks it before the crit helpers
 * dereference it.
 */
#include "game/monsters/aqua/aqua_female_brain_unit.h"

#include <cmath>
#include <utility>

#include "ai/cover/ucover.h"
#include "animation/skeleton/skeleton.h"
#include "animation/graph/valid_vec3.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/monsters/aqua/aqua_female.h"
#include "game/monsters/aqua/aqua_female_scripted_task.h"
#include "game/name_tables.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"

namespace {

// NAN compares unequal even to itself, so this mark can't be found with ==; it needs a NaN test.
const _vector not_set = {NAN, NAN, NAN, NAN};

// The animation's "mode" of a medium: -1 for a value none of the three.
float mode_of(u8 state)
{
    return state <= aqua_female_brain_unit::am_climbing ? float(state) : -1.0f;
}

// role_unset counts as known, so a brain saved before it chose a role loads without a complaint.
bool known_role(u8 role)
{
    return role == aqua_female_brain_unit::role_hunter || role == aqua_female_brain_unit::role_struggle ||
           role == aqua_female_brain_unit::role_unset;
}

// Height counts too: differences of 1, 2 and 2 give 3.
float flat_distance(const _vec3<float>& a, const _vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

u32 aqua_female_brain_unit::clock_now()
{
    return engine.timing().engine_time();
}

aqua_female_brain_unit::aqua_female_brain_unit() : last_sputum_hold_aloof(not_set) {}

aqua_female_brain_unit::~aqua_female_brain_unit() = default;

// Null without an owner or when the owner is no aqua female.
aqua_female* aqua_female_brain_unit::object() const
{
    uobject* self = owner();
    return self ? self->dcast_aqua_female() : nullptr;
}

void aqua_female_brain_unit::construct(uobject* self, ground::holder* holder)
{
    // A task given before construction is kept; the aqua female's own is just the fallback.
    if (!default_task())
        default_task(std::make_unique<aqua_female_scripted_task>());
    monster_brain_unit::construct(self, holder);
    was_hunter = false;
    // Written directly, not through my_state, so no listener is told. The next update_preconds
    // sees role_unset and chooses a role.
    my_state_value = role_unset;
    last_sputum_hold_aloof = not_set;
    coast = cant_exit_to_surf = wisle_done = false;
    wisle_timer = coast_timer = hold_aloof_timer = 0;
}

// ---- the medium and the role ------------------------------------------------------------

void aqua_female_brain_unit::am_state(u8 state)
{
    // The raw value is kept even when it is none of the three media; just the animation gets -1
    // then.
    am_state_value = state;
    animation.change_global_mode(::params()->mode, mode_of(state));
}

// Runs before my_state_value changes, hence the old role as an argument. The delta animation is
// asked for in water and taken off elsewhere.
void aqua_female_brain_unit::become_hunter(u8 old_role)
{
    if (aqua_female* body = object())
        body->add_hunter_delta(water());
    was_hunter = true;
    // A struggler turned hunter has to hide first and loses its leave to spit; a brain coming from
    // no role may spit at once.
    if (old_role == role_struggle) {
        preconds.reset(ai::precond_aqua_female_sputum);
        preconds.set(ai::precond_aqua_monster_hide);
    } else {
        preconds.set(ai::precond_aqua_female_sputum);
    }
}

void aqua_female_brain_unit::become_struggler()
{
    // The delta belongs to the hunter, so it goes whatever the medium.
    if (aqua_female* body = object())
        body->add_hunter_delta(false);
    preconds.set(ai::precond_aqua_female_sputum);
}

void aqua_female_brain_unit::my_state(u8 state)
{
    // Setting the present role again does nothing: no precondition is touched and no listener is
    // called.
    if (my_state_value == state)
        return;
    const u8 old_role = my_state_value;
    if (state == role_hunter)
        become_hunter(old_role);
    else if (state == role_struggle)
        become_struggler();
    // Stored before the listeners are called, so one that reads the role back sees the new one.
    my_state_value = state;
    if (aqua_female* body = object())
        body->on_state_changed(state);
}

// role_none lifts the restriction but leaves the present role as it is; another value is applied
// at once.
void aqua_female_brain_unit::allowed_state(u8 state)
{
    allowed_state_value = state;
    if (state != role_none)
        my_state(state);
}

void aqua_female_brain_unit::select_my_state()
{
    // A forced role wins over the medium and the draw. In water, a probability of 0.25 makes a
    // draw of 0.1 a hunter and a draw of 0.25 a struggler. Out of water the result is the
    // struggler, with no draw.
    if (allowed_state_value != role_none)
        my_state(allowed_state_value);
    else if (water())
        my_state(hunter_state_prob > urandom::game.unit() ? role_hunter : role_struggle);
    else
        my_state(role_struggle);
}

// The role's spit window (min, max); the default for a brain with no role.
std::pair<float, float> aqua_female_brain_unit::sputum_window() const
{
    const aqua_female* body = object();
    if (!body || (my_state_value != role_hunter && my_state_value != role_struggle))
        return {default_sputum_dist, default_sputum_dist};
    const aqua_female::static_params& p = body->aqua_params();
    if (my_state_value == role_struggle)
        return {p.surface_sputum_dist_min, p.surface_sputum_dist_max};
    return {p.water_sputum_dist_min, p.water_sputum_dist_max};
}

// ---- level data and saves ---------------------------------------------------------------

void aqua_female_brain_unit::load_dynamic(u_archive& in, u16 version)
{
    monster_brain_unit::load_dynamic(in, version);
    const u8 allowed = in.r_u8(0, "allowed_state");
    hunter_state_prob = in.r_fp32(0, "hunter_state_prob");
    // The medium comes before the role, because taking the hunter role asks water() whether to add
    // the delta animation. A byte that is no known role becomes role_none, so nothing is forced.
    am_state(in.r_u8(0, "am_state"));
    allowed_state(known_role(allowed) ? allowed : u8(role_none));
}

// The order must match load_dynamic, which reads the role, the probability and the medium in turn.
void aqua_female_brain_unit::save_dynamic(u_archive& out)
{
    monster_brain_unit::save_dynamic(out);
    out.w_u8(0, "allowed_state", "u8", allowed_state_value);
    out.w_fp32(0, "hunter_state_prob", "fp32", hunter_state_prob);
    out.w_u8(0, "am_state", "u8", am_state_value);
}

void aqua_female_brain_unit::load_active(u_archive& in, u16 version)
{
    monster_brain_unit::load_active(in, version);
    u8 role = in.r_u8(0, "_my_state");
    if (!known_role(role)) {
        const aqua_female* body = object();
        rlog("! aqua female '%s': saved role %u is not one, read as the surface's", body ? body->name().c_str() : "",
             role);
        role = role_struggle;
    }
    // Goes through my_state so that the preconditions, the delta and the listeners follow the
    // loaded role. was_hunter must be read after it, since taking the hunter role sets that flag
    // and would overwrite the saved value.
    my_state(role);
    was_hunter = in.r_bool(0, "_was_hunter");
    load_valid_vec3(in, "_last_sputum_hold_aloof", last_sputum_hold_aloof);
    // One clock reading serves all three timers, so none is measured against a later moment than
    // another.
    const u32 t = clock_now();
    load_timer(in, "_wisle_timer", t, wisle_timer);
    coast = in.r_bool(0, "_coast");
    cant_exit_to_surf = in.r_bool(0, "_cant_exit_to_surf");
    wisle_done = in.r_bool(0, "_wisle_done");
    load_timer(in, "_coast_timer", t, coast_timer);
    load_timer(in, "_hold_aloof_timer", t, hold_aloof_timer);
}

void aqua_female_brain_unit::save_active(u_archive& out)
{
    monster_brain_unit::save_active(out);
    out.w_u8(0, "_my_state", "u8", my_state_value);
    out.w_bool(0, "_was_hunter", "bool", was_hunter);
    save_valid_vec3(out, "_last_sputum_hold_aloof", last_sputum_hold_aloof);
    const u32 t = clock_now();
    save_timer(out, "_wisle_timer", wisle_timer, t);
    out.w_bool(0, "_coast", "bool", coast);
    out.w_bool(0, "_cant_exit_to_surf", "bool", cant_exit_to_surf);
    out.w_bool(0, "_wisle_done", "bool", wisle_done);
    save_timer(out, "_coast_timer", coast_timer, t);
    save_timer(out, "_hold_aloof_timer", hold_aloof_timer, t);
}

// ---- the preconditions ------------------------------------------------------------------

void aqua_female_brain_unit::update_preconds(u32 step)
{
    // The base runs first, so the melee precondition it may set can be taken back here in water
    // and during the coast attack.
    monster_brain_unit::update_preconds(step);
    if (water() || coast)
        preconds.reset(ai::precond_can_melee_attack);
    // Must come before the distance test, whose window depends on the role.
    if (my_state_value == role_unset)
        select_my_state();
    const aqua_female* body = object();
    uobject* foe = enemy.get();
    base_npc* npc = foe ? foe->dcast_base_npc() : nullptr;
    if (!body || !memory.complete() || !npc)
        return;
    const base_brain_unit* foe_brain = npc->base_brains();
    if (foe_brain && foe_brain->preconds.test(ai::precond_not_on_map))
        preconds.set(ai::precond_enemy_not_on_map);
    // A hide request on the body counts in water or while a water spit is in progress; elsewhere
    // it is left unanswered.
    if ((water() || body->sputum_state == aqua_female::sputum_water) && body->hide_request)
        preconds.set(ai::precond_aqua_monster_hide);
    // The spit window matters to a hunter in water and to a struggler on the surface, neither
    // swimming nor climbing. Others leave without a distance verdict.
    if (!is_hunter_in_water() && !(my_state_value == role_struggle && !water() && !climb()))
        return;
    const float d = flat_distance({foe->xform.c.x, foe->xform.c.y, foe->xform.c.z}, body->xform.c);
    // Both limits belong to the window: with 5 to 20, a distance of 3 is too close, 25 is too far,
    // and 5 or 20 sets neither.
    if (d < sputum_dist_min())
        preconds.set(ai::precond_enemy_too_close);
    else if (d > sputum_dist_max())
        preconds.set(ai::precond_enemy_too_far);
}

// ---- crits --------------------------------------------------------------------------------

void aqua_female_brain_unit::on_hit(const hit_info& h)
{
    monster_brain_unit::on_hit(h);
    const uobject* by = h.initiator.get();
    const aqua_female* body = object();
    // Hits without a living initiator, from friends or below the least crit damage still reach the
    // base, but can't lead to a crit here.
    if (!by || !body || body->is_friend(by) || h.power < aqua_female::least_crit_damage)
        return;
    crit_on_hit(h);
}

void aqua_female_brain_unit::write_crit_type(float value)
{
    if (aqua_female* body = object())
        body->anim_param(body->anim_param_index(::params()->crit_type), value);
}

bool aqua_female_brain_unit::crit_cooldown_passed(u32 cooldown) const
{
    // A crit_time of 0 means no crit yet. After a crit at 1000 with a cooldown of 3000, the next
    // is allowed from 4000 on. The unsigned difference stays right when the clock wraps.
    return crit_time == 0 || clock_now() - crit_time >= cooldown;
}

// The crit itself: the heavy-damage precondition and its time, the body's crit flag and
// cleared deltas.
namespace {

void take_crit(aqua_female_brain_unit& brain, aqua_female& body)
{
    brain.preconds.set(ai::precond_heavy_damage);
    // Both times come from one reading; crit_time is what the next cooldown is counted from.
    brain.crit_time = brain.heavy_damage_time = aqua_female_brain_unit::clock_now();
    body.crit_taken = true;
    body.clear_deltas();
}

} // namespace

// Needs a body: crit_on_hit has checked it. The head limit is a different one while a water spit
// is in progress.
void aqua_female_brain_unit::crit_in_water(float crit_damage, u32 cooldown)
{
    aqua_female& body = *object();
    const aqua_female::static_params& p = body.aqua_params();
    const bool spitting = body.sputum_state == aqua_female::sputum_water;
    const float head_limit = spitting ? p.sputum_crit_head_health : p.aqua.water_crit_head_health;
    if (body.playing_sputum_crit || preconds.test(ai::precond_heavy_damage) || !crit_cooldown_passed(cooldown))
        return;
    // Either part is enough. With a head limit of 0.3 and a crit damage of 0.5, deltas of 0.1 and
    // 0.5 make a crit, while 0.1 and 0.4 don't.
    if (body.head_health_delta < head_limit && body.body_health_delta < crit_damage)
        return;
    take_crit(*this, body);
    // Read from the local taken above. While the flag stands, further hits in water can't start
    // another crit.
    body.playing_sputum_crit = spitting;
    write_crit_type(spitting ? 2.0f : 0.0f);
}

// Has no cooldown; climb_crit itself keeps a second crit from starting during the first.
void aqua_female_brain_unit::crit_climbing(float crit_damage)
{
    aqua_female& body = *object();
    if (preconds.test(ai::precond_heavy_damage) || body.climb_crit)
        return;
    if (body.head_health_delta < body.aqua_params().aqua.climb_crit_head_health && body.body_health_delta < crit_damage)
        return;
    take_crit(*this, body);
    body.climb_crit = true;
    // A monster hit on its way out is turned back into the water. climb_crit is already set by
    // then, so crit_on_hit won't take this descent for an ordinary one and drop the heavy damage.
    if (body.climb_mode == aqua_monster_params::climb_out_of_water)
        body.climb(aqua_monster_params::climb_into_water);
    animation.stop(1);
}

bool aqua_female_brain_unit::on_normal_crit_bone(u16 bone) const
{
    const aqua_female* body = object();
    const uskeleton::skeleton* bones = body ? const_cast<aqua_female*>(body)->skeleton() : nullptr;
    const uskeleton::skeleton_value* def = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    // The bone indexes the model's bone list, so a missing skeleton or a number beyond the list
    // must leave before the names are compared.
    if (!def || bone >= def->bones.size())
        return false;
    for (const str_shared& name : body->aqua_params().aqua.normal_crit_bones)
        if (def->bones[bone].name == name)
            return true;
    return false;
}

void aqua_female_brain_unit::crit_on_surface(const hit_info& h, u32 cooldown)
{
    if (!on_normal_crit_bone(h.bone) && crit_cooldown_passed(cooldown))
        preconds.reset(ai::precond_heavy_damage);
    // The crit type is written just when heavy damage stands: 1 during a surface spit, 0
    // otherwise. The water crit uses 2 for its own spit.
    if (preconds.test(ai::precond_heavy_damage))
        write_crit_type(object()->sputum_state == aqua_female::sputum_surface ? 1.0f : 0.0f);
}

void aqua_female_brain_unit::crit_on_hit(const hit_info& h)
{
    aqua_female* body = object();
    if (!body)
        return;
    // An ordinary climb down into the water can't be broken by a crit, so heavy damage the base
    // may have set is taken back.
    if (body->climb_mode == aqua_monster_params::climb_into_water && !body->climb_crit) {
        preconds.reset(ai::precond_heavy_damage);
        return;
    }
    // Without a game the limits keep their default values.
    igame::damage_limits limits;
    if (g_game)
        g_game->damage_limits_at(body->damage_handle_preset_id(), limits);
    if (water())
        crit_in_water(limits.crit_damage, limits.crit_cooldown);
    else if (climb() || coast)
        crit_climbing(limits.crit_damage);
    else
        crit_on_surface(h, limits.crit_cooldown);
}

// ---- the coast jump -----------------------------------------------------------------------

namespace {

// 0xFF stands for a null cover, no cover manager or an index beyond the type table, so callers can
// compare the result without checking these first.
u8 type_of(const ucover::cover* item)
{
    return item && ucover_manager && item->cover_type_id < ucover_manager->cover_types.size() ? item->cover_type_id
                                                                                               : u8(0xFF);
}

} // namespace

// Tells whether this link starts a coast attack and, if so, picks the added animation. On false,
// add is left untouched.
bool aqua_female_brain_unit::coast_jump(const ucover::link& link, str_shared& add)
{
    const aqua_female* body = object();
    ucover::link& l = const_cast<ucover::link&>(link);
    const ucover::cover* from = l.from.object().get();
    const ucover::cover* to = l.to.object().get();
    if (!body || preconds.test(ai::precond_aqua_monster_hide) || !enemy.get() ||
        type_of(from) != aqua_female::cover_climb_out || type_of(to) != aqua_female::cover_onto_surface_b)
        return false;
    const _matrix at = to->create_xform();
    const float dx = enemy_pos.x - at.c.x, dz = enemy_pos.z - at.c.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // The zero test also protects the division below, for an enemy straight above or below the
    // landing cover.
    if (d >= coast_reach || d <= 0)
        return false;
    const float c = (dx * at.k.x + dz * at.k.z) / d;
    // c is the cosine between the landing cover's forward axis and the enemy, seen from above;
    // height plays no part.
    if (c < cos_45)
        return false;
    const aqua_female::static_params& p = body->aqua_params();
    // The sign gives the side. With forward (0, 0, 1) and the enemy at dx -1, dz 1.5, c is about
    // 0.83 and cross_y is 1, so unless c passes cos_25 the right animation is chosen.
    const float cross_y = dz * at.k.x - dx * at.k.z;
    add = c > cos_25 ? p.coast_attack_forward_add_anim
          : cross_y > 0 ? p.coast_attack_right_add_anim
                        : p.coast_attack_left_add_anim;
    return true;
}

void aqua_female_brain_unit::start_coast(const ucover::link& link, int& mode)
{
    (void)link;
    coast = cant_exit_to_surf = true;
    preconds.reset(ai::precond_aqua_female_sputum);
    preconds.set(ai::precond_aqua_female_coast);
    // The hold is 8000 to 14999 past the present clock. The larger value wins, so a later deadline
    // already running isn't shortened.
    coast_timer = std::max(coast_timer, ai::deadline(clock_now(), 8000 + urandom::game.draw() % 7000));
    wisle_done = false;
    mode = 1;
}

int aqua_female_brain_unit::on_move_jump_step(const ucover::link& link, int near_end, int& mode, int flag)
{
    str_shared add;
    if (!coast_jump(link, add))
        return monster_brain_unit::on_move_jump_step(link, near_end, mode, flag);
    start_coast(link, mode);
    // The animation goes into a copy, so the shared link keeps its own and later jumps over it
    // aren't changed. The copy lives until this call returns, which covers the base's step.
    ucover::link attack = link;
    attack.move_action_add = add;
    return monster_brain_unit::on_move_jump_step(attack, near_end, mode, flag);
}

// ---- movement -----------------------------------------------------------------------------

u8 aqua_female_brain_unit::effective_movement_type() const
{
    const aqua_female* body = object();
    const bool no_bounds = min_movement_type == 255 && max_movement_type == 255;
    // An unprovoked swimmer is slow: this holds until it first becomes a hunter or takes a crit,
    // and gives way as soon as either bound is set.
    if (body && water() && no_bounds && !was_hunter && !body->crit_taken)
        return body->aqua_params().aqua.slow_speed_mov_type;
    u8 type = movement_type;
    // 255 means no bound. Type 5 with bounds 2 and 4 gives 4; the upper bound is applied last, so
    // it wins if the two cross.
    if (min_movement_type != 255 && type < min_movement_type)
        type = min_movement_type;
    if (max_movement_type != 255 && type > max_movement_type)
        type = max_movement_type;
    return type;
}

void aqua_female_brain_unit::clamp_move_speed(float& speed, float torso_yaw, float legs_yaw) const
{
    monster_brain_unit::clamp_move_speed(speed, torso_yaw, legs_yaw);
    // Facing the enemy caps the speed and keeps it from going negative. The surface spit script
    // instead replaces it, even when the base asked for less.
    if (face_enemy)
        speed = std::max(0.0f, std::min(speed, movement_type_speed(1, 0)));
    else if (current_script() == ai::scr_aqua_female_surface_sputum)
        speed = movement_type_speed(5, 0);
}

int aqua_female_brain_unit::override_move_facing(ai_local_movement_goal& goal, float dt)
{
    // The bits are added to those already in the goal, and before the base call, which receives
    // the changed goal.
    goal.flags |= 0x14;
    if (current_script() == ai::scr_aqua_female_surface_sputum)
        goal.flags |= 0x8;
    return monster_brain_unit::override_move_facing(goal, dt);
}

// Judges a link by its starting cover alone: 0 for the climb out of the water or a cover without a
// valid type, 1 for the rest.
int aqua_female_brain_unit::hunter_link_validator(const ucover::cover* from, const ucover::cover* to)
{
    (void)to;
    const u8 type = type_of(from);
    return type != aqua_female::cover_climb_out && type != 0xFF ? 1 : 0;
}

uai::brain_unit::cover_filter aqua_female_brain_unit::pathfind_link_validator() const
{
    const aqua_female* body = object();
    // An empty filter is returned for other roles and for scripted bodies, so the hunter's rule
    // doesn't limit them.
    if (my_state_value != role_hunter || !body || (body->npc_flags & base_npc_flag::scripted) != 0)
        return {};
    // The delegate holds a pointer to this brain and must not be called after the brain is gone.
    return fastdelegate::MakeDelegate<&aqua_female_brain_unit::hunter_link_validator>(
        const_cast<aqua_female_brain_unit*>(this));
}

void aqua_female_brain_unit::on_path_completed()
{
    // The body hears of it before the base does its own work.
    if (aqua_female* body = object())
        body->on_path_completed();
    monster_brain_unit::on_path_completed();
}

bool aqua_female_brain_unit::enemy_is_accessible()
{
    if (!monster_brain_unit::enemy_is_accessible())
        return false;
    uobject* foe = enemy.get();
    base_npc* npc = foe ? foe->dcast_base_npc() : nullptr;
    const base_brain_unit* foe_brain = npc ? npc->base_brains() : nullptr;
    // Adds one refusal to the base's: an enemy whose brain is marked as off the map. An enemy
    // without a brain keeps the base's yes.
    return !(foe_brain && foe_brain->preconds.test(ai::precond_not_on_map));
}

ai::scripts aqua_female_brain_unit::current_script() const
{
    return task().current_scr();
}

bool aqua_female_brain_unit::interrupt_ground_jumping() const
{
    const aqua_female* body = object();
    if (!climb())
        return true;
    // During a climb both are needed, the crit flag and the flinch script already running; the
    // flag alone doesn't break the jump.
    return body && body->climb_crit && current_script() == ai::scr_big_flinch;
}

int aqua_female_brain_unit::aimap_clamp_mode() const
{
    const aqua_female* body = object();
    // A climb crit, a big flinch and the coast attack each use mode 0 in place of the base's
    // choice.
    if ((body && body->climb_crit) || current_script() == ai::scr_big_flinch || coast)
        return 0;
    return monster_brain_unit::aimap_clamp_mode();
}

bool aqua_female_brain_unit::play_invisible_flinch() const
{
    // Static, so the name is built on the first call and reused afterwards.
    static const str_shared do_not_disturb("do_not_disturb");
    return current_action.name == do_not_disturb || current_script() == ai::scr_big_flinch;
}
