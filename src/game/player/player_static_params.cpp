/*
 * Loads and saves the player's parameter record through one templated walk over its fields, so
 * that reading and writing keep the same order. A load takes the human's part, the carried items
 * and then the player's fields through a field_reader; only after that are the health bands sorted
 * and several values forced into range. A save repeats those stages with a field_writer and
 * changes nothing in the record. The health lookup depends on the sorting done at load, while the
 * difficulty lookup copes with a short or empty array by itself. The registered class appends its
 * motion names after all of this.
 */
#include "game/player/player_static_params.h"

#include <algorithm>
#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/strings/u_identifier.h"
#include "game/player/player_settings.h"
#include "game/records/record_fields.h"
#include "sound/sound_fields.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vEdiroz/game/camera_manager.h"

namespace {

using params = cplayer::static_params;

// The difficulties a full balance array covers.
constexpr u32 difficulty_count = 6;

// The eighteen fixed-point factors of a balance record in file order
// ("hit_apply_speed" last, with its floor).
struct balance_factor {
    const char* key;
    // Pointer to member, so that load and save can walk one table and reach the field in whichever
    // record they are called on.
    u16 params::balance_set_rec::*member;
};
// The order here is the order of reading and writing, so a new row changes the file layout as well
// as the table.
const balance_factor balance_factors[] = {
    {"health_restore", &params::balance_set_rec::health_restore},
    {"health_regeneration", &params::balance_set_rec::health_regeneration},
    {"loot", &params::balance_set_rec::loot},
    {"loot_money", &params::balance_set_rec::loot_money},
    {"hit_power", &params::balance_set_rec::hit_power},
    {"wound_power", &params::balance_set_rec::wound_power},
    {"monster_power", &params::balance_set_rec::monster_power},
    {"bullets", &params::balance_set_rec::bullets},
    {"medkit", &params::balance_set_rec::medkit},
    {"filter", &params::balance_set_rec::filter},
    {"mask", &params::balance_set_rec::mask},
    {"discharge", &params::balance_set_rec::discharge},
    {"weapon_price", &params::balance_set_rec::weapon_price},
    {"weapon_cost", &params::balance_set_rec::weapon_cost},
    {"ammo_price", &params::balance_set_rec::ammo_price},
    {"ammo_cost", &params::balance_set_rec::ammo_cost},
    {"friendly_fire_damage", &params::balance_set_rec::friendly_fire_damage},
    {"hit_apply_speed", &params::balance_set_rec::hit_apply_speed},
};
// Position of the last row, counted from 0. load compares its loop index with it to choose the one
// factor that gets the floor, so inserting or moving rows means updating this number too.
constexpr size_t hit_apply_speed_index = 17;

// Reads the record's fields in file order.
class field_reader : public record_field_reader {
public:
    // The version is kept beside the archive because the layout of a field can depend on it; see
    // money.
    field_reader(u_archive& in, u16 version) : record_field_reader(in), m_version(version) {}

    // Resolves the reference and then precaches the track, so a named track is requested while the
    // record loads. An empty name means no track and is not passed on.
    void track(const char* key, str_shared& v)
    {
        v = archive_fields::r_reference(m_in, 0, key, "camera_track, str_shared");
        if (v.size() != 0)
            camera_manager::precache_track(v, false);
    }
    void sound(const char* key, usound::sound& v) { v = r_sound(m_in, 0, key); }
    // Both layouts end up as one u32 id. Version 26 still reads a string and turns it into an
    // identifier, while version 27 reads the number directly.
    void money(const char* key, u32& v)
    {
        if (m_version > params::money_by_name_version) {
            v = m_in.r_u32(0, key);
            return;
        }
        // No name (an empty one) is no money item.
        const str_shared name = m_in.r_str(0, key);
        // The empty name is caught before the conversion, so that it gives the invalid id and not
        // the identifier of an empty string.
        v = name.size() != 0 ? u_identifier(name).value() : u_identifier::invalid;
    }
    // The value has to be read even though it is dropped: fields are read by position, and
    // skipping this one would shift those that follow.
    void discarded_fp32(const char* key, float& v)
    {
        (void)m_in.r_fp32(0, key);
        v = params::default_convergence;
    }
    // Runs inner on a reader opened over the nested section, so the fields inside follow the same
    // rules as those outside. If the section is absent inner is not called, and its fields keep
    // the values they had before.
    template <class Inner>
    void section(const char* key, Inner inner)
    {
        u_archive_ptr section = m_in.do_r_section(0, key);
        if (!section)
            return;
        // The version is handed down so that version-dependent fields would read the same way
        // inside a section.
        field_reader fields(*section, m_version);
        inner(fields);
    }
    // Replaces the whole list with the rows of the array. The rows stay in file order here;
    // static_params::load sorts them later.
    void health_sets(const char* key, std::vector<params::health_set_rec>& sets)
    {
        // Cleared before the array is opened, so a missing array leaves no bands instead of those
        // from an earlier load.
        sets.clear();
        auto rows = m_in.r_array(0, key, "rec_%04d");
        if (!rows)
            return;
        // The iterator marks its end with a null row, which is why the loop tests *row and not the
        // pointer to it.
        for (auto* row = rows->next(); *row; row = rows->next()) {
            u_archive& r = **row;
            // The reference stays valid for the whole pass, because the vector does not grow again
            // until the next row.
            params::health_set_rec& set = sets.emplace_back();
            set.threshold = r.r_fp32(0, "threshold");
            set.restore_rate = r.r_fp32(0, "restore_rate");
            // A temporary reader over the row lets the band's track go through the same resolving
            // and precaching as the player's own tracks.
            field_reader(r, m_version).track("track", set.track);
            set.particles_top = particles(r, "particles_top");
            set.particles_right = particles(r, "particles_right");
            set.particles_bottom = particles(r, "particles_bottom");
            set.particles_left = particles(r, "particles_left");
            set.sound_health = r.r_str(0, "sound_health");
            set.sound_hit = r.r_str(0, "sound_hit");
        }
    }
    void balance_sets(const char* key, std::vector<params::balance_set_rec>& sets)
    {
        load_balance_set(m_in, sets, key);
    }

private:
    // Resolves a particle reference and reports the name to the file-system trace before returning
    // it. The trace call is made for an empty name too.
    static str_shared particles(u_archive& r, const char* key)
    {
        str_shared name = archive_fields::r_reference(r, 0, key, "particles, str_shared");
        vfs_trace_particle_system(name, 0);
        return name;
    }

    // Used by money, and passed on to the readers made for sections and health rows.
    u16 m_version;
};

// Writes the same fields in the flat form.
class field_writer : public record_field_writer {
public:
    using record_field_writer::record_field_writer;

    // The writer's methods mirror the reader's names and take const references, since a save walks
    // a const record with the same visit_fields.
    void track(const char* key, const str_shared& v) { m_out.w_str(0, key, "camera_track, str_shared", v); }
    void sound(const char* key, const usound::sound& v) { m_out.w_str(0, key, "sound", v.name()); }
    // Written as a number whatever the record was loaded from, so the result has to be read back
    // with a version above 26; a lower one would take the number for a name.
    void money(const char* key, const u32& v) { m_out.w_u32(0, key, "u32", v); }
    // Ignores the field and writes the constant, which keeps the slot in place for a reader that
    // goes by position.
    void discarded_fp32(const char* key, const float&) { m_out.w_fp32(0, key, "fp32", params::default_convergence); }
    template <class Inner>
    void section(const char*, Inner inner)
    {
        // Passes itself on without opening a section, so the inner keys land beside the outer
        // ones. The section's key is therefore unused.
        inner(*this);
    }
    void health_sets(const char* key, const std::vector<params::health_set_rec>& sets)
    {
        // The row count is given up front, and the loop below takes exactly one row for each band.
        auto rows = m_out.w_array(0, key, "rec_%04d", u32(sets.size()));
        for (const params::health_set_rec& set : sets) {
            u_archive& r = **rows->next();
            // Same order as the reader's health_sets. The two lists are kept by hand, so a field
            // added to a band must be put into both at the same place.
            r.w_fp32(0, "threshold", "fp32", set.threshold);
            r.w_fp32(0, "restore_rate", "fp32", set.restore_rate);
            r.w_str(0, "track", "camera_track, str_shared", set.track);
            r.w_str(0, "particles_top", "particles, str_shared", set.particles_top);
            r.w_str(0, "particles_right", "particles, str_shared", set.particles_right);
            r.w_str(0, "particles_bottom", "particles, str_shared", set.particles_bottom);
            r.w_str(0, "particles_left", "particles, str_shared", set.particles_left);
            r.w_str(0, "sound_health", "stringz", set.sound_health);
            r.w_str(0, "sound_hit", "stringz", set.sound_hit);
        }
    }
    void balance_sets(const char* key, const std::vector<params::balance_set_rec>& sets)
    {
        save_balance_set(m_out, sets, key);
    }
};

// The player's fields in the file's order; Record is the record or its
// const form, Fields a reader or a writer.
template <class Record, class Fields>
void visit_fields(Record& r, Fields& f)
{
    // Each call names the key and the field once, and the type of f decides whether the field is
    // filled or stored. Adding, removing or moving a line changes both directions together, and
    // with them the layout of the file.
    f.angle("lean_angle", r.lean_angle);
    f.angle("lean_speed", r.lean_speed);
    f.vec3("rot_speed", r.rot_speed);
    f.fp32("min_contact_speed", r.min_contact_speed);
    f.fp32("min_stamina_for_jump", r.min_stamina_for_jump);
    f.fp32("landing_time1", r.landing_time1);
    f.fp32("landing_time2", r.landing_time2);
    f.fp32("jump_time", r.jump_time);
    f.fp32("jump_ground_time", r.jump_ground_time);
    f.fp32("fall_time", r.fall_time);
    // The key is spelled as the files are read and written, so it must stay as it is even though
    // the field's name differs.
    f.discarded_fp32("default_convergerence", r.convergence);
    f.angle("disp_base", r.disp_base);
    f.angle("disp_aim", r.disp_aim);
    f.fp32("disp_vel_factor", r.disp_vel_factor);
    f.fp32("disp_accel_factor", r.disp_accel_factor);
    f.fp32("disp_crouch_factor", r.disp_crouch_factor);
    f.fp32("disp_crouch_no_acc_factor", r.disp_crouch_no_acc_factor);
    // The lambda takes its visitor as a parameter because a reader passes in a new one bound to
    // the section; using f here would read from the outer archive. It runs before section returns,
    // so capturing r by reference is enough.
    f.section("actor_animation_params", [&r](auto& s) {
        s.angle("fwd_l_strafe_yaw", r.fwd_l_strafe_yaw);
        s.angle("back_l_strafe_yaw", r.back_l_strafe_yaw);
        s.angle("fwd_r_strafe_yaw", r.fwd_r_strafe_yaw);
        s.angle("back_r_strafe_yaw", r.back_r_strafe_yaw);
        s.angle("l_strafe_yaw", r.l_strafe_yaw);
        s.angle("r_strafe_yaw", r.r_strafe_yaw);
    });
    f.fp32("feel_distance", r.feel_distance);
    f.fp32("feel_angle", r.feel_angle);
    f.fp32("feel_friend_distance", r.feel_friend_distance);
    f.fp32("feel_enemy_distance", r.feel_enemy_distance);
    f.fp32("rangefinder_coef", r.rangefinder_coef);
    f.u32v("k_knife_delay", r.k_knife_delay);
    f.fp32("health_restore_pending", r.health_restore_pending);
    f.flag("health_restore_pending_medkit", r.health_restore_pending_medkit);
    f.fp32("health_critical", r.health_critical);
    f.health_sets("health_sets", r.health_sets);
    f.u32v("slowmo_after_death_restore", r.slowmo_after_death_restore);
    f.track("slowmo_camera_track", r.slowmo_camera_track);
    f.track("sprint_camera_track", r.sprint_camera_track);
    f.fp32("sprint_camera_track_accrue", r.sprint_camera_track_accrue);
    f.fp32("sprint_camera_track_falloff", r.sprint_camera_track_falloff);
    f.track("crouch_camera_track", r.crouch_camera_track);
    f.track("ladder_camera_track", r.ladder_camera_track);
    f.fp32("stamina_inc_on_sprint", r.stamina_inc_on_sprint);
    f.fp32("stamina_inc_on_walk", r.stamina_inc_on_walk);
    f.fp32("stamina_inc_on_run", r.stamina_inc_on_run);
    f.fp32("stamina_inc_on_stay", r.stamina_inc_on_stay);
    f.fp32("stamina_dec_on_sprint", r.stamina_dec_on_sprint);
    f.fp32("min_stamina_for_sprint", r.min_stamina_for_sprint);
    f.fp32("walk_accel", r.walk_accel);
    f.fp32("run_coef", r.run_coef);
    f.fp32("run_back_coef", r.run_back_coef);
    f.fp32("walk_back_coef", r.walk_back_coef);
    f.fp32("crouch_coef", r.crouch_coef);
    f.fp32("climb_coef", r.climb_coef);
    f.fp32("sprint_koef", r.sprint_koef);
    f.fp32("evade_koef", r.evade_koef);
    f.fp32("joy_walk_threshold", r.joy_walk_threshold);
    f.fp32("walk_strafe_coef", r.walk_strafe_coef);
    f.fp32("run_strafe_coef", r.run_strafe_coef);
    f.fp32("lightmeter_coeff", r.lightmeter_coeff);
    f.fp32("green_border", r.green_border);
    f.fp32("yellow_border", r.yellow_border);
    f.fp32("red_border", r.red_border);
    f.fp32("slowmo_health", r.slowmo_health);
    f.fp32("slowmo_speed", r.slowmo_speed);
    f.fp32("slowmo_min", r.slowmo_min);
    f.fp32("centering_factor", r.centering_factor);
    f.fp32("centering_epsilon", r.centering_epsilon);
    f.fp32("centering_epsilon_accuracy", r.centering_epsilon_accuracy);
    f.sound("snd_heartbeat", r.snd_heartbeat);
    f.sound("snd_breathe_00", r.snd_breathe_00);
    f.sound("snd_breathe_00_33", r.snd_breathe_00_33);
    f.sound("snd_breathe_33_66", r.snd_breathe_33_66);
    f.sound("snd_breathe_66_99", r.snd_breathe_66_99);
    f.sound("snd_border_33_00", r.snd_border_33_00);
    f.sound("snd_border_66_33", r.snd_border_66_33);
    f.sound("snd_bullet_fly_by", r.snd_bullet_fly_by);
    f.track("suffocation_track", r.suffocation_track);
    f.fp32("jump_end_track_min_speed", r.jump_end_track_min_speed);
    f.fp32("jump_end_track_max_speed", r.jump_end_track_max_speed);
    f.fp32("jump_idle_track_falloff", r.jump_idle_track_falloff);
    f.track("jump_in_track", r.jump_in_track);
    f.track("jump_idle_track", r.jump_idle_track);
    f.track("jump_out_track", r.jump_out_track);
    f.track("jump_end_track", r.jump_end_track);
    f.track("fall_in_track", r.fall_in_track);
    f.money("sdata_money", r.sdata_money);
    f.u32v("timeout_grenade_friend", r.timeout_grenade_friend);
    f.u32v("timeout_grenade_enemy", r.timeout_grenade_enemy);
    f.u32v("hud_blood_time", r.hud_blood_time);
    f.u32v("fire_luminocity_time", r.fire_luminocity_time);
    f.fp32("fire_luminocity_level", r.fire_luminocity_level);
    f.fp32("movement_acceleration", r.movement_acceleration);
    f.fp32("movement_brake", r.movement_brake);
    f.u32v("footstep_track_blend", r.footstep_track_blend);
    f.track("track_sprint_step_left", r.track_sprint_step_left);
    f.track("track_sprint_step_right", r.track_sprint_step_right);
    f.track("track_usual_step_left", r.track_usual_step_left);
    f.track("track_usual_step_right", r.track_usual_step_right);
    f.track("track_sit_step_left", r.track_sit_step_left);
    f.track("track_sit_step_right", r.track_sit_step_right);
    f.track("track_walk_step_left", r.track_walk_step_left);
    f.track("track_walk_step_right", r.track_walk_step_right);
    f.fp32("mp_assist_reduce", r.mp_assist_reduce);
    f.fp32("melee_auto_aim_dist", r.melee_auto_aim_dist);
    f.fp32("melee_auto_aim_ang_dot", r.melee_auto_aim_ang_dot);
    f.angle("ladder_link_angle", r.ladder_link_angle);
    f.angle("ladder_face_angle", r.ladder_face_angle);
    f.fp32("monster_probability_hit", r.monster_probability_hit);
    f.fp32("bullet_probability_hit", r.bullet_probability_hit);
    f.fp32("boost_threshold", r.boost_threshold);
    // Two separate arrays with the same row type. load checks the length of the first one only,
    // and balance_set picks from that one.
    f.balance_sets("balance_set", r.balance_sets);
    f.balance_sets("balance_set_xbox", r.balance_sets_xbox);
    f.u32v("npc_wounded_critical_timeout", r.npc_wounded_critical_timeout);
    f.u32v("after_load_damage_restore_timeout", r.after_load_damage_restore_timeout);
    f.u32v("sprint_crit_cooldown", r.sprint_crit_cooldown);
    f.fp32("jump_power_reduce", r.jump_power_reduce);
    f.fp32("jump_power_min", r.jump_power_min);
    f.fp32("jump_power_weak", r.jump_power_weak);
    f.fp32("jump_power_restore", r.jump_power_restore);
    f.sound("snd_tired_for_jump", r.snd_tired_for_jump);
    // Deduced as const when saving and mutable when loading. The group has no section of its own:
    // its keys carry a prefix and sit among the player's other fields.
    auto& v = r.player_vision;
    f.fp32("player_vision_range", v.range);
    f.fp32("player_vision_bwd_range", v.bwd_range);
    f.angle("player_vision_fov", v.fov);
    f.u32v("player_vision_min_update_time", v.min_update_time);
    f.fp32("player_vision_luminocity_fac", v.luminocity_fac);
    f.fp32("player_vision_luminocity_factor", v.luminocity_factor);
    f.fp32("player_vision_velocity_fac", v.velocity_fac);
    f.fp32("player_vision_decrease_value", v.decrease_value);
    f.fp32("player_vision_min_lum_threshold", v.min_lum_threshold);
    f.fp32("player_vision_min_threshold", v.min_threshold);
    f.fp32("player_vision_threat_threshold", v.threat_threshold);
    f.fp32("player_vision_light_alert_threshold", v.light_alert_threshold);
    f.fp32("player_vision_vis_threshold", v.vis_threshold);
    f.fp32("player_vision_lum_min_distance", v.lum_min_distance);
    f.fp32("player_vision_surv_threat_threshold", v.surv_threat_threshold);
    f.fp32("player_vision_surv_light_alert_threshold", v.surv_light_alert_threshold);
    f.fp32("player_vision_surv_vis_threshold", v.surv_vis_threshold);
    f.fp32("player_vision_surv_lum_min_distance", v.surv_lum_min_distance);
    // Read as three independent numbers; load afterwards raises them so that danger <= strict <=
    // max holds.
    f.u32v("ghost_max_time", r.ghost_max_time);
    f.u32v("ghost_strict_time", r.ghost_strict_time);
    f.u32v("ghost_danger_time", r.ghost_danger_time);
}

} // namespace

// ---- balance sets ----

u16 cplayer::static_params::balance_set_rec::quantize(float v, bool floor_small)
{
    // Catches zero, negative and tiny values before scaling. At 0.01 the scaled value is already
    // 1.281, which truncates to 1, so the floor joins the normal range without a gap.
    if (floor_small && v < 0.01f)
        return 1;
    // The small addend keeps a product that lands just under a whole step from losing that step in
    // the truncation. For example 1.0 gives 128.001 and so 128, and 0.7 gives about 89.601 and so
    // 89.
    const float scaled = v * 128 + 0.001f;
    // A NaN has no steps; a negative factor has no unsigned form: 0.
    if (std::isnan(scaled))
        return 0;
    // The clamp comes before the cast because converting a float outside the range of u16 is
    // undefined. A factor of 600 would scale to 76800 and is held at 65535.
    return u16(std::clamp(scaled, 0.0f, 65535.0f));
}

void cplayer::static_params::balance_set_rec::load(u_archive& in)
{
    // Reads by index and not by range-for, since the index tells quantize which row gets the
    // floor.
    for (size_t i = 0; i < std::size(balance_factors); ++i)
        this->*balance_factors[i].member = quantize(in.r_fp32(0, balance_factors[i].key), i == hit_apply_speed_index);
    crosshair = in.r_bool(0, "crosshair");
    gasmask_remove_on_death = in.r_bool(0, "gasmask_remove_on_death");
    ammo_cost_mod = in.r_fp32(0, "ammo_cost_mod");
    filters_cost_mod = in.r_fp32(0, "filters_cost_mod");
    ranger_mode = in.r_bool(0, "ranger_mode");
    ammo_from_weapon = in.r_bool(0, "ammo_from_weapon");
    change_filter_on_end = in.r_bool(0, "change_filter_on_end");
}

void cplayer::static_params::balance_set_rec::save(u_archive& out) const
{
    // Writes the stored steps as a float, not the number first loaded: 0.7 was kept as 89 steps
    // and goes out as 0.6953125. Loading that gives 89 again, so repeated saves do not drift.
    for (const balance_factor& each : balance_factors)
        out.w_fp32(0, each.key, "fp32", factor(this->*each.member));
    out.w_bool(0, "crosshair", "bool", crosshair);
    out.w_bool(0, "gasmask_remove_on_death", "bool", gasmask_remove_on_death);
    out.w_fp32(0, "ammo_cost_mod", "fp32", ammo_cost_mod);
    out.w_fp32(0, "filters_cost_mod", "fp32", filters_cost_mod);
    out.w_bool(0, "ranger_mode", "bool", ranger_mode);
    out.w_bool(0, "ammo_from_weapon", "bool", ammo_from_weapon);
    out.w_bool(0, "change_filter_on_end", "bool", change_filter_on_end);
}

// ---- the record ----

void cplayer::static_params::load(u_archive& in, u16 version)
{
    // The order of these stages is the order of the file: human part, items, then the player's own
    // fields. Swapping them would make each stage read another's data.
    human::static_params::load(in, version);
    items.load(in, version);
    field_reader reader(in, version);
    visit_fields(*this, reader);

    // Sorted from the highest threshold down, because current_health_set takes the following
    // element as the lower edge of a band. Being stable, the sort keeps bands with equal
    // thresholds in file order.
    std::stable_sort(health_sets.begin(), health_sets.end(),
                     [](const health_set_rec& a, const health_set_rec& b) { return a.threshold > b.threshold; });
    // Only reports the shortage and adds no records; balance_set does the substituting at each
    // lookup.
    if (balance_sets.size() < difficulty_count)
        rlog("!G player: %u balance sets for %u difficulties; the harder ones use the last", u32(balance_sets.size()),
             difficulty_count);
    // Keeps the timeout within 1 to 0x80000000. Values above that range become 1, like zero, and
    // are not cut to the upper end.
    if (after_load_damage_restore_timeout == 0 || after_load_damage_restore_timeout >= 0x80000001u)
        after_load_damage_restore_timeout = 1;
    vision& v = player_vision;
    // These limits are applied after the whole record is read, so they hold for whoever uses it
    // later. A save then writes the limited values, not those of the source file.
    v.range = std::clamp(v.range, 10.0f, 1000.0f);
    v.bwd_range = std::clamp(v.bwd_range, 5.0f, 10.0f);
    v.fov = std::clamp(v.fov, 0.1745329f, 3.1241393f);
    v.min_update_time = std::min(v.min_update_time, 500u);
    // Strict is raised first because max is then compared with the result. With danger 500, strict
    // 300 and max 400 both end at 500; in the other order max would stay at 400, below strict.
    ghost_strict_time = std::max(ghost_strict_time, ghost_danger_time);
    ghost_max_time = std::max(ghost_max_time, ghost_strict_time);
}

void cplayer::static_params::save(u_archive& out) const
{
    // Same stages in the same order as load, without a version argument, since one layout is
    // written.
    human::static_params::save(out);
    items.save(out);
    field_writer writer(out);
    visit_fields(*this, writer);
}

// A linear search over half-open bands, lower edge included. With thresholds 0.8 and 0.3, health
// 0.5 gets the first band, 0.3 also the first, and 0.1 the second. The pointer leads into
// health_sets and is good only while that vector is unchanged.
const cplayer::static_params::health_set_rec* cplayer::static_params::current_health_set(float health) const
{
    for (size_t i = 0; i < health_sets.size(); ++i) {
        // The last band has no successor, so 0 serves as its lower edge. Of two equal thresholds
        // the earlier spans nothing, and the later one is found.
        const float next = i + 1 < health_sets.size() ? health_sets[i + 1].threshold : 0;
        if (next <= health && health < health_sets[i].threshold)
            return &health_sets[i];
    }
    return nullptr;
}

const cplayer::static_params::balance_set_rec& cplayer::static_params::balance_set(u32 difficulty) const
{
    // A default record, all factors 128 (that is 1.0), returned when there are no sets. Being
    // static, it outlives the call, so the reference stays good.
    static const balance_set_rec neutral;
    if (balance_sets.empty())
        return neutral;
    // The empty case has already returned, so size() - 1 cannot wrap around. With four records,
    // difficulty 5 gives index 3.
    return balance_sets[std::min<size_t>(difficulty, balance_sets.size() - 1)];
}

// ---- the registered class ----

const char* const player_new_static_params::motion_keys[motion_count] = {
    "gun2pistol_motion",    "pistol2gun_motion",     "gun2gun_motion",
    "gasmask_dress_motion", "gasmask_remove_motion", "knife_fast_stab",
};

void player_new_static_params::load(u_archive& in, u16 version)
{
    // The player's record comes first in the file, so the motion names can be read only after it.
    cplayer::static_params::load(in, version);
    // The keys follow the enum's order, so the enum also fixes the layout of these fields in the
    // file.
    for (u32 i = 0; i < motion_count; ++i)
        motions[i] = archive_fields::r_reference(in, 0, motion_keys[i], "animation_str");
}

void player_new_static_params::save(u_archive& out) const
{
    // Keeps the names behind the player's record, where load looks for them.
    cplayer::static_params::save(out);
    for (u32 i = 0; i < motion_count; ++i)
        out.w_str(0, motion_keys[i], "animation_str", motions[i]);
}

