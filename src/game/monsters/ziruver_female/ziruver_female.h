#pragma once
// This room holds the ziruver female, the monster that lives on walls and
// ceilings: she clings to covers of the cover network (wall, ground and
// ceiling covers, by the type byte of their cover type), drops to the
// ground, sleeps on ceilings and attacks with ultrasound.
//
//   - ziruver_female (here): the body. Its class record (the monster's,
//     then the ultrasound, one action section per action, the escape and
//     the slow-down it deals the player), the per-action cooldowns and the
//     action mask `_actions` the tasks read, the four animation parameters
//     the brain and the tasks drive, the ultrasound shot (ultrashot.cpp),
//     its hit reactions, its animation signals and the script action hook;
//   - ziruver_female_brain_unit: the brain, with her surface state, her
//     current cover, the anchor a level script gives her and her sleep;
//   - ziruver_female_actions: the action tasks (turn, melee, roar, range,
//     lookout, wait).
//
// The ultrasound shot is by default a thrown projectile
// (monster::do_throw_weapon); with the console variable "nf_ultrashot" 1 it
// hits every human in a cone before her eyes at once that a sound could
// reach from her within "attack_range" and that she saw within
// "nf_ultrashot_time_coherence" ms. A landing hit of type 101 slows the
// player (on_hit_player).
//
// Threads: the thread that updates the body (the game frame's), like the
// monster: the brain's update, animation signals and events, script hooks
// and hits all come from it.

#include "ai/scripts/ai_script.h"
#include "core/types.h"
#include "game/monsters/monster.h"
#include "physics/world/hit_info.h"

class cplayer;
class ziruver_female_brain_unit;

class ziruver_female : public monster {
public:
    // The actions by index, in the order of their sections and cooldowns.
    enum action : u32 { act_turn, act_melee, act_roar, act_range, act_lookout, act_wait, action_count };
    // Bit 7 of `_actions` lets a slowing hit make her drop and heavy damage
    // interrupt an action.
    static constexpr u8 drop_bit = 0x80;
    // The hit type that slows the player she lands it on, and that makes her
    // drop when it reaches her.
    static constexpr ehit_type slowing_hit_type = 101;
    static constexpr u16 no_param = 0xFFFF;
    // Her own script's id: none of the built-in ones.
    static constexpr u32 own_script_id = 255;

    // The surface states of the brain ("wall_dir" by state).
    enum enf_state : u32 { enf_none = 0, enf_ground = 1, enf_walls_x = 2, enf_walls_nx = 3, enf_ceil = 4 };

    // One action's bounds: the enemy's distance (m, both ends inclusive),
    // the cooldown drawn after its repetitions (ms, in [min, max)) and the
    // repetitions drawn when it starts (in [min, max)). A maximum not above
    // the minimum draws the minimum.
    struct action_params_t {
        float dist_min = 0, dist_max = 0;
        u32 cooldown_min = 0, cooldown_max = 0;
        s32 count_min = 1, count_max = 1;

        void load(u_archive& in);
        void save(u_archive& out) const;
        // Whether a draw over these bounds would divide by an empty span.
        bool reversed() const { return count_max <= count_min || cooldown_max <= cooldown_min; }
    };

    // The monster's record, then her keys in file order. A reversed
    // section (see action_params_t) says so in one "!G" line when the
    // record loads; its draws give the minimum.
    struct static_params : monster::static_params {
        static constexpr const char* sections[action_count] = {"turn", "melee", "roar", "range", "lookout", "wait"};
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        ehit_type attack_hit_type = 0;
        float attack_power = 0;
        float attack_range = 0;
        // Full opening angle of the cone (radians).
        float attack_fov = 0;
        float roar_probability = 0;
        action_params_t actions[action_count];
        float escape_probability = 0;
        u32 escape_cooldown = 0;
        float melee_dot_min = 0, melee_dot_max = 0;
        str_shared ultrasound_particle_name;
        float slow_speed_coef = 1;
        u32 slow_speed_time = 0, slow_speed_accrue = 0, slow_speed_falloff = 0;
    };

    // The script action's requests (vs_action's kind), by value.
    static constexpr const char* attack_requests[] = {"vs_action_none", "vs_attack_left",  "vs_attack_right",
                                                      "vs_roar_left",   "vs_roar_right",   "vs_attack_ground"};
    static constexpr u8 request_count = 6;

    // ---- own fields, in order ----
    ai_script script{own_script_id};
    u16 vs_action_angle_param = no_param;
    u16 enemy_yaw_param = no_param;
    u16 wall_dir_param = no_param;
    u16 dist_param = no_param;
    // Engine ms from which each action may start again.
    u32 cooldowns[action_count] = {};
    // Bit n enables action n; bit 7 is drop_bit.
    u8 _actions = 255;
    // Engine ms from which a crit may start again.
    u32 crit_cooldown = 0;

    ziruver_female* dcast_ziruver_female() override { return this; }
    const static_params& female_params() const;
    ziruver_female_brain_unit* brain() const;

    // monster::_construct, then her brain.
    iconstructable* _construct() override;
    bool can_throw_weapon() const override { return true; }

    // ---- the animation parameters ----
    // Each writes its parameter as a float; nothing without the body's
    // animation runner or the parameter.
    void attack_angle_param_value(float angle);
    void enemy_yaw_param_value(float yaw);
    // 0 for none and ground, -1 walls_x, +1 walls_nx, 1000 ceiling; a
    // state above 4 writes nothing.
    void wall_dir_param_value(u32 state);
    void dist_param_value(float height);
    // The value "wall_dir" takes for a state (false: none).
    static bool wall_dir_of(u32 state, float& value);
    // The value the "dist" parameter holds now (`fallback` without it).
    float dist_value(float fallback) const;

    // ---- level data and saves ----
    // The body's level data, then the parameter indices by name and her
    // first surface state from where she stands (no "wall_dir" yet).
    void load_dynamic(u_archive& in, u16 version) override;
    // After the monster's: six "cooldown", "_actions", "crit_cooldown"
    // (timers as the time left), then her own script.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void enum_scripts(u_vector<const ai_script*>& out) const override;

    // ---- hits ----
    // Her own ultrasound's hit type does nothing; a slowing hit does no
    // damage and, with drop_bit, makes her drop; the rest is the monster's.
    bool hit(hit_info& h) override;
    // The hit reaction: an escape ("escape_probability" against one draw)
    // pushes every cooldown on and drops the damage preconditions, else a
    // crit when its cooldown passed.
    void play_hit(u32 weapon_class, u32 body_part, float a, float b, ehit_type type);
    // The body's hit hook plays the hit reaction.
    void on_hit(float old_health, float new_health, u16 bone, u32 dir, const hit_info& h) override;
    // The death animation plays only on the ground.
    bool play_die_condition() const override;

    // ---- events, signals, the script action ----
    // "grenade" fires one ultrasound shot; the rest is the monster's.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // "walls_x", "walls_nx", "ceil", "ground" set the brain's state; "begin"
    // starts a fall, "end" ends it.
    void on_signal(const str_shared& signal) override;
    // Kinds 1 to 5 (attack_requests) run one request of hers at once, the
    // angle wrapped to the side of the request.
    void vs_action(u8 kind, float angle, const serializable_vs_callback& callback) override;
    // The angle `vs_action` writes for a kind.
    static float wrap_action_angle(u8 kind, float angle);
    int vs_one_shot(int a, int b) override;

    // ---- the ultrasound (ziruver_female_ultrashot.cpp) ----
    void do_one_ultrashot(int unused);
    // One object of the cone: a human a sound reaches and she saw lately.
    void attack_receiver(uobject* object);
    // A hit of hers reached the player: a slowing hit slows the player by
    // the record's "slow_speed_*".
    void on_hit_player(cplayer* player, const hit_info& h);

    // now + d, the clock's end when it does not fit.
    static u32 deadline(u32 now, u32 d);
    // Engine ms, the clock of every timer of hers.
    static u32 now_ms();

private:
    void fall_begin();
    void fall_end();
    void resolve_params();
    // The hit record of one cone hit.
    hit_info cone_hit() const;
};
