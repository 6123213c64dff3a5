#pragma once
// aqua_male_small: the small aqua male's body (see aqua_male.h for the
// family). It lives in the water and on land:
//
//   - the medium changes through the covers it passes (by the kind of the
//     cover's entry in the cover manager's type table: 15 starts the climb
//     out of the water, 17 the climb into it, 16 and 18 end a climb in
//     water or on land, 3 and 4 end it; an index beyond the table does
//     nothing) and through the end of a climb path;
//   - a separate head entity ("head") whose health decides head crits: a
//     headshot that brings the head down by "crit_headshot" kills (power
//     999), a smaller one feeds the brain's memory and applies nothing to
//     the body. A head entity that is gone (a level script removed it, a
//     load dropped it) is no head: no headshot, the hit is the body's;
//   - hiding: after a water crit with an enemy out of reach it plays
//     "hide_delta_anim" on the bone part "swim_delta" until a timer of
//     "hide_delta_cooldown" ms (the saved call target
//     "aqua_male_small:on_hide_delta_timer") clears it;
//   - hits during a climb crit are summed and applied as one hit when the
//     crit ends ("climb_crit_finished");
//   - its death motion by medium and hit direction, and its script
//     triggers (aqua_male_listener) told of failed animations.
//
// The timer queue holds the body by a plain pointer: the body removes its
// entry when it is unloaded and when it goes, and a loaded entry whose
// target is no small aqua male is not called.
//
// Save state after the monster's and the aqua part's: "_flags" (bit 0 the
// ragdoll may leave the AI map, bit 1 a mouth crit pending),
// "_normal_crit_timer_closed", "_normal_mouth_crit_timer",
// "_normal_mouth_crit_allowed" (timers as the time left).
//
// Threads: the game thread (entity and brain updates); the hide timer runs
// on the thread that runs the timer queue, which guards its entries with
// its own lock. The listener vector changes only on the game thread.

#include "core/archive/serializable_callback.h"
#include "game/monsters/aqua/aqua_male.h"
#include "game/monsters/aqua/aqua_monster_params.h"
#include "physics/world/hit_info.h"

class aqua_male_small_brain_unit;

// A script trigger that hears the small aqua male. It adds itself to the
// body's listeners when it links and leaves them (the last entry moved
// into its place) when it unlinks.
class aqua_male_listener {
public:
    virtual ~aqua_male_listener() = default;
    virtual void on_climb_swim_anim_fail() = 0;
    virtual void on_climb_fall_in_water() = 0;
    virtual void on_water_crit_anim_fail() = 0;
    virtual void on_water_swim_anim_fail() = 0;
    virtual void on_goto_hide_fail() = 0;
};

class aqua_male_small : public aqua_male_base, public aqua_monster_params {
public:
    struct static_params : monster::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        aqua_monster_params::static_params aqua;
        str_shared hide_delta_anim;
        u32 hide_delta_cooldown = 0;
        u32 hard_crit_cooldown = 0;
        u32 hard_crit_cooldown_closed = 0;
        str_shared normal_mouth_crit_bone;
        u32 normal_mouth_crit_cooldown = 0;
        u32 normal_mouth_crit_allowed = 0;
        float closed_mode_health = 0;
        float slow_speed_closed_dist = 0;
        u8 slow_speed_closed_mov_type = 0;
        u8 increase_speed_mov_type = 0;
        u32 hissing_cooldown = 0;
        float hissing_dist_normal = 0;
        float hissing_dist_closed = 0;
        float hissing_health = 0;
        float hissing_angle = 0;
        float hide_interrupt_health = 0;
        bool danger_turn_on_place = false;
        float spec_sprint_min_dist = 0;
        float spec_sprint_max_dist = 0;
        float spec_sprint_speed = 0;
        bool spec_sprint_closed = false;
    };

    // The kinds of cover (the "type" of the cover manager's type table)
    // that change the climb.
    static constexpr u8 cover_end_climb_a = 3, cover_end_climb_b = 4, cover_water_escape = 15,
                        cover_water_return = 16, cover_surface_escape = 17, cover_surface_return = 18;
    static constexpr const char* hide_timer_target = "aqua_male_small:on_hide_delta_timer";
    static constexpr float least_crit_damage = 0.05f;
    static constexpr float headshot_kill = 999.0f;
    // The HUD's hit-marker kinds of a head hit and of a held-back hit.
    static constexpr int hitmark_head = 4, hitmark_held = 1;

    // ---- own fields, in order ----
    hit_info last_hit;
    float initial_health = 0;
    u32 normal_crit_timer_closed = 0;
    u32 normal_mouth_crit_timer = 0;
    u32 normal_mouth_crit_allowed = 0;
    bool mouth_crit_pending = false;
    u32 closed_damage_handle_preset = 0;
    u32 sprint_damage_handle_preset = 0;
    bool ragdoll_out_aimap = true;
    u_vector16<aqua_male_listener*> listeners;

    aqua_male_small();
    // Removes its hide timer from the queue: the queue holds it by a plain
    // pointer.
    ~aqua_male_small() override;

    aqua_male_small* dcast_aqua_male_small() override { return this; }
    const static_params& small_params() const;
    aqua_male_small_brain_unit* aqua_male_brain() const;

    iconstructable* _construct() override;
    void update_xform(u32 dt, _matrix& xform) override;

    // ---- level data and saves ----
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_dynamic_dhps(u_archive& in) override;
    void save_dynamic_dhps(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void correct_links(const void* id_map) override;

    // ---- hits and crits ----
    bool hit(hit_info& h) override;
    // A hit on the head bone is a headshot only while the head entity is
    // there.
    bool is_headshot(u16 bone) const override;
    u32 damage_handle_preset_id() const override;
    bool use_dhp_deltas() const override { return true; }
    void play_die_spec_request(str_shared& name, const hit_info& h) const override;
    // The death motion of a hit from `degrees` (the hit's yaw): forward
    // from -45 to 45, side up to 135 either way, else backward.
    static const str_shared& death_by_yaw(float degrees);
    void on_climb_crit_end();
    void on_water_crit_end();
    float check_ai_map_dist() const { return 5.1f; }

    // ---- events, signals, covers ----
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void on_signal(const str_shared& signal) override;
    void on_pass_cover(ucover::cover* cover, const ucover::link* link) override;
    // The effect of passing a cover of the kind `kind`; false for a kind
    // that changes nothing.
    bool apply_cover_kind(u8 kind);

    // ---- the climb and hiding ----
    void climb(u8 mode) override;
    void on_path_completed();
    void add_hide_delta(bool on);
    void on_hide_delta_timer();
    serializable_callback hide_timer_cb();
    void on_goto_hide_failed() const;

private:
    template <class Call> void tell_listeners(Call call) const;
    void headshot_part(hit_info& copy, uobject* by);
    void show_hitmark(uobject* by, int kind, float amount) const;
    void count_body_loss(const hit_info& copy, float before);
    void cancel_hide_timer();
    void play_splash(bool in);
    bool can_play(const str_shared& name) const;
    // The name of the frame and the body for the debug lines.
    void debug_line(const char* format) const;
};
