#pragma once
// cplayer::static_params: the class parameters of the player, one record per
// (class id, static-data id) shared by every player made from it. Movement,
// stamina, health regeneration and its screen effects, camera tracks,
// breathing and heartbeat sounds, aiming help, the player-vision group and
// the balance sets (one per game difficulty) that gameplay applies to
// health restoring, loot, damage, prices and device use.
//
// The record is the human's (the body's entity fields and camera sections)
// followed by the player's own fields, read positionally in one order
// (one list of the fields in the .cpp, walked by the loader and the saver).
// The records of the player's carried items (player_items::static_params)
// come right after the human's part. cplayer names the record; only the
// game's player code sees its fields.
//
// Threads: loaded once by the class manager; read only afterwards.

#include <vector>

#include "ai/memory/memory_managers.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/player_items.h"
#include "objects/base/cplayer.h"
#include "sound/sound.h"

class u_archive;

struct cplayer::static_params : human::static_params {
    // The arms' and the two timers' records.
    player_items::static_params items;

    // A health band: regeneration, camera track, screen particles and
    // sounds while health lies below its threshold (and at or above the
    // next lower band's).
    struct health_set_rec {
        float threshold = 0;
        float restore_rate = 0;
        str_shared track;
        str_shared particles_top;
        str_shared particles_right;
        str_shared particles_bottom;
        str_shared particles_left;
        str_shared sound_health;
        str_shared sound_hit;
    };

    // A difficulty's balance: the factors are unsigned fixed point with 7
    // fraction bits (128 is 1).
    struct balance_set_rec {
        static constexpr u16 one = 128;
        static float factor(u16 steps) { return float(steps) / 128.0f; }
        // v * 128 + 0.001, clamped to 0..65535 and truncated;
        // "hit_apply_speed" never goes below 1 step (floor_small).
        static u16 quantize(float v, bool floor_small);

        u16 health_restore = one;
        u16 health_regeneration = one;
        u16 loot = one;
        u16 loot_money = one;
        u16 hit_power = one;
        u16 wound_power = one;
        u16 monster_power = one;
        u16 bullets = one;
        u16 medkit = one;
        u16 filter = one;
        u16 mask = one;
        u16 discharge = one;
        u16 weapon_price = one;
        u16 weapon_cost = one;
        u16 ammo_price = one;
        u16 ammo_cost = one;
        u16 friendly_fire_damage = one;
        u16 hit_apply_speed = one;
        bool crosshair = false;
        bool gasmask_remove_on_death = false;
        float ammo_cost_mod = 1;
        float filters_cost_mod = 1;
        bool ranger_mode = false;
        bool ammo_from_weapon = false;
        bool change_filter_on_end = false;

        void load(u_archive& in);
        void save(u_archive& out) const;
    };

    // The player-vision group: what the player's brain reads. The brain's
    // visual memory takes the group as it stands (player_brain_unit), so
    // the group is the memory's parameter block.
    using vision = vision_parameters;

    // The constant the loader keeps whatever "default_convergerence" says.
    static constexpr float default_convergence = 0.18214809894561768f;
    // Files up to this version name the money item instead of its id.
    static constexpr u16 money_by_name_version = 26;

    // The human's part, then the fields in the file's order with their load
    // rules; missing fields read as the archive defines.
    void load(u_archive& in, u16 version);
    // The same fields in the flat form: no section for the animation
    // parameters, "sdata_money" always a u32, balance values as floats.
    void save(u_archive& out) const;

    // The band holding `health` (sets ordered highest threshold first);
    // null at or above the highest threshold, below 0, or without sets.
    const health_set_rec* current_health_set(float health) const;
    // The balance record of a difficulty; past the end of a short array
    // the last record (logged once at load).
    const balance_set_rec& balance_set(u32 difficulty) const;

    float lean_angle = 0;
    float lean_speed = 0;
    _vec3<float> rot_speed = {0, 0, 0};
    float min_contact_speed = 0;
    float min_stamina_for_jump = 0;
    float landing_time1 = 0;
    float landing_time2 = 0;
    float jump_time = 0;
    float jump_ground_time = 0;
    float fall_time = 0;
    float convergence = default_convergence;
    float disp_base = 0;
    float disp_aim = 0;
    float disp_vel_factor = 0;
    float disp_accel_factor = 0;
    float disp_crouch_factor = 0;
    float disp_crouch_no_acc_factor = 0;
    // "actor_animation_params".
    float fwd_l_strafe_yaw = 0;
    float back_l_strafe_yaw = 0;
    float fwd_r_strafe_yaw = 0;
    float back_r_strafe_yaw = 0;
    float l_strafe_yaw = 0;
    float r_strafe_yaw = 0;
    float feel_distance = 0;
    float feel_angle = 0;
    float feel_friend_distance = 0;
    float feel_enemy_distance = 0;
    float rangefinder_coef = 0;
    u32 k_knife_delay = 0;
    float health_restore_pending = 0;
    bool health_restore_pending_medkit = false;
    float health_critical = 0;
    std::vector<health_set_rec> health_sets;
    u32 slowmo_after_death_restore = 0;
    str_shared slowmo_camera_track;
    str_shared sprint_camera_track;
    float sprint_camera_track_accrue = 0;
    float sprint_camera_track_falloff = 0;
    str_shared crouch_camera_track;
    str_shared ladder_camera_track;
    float stamina_inc_on_sprint = 0;
    float stamina_inc_on_walk = 0;
    float stamina_inc_on_run = 0;
    float stamina_inc_on_stay = 0;
    float stamina_dec_on_sprint = 0;
    float min_stamina_for_sprint = 0;
    float walk_accel = 0;
    float run_coef = 0;
    float run_back_coef = 0;
    float walk_back_coef = 0;
    float crouch_coef = 0;
    float climb_coef = 0;
    float sprint_koef = 0;
    float evade_koef = 0;
    // A pad stick deflection below it moves at walking pace.
    float joy_walk_threshold = 0;
    float walk_strafe_coef = 0;
    float run_strafe_coef = 0;
    float lightmeter_coeff = 0;
    float green_border = 0;
    float yellow_border = 0;
    float red_border = 0;
    float slowmo_health = 0;
    float slowmo_speed = 0;
    float slowmo_min = 0;
    float centering_factor = 0;
    float centering_epsilon = 0;
    float centering_epsilon_accuracy = 0;
    usound::sound snd_heartbeat;
    usound::sound snd_breathe_00;
    usound::sound snd_breathe_00_33;
    usound::sound snd_breathe_33_66;
    usound::sound snd_breathe_66_99;
    usound::sound snd_border_33_00;
    usound::sound snd_border_66_33;
    usound::sound snd_bullet_fly_by;
    str_shared suffocation_track;
    float jump_end_track_min_speed = 0;
    float jump_end_track_max_speed = 0;
    float jump_idle_track_falloff = 0;
    str_shared jump_in_track;
    str_shared jump_idle_track;
    str_shared jump_out_track;
    str_shared jump_end_track;
    str_shared fall_in_track;
    // The static-data id of the money item.
    u32 sdata_money = 0xFFFFFFFF;
    u32 timeout_grenade_friend = 0;
    u32 timeout_grenade_enemy = 0;
    u32 hud_blood_time = 0;
    u32 fire_luminocity_time = 0;
    float fire_luminocity_level = 0;
    float movement_acceleration = 0;
    float movement_brake = 0;
    u32 footstep_track_blend = 0;
    str_shared track_sprint_step_left;
    str_shared track_sprint_step_right;
    str_shared track_usual_step_left;
    str_shared track_usual_step_right;
    str_shared track_sit_step_left;
    str_shared track_sit_step_right;
    str_shared track_walk_step_left;
    str_shared track_walk_step_right;
    float mp_assist_reduce = 0;
    float melee_auto_aim_dist = 0;
    float melee_auto_aim_ang_dot = 0;
    float ladder_link_angle = 0;
    float ladder_face_angle = 0;
    float monster_probability_hit = 0;
    float bullet_probability_hit = 0;
    // A medkit may be used while health is below it.
    float boost_threshold = 0;
    std::vector<balance_set_rec> balance_sets;
    std::vector<balance_set_rec> balance_sets_xbox;
    u32 npc_wounded_critical_timeout = 0;
    u32 after_load_damage_restore_timeout = 0;
    u32 sprint_crit_cooldown = 0;
    float jump_power_reduce = 0;
    float jump_power_min = 0;
    float jump_power_weak = 0;
    float jump_power_restore = 0;
    usound::sound snd_tired_for_jump;
    vision player_vision;
    u32 ghost_max_time = 0;
    u32 ghost_strict_time = 0;
    u32 ghost_danger_time = 0;
};

// The registered player class's record: the player's, then six motion
// names ("animation_str"): "gun2pistol_motion", "pistol2gun_motion",
// "gun2gun_motion", "gasmask_dress_motion", "gasmask_remove_motion",
// "knife_fast_stab".
struct player_new_static_params : cplayer::static_params {
    enum motion : u32 {
        gun2pistol,
        pistol2gun,
        gun2gun,
        gasmask_dress,
        gasmask_remove,
        knife_fast_stab,
        motion_count,
    };
    static const char* const motion_keys[motion_count];

    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;

    str_shared motions[motion_count];
};
