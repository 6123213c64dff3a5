#pragma once
// This room holds the aqua female, the water monster that surfaces to spit
// at its enemy, climbs between water and land over marked cover links and
// is brought into crits by hits on its separate head or on its body while
// it spits or climbs:
//
//   - aqua_monster_params (aqua_monster_params.h): the water part the aqua
//     monsters share (head link, health deltas, climb, flags);
//   - aqua_female (here): the body. It keeps the spit in progress, counts
//     the damage of its crits (held back while a crit plays, paid out at
//     the crit's end), picks its special deaths, splashes at the water's
//     surface, switches its climb by the covers it passes and tells its
//     script triggers (aqua_female_listener) what happened;
//   - aqua_female_brain_unit: the brain, with its medium machine (surface,
//     water, climbing) and role machine (hunter, struggler);
//   - aqua_female_scripted_task: the script choice from the brain's
//     preconditions and role.
//
// The spit is a thrown missile (monster::do_throw_weapon); the missile
// keeps its thrower as a weak reference, so a body removed before its spit
// lands is reported as no initiator.
//
// Threads: the thread that updates the body (the game frame's), as for the
// monster. The listener vector changes only on the game thread.

#include "game/monsters/aqua/aqua_monster_params.h"
#include "game/monsters/monster.h"

class aqua_female_brain_unit;

// A script trigger that hears the aqua female. It adds itself to the body's
// listeners when it links and leaves them (the last entry moved into its
// place) when it unlinks.
class aqua_female_listener {
public:
    virtual ~aqua_female_listener() = default;
    virtual void on_climb_fall_in_water() = 0;
    virtual void on_water_crit_anim_fail() = 0;
    virtual void on_water_swim_anim_fail() = 0;
    virtual void on_goto_hide_fail() = 0;
    virtual void on_state_changed(u8 state) = 0;
};

class aqua_female : public monster, public aqua_monster_params {
public:
    enum e_af_sputum : u32 { sputum_water = 0, sputum_surface = 1, sputum_coast = 2, sputum_none = 255 };

    // A spit position on the surface: an angle in degrees from the head's
    // direction and a distance in metres.
    struct sputum_pos {
        float angle = 0, distance = 0;
    };

    struct static_params : monster::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        aqua_monster_params::static_params aqua;
        str_shared hunter_delta_anim;
        str_shared coast_attack_forward_add_anim, coast_attack_right_add_anim, coast_attack_left_add_anim;
        float water_sputum_dist_min = 0, water_sputum_dist_max = 0;
        float surface_sputum_dist_min = 0, surface_sputum_dist_max = 0;
        u32 wait_in_hide_min = 0, wait_in_hide_max = 0;
        float sputum_crit_head_health = 0;
        float hide_interrupt_head_health = 0, hide_interrupt_body_health = 0;
        float wisle_dist = 0, wisle_prob = 0, wisle_angle = 0;
        u32 wisle_cooldown = 0;
        u_vector16<sputum_pos> surface_sputum_pos;
    };

    // The cover types (positions in the cover manager's type table) that
    // change the climb, and the least head damage a hit counts toward a
    // crit.
    static constexpr u8 cover_end_climb_a = 3, cover_end_climb_b = 4, cover_climb_out = 15, cover_into_water = 16,
                        cover_climb_in = 17, cover_onto_surface_a = 18, cover_onto_surface_b = 19;
    static constexpr float least_crit_damage = 0.05f;
    static constexpr float headshot_kill = 999.0f;
    // The HUD's hit-marker kinds of a head hit and of a held-back hit.
    static constexpr int hitmark_head = 4, hitmark_held = 1;

    // ---- own fields, in order ----
    hit_info last_hit;
    u32 sputum_state = sputum_none;
    float sputum_hit_was = 0;
    bool playing_sputum_crit = false;
    bool sputum_die = false;
    bool wait_in_hide = false;
    u32 spt_water_damage_preset = 0;
    u32 spt_surface_damage_preset = 0;
    u_vector16<aqua_female_listener*> listeners;

    aqua_female();
    ~aqua_female() override;

    aqua_female* dcast_aqua_female() override { return this; }
    const static_params& aqua_params() const;
    aqua_female_brain_unit* aqua_female_brain() const;

    iconstructable* _construct() override;
    void update_xform(u32 dt, _matrix& xform) override;

    // ---- level data and saves ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_dynamic_dhps(u_archive& in) override;
    void save_dynamic_dhps(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void correct_links(const void* id_map) override;

    // ---- hits and crits ----
    bool hit(hit_info& h) override;
    // A hit on the body's head bone while a separate head entity takes the
    // head's damage (without one the head is body like the rest: a headshot
    // would apply nothing anywhere), or the parent's rule for an attached
    // body.
    bool is_headshot(u16 bone) const override;
    u32 damage_handle_preset_id() const override;
    bool use_dhp_deltas() const override { return true; }
    void play_die_spec_request(str_shared& name, const hit_info& h) const override;
    void on_sputum_crit_end();
    void on_climb_crit_end();

    // ---- events, signals, covers ----
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void on_signal(const str_shared& signal) override;
    void on_pass_cover(ucover::cover* cover, const ucover::link* link) override;
    float check_ai_map_dist() const { return 5.1f; }
    bool can_throw_weapon() const override { return true; }

    // ---- the spit, the climb, the overlay ----
    void sputum(u32 state) { sputum_state = state; }
    // 0 out of the water, 1 into it, 255 ends the climb.
    void climb(u8 mode) override;
    void on_path_completed();
    // The spit from the "sputum" event: a hunter in water goes to wait in
    // hiding afterwards.
    void do_sputum();
    // The spit action block's entry: no hunter check.
    void do_sputum_vs();
    void add_hunter_delta(bool on);

    // ---- the listeners, in list order (the count re-read each step) ----
    void on_climb_fall_in_water();
    void on_water_crit_check_failed();
    void on_water_swim_check_failed();
    void on_goto_hide_failed();
    void on_state_changed(u8 state);

    // The damage a headshot takes from the head: the stored head health
    // minus the head entity's present health.
    float head_damage() const { return head_health - head_entity_health(); }
    // The effect of passing a cover of type index `type` with `types`
    // types in the table; false for an index beyond it or a type that
    // changes nothing.
    bool apply_cover_type(u32 type, u32 types);

private:
    template <class Call> void tell_listeners(Call call);
    // The head's share of a headshot (the head crit, or the head damage
    // counted and none applied to the body).
    void headshot_part(hit_info& copy, uobject* by);
    void hold_back(hit_info& copy, float& held, uobject* by);
    void pay_out(float& amount);
    void show_hitmark(uobject* by, int kind, float amount) const;
    void throw_sputum(int mode);
    void play_splash(bool in);
    void stop_overlay();
    bool can_play(const str_shared& name) const;
};
