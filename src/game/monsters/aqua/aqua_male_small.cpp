/*
 * Runs the small aqua male's body: its record and saves, damage and crits, the passage between
 * water and land, death motions and the timed swim delta. Hits pass through the head and
 * climb-crit rules before the monster applies them, and the health lost can switch the brain to
 * its tired state. Covers, signals and finished paths drive the climb mode, and climb() carries
 * each change over to the brain's medium, which in turn selects the damage preset and the death
 * motion. The delayed callback in the engine's timer queue refers to the body, so unloading and
 * destruction both cancel it.
 */
#include "game/monsters/aqua/aqua_male_small.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_types.h"
#include "ai/cover/ucover.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/monsters/aqua/aqua_male_small_brain_unit.h"
#include "game/name_tables.h"
#include "objects/motion/play_motion.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

struct small_names {
    str_shared swim_to_idle_death{"swim_to_idle_death"}, swim_to_idle_death2{"swim_to_idle_death2"},
        swim_death_idle{"swim_death_idle"}, death_sprint{"death_sprint"}, death_fwd{"death_fwd"},
        death_side{"death_side"}, death_bwd{"death_bwd"}, default_part{"default"};
};

// The table is built on the first call and not during static initialisation, so the names are not
// created before something needs them.
const small_names& small_body_names()
{
    static const small_names table;
    return table;
}

// A loaded timer whose target is no small aqua male (a damaged save) is not
// called.
void on_small_hide_delta_call(void* target)
{
    if (aqua_male_small* body = static_cast<uobject*>(target)->dcast_aqua_male_small())
        body->on_hide_delta_timer();
}

// Registration happens as a side effect of initialising this constant. It ties the name
// hide_timer_target to the function, which lets a saved timer find its callback again by name. The
// function and hide_timer_cb must go on using the same one.
const bool s_hide_timer_registered = serializable_calltarget_registry_instance().append(
    aqua_male_small::hide_timer_target, &on_small_hide_delta_call, serializable_callback::kind_object);

float small_distance_between(const uobject& a, const uobject& b)
{
    const _vector p = a.center(), q = b.center();
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

u32 small_now_ms()
{
    return engine.timing().engine_time();
}

} // namespace

// ---- the record -----------------------------------------------------------------------

void aqua_male_small::static_params::load(u_archive& in, u16 version)
{
    monster::static_params::load(in, version);
    aqua.load(in);
    hide_delta_anim = archive_fields::r_reference(in, 0, "hide_delta_anim", "animation_str");
    hide_delta_cooldown = in.r_u32(0, "hide_delta_cooldown");
    hard_crit_cooldown = in.r_u32(0, "hard_crit_cooldown");
    hard_crit_cooldown_closed = in.r_u32(0, "hard_crit_cooldown_closed");
    normal_mouth_crit_bone = in.r_str(0, "normal_mouth_crit_bone");
    normal_mouth_crit_cooldown = in.r_u32(0, "normal_mouth_crit_cooldown");
    normal_mouth_crit_allowed = in.r_u32(0, "normal_mouth_crit_allowed");
    closed_mode_health = in.r_fp32(0, "closed_mode_health");
    slow_speed_closed_dist = in.r_fp32(0, "slow_speed_closed_dist");
    slow_speed_closed_mov_type = in.r_u8(0, "slow_speed_closed_mov_type");
    increase_speed_mov_type = in.r_u8(0, "increase_speed_mov_type");
    hissing_cooldown = in.r_u32(0, "hissing_cooldown");
    hissing_dist_normal = in.r_fp32(0, "hissing_dist_normal");
    hissing_dist_closed = in.r_fp32(0, "hissing_dist_closed");
    hissing_health = in.r_fp32(0, "hissing_health");
    hissing_angle = in.r_fp32(0, "hissing_angle");
    hide_interrupt_health = in.r_fp32(0, "hide_interrupt_health");
    danger_turn_on_place = in.r_bool(0, "danger_turn_on_place");
    spec_sprint_min_dist = in.r_fp32(0, "spec_sprint_min_dist");
    spec_sprint_max_dist = in.r_fp32(0, "spec_sprint_max_dist");
    spec_sprint_speed = in.r_fp32(0, "spec_sprint_speed");
    spec_sprint_closed = in.r_bool(0, "spec_sprint_closed");
}

void aqua_male_small::static_params::save(u_archive& out) const
{
    monster::static_params::save(out);
    aqua.save(out);
    out.w_str(0, "hide_delta_anim", "animation_str", hide_delta_anim);
    out.w_u32(0, "hide_delta_cooldown", "u32", hide_delta_cooldown);
    out.w_u32(0, "hard_crit_cooldown", "u32", hard_crit_cooldown);
    out.w_u32(0, "hard_crit_cooldown_closed", "u32", hard_crit_cooldown_closed);
    out.w_str(0, "normal_mouth_crit_bone", "bone_str", normal_mouth_crit_bone);
    out.w_u32(0, "normal_mouth_crit_cooldown", "u32", normal_mouth_crit_cooldown);
    out.w_u32(0, "normal_mouth_crit_allowed", "u32", normal_mouth_crit_allowed);
    out.w_fp32(0, "closed_mode_health", "fp32", closed_mode_health);
    out.w_fp32(0, "slow_speed_closed_dist", "fp32", slow_speed_closed_dist);
    out.w_u8(0, "slow_speed_closed_mov_type", "u8", slow_speed_closed_mov_type);
    out.w_u8(0, "increase_speed_mov_type", "u8", increase_speed_mov_type);
    out.w_u32(0, "hissing_cooldown", "u32", hissing_cooldown);
    out.w_fp32(0, "hissing_dist_normal", "fp32", hissing_dist_normal);
    out.w_fp32(0, "hissing_dist_closed", "fp32", hissing_dist_closed);
    out.w_fp32(0, "hissing_health", "fp32", hissing_health);
    out.w_fp32(0, "hissing_angle", "fp32", hissing_angle);
    out.w_fp32(0, "hide_interrupt_health", "fp32", hide_interrupt_health);
    out.w_bool(0, "danger_turn_on_place", "bool", danger_turn_on_place);
    out.w_fp32(0, "spec_sprint_min_dist", "fp32", spec_sprint_min_dist);
    out.w_fp32(0, "spec_sprint_max_dist", "fp32", spec_sprint_max_dist);
    out.w_fp32(0, "spec_sprint_speed", "fp32", spec_sprint_speed);
    out.w_bool(0, "spec_sprint_closed", "bool", spec_sprint_closed);
}

// ---- life -------------------------------------------------------------------------------

aqua_male_small::aqua_male_small()
{
    // NaN marks a last hit that has no point yet. small_hit_yaw_degrees tests for finite offsets
    // and treats such a hit as coming from ahead.
    last_hit.point = {NAN, NAN, NAN};
}

aqua_male_small::~aqua_male_small()
{
    // A pending hide timer holds a pointer to this body and would otherwise fire on a destroyed
    // object.
    cancel_hide_timer();
}

const aqua_male_small::static_params& aqua_male_small::small_params() const
{
    static const static_params defaults;
    return params ? static_cast<const static_params&>(*params) : defaults;
}

aqua_male_small_brain_unit* aqua_male_small::aqua_male_brain() const
{
    aqua_male_base_brain_unit* brain = aqua_male_brains();
    return brain ? brain->is_aqua_male_small_brain_unit() : nullptr;
}

iconstructable* aqua_male_small::_construct()
{
    // The small brain has to be in place before the base's _construct, which fills an empty link
    // with the plain aqua male brain. aqua_male_brain() would then return null and the sprint,
    // tired and water rules would not run.
    if (!brain_link())
        brain(std::make_unique<aqua_male_small_brain_unit>());
    return aqua_male_base::_construct();
}

void aqua_male_small::update_xform(u32 dt, _matrix& m)
{
    monster::update_xform(dt, m);
    // The head health is corrected after the monster's transform update, and the sprint speed is
    // updated last with the same time step. A body without a small brain skips the sprint part.
    correct_head_health();
    if (aqua_male_small_brain_unit* brain = aqua_male_brain())
        brain->update_spec_sprint_speed(dt);
}

// ---- level data and saves ---------------------------------------------------------------

void aqua_male_small::unload_dynamic()
{
    monster::unload_dynamic();
    cancel_hide_timer();
}

void aqua_male_small::load_dynamic(u_archive& in, u16 version)
{
    monster::load_dynamic(in, version);
    aqua_monster_params::load_dynamic(in);
    // The health read by the monster's load becomes the baseline for the tired test in
    // count_body_loss, so this line must stay after that load.
    initial_health = health;
    climb(climb_none);
    climb_hit_was = 0;
    died_in_climb_crit = hide_request = climb_crit = crit_taken = false;
    mouth_crit_pending = false;
    clear_deltas();
    ragdoll_out_aimap = true;
    // The attachment point is looked up once here from the bone named in the record. play_splash
    // later just tests it against no_attp.
    splash_attp = find_splash_attp(own_skeleton(), small_params().aqua.splash_particle_bone);
}

void aqua_male_small::save_dynamic(u_archive& out)
{
    monster::save_dynamic(out);
    aqua_monster_params::save_dynamic(out);
}

void aqua_male_small::load_dynamic_dhps(u_archive& in)
{
    monster::load_dynamic_dhps(in);
    aqua_monster_params::load_dynamic_dhps(in);
    closed_damage_handle_preset = in.r_u32(0, "closed_damage_handle_preset");
    sprint_damage_handle_preset = in.r_u32(0, "sprint_damage_handle_preset");
}

void aqua_male_small::save_dynamic_dhps(u_archive& out) const
{
    monster::save_dynamic_dhps(out);
    aqua_monster_params::save_dynamic_dhps(out);
    out.w_u32(0, "closed_damage_handle_preset", "u32", closed_damage_handle_preset);
    out.w_u32(0, "sprint_damage_handle_preset", "u32", sprint_damage_handle_preset);
}

void aqua_male_small::load_active(u_archive& in, u16 version)
{
    monster::load_active(in, version);
    aqua_monster_params::load_active(in, name().c_str());
    const u8 flags = in.r_bool8(0, "_flags");
    ragdoll_out_aimap = (flags & 1) != 0;
    mouth_crit_pending = (flags & 2) != 0;
    // One clock reading serves all the timers below, so they keep their distances to each other
    // when they are moved to the current engine time.
    const u32 t = small_now_ms();
    load_timer(in, "_normal_crit_timer_closed", t, normal_crit_timer_closed);
    if (mouth_crit_pending)
        normal_mouth_crit_timer = std::max(normal_mouth_crit_timer, ai::deadline(t, small_params().normal_mouth_crit_cooldown));
    load_timer(in, "_normal_mouth_crit_timer", t, normal_mouth_crit_timer);
    load_timer(in, "_normal_mouth_crit_allowed", t, normal_mouth_crit_allowed);
}

void aqua_male_small::save_active(u_archive& out)
{
    monster::save_active(out);
    aqua_monster_params::save_active(out);
    // Bit 0 holds ragdoll_out_aimap and bit 1 mouth_crit_pending, so a body with both set writes
    // 3. load_active takes the bits apart in the same way.
    out.w_bool8_bits(0, "_flags", "bool8", u8((ragdoll_out_aimap ? 1 : 0) | (mouth_crit_pending ? 2 : 0)));
    const u32 t = small_now_ms();
    save_timer(out, "_normal_crit_timer_closed", normal_crit_timer_closed, t);
    save_timer(out, "_normal_mouth_crit_timer", normal_mouth_crit_timer, t);
    save_timer(out, "_normal_mouth_crit_allowed", normal_mouth_crit_allowed, t);
}

void aqua_male_small::correct_links(const void* id_map)
{
    monster::correct_links(id_map);
    correct_head_link(id_map);
}

// ---- listeners ----------------------------------------------------------------------------

template <class Call> void aqua_male_small::tell_listeners(Call call) const
{
    // The size is read again on each pass, so the loop takes account of a list that changes length
    // while a listener is being called.
    for (u32 i = 0; i < listeners.size(); ++i)
        call(*listeners[i]);
}

void aqua_male_small::on_goto_hide_failed() const
{
    tell_listeners([](aqua_male_listener& l) { l.on_goto_hide_fail(); });
}

// ---- hits ----------------------------------------------------------------------------------

void aqua_male_small::show_hitmark(uobject* by, int kind, float amount) const
{
    // Nothing is shown without an initiator, for a dead body or without a HUD. The weapon class
    // comes from last_hit, which is why hit() stores the incoming hit before anything else.
    if (!by || !is_alive() || !g_game || !g_game->hud)
        return;
    const float distance = small_distance_between(*this, *by);
    if (!centity::check_claymore_hitmark(last_hit.weapon_class, distance))
        g_game->hud->show_hitmark(kind, distance, amount);
}

bool aqua_male_small::is_headshot(u16 bone) const
{
    // The no_bone test keeps a hit without a bone from counting as a headshot when bone_head
    // itself is no_bone. Without a head entity no hit is a headshot, whatever the monster says.
    return has_head_entity() && ((bone != no_bone && bone == bone_head) || monster::is_headshot(bone));
}

// The head's share of a headshot: a crit sets the applied power to
// headshot_kill; a smaller head hit is remembered by the brain and applies
// none.
void aqua_male_small::headshot_part(hit_info& copy, uobject* by)
{
    // The head is an entity with its own health, so the damage is the drop since the last reading
    // and not the power of the hit. If head_health is 100 and the entity now has 70, the damage is
    // 30, which is a crit when crit_headshot is 30 or less.
    const float damage = head_health - head_entity_health();
    uobject* head_object = head_link.object().get();
    const static_params& p = small_params();
    if (head_object && damage >= p.aqua.crit_headshot) {
        head_object->play_motion({.animation = p.aqua.crit_headshot_anim, .bone_part = small_body_names().default_part}, {});
        copy.power = headshot_kill;
    } else {
        aqua_male_small_brain_unit* brain = aqua_male_brain();
        // A smaller head hit does nothing to the body, but it still tells the brain where a living
        // attacker stands and when the light damage happened. Damage under least_crit_damage, or a
        // brain whose memory is not complete, skips that and the hitmark too.
        if (by && by->is_alive() && damage >= least_crit_damage && brain && brain->memory.complete()) {
            brain->memory.add_memory({by->xform.c.x, by->xform.c.y, by->xform.c.z}, by, false, true, -1.0f);
            brain->light_damage_time = small_now_ms();
            if (centity::filter_hitmark(copy, 0))
                show_hitmark(by, hitmark_head, damage);
        }
        copy.power = 0;
    }
    head_health_delta += damage;
    // The reading is stored after every headshot, so the next one measures just its own drop. Left
    // at 100 in the example of 100 and 70, a following hit of 10 would count as 40.
    head_health = head_entity_health();
}

// The health a counted hit took, toward the body delta and the tired test.
void aqua_male_small::count_body_loss(const hit_info& copy, float before)
{
    const bool scripted = (npc_flags & base_npc_flag::scripted) != 0;
    // Hits on a dead, dying or scripted body are not counted, nor are hits marked no_hitmark. The
    // hit that on_climb_crit_end repeats carries that mark, so it takes health without adding to
    // body_health_delta.
    if (health <= 0 || dying_mask != 0 || copy.has(hit_info::no_hitmark) || scripted)
        return;
    body_health_delta += before - health;
    aqua_male_small_brain_unit* brain = aqua_male_brain();
    // The test uses the total loss since loading, not this hit alone. With an initial health of
    // 1000 and closed_mode_health 300, the body tires once it is at 700 or below. Setting the same
    // medium again makes the animation mode take in the new flag, and the flag's own test keeps
    // this from being repeated on later hits.
    if (brain && !brain->tired_closed && initial_health - health >= small_params().closed_mode_health) {
        brain->tired_closed = true;
        brain->am_state(brain->am_state_value);
    }
}

// A hit during a climb crit is held back before the monster's hit, plain
// hits as well as headshots: the body takes the sum once, when the crit
// ends.
bool aqua_male_small::hit(hit_info& h)
{
    last_hit = h;
    // The health is read before the monster's hit, because count_body_loss needs the difference
    // that hit makes.
    const float before = health;
    hit_info copy = h;
    uobject* by = copy.initiator.get();
    if (is_headshot(copy.bone))
        headshot_part(copy, by);
    // This comes after the head rules, so the sum takes in the power they settled on:
    // headshot_kill for a crit, 0 for a smaller head hit. The hit still goes to the monster, with
    // no power. Held powers of 20 and 35 are applied later as one hit of 55.
    if (climb_crit) {
        climb_hit_was += copy.power;
        if (centity::filter_hitmark(copy, 0))
            show_hitmark(by, hitmark_held, copy.power);
        copy.power = 0;
    }
    const bool result = monster::hit(copy);
    count_body_loss(copy, before);
    return result;
}

void aqua_male_small::on_climb_crit_end()
{
    climb(climb_none);
    // The sum is taken out and cleared before hit() is called, since that method adds to the same
    // field while a climb crit is on. The repeated hit borrows bone, initiator and the rest from
    // the last one received and replaces just its power.
    const float due = climb_hit_was;
    climb_hit_was = 0;
    if (due > 0) {
        hit_info again = last_hit;
        again.power = due;
        again.flags |= hit_info::no_hitmark;
        hit(again);
    }
    // Which flag is set depends on the state after the held damage has been applied. A survivor
    // asks to hide, while a dead or dying body sets the mark that play_die_spec_request reads to
    // choose between the two swim-to-idle deaths.
    if (is_alive() && dying_mask == 0)
        hide_request = true;
    else
        died_in_climb_crit = true;
}

void aqua_male_small::on_water_crit_end()
{
    aqua_male_small_brain_unit* brain = aqua_male_brain();
    // The hide delta is for an enemy the body cannot get at. With an accessible enemy, or without
    // a small brain, the end of a water crit changes nothing.
    if (!brain || brain->enemy_is_accessible())
        return;
    add_hide_delta(true);
    timer_queue& timers = engine.timing().queue();
    // The old entry is removed first, so the body has at most one pending timer and a new water
    // crit starts the wait afresh. With a cooldown of 3000, a second crit after 2000 moves the end
    // to 5000 after the first.
    timers.remove(hide_timer_cb());
    timers.add(hide_timer_cb(), ai::deadline(small_now_ms(), small_params().hide_delta_cooldown));
}

u32 aqua_male_small::damage_handle_preset_id() const
{
    const aqua_male_small_brain_unit* brain = aqua_male_brain();
    if (!brain)
        return monster::damage_handle_preset_id();
    // The order sets the priority: medium first, then sprint, then the tired state. A sprinting
    // body that is also tired gets the sprint preset, and one that has gone into water gets the
    // water preset even if its sprint state is still set.
    if (brain->water())
        return water_damage_preset;
    if (brain->climb())
        return climb_damage_preset;
    if (brain->spec_sprint_state != 0)
        return sprint_damage_handle_preset;
    if (brain->tired())
        return closed_damage_handle_preset;
    return monster::damage_handle_preset_id();
}

bool aqua_male_small::can_play(const str_shared& motion) const
{
    const scripted_control* graph = runner();
    return (graph && graph->can_request(motion, 0)) || const_cast<aqua_male_small*>(this)->named_motion(motion);
}

const str_shared& aqua_male_small::death_by_yaw(float degrees)
{
    const small_names& n = small_body_names();
    // Both 45 and -45 count as forward, while exactly 135 or -135 already falls to the backward
    // death. So 30 gives death_fwd, -90 gives death_side and 170 gives death_bwd.
    if (degrees >= -45.0f && degrees <= 45.0f)
        return n.death_fwd;
    if ((degrees > 45.0f && degrees < 135.0f) || (degrees < -45.0f && degrees > -135.0f))
        return n.death_side;
    return n.death_bwd;
}

namespace {

// The yaw (degrees) of the hit's way into the body, from the body's facing:
// 0 from ahead. A hit with no point or no initiator counts as from ahead.
float small_hit_yaw_degrees(const uobject& body, const hit_info& h)
{
    const uobject* by = const_cast<hit_info&>(h).initiator.get();
    // The initiator's position takes precedence over the hit point. The finite test catches a NaN
    // point, and the zero test a source directly above or below, which has no horizontal
    // direction.
    const _vector from = by ? by->xform.c : _vector{h.point.x, h.point.y, h.point.z, 1};
    const float dx = from.x - body.xform.c.x, dz = from.z - body.xform.c.z;
    if (!std::isfinite(dx) || !std::isfinite(dz) || (dx == 0 && dz == 0))
        return 0;
    const float ahead = std::atan2(body.xform.k.x, body.xform.k.z);
    float yaw = std::atan2(dx, dz) - ahead;
    // The difference of two angles can reach a full turn either way, so it is brought back to
    // within half a turn. For a body facing 170 degrees and a hit from -170 the raw difference is
    // -340, which becomes 20 and counts as from ahead.
    while (yaw > 3.1415927f)
        yaw -= 6.2831853f;
    while (yaw < -3.1415927f)
        yaw += 6.2831853f;
    return yaw * 57.29578f;
}

} // namespace

// Replaces the requested death motion with one that fits the body's state, and leaves the request
// alone when the fitting motion cannot be played. Climbing is tested before water, sprint and
// direction, because a climb in progress or a climb crit decides the pose whatever the brain's
// medium says.
void aqua_male_small::play_die_spec_request(str_shared& motion, const hit_info& h) const
{
    auto* self = const_cast<aqua_male_small*>(this);
    const small_names& n = small_body_names();
    if (climb_mode == climb_out_of_water || climb_crit) {
        // The climb is ended before the motion is chosen, which also moves the brain from climbing
        // to the surface when the body was on its way out of the water. The cast is needed because
        // this const method changes the climb.
        self->climb(climb_none);
        motion = died_in_climb_crit && can_play(n.swim_to_idle_death2) ? n.swim_to_idle_death2
                 : can_play(n.swim_to_idle_death)                      ? n.swim_to_idle_death
                                                                       : motion;
        return;
    }
    // A body on its way into the water keeps the requested motion, and its climb mode is left as
    // it is.
    if (climb_mode == climb_into_water)
        return;
    const aqua_male_small_brain_unit* brain = aqua_male_brain();
    if (brain && brain->water() && can_play(n.swim_death_idle)) {
        motion = n.swim_death_idle;
        return;
    }
    if (brain && brain->spec_sprint_state != 0 && can_play(n.death_sprint)) {
        motion = n.death_sprint;
        return;
    }
    const str_shared& chosen = death_by_yaw(small_hit_yaw_degrees(*this, h));
    if (can_play(chosen))
        motion = chosen;
}

// ---- hiding -------------------------------------------------------------------------------

serializable_callback aqua_male_small::hide_timer_cb()
{
    // Adding and removing both build their callback here, so the removal describes the same target
    // and function as the entry in the queue. The pointer is converted to uobject first because
    // the callback function casts its void pointer back to exactly that type.
    return serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, &on_small_hide_delta_call);
}

void aqua_male_small::cancel_hide_timer()
{
    (void)engine.timing().queue().remove(hide_timer_cb());
}

void aqua_male_small::add_hide_delta(bool on)
{
    // A body attached to a parent gets the empty name in place of the record's hide animation, as
    // does a call with on false.
    const bool attached = parent.get() != nullptr;
    const str_shared motion = on && !attached ? small_params().hide_delta_anim : str_shared::empty;
    play_motion({.animation = motion, .bone_part = ::boneparts()->swim_delta}, {});
}

void aqua_male_small::on_hide_delta_timer()
{
    // The request names no animation but the same bone part as add_hide_delta, so it concerns the
    // swim delta and not the other parts of the body.
    play_motion({.bone_part = ::boneparts()->swim_delta}, {});
}

void aqua_male_small::play_splash(bool in)
{
    const uskeleton::skeleton* bones = own_skeleton();
    if (splash_attp != no_attp && bones)
        aqua_monster_params::play_splash(in, attp_world_point(*bones, splash_attp), lin_vel(), small_params().aqua);
}

// ---- events, signals, covers ------------------------------------------------------------

void aqua_male_small::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const auto* e = ::events();
    const u32 t = small_now_ms();
    // The tag is accepted once per interval: with normal_mouth_crit_allowed at 500, one at 10000
    // blocks others until 10500. An accepted tag ends the pending crit and stops here, while one
    // that comes too early goes on to the monster like any other event.
    if (tag.name == e->start_crit_mouth_ground && t >= normal_mouth_crit_allowed) {
        normal_mouth_crit_allowed = std::max(normal_mouth_crit_allowed,
                                             ai::deadline(t, small_params().normal_mouth_crit_allowed));
        mouth_crit_pending = false;
        return;
    }
    // The splash is an addition: after it the tag still goes to the monster's handler.
    if (tag.name == e->water_emerge || tag.name == e->water_submerge)
        play_splash(tag.name == e->water_submerge);
    monster::on_event(tag, time, late);
}

void aqua_male_small::on_signal(const str_shared& signal)
{
    // The signals named here are used up by this body and do not reach the monster. The two
    // finished signals change the body's own state, while the falls and failures are passed to the
    // listeners.
    const auto* s = ::signals();
    if (signal == s->climb_crit_finished)
        on_climb_crit_end();
    else if (signal == s->climb_fall_in_water)
        tell_listeners([](aqua_male_listener& l) { l.on_climb_fall_in_water(); });
    else if (signal == s->climb_crit_failed)
        tell_listeners([](aqua_male_listener& l) { l.on_climb_swim_anim_fail(); });
    else if (signal == s->water_crit_failed)
        tell_listeners([](aqua_male_listener& l) { l.on_water_crit_anim_fail(); });
    else if (signal == s->water_swim_failed)
        tell_listeners([](aqua_male_listener& l) { l.on_water_swim_anim_fail(); });
    else if (signal == s->water_crit_finished)
        on_water_crit_end();
    else
        monster::on_signal(signal);
}

void aqua_male_small::debug_line(const char* format) const
{
    // The base brain's allow_debug_info returns false, so no line is written at present. A format
    // passed here must take the frame number first and the name second.
    if (aqua_male_base_brain_unit::allow_debug_info())
        rlog(format, engine.frame(), name().c_str());
}

bool aqua_male_small::apply_cover_kind(u8 kind)
{
    aqua_male_small_brain_unit* brain = aqua_male_brain();
    // The escape covers start a climb and the return covers end it. A return cover also sets the
    // medium outright, because climb(climb_none) derives it from the climb in progress and changes
    // nothing when there was none. The result tells whether the kind was one of these.
    switch (kind) {
    case cover_end_climb_a:
    case cover_end_climb_b:
        climb(climb_none);
        return true;
    case cover_water_escape:
        debug_line("![AMS][%d][%s] TRY go out water mode by 'ct_water_escape' cover");
        climb(climb_out_of_water);
        return true;
    case cover_water_return:
        debug_line("![AMS][%d][%s] go to water mode by 'ct_water_return' cover");
        climb(climb_none);
        if (brain)
            brain->am_state(aqua_male_base_brain_unit::am_water);
        return true;
    case cover_surface_escape:
        debug_line("![AMS][%d][%s] TRY go to water mode by 'ct_surface_escape' cover");
        climb(climb_into_water);
        return true;
    case cover_surface_return:
        debug_line("![AMS][%d][%s] go out water mode by 'ct_surface_return' cover");
        climb(climb_none);
        if (brain)
            brain->am_state(aqua_male_base_brain_unit::am_surface);
        return true;
    default:
        return false;
    }
}

void aqua_male_small::on_pass_cover(ucover::cover* cover, const ucover::link* link)
{
    monster::on_pass_cover(cover, link);
    // Without a cover or a cover manager there is no type to look up, and just the monster's
    // handling applies.
    const ucover::cover_type* type = cover && ucover_manager ? ucover_manager->type_of(*cover) : nullptr;
    if (type)
        apply_cover_kind(type->type);
}

// ---- the climb ----------------------------------------------------------------------------

void aqua_male_small::climb(u8 mode)
{
    // The end of a climb is judged by the mode being left: from climb_into_water the brain goes to
    // water, from climb_out_of_water to the surface. climb_mode must therefore still hold the old
    // value here, and the new mode is passed on last. Ending a climb when none is in progress
    // leaves the medium alone.
    if (aqua_male_small_brain_unit* brain = aqua_male_brain()) {
        if (mode != climb_none)
            brain->am_state(aqua_male_base_brain_unit::am_climbing);
        else if (climb_mode == climb_into_water)
            brain->am_state(aqua_male_base_brain_unit::am_water);
        else if (climb_mode == climb_out_of_water)
            brain->am_state(aqua_male_base_brain_unit::am_surface);
    }
    aqua_monster_params::climb(mode);
}

void aqua_male_small::on_path_completed()
{
    // During a climb crit the end of the path does not end the climb. That is left to
    // on_climb_crit_end, which also applies the damage held back in the meantime.
    if (climb_mode == climb_none || climb_crit)
        return;
    if (climb_mode == climb_into_water)
        debug_line("![AMS][%d][%s] go to water mode by 'e_climb_out' path completed");
    else if (climb_mode == climb_out_of_water)
        debug_line("![AMS][%d][%s] go out water mode by 'e_climb_in' path completed");
    climb(climb_none);
}
