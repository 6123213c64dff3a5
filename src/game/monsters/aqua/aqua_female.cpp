/*
 * Drives a swimming, climbing and spitting monster whose head has health of its own. Animation
 * events move the spit state, covers on the path move the climb state, and climb() passes the
 * latter on to the brain as water, surface or climbing. Both states then steer which damage preset
 * applies and which death motion plays. While a spit or climb crit runs, hits by others are
 * collected instead of applied, and the signal that ends the crit pays them out as one hit through
 * the same hit() entry, so the crit's flag must be down by then.
 */
#include "game/monsters/aqua/aqua_female.h"

#include <cmath>

#include "ai/cover/ucover.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/monsters/aqua/aqua_female_brain_unit.h"
#include "game/name_tables.h"
#include "objects/motion/play_motion.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The body's own motion names (the special deaths and the head's crit).
struct aqua_names {
    str_shared surface_sputum_death{"surface_sputum_death"}, sputum_crit_death_idle{"sputum_crit_death_idle"},
        ball_death_idle{"ball_death_idle"}, swim_death_idle{"swim_death_idle"}, normal_death{"normal_death"},
        swim_to_idle_death{"swim_to_idle_death"}, swim_to_idle_death2{"swim_to_idle_death2"},
        default_part{"default"}, locator{"throw_weapon_locator"};
};

const aqua_names& body_names()
{
    // Built on first use, not during static initialisation, and shared by all bodies.
    static const aqua_names table;
    return table;
}

float distance_between(const uobject& a, const uobject& b)
{
    const _vector p = a.center(), q = b.center();
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

void archive_animation(u_archive& in, const char* key, str_shared& v)
{
    v = archive_fields::r_reference(in, 0, key, "animation_str");
}

} // namespace

// ---- the record -----------------------------------------------------------------------

void aqua_female::static_params::load(u_archive& in, u16 version)
{
    // The keys are read in the order save writes them, base record first; a field added to one
    // belongs at the same place in the other.
    monster::static_params::load(in, version);
    aqua.load(in);
    archive_animation(in, "hunter_delta_anim", hunter_delta_anim);
    archive_animation(in, "coast_attack_forward_add_anim", coast_attack_forward_add_anim);
    archive_animation(in, "coast_attack_right_add_anim", coast_attack_right_add_anim);
    archive_animation(in, "coast_attack_left_add_anim", coast_attack_left_add_anim);
    water_sputum_dist_min = in.r_fp32(0, "water_sputum_dist_min");
    water_sputum_dist_max = in.r_fp32(0, "water_sputum_dist_max");
    surface_sputum_dist_min = in.r_fp32(0, "surface_sputum_dist_min");
    surface_sputum_dist_max = in.r_fp32(0, "surface_sputum_dist_max");
    wait_in_hide_min = in.r_u32(0, "wait_in_hide_min");
    wait_in_hide_max = in.r_u32(0, "wait_in_hide_max");
    sputum_crit_head_health = in.r_fp32(0, "sputum_crit_head_health");
    hide_interrupt_head_health = in.r_fp32(0, "hide_interrupt_head_health");
    hide_interrupt_body_health = in.r_fp32(0, "hide_interrupt_body_health");
    wisle_dist = in.r_fp32(0, "wisle_dist");
    wisle_prob = in.r_fp32(0, "wisle_prob");
    wisle_angle = in.r_fp32(0, "wisle_angle");
    wisle_cooldown = in.r_u32(0, "wisle_cooldown");
    // A record can be loaded again into the same object, and the rows below are appended.
    surface_sputum_pos.clear();
    if (auto rows = in.r_array(0, "surface_sputum_pos", "rec_%04d"))
        for (auto* row = rows->next(); *row; row = rows->next()) {
            const _vec2<float> v = (**row).r_vec2f(0, "pos");
            // A failed push means the list is full; the rows read so far are kept and the record
            // stays usable.
            if (!surface_sputum_pos.push_back({v.x, v.y})) {
                rlog("!G aqua female record: more spit positions than a list holds, the rest dropped");
                break;
            }
        }
}

void aqua_female::static_params::save(u_archive& out) const
{
    monster::static_params::save(out);
    aqua.save(out);
    out.w_str(0, "hunter_delta_anim", "animation_str", hunter_delta_anim);
    out.w_str(0, "coast_attack_forward_add_anim", "animation_str", coast_attack_forward_add_anim);
    out.w_str(0, "coast_attack_right_add_anim", "animation_str", coast_attack_right_add_anim);
    out.w_str(0, "coast_attack_left_add_anim", "animation_str", coast_attack_left_add_anim);
    out.w_fp32(0, "water_sputum_dist_min", "fp32", water_sputum_dist_min);
    out.w_fp32(0, "water_sputum_dist_max", "fp32", water_sputum_dist_max);
    out.w_fp32(0, "surface_sputum_dist_min", "fp32", surface_sputum_dist_min);
    out.w_fp32(0, "surface_sputum_dist_max", "fp32", surface_sputum_dist_max);
    out.w_u32(0, "wait_in_hide_min", "u32", wait_in_hide_min);
    out.w_u32(0, "wait_in_hide_max", "u32", wait_in_hide_max);
    out.w_fp32(0, "sputum_crit_head_health", "fp32", sputum_crit_head_health);
    out.w_fp32(0, "hide_interrupt_head_health", "fp32", hide_interrupt_head_health);
    out.w_fp32(0, "hide_interrupt_body_health", "fp32", hide_interrupt_body_health);
    out.w_fp32(0, "wisle_dist", "fp32", wisle_dist);
    out.w_fp32(0, "wisle_prob", "fp32", wisle_prob);
    out.w_fp32(0, "wisle_angle", "fp32", wisle_angle);
    out.w_u32(0, "wisle_cooldown", "u32", wisle_cooldown);
    auto rows = out.w_array(0, "surface_sputum_pos", "rec_%04d", surface_sputum_pos.size());
    for (const sputum_pos& p : surface_sputum_pos)
        (**rows->next()).w_vec2f(0, "pos", "vec2f", {p.angle, p.distance});
}

// ---- life -------------------------------------------------------------------------------

aqua_female::aqua_female()
{
    // NaN equals no coordinate, so until the first hit the stored point cannot pass for a real
    // place.
    last_hit.point = {NAN, NAN, NAN};
}

// The triggers leave the listener list themselves.
aqua_female::~aqua_female() = default;

const aqua_female::static_params& aqua_female::aqua_params() const
{
    // A body without a record reads one shared set of default values, so callers need no null
    // test.
    static const static_params defaults;
    return params ? static_cast<const static_params&>(*params) : defaults;
}

aqua_female_brain_unit* aqua_female::aqua_female_brain() const
{
    const base_brain_unit* unit = base_brains();
    const monster_brain_unit* brain = unit ? unit->is_monster_brains() : nullptr;
    // Null when there is no brain, or when the brain is of another kind; every caller in this
    // class tests for it.
    return brain ? const_cast<monster_brain_unit*>(brain)->is_aqua_female_brain_unit() : nullptr;
}

iconstructable* aqua_female::_construct()
{
    // A brain set beforehand is kept. The default one has to be in place before the monster's step
    // runs.
    if (!brain_link())
        brain(std::make_unique<aqua_female_brain_unit>());
    return monster::_construct();
}

void aqua_female::update_xform(u32 dt, _matrix& m)
{
    monster::update_xform(dt, m);
    // Runs after the monster's own update of the transform, once a call.
    correct_head_health();
}

// ---- level data and saves ---------------------------------------------------------------

void aqua_female::load_dynamic(u_archive& in, u16 version)
{
    monster::load_dynamic(in, version);
    aqua_monster_params::load_dynamic(in);
    clear_deltas();
    // These flags describe a crit or a death in progress. One left up from before the load would
    // make hit() hold damage back for a crit whose end never comes.
    crit_taken = climb_crit = hide_request = died_in_climb_crit = false;
    climb_hit_was = sputum_hit_was = 0;
    playing_sputum_crit = sputum_die = wait_in_hide = false;
    sputum_state = sputum_none;
    // Goes through climb() and not a plain assignment, so that a brain left in a climb is moved to
    // the water or surface state that climb led to.
    climb(climb_none);
    // Looked up once here because it depends on the loaded skeleton; play_splash tests it against
    // no_attp before each use.
    splash_attp = find_splash_attp(own_skeleton(), aqua_params().aqua.splash_particle_bone);
}

void aqua_female::save_dynamic(u_archive& out)
{
    monster::save_dynamic(out);
    aqua_monster_params::save_dynamic(out);
}

void aqua_female::load_dynamic_dhps(u_archive& in)
{
    monster::load_dynamic_dhps(in);
    aqua_monster_params::load_dynamic_dhps(in);
    spt_water_damage_preset = in.r_u32(0, "spt_water_damage_handle_preset");
    spt_surface_damage_preset = in.r_u32(0, "spt_surface_damage_handle_preset");
}

void aqua_female::save_dynamic_dhps(u_archive& out) const
{
    monster::save_dynamic_dhps(out);
    aqua_monster_params::save_dynamic_dhps(out);
    out.w_u32(0, "spt_water_damage_handle_preset", "u32", spt_water_damage_preset);
    out.w_u32(0, "spt_surface_damage_handle_preset", "u32", spt_surface_damage_preset);
}

void aqua_female::load_active(u_archive& in, u16 version)
{
    monster::load_active(in, version);
    aqua_monster_params::load_active(in, name().c_str());
    u8 state = in.r_u8(0, "_sputum");
    // Values up to sputum_coast and sputum_none itself are accepted; anything else would match no
    // branch of the preset and death choices, so it becomes none.
    if (state > sputum_coast && state != sputum_none) {
        rlog("! aqua female '%s': saved spit %u is not one, read as none", name().c_str(), state);
        state = u8(sputum_none);
    }
    sputum_state = state;
    const float held = in.r_fp32(0, "_sputum_hit_was");
    // A NaN would survive every later addition and also pass the zero test in pay_out, reaching
    // the body as a hit of NaN power.
    sputum_hit_was = std::isfinite(held) ? held : 0.0f;
    playing_sputum_crit = in.r_bool(0, "_playing_sputum_crit");
    sputum_die = in.r_bool(0, "_sputum_die");
    wait_in_hide = in.r_bool(0, "_wait_in_hide");
}

void aqua_female::save_active(u_archive& out)
{
    monster::save_active(out);
    aqua_monster_params::save_active(out);
    out.w_u8(0, "_sputum", "u8", u8(sputum_state));
    out.w_fp32(0, "_sputum_hit_was", "fp32", sputum_hit_was);
    out.w_bool(0, "_playing_sputum_crit", "bool", playing_sputum_crit);
    out.w_bool(0, "_sputum_die", "bool", sputum_die);
    out.w_bool(0, "_wait_in_hide", "bool", wait_in_hide);
}

void aqua_female::correct_links(const void* id_map)
{
    monster::correct_links(id_map);
    correct_head_link(id_map);
}

// ---- listeners ----------------------------------------------------------------------------

template <class Call> void aqua_female::tell_listeners(Call call)
{
    for (u32 i = 0; i < listeners.size(); ++i)
        call(*listeners[i]);
}

void aqua_female::on_climb_fall_in_water()
{
    tell_listeners([](aqua_female_listener& l) { l.on_climb_fall_in_water(); });
}

void aqua_female::on_water_crit_check_failed()
{
    tell_listeners([](aqua_female_listener& l) { l.on_water_crit_anim_fail(); });
}

void aqua_female::on_water_swim_check_failed()
{
    tell_listeners([](aqua_female_listener& l) { l.on_water_swim_anim_fail(); });
}

void aqua_female::on_goto_hide_failed()
{
    tell_listeners([](aqua_female_listener& l) { l.on_goto_hide_fail(); });
}

void aqua_female::on_state_changed(u8 state)
{
    tell_listeners([state](aqua_female_listener& l) { l.on_state_changed(state); });
}

// ---- hits ----------------------------------------------------------------------------------

void aqua_female::show_hitmark(uobject* by, int kind, float amount) const
{
    // A mark needs someone who dealt the hit, a living target and a HUD to draw it on; without any
    // one of them the call does nothing.
    if (!by || !is_alive() || !g_game || !g_game->hud)
        return;
    const float distance = distance_between(*this, *by);
    // The weapon class comes from last_hit, so hit() has to store the new hit before it lets a
    // mark be shown.
    if (!centity::check_claymore_hitmark(last_hit.weapon_class, distance))
        g_game->hud->show_hitmark(kind, distance, amount);
}

bool aqua_female::is_headshot(u16 bone) const
{
    // A hit on the head bone counts while the head entity exists. The no_bone test keeps an unset
    // bone_head from matching a hit that names no bone. Other bones are left to the monster's
    // rule.
    return (has_head_entity() && bone != no_bone && bone == bone_head) || monster::is_headshot(bone);
}

// A head crit sets the applied damage to headshot_kill; a smaller head hit
// is remembered by the brain and applies none.
void aqua_female::headshot_part(hit_info& copy, uobject* by)
{
    // The damage is measured by head_damage(), not taken from the hit's power, which this method
    // overwrites in both branches.
    const float damage = head_damage();
    uobject* head_object = head_link.object().get();
    const static_params& p = aqua_params();
    // The crit needs the head object itself, for the motion is played on it; with the object gone
    // even heavy damage takes the lesser branch.
    if (head_object && damage >= p.aqua.crit_headshot) {
        head_object->play_motion({.animation = p.aqua.crit_headshot_anim, .bone_part = body_names().default_part}, {});
        copy.power = headshot_kill;
    } else {
        aqua_female_brain_unit* brain = aqua_female_brain();
        // Damage under least_crit_damage, a dead or absent shooter, or a brain whose memory is
        // incomplete leaves no memory and shows no mark, though the power is still set to 0 below.
        if (by && by->is_alive() && damage >= least_crit_damage && brain && brain->memory.complete()) {
            brain->memory.add_memory({by->xform.c.x, by->xform.c.y, by->xform.c.z}, by, false, true, -1.0f);
            brain->light_damage_time = aqua_female_brain_unit::clock_now();
            if (centity::filter_hitmark(copy, 0))
                show_hitmark(by, hitmark_head, damage);
        }
        copy.power = 0;
    }
    // The damage is added to the delta in both branches, and the cached health is then read afresh
    // from the head entity.
    head_health_delta += damage;
    head_health = head_entity_health();
}

// A hit during a crit is held back for the crit's end (never the body's
// own hit).
void aqua_female::hold_back(hit_info& copy, float& held, uobject* by)
{
    held += copy.power;
    copy.power = 0;
    // The mark shows the running total, not this hit alone: with 10 already held, a hit of 15
    // shows 25. The power is 0 by now, so the filter judges the emptied hit.
    if (centity::filter_hitmark(copy, 0))
        show_hitmark(by, hitmark_held, held);
}

// A hit by someone else during a crit is held back before the monster's
// hit, so the body takes it once, when the crit's end pays it out.
bool aqua_female::hit(hit_info& h)
{
    // A body already out of health takes no part in head or crit handling, and last_hit keeps the
    // earlier hit.
    if (health <= 0)
        return monster::hit(h);
    // Stored before anything is changed: show_hitmark reads the weapon class from it, and pay_out
    // later repeats it with the collected power.
    last_hit = h;
    const float before = health;
    // Only the copy is altered, so the caller's hit keeps its power.
    hit_info copy = h;
    uobject* by = copy.initiator.get();
    const bool headshot = is_headshot(copy.bone);
    const bool own = by == this;
    // Comes before the holding back, so a head crit by someone else during a spit crit adds
    // headshot_kill to the held amount, and a lesser head hit adds 0.
    if (headshot)
        headshot_part(copy, by);
    // The body's own hit on its head is emptied even if headshot_part has just raised it to
    // headshot_kill. Its own hits elsewhere go through at once, crit or not. When both crit flags
    // are up, the spit's amount takes the damage.
    if (own && headshot)
        copy.power = 0;
    else if (!own && playing_sputum_crit)
        hold_back(copy, sputum_hit_was, by);
    else if (!own && climb_crit)
        hold_back(copy, climb_hit_was, by);
    const bool result = monster::hit(copy);
    const bool scripted = (npc_flags & base_npc_flag::scripted) != 0;
    // Counts the health really lost, after the monster's rules: from 100 to 80 adds 20. A killing
    // hit, a dying or scripted body and a hit marked no_hitmark add nothing, so damage paid out at
    // a crit's end stays out of the delta.
    if (health > 0 && dying_mask == 0 && !copy.has(hit_info::no_hitmark) && !scripted)
        body_health_delta += before - health;
    return result;
}

// The held-back damage again, as the last hit's (marked as re-applied); the
// amount is emptied so that a second end pays nothing twice.
void aqua_female::pay_out(float& amount)
{
    const float due = amount;
    amount = 0;
    if (due == 0)
        return;
    // A copy, because the call to hit() below overwrites last_hit.
    hit_info again = last_hit;
    again.power = due;
    again.flags |= hit_info::no_hitmark;
    hit(again);
}

void aqua_female::on_sputum_crit_end()
{
    // Must fall before the payment: hit() would otherwise see the crit still running and collect
    // the damage again.
    playing_sputum_crit = false;
    sputum_state = sputum_none;
    pay_out(sputum_hit_was);
    // Judged after the payment, which may have killed the body. A survivor asks to hide; one that
    // is dead or dying is flagged for its death instead.
    if (is_alive() && dying_mask == 0)
        hide_request = true;
    else
        sputum_die = true;
}

void aqua_female::on_climb_crit_end()
{
    // Called while climb_mode still names the interrupted climb, since the brain's next state is
    // derived from it.
    climb(climb_none);
    // The crit has ended whatever the climb was: a flag left up would hold
    // the payment back again.
    climb_crit = false;
    pay_out(climb_hit_was);
    if (!is_alive() || dying_mask != 0) {
        died_in_climb_crit = true;
        return;
    }
    // Reached only by a body that survived the payment: it asks to hide, its brain picks its state
    // anew and forgets the coast flags, and the listeners hear of the fall last, when all that is
    // settled.
    hide_request = true;
    if (aqua_female_brain_unit* brain = aqua_female_brain()) {
        brain->select_my_state();
        brain->coast = brain->cant_exit_to_surf = false;
    }
    on_climb_fall_in_water();
}

u32 aqua_female::damage_handle_preset_id() const
{
    // The spit is asked first, so spitting from the water uses the spit's preset and not the plain
    // water one. Only with no spit in progress does the brain's water or climb state count, water
    // before climb; everything else takes the monster's preset.
    if (sputum_state == sputum_surface || sputum_state == sputum_coast)
        return spt_surface_damage_preset;
    if (sputum_state == sputum_water)
        return spt_water_damage_preset;
    const aqua_female_brain_unit* brain = aqua_female_brain();
    if (sputum_state == sputum_none && brain && brain->water())
        return water_damage_preset;
    if (sputum_state == sputum_none && brain && brain->climb())
        return climb_damage_preset;
    return monster::damage_handle_preset_id();
}

bool aqua_female::can_play(const str_shared& motion) const
{
    // Either source will do: a graph that accepts the request, or a motion the body finds by name.
    // A body without a graph depends on the second alone.
    const scripted_control* graph = runner();
    return (graph && graph->can_request(motion, 0)) || const_cast<aqua_female*>(this)->named_motion(motion);
}

void aqua_female::play_die_spec_request(str_shared& motion, const hit_info& h) const
{
    (void)h;
    // The method is const in its interface, yet choosing a death also ends the spit or climb it
    // belongs to, so the state is changed through this pointer.
    auto* self = const_cast<aqua_female*>(this);
    const aqua_names& n = body_names();
    // If this motion cannot be played, the choice falls through to the swim or normal death below
    // and the spit state stays as it was.
    if (sputum_state == sputum_surface && can_play(n.surface_sputum_death)) {
        motion = n.surface_sputum_death;
        self->sputum_state = sputum_none;
        return;
    }
    if (sputum_state == sputum_water) {
        self->sputum_state = sputum_none;
        self->stop_overlay();
        // Tried from the most specific down: the crit's death if the body was flagged for it, then
        // the ball death. When neither can be played the caller's motion is left untouched, and
        // the same holds for the choices below.
        motion = sputum_die && can_play(n.sputum_crit_death_idle) ? n.sputum_crit_death_idle
                 : can_play(n.ball_death_idle)                    ? n.ball_death_idle
                                                                  : motion;
        return;
    }
    // Covers both no climb and a climb into the water; only a body climbing out goes on to the two
    // swim-to-idle deaths.
    if (climb_mode != climb_out_of_water) {
        const aqua_female_brain_unit* brain = aqua_female_brain();
        const bool in_water = brain && brain->water();
        motion = in_water && can_play(n.swim_death_idle) ? n.swim_death_idle
                 : can_play(n.normal_death)              ? n.normal_death
                                                         : motion;
        return;
    }
    // Ending the climb here also puts the brain in its surface state, since climb_mode is still
    // climb_out_of_water when the call begins.
    self->climb(climb_none);
    motion = died_in_climb_crit && can_play(n.swim_to_idle_death2) ? n.swim_to_idle_death2
             : can_play(n.swim_to_idle_death)                      ? n.swim_to_idle_death
                                                                   : motion;
}

// ---- the spit -----------------------------------------------------------------------------

void aqua_female::throw_sputum(int mode)
{
    const monster::static_params& p = monster_params();
    // A record with an empty locator name falls back to the built-in one; time and speed come from
    // the record in either case.
    do_throw_weapon(mode, p.throw_weapon_locator.size() ? p.throw_weapon_locator : body_names().locator,
                    p.throw_weapon_time, p.throw_weapon_speed);
}

void aqua_female::do_sputum()
{
    aqua_female_brain_unit* brain = aqua_female_brain();
    // A hunter in the water asks to hide and to wait there as it spits, with its swim overlay on.
    // The requests are raised before the throw; elsewhere the spit has no such follow-up.
    if (brain && brain->is_hunter_in_water()) {
        wait_in_hide = true;
        hide_request = true;
        add_hunter_delta(true);
    }
    throw_sputum(0);
}

void aqua_female::do_sputum_vs()
{
    // Differs from do_sputum in its throw mode, 1 instead of 0, and in never asking to hide.
    throw_sputum(1);
}

void aqua_female::add_hunter_delta(bool on)
{
    // A body attached to a parent gets no overlay: for it even a request to turn the overlay on
    // stops the one playing.
    if (on && !parent.get())
        play_motion({.animation = aqua_params().hunter_delta_anim, .bone_part = ::boneparts()->swim_delta}, {});
    else
        stop_overlay();
}

// Nothing is played on the overlay's part: the part's motion ends.
void aqua_female::stop_overlay()
{
    play_motion({.bone_part = ::boneparts()->swim_delta}, {});
}

void aqua_female::play_splash(bool in)
{
    const uskeleton::skeleton* bones = own_skeleton();
    // Silent when the skeleton is missing or has no splash point. The place is computed from the
    // bones at this moment, so the splash follows the animated pose.
    if (splash_attp != no_attp && bones)
        aqua_monster_params::play_splash(in, attp_world_point(*bones, splash_attp), lin_vel(), aqua_params().aqua);
}

// ---- events, signals, covers ------------------------------------------------------------

void aqua_female::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const auto* e = ::events();
    if (tag.name == e->sputum_water_begin) {
        // Health deltas start from nothing with each water spit, so only damage taken from here on
        // is counted. The surface and coast spits leave them alone.
        clear_deltas();
        sputum_state = sputum_water;
        stop_overlay();
    } else if (tag.name == e->sputum_water_end || tag.name == e->sputum_end || tag.name == e->sputum_coast_end) {
        sputum_state = sputum_none;
    } else if (tag.name == e->sputum_begin) {
        sputum_state = sputum_surface;
    } else if (tag.name == e->sputum_coast_begin) {
        sputum_state = sputum_coast;
    } else if (tag.name == e->sputum) {
        do_sputum();
    } else {
        // Unlike the spit events above, which end here, the two water events play their splash and
        // are then passed on to the monster as well. Submerging gives true, emerging false.
        if (tag.name == e->water_emerge || tag.name == e->water_submerge)
            play_splash(tag.name == e->water_submerge);
        monster::on_event(tag, time, late);
    }
}

void aqua_female::on_signal(const str_shared& signal)
{
    const auto* s = ::signals();
    // The three spit crits share one ending, which sorts out survival and hiding. A signal handled
    // in this chain does not reach the monster.
    if (signal == s->water_sputum_crit_finished || signal == s->surface_sputum_crit_finished ||
        signal == s->coast_sputum_crit_finished)
        on_sputum_crit_end();
    else if (signal == s->climb_crit_finished)
        on_climb_crit_end();
    else if (signal == s->water_crit_failed)
        on_water_crit_check_failed();
    else if (signal == s->water_swim_failed)
        on_water_swim_check_failed();
    else
        monster::on_signal(signal);
}

bool aqua_female::apply_cover_type(u32 type, u32 types)
{
    aqua_female_brain_unit* brain = aqua_female_brain();
    // types is how many cover types the manager holds, so with 4 of them an id of 4 or more is
    // refused before the switch can match it.
    if (type >= types)
        return false;
    switch (type) {
    case cover_end_climb_a:
    case cover_end_climb_b:
        climb(climb_none);
        return true;
    case cover_climb_out:
        climb(climb_out_of_water);
        return true;
    case cover_into_water:
        // The order matters: ending a climb out of the water sets the brain to its surface state,
        // and the am_water below must have the last word.
        climb(climb_none);
        if (brain)
            brain->am_state(aqua_female_brain_unit::am_water);
        // A false argument stops the overlay, so passing this cover during a water spit, without a
        // brain or as no hunter clears it.
        add_hunter_delta(sputum_state != sputum_water && brain && brain->is_hunter_in_water());
        return true;
    case cover_climb_in:
        climb(climb_into_water);
        return true;
    case cover_onto_surface_a:
    case cover_onto_surface_b:
        // The same order as for the water: the climb ends first, then am_surface overrides
        // whatever state that ending chose.
        climb(climb_none);
        if (brain)
            brain->am_state(aqua_female_brain_unit::am_surface);
        stop_overlay();
        return true;
    default:
        return false;
    }
}

void aqua_female::on_pass_cover(ucover::cover* cover, const ucover::link* link)
{
    monster::on_pass_cover(cover, link);
    // Without the manager the number of types is unknown, so the cover has no effect beyond the
    // monster's handling.
    if (cover && ucover_manager)
        apply_cover_type(cover->cover_type_id, ucover_manager->cover_types.size());
}

// ---- the climb ----------------------------------------------------------------------------

void aqua_female::climb(u8 mode)
{
    // The brain's state follows from the old climb_mode and the new mode together: leaving
    // climb_into_water for none means it arrived in the water, leaving climb_out_of_water means it
    // stands on the surface. From none to none the brain is left as it is, which makes a repeated
    // end harmless.
    if (aqua_female_brain_unit* brain = aqua_female_brain()) {
        if (mode != climb_none)
            brain->am_state(aqua_female_brain_unit::am_climbing);
        else if (climb_mode == climb_into_water)
            brain->am_state(aqua_female_brain_unit::am_water);
        else if (climb_mode == climb_out_of_water)
            brain->am_state(aqua_female_brain_unit::am_surface);
    }
    // Has to come last, because it replaces the climb_mode the choice above depends on.
    aqua_monster_params::climb(mode);
}

void aqua_female::on_path_completed()
{
    // A path that ends in mid-climb, with no closing cover passed, would otherwise leave the brain
    // in its climbing state.
    if (climb_mode != climb_none)
        climb(climb_none);
}
