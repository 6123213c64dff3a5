#pragma once
// weapon_duplet: the break-action shotgun ("WEAPON_DUPLET"), two barrels
// side by side, each with its trigger and hammer. The fire key fires one
// barrel (left first, a lone cartridge sits in the right one), the aim key
// both at once while more than half the magazine is loaded. A magazine of 4
// (an attachment) adds an upper pair: each trigger then fires its side's
// lower and upper barrel together. The shot leaves at the fire motion's
// "event_attack_boy_*" tag; the reload opens the breech (9), throws out the
// fired cases, loads one side or both at the "event_reload_shell_*" tags
// (76 both, 77 left, 78 right) and closes (79). Without a view model (an
// NPC's) a press fires at once, no faster than the burst pause.
//
// The view model weapon_duplet_hud_item snaps the hammers, shows the
// cartridges in the breech ("shell" bones) and moving ("patron" bones),
// plays a camera track per shot kind and reload step and lets smoke rise
// from each opened fired barrel.
//
// Threads: the thread that updates the weapon (centity.h).

#include "game/throwables/shooting_data.h"
#include "game/weapons/magazined/cweapon_magazined_hud_item.h"
#include "game/weapons/magazined/weapon_magazined.h"

namespace duplet_data {
// Barrels: 0 left, 1 right (lower), 2 and 3 their upper pair, 4 both sides.
enum duplet_shells : u8 { left = 0, right = 1, left_up = 2, right_up = 3, both = 4 };
inline constexpr u32 barrels = 4;
inline constexpr u32 sound_count = 24;
inline constexpr u32 doubletap_sound = 19, dbl_echo_sound = 20, reload_left_sound = 21, reload_right_sound = 22,
                     reload_end_sound = 23;
// Fire states: left, right, double; plain, the left-hand item in use (+3)
// and the left hand coming back (+6).
inline constexpr u8 fire_left = 67, fire_right = 68, fire_double = 69;
inline constexpr u8 load_double = 76, load_left = 77, load_right = 78, close_breech = 79;
// fire_state after the dynamic data loads, and after an empty click.
inline constexpr u8 fire_state_unset = 255, fire_state_clicked = 127;
// Attachment flags of "ad_grip_base" and "ad_grip".
inline constexpr u64 grip_base_flag = u64(1) << 26, grip_flag = u64(1) << 27;
// "move_speed" from which a press only leaves the sprint.
inline constexpr float sprint_speed = 4.3f;
// The fire-trigger kind bit of this weapon.
inline constexpr int duplet_trigger_bit = 1 << 3;
inline bool is_double_state(u8 s) { return s == 69 || s == 72 || s == 75; }
inline bool is_left_state(u8 s) { return s == 67 || s == 70 || s == 73; }
inline bool is_right_state(u8 s) { return s == 68 || s == 71 || s == 74; }
} // namespace duplet_data

struct weapon_duplet_static_params : weapon_magazined_static_params {
    str_shared event_reload_shell_left, event_reload_shell_right, event_reload_shell_dbl, event_appear_shell_right;
    str_shared event_attack_boy_left, event_attack_boy_right, event_attack_boy_dbl, event_boy_reload;
    motions_t anim_reload_left, anim_reload_right, anim_reload_end, anim_reload_double, anim_doubletap,
        anim_doubletap_wick;
    shooting_particles_data doubletap_particles;

    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

struct weapon_duplet_hud_static_params : magazined_hud_static_params {
    u16 bone_part_patron_left = none, bone_part_patron_right = none, bone_part_boy_left = none,
        bone_part_boy_right = none;
    u16 anim_draw = none, anim_idle = none, anim_idle_patron = none, anim_attack_boy_left = none,
        anim_attack_boy_right = none, anim_attack_boy_dbl = none, anim_boy_idle_left = none,
        anim_boy_idle_right = none;
    // Left, right, double.
    str_shared camera_track_attack[3];
    // Breech opens, left or double load, right load, breech closes.
    str_shared camera_track_reload[4];
    str_shared particles_smoke;
    // Lower pair first: left, right; then the upper pair.
    u16 patron_left_bone_d = none, patron_right_bone_d = none, patron_left_bone_u = none, patron_right_bone_u = none;
    u16 shell_left_bone_d = none, shell_right_bone_d = none, shell_left_bone_u = none, shell_right_bone_u = none;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_duplet_hud_item final : public cweapon_magazined_hud_item {
public:
    using static_params = weapon_duplet_hud_static_params;
    using particle_model = gtl::intrusive_ptr<urender::model>;
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;
    ~weapon_duplet_hud_item() override;

    const static_params& duplet_params() const { return *static_cast<const static_params*>(params); }

    // The base's, then both smoke effects made anew from "particles_smoke".
    void on_load_static_data() override;
    // The cartridge parts' draw motion, the smoke stopped.
    void on_activate() override;
    // The base's, then each side's smoke moved to its moving-cartridge bone.
    void update_hud_state() override;
    // The base's, then each playing smoke effect while the list has room.
    void hud_render(hud_renderstate& state) override;
    // The camera track of the shot kind (0, 1 or 4).
    void on_shoot(u32 kind, float weight) override;
    // The cartridge parts at rest and every cartridge bone hidden.
    virtual void on_init();

    // The hammer motion of a shot of `barrel` (0, 1 or 4).
    void doubletap_anim(duplet_data::duplet_shells barrel, int keep);
    // Each hammer cocked exactly when its side holds a live cartridge.
    void on_boy_update(const u8* loaded);
    // The bones, motions, tracks and smoke of the reload state just
    // entered, `motion` the name the weapon played for it.
    void on_reload(int state, const str_shared& motion, const u8* loaded, const bool* fired, u32 size, u32 available);
    // The four seated-cartridge bones by the live barrels.
    void show_shells(const u8* loaded);
    // Hides the bone unless it is none.
    void bone_visible(u16 bone, bool visible);

    particle_model smokes[2];
    _matrix smoke_xforms[2] = {m4f_identity, m4f_identity};
    bool smoke_on[2] = {true, true};
    // Models appended by hud_render (tests count them).
    u32 smokes_rendered = 0;

    // `motion` on `part` in `channel` (weight 1; blend times the motion's,
    // or never with `never_blend`); null without a player or either id.
    uskeleton::blend* play_on(u16 part, u16 motion, u32 channel, bool never_blend);

private:
    void play_track(const str_shared& track);
};

class weapon_duplet : public weapon_magazined {
public:
    using static_params = weapon_duplet_static_params;
    using duplet_shells = duplet_data::duplet_shells;

    const static_params& duplet_record() const { return *static_cast<const static_params*>(params); }
    virtual weapon_duplet* dcast_weapon_duplet() { return this; }

    // ---- saved state ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void on_load_static_data() override;

    // ---- input and states ----
    bool action(u32 kind, u32 flags, u32 key) override;
    bool need_aim_toggle() const override { return false; }
    bool is_triggered(int mask, int) const override { return (mask & duplet_data::duplet_trigger_bit) != 0; }
    void update_fsm() override;
    void do_state_switch(u8 state, int flag) override;
    void switch2_reload() override;
    void switch2_reload_empty() override { switch2_reload(); }
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    const chud_item_container::motions_t* state2_anim(u8 state) const override;
    str_shared state_name(u8 state) const override;
    bool is_reloading() const override;
    bool prepare_to_fire() const override { return current_state() >= 67 && current_state() <= 72; }
    bool is_item_busy() const override;
    bool can_switch_state() const override;
    bool can_deactivate() const override;
    bool sp_can_switch_fire() const override;
    bool is_left_hand_fire(u8 state) const override;
    bool is_left_hand_out() const override;
    bool is_left_hand_state() const override;
    void play_anim_reload() override;
    virtual void inventory_hud_destroy();

    // ---- the shot ----
    int vs_one_shot(int flag, int silent) override;
    void on_empty_click() override;
    void on_cannot_fire() override;
    void weapon2_reload() override;
    u32 ammo_to_fire() const override;
    void on_get_shot_params(weapon_params& out) const override;
    u32 get_shot_sound() const override;
    u32 get_echo_sound_id() const override;
    bool is_shoot_sound(u32 slot) const override { return slot == 1 || slot == 2 || slot == 19; }
    const usound::sound* select_sound(u32 slot) const override;
    const shooting_particles_data& particles_data() const override;
    const str_shared& select_particles(u32 kind) const override;
    void play_shot() override;
    void play_gc_shot() override;
    void on_hud_shoot() override;
    void on_hud_item_init() override;

    // ---- other overrides ----
    void update_balance(float& factor) override;
    void force_item_take(human* taker, bool flag) override;
    void unload_magazine(int full, int chamber) override;
    void update_oboyma_anim(u32) override {}
    void update_oboyma_visibility(u32) override {}
    void update_optika_visibility(int) override {}
    void update_laser_visibility(int) override {}
    void update_on_show_anim(u32) override {}
    void update_on_shoot_anim(u32) override {}

    // ---- the barrels ----
    // A press of the fire (0) or the aim (1) key.
    void doubletap(int both);
    // Enters the fire state just asked for, then targets `next`.
    void switch_to_fire(duplet_shells barrel, u8 next);
    // The shot of "event_attack_boy_*".
    void fire(duplet_shells barrel);
    // Chooses and enters the next reload step (76 to 79).
    void set_reload_state();
    // The reload sound slot of a state: 77 21, 78 22, 79 23, else none.
    static u32 state2_sound(u8 state);
    // Loads side 0 or 1 (and its upper barrel when two fit).
    void reload_barrel(duplet_shells side);
    // The fired cases thrown out.
    void unload_shells();
    // The view model's seated cartridges by the live barrels.
    void update_shells();
    // The barrels re-derived from the loaded count; `clear_cases` also
    // forgets the fired cases.
    void sync_barrels(bool clear_cases = false);
    bool needs_loading(u32 barrel) const { return shell_loaded[barrel] == 0 || shell_fired[barrel]; }
    bool last_shot_double() const { return duplet_data::is_double_state(fire_state); }
    const shooting_particles_data& select_doubletap_particles() const;

    u8 shell_loaded[duplet_data::barrels] = {0, 0, 0, 0};
    bool shell_fired[duplet_data::barrels] = {false, false, false, false};
    u8 fire_state = duplet_data::fire_state_unset;
    // Without a view model no shot before this engine time (ms).
    u32 next_shot_time = 0;

private:
    // The cartridges of the current key the owner carries.
    u32 carried_count() const;
    weapon_duplet_hud_item* duplet_view() const;
    void snap_hammers(bool both);
};
