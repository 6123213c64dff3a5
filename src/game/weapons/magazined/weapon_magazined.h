#pragma once
// weapon_magazined: the magazine firearm, base of every firearm the class
// registry makes (firearms.h), over the empty layer weapons_stuff; its view
// model is cweapon_magazined_hud_item.
//
// Over the weapon it keeps the cartridges loaded in barrel and magazine,
// the current cartridge (the record's default cartridge until another is
// loaded), the installed attachment flags and the script's fire and
// ignore-ammo flags, and answers the small queries of a firearm: whether it
// fires, reloads or is ready, which ammunition it takes, how its generic
// item parameters are named. Its parameter parts are
// weapon_magazined_params.h.
//
// Its part of the state machine: the input actions it handles itself
// (the add-on key, reload, use, the pickup key), one step toward the target
// state (update_fsm), the entries of its own states, the forced settle into
// a stable state, the burst mode switch, activation and the bounds reset
// when it leaves its owner, and the host's delayed removal of a dropped
// weapon. The state sets it asks are constexpr tables (magazined_states).
//
// Loading takes the owner player's box of the current key. Attachments are
// weapon_item children kept in an installed list (weapon_magazined_items.cpp).
//
// Threads: the thread that updates the weapon (centity.h), as the weapon;
// the two call targets run from the timer queue on the game thread.

#include <algorithm>
#include <initializer_list>

#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "core/types.h"
#include "game/throwables/ccartridge.h"
#include "game/weapons/magazined/cweapon_magazined_hud_item.h"
#include "game/weapons/weapons_stuff.h"
#include "game/weapons/magazined/weapon_magazined_params.h"

// A set of weapon states (0 .. 127) as two words of bits.
struct take_info;

struct weapon_state_set {
    u64 low = 0;
    u64 high = 0;
    constexpr weapon_state_set(std::initializer_list<u8> states)
    {
        for (u8 s : states)
            (s < 64 ? low : high) |= u64(1) << (s & 63);
    }
    constexpr bool has(u8 state) const { return ((state < 64 ? low : high) >> (state & 63)) & 1; }
};

namespace magazined_states {
inline constexpr weapon_state_set tube = {31, 33, 34, 50, 51, 52, 53, 54};
// Going into, resting in, leaving, firing and reloading the add-on.
inline constexpr weapon_state_set tubing = {30, 31, 32, 33, 34, 53};
// The states whose frames run the fire step.
inline constexpr weapon_state_set firing = {5, 6, 7, 8, 28, 33, 36, 38, 40, 46, 47, 48, 53};
inline constexpr weapon_state_set is_firing = {5, 6, 7, 8, 36, 38, 40, 41, 46, 47, 48};
// 34 and 54 reload only while the target is neither 0 nor 3.
inline constexpr weapon_state_set is_reloading = {9, 10, 11, 45, 49, 65, 66};
inline constexpr weapon_state_set sp_can_switch_fire = {0, 2, 3, 4, 26, 31, 35, 37, 39, 51, 60};
inline constexpr weapon_state_set crosshair = {0, 5, 6, 12, 13, 26, 28, 31, 33};
inline constexpr weapon_state_set shot_timer_rundown = {0, 3, 9, 12, 13};
} // namespace magazined_states

// The fields of an attachment's muzzle light (weapon_item::light_data), one
// getter each, for the firearm's light to combine over its attachments.
u16 light_data_light_type_selector(const weapon_item& item);
float light_data_light_cone_selector(const weapon_item& item);
const str_shared& light_data_light_proj_selector(const weapon_item& item);
const _vec4<float>& light_data_light_base_color_selector(const weapon_item& item);
float light_data_light_base_range_selector(const weapon_item& item);
float light_data_light_var_color_selector(const weapon_item& item);
float light_data_light_var_range_selector(const weapon_item& item);
float light_data_light_lifetime_selector(const weapon_item& item);
const str_shared& light_data_light_coloranim_selector(const weapon_item& item);

class weapon_pneumo;

class weapon_magazined : public weapons_stuff {
public:
    using static_params = weapon_magazined_static_params;

    // Attachment flag bits of the underbarrel tube and gun.
    static constexpr u64 noobtube_flag = u64(1) << 15;
    static constexpr u64 noobgun_flag = u64(1) << 16;
    // The attachment kind of the laser sight ("ad_laser").
    static constexpr u32 laser_kind = 2;

    // The call targets it registers for the timer queue, by name.
    static constexpr const char* call_targets[] = {"weapon_magazined:on_special_action",
                                                   "weapon_magazined:soft_destroy_on",
                                                   "weapon_magazined:do_update_textures",
                                                   "weapon_magazined:on_magazine_check",
                                                   "weapon_magazined:update_weapon_items",
                                                   "weapon_magazined:e_check_weapon_items",
                                                   "weapon_magazined:e_destroy_weapon_items",
                                                   "weapon_magazined:on_attacher_spawner"};
    // Input action codes it handles itself.
    static constexpr u32 addon_action = 27, reload_action = 31, special_action = 32, use_key_action = 35,
                         pickup_action = 67, hud_action = 68;

    weapon_magazined() = default;
    ~weapon_magazined() override;

    const static_params& firearm_record() const { return *static_cast<const static_params*>(params); }

    // ---- the weapon's queries ----
    bool can_kill() const override { return ammo_loaded() > 0; }
    bool ready_to_kill() const override { return ammo_loaded() > 0 && (in(0) || in(5)); }
    bool is_firing() const override;
    bool is_reloading() const override;
    bool sp_can_fire() const override;
    bool sp_can_switch_fire() const override;
    bool is_vs_fire() const override { return script_fire; }
    bool need_crosshair() const override { return need_crosshair_flag; }
    // Shown by the view model's rangefinder (none is made for it).
    void update_rangefinder(u32 value) override
    {
        if (cweapon_magazined_hud_item* view = view_model() ? view_model()->dcast_magazined_hud_item() : nullptr)
            view->update_rangefinder(value);
    }
    u64 attach_flags() const override { return attachments; }
    bool noobetube_visible() const override { return (attachments & noobtube_flag) != 0; }
    bool noobegun_visible() const override
    {
        return (attachments & noobgun_flag) != 0 && (attachments & noobtube_flag) == 0;
    }
    // The view model's compensation aim track; the view model is made
    // first when there is none. Empty while another object holds the view
    // model of the record.
    const str_shared& idle_comp_track() const override;
    // The sum in 64 bits, saturating at 0xFFFFFFFF (a damaged save never
    // wraps it to a small count).
    u32 ammo_loaded() const override { return u32(std::min<u64>(u64(barrel) + magazine, 0xFFFFFFFFu)); }
    u32 ammo_sdata_key() const override { return cartridge().ammo_class; }

    // ---- the firearm's own ----
    // Fills the barrel first (up to max_bullets_in_burrel), then the
    // magazine.
    virtual void ammo_loaded(u32 count);
    // Subjects 0 and 1 (main): the magazine's cartridges, and the barrel's
    // with `with_barrel`; subject 2: the active add-on's loaded count (0
    // without one); 0 for any other subject. Subject 0 stays the main count
    // in tube mode too: the reload and the shot's spending count the
    // firearm's own magazine through it.
    static constexpr u32 addon_subject = 2;
    virtual u32 available_ammo_count(bool with_barrel, u32 subject) const;
    // The loaded count of the working add-on whose allowed slot is `slot`,
    // while the launcher or the shotgun shows; 0 otherwise and for slot 255
    // (the inventory counts it with the items of that slot).
    virtual u32 add_items_loaded(u32 slot) const;
    // The record's, unless an activated attachment that counts (passive, or
    // working) has its own: the first such wins. An underbarrel add-on's
    // magazine counts only in tube mode.
    virtual u32 magazine_size() const;
    virtual u32 max_bullets_in_burrel() const;
    // Whether the owner carries ammunition of the current key.
    virtual bool ammo_available() const;
    // A cartridge unlimited while a reserve lasts: while the owner carries
    // ammunition; otherwise npc_unlimited().
    virtual bool unlimited_ammo() const;
    // Script unlimited ammunition, the actor switch, or a human owner other
    // than the level's player; false without an owner.
    bool npc_unlimited() const;
    // The script switch: on remembers the loaded count, off puts it back
    // (nothing when nothing was remembered).
    void vs_unlimited_ammo(bool on) override;
    // Redraws the cartridges shown on draw once the switch has put the
    // loaded count back: the magazine's here.
    virtual void unlim_ammo_update();
    // The loaded count for money ammunition, else 0.
    u32 money_count() const override;
    // Pays what it can of a positive `amount` from a money load; `amount`
    // keeps what was not paid.
    void money_spend(s32& amount) override;
    // Loads at most `count` cartridges from the owner's box of the current
    // key (none taken with unlimited ammunition) until the magazine holds
    // magazine_size, the chamber refilled first when it has room; the new
    // magazine count. With `view` a weapon without a view model (an NPC's)
    // is filled without any box. With `dry` nothing changes: the count the
    // load would give.
    virtual u32 reload_magazine(u32 count, int view, int dry);
    virtual bool can_reloading() const;
    bool need_drop_shell() const override;
    // The script's ignore-ammo flag; an empty firearm gets one bullet while
    // it is set.
    virtual bool vs_ignore_ammo();
    virtual void vs_ignore_ammo(bool on) { ignore_ammo = on; }
    bool valid_for_ui_render() const override { return ui_render; }
    virtual u32 units_loaded() const { return ammo_loaded(); }
    virtual u32 ammo_to_fire() const { return 1; }
    virtual const ccartridge& cartridge() const { return current_cartridge; }
    virtual const u32& ammo_sdata() const { return cartridge().ammo_class; }
    virtual u32 get_shot_sound() const { return 1; }
    virtual u32 get_shot_sound_id() const { return get_shot_sound(); }
    // The cartridges a reload will load, shown without loading them.
    virtual void fake_reload() { (void)reload_magazine(2147483647u, 1, 1); }
    // The reload's commit: the clip bone shown again when the clip was out,
    // then the load.
    virtual void finish_reload();
    // The instant reload of scripts and NPC control: loaded, then e_idle.
    virtual void action_reload();
    // The weapon's tags first; then the first of the record's nine tag
    // names that matches acts ("bolt_reload", "bolt", "start_mech_reload",
    // "start_oboyma_reload" while reloading, "clip_out" with
    // "need_clip_out", "shells_reload" shows the load, "finish_reload"
    // commits it, "clip_in", "mech_up").
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // A bolt motion of the view model on its bolt part (channel 1); none
    // without the motion, the part or a player with room.
    void play_bolt_motion(u16 magazined_hud_static_params::*motion, bool mute_events);
    // The weapon's show motion, then the cartridges' pose and bones.
    void play_anim_show() override;
    // The base's, then: the loaded count cut to the magazine, the HUD's
    // turn channels on the left hand's turn (in the left hand) or the
    // hip's, the view model's laser flag from "ad_laser", the cartridges'
    // pose and its offset select_offset().
    void on_hud_item_init() override;
    // The turn channels closed, the base's, the left hand's item dropped
    // without a view model while it is out, the view model's offset back
    // to its base pose.
    void on_hud_item_deinit() override;
    // The "hud" pose of the first activated attachment whose record for
    // this firearm sets need_offset, else the view model's base pose (the
    // identity: its record holds no pose of its own).
    _matrix select_offset() const;
    using weapon::set_attaches;
    // Stores the flags, re-arms the attachment check 64 ms on and brings
    // the installed attachments back to their points
    // (weapon_attach_sync.cpp).
    virtual void set_attaches(u64 flags);
    virtual void reset_attaches() { set_attaches(firearm_record().attach_flags); }
    bool can_do_something(const cplayer*) const override { return true; }
    virtual bool patron_bone_recursive() const { return true; }
    virtual bool aimed_empty_click() const { return false; }
    virtual void on_attach_added(uobject* item) { (void)item; }
    virtual void mech_up() {}
    virtual void sniper_reload() {}
    virtual void check_special_state() {}
    virtual void update_on_start_mech_reload(float value) { (void)value; }
    virtual void update_on_start_oboyma_reload(float value, u32 count) { (void)value, (void)count; }

    // ---- the state machine ----
    // Reload (31), special (32), gamepad use (35), pickup (67) and hud (68)
    // keys, and the add-on key (27) with an under-barrel add-on fitted;
    // the rest is the weapon's. Flag bit 0 press, 1 release, 2 modifier.
    bool action(u32 kind, u32 flags, u32 key) override;
    // The weapon's step, then this class's rows for (target, state).
    void update_fsm() override;
    void do_state_switch(u8 state, int flag) override;
    // 127 settles into the stable state of the current one, without entry
    // actions.
    void do_hack_state(u8 state) override;
    void stop_aiming() override;
    void stop_firing() override;
    void switch2_fire() override;
    // The reload entries: the clip shown again when it was taken out, the
    // reload sound, the gestures faded, aim ended, the reload motion.
    void switch2_reload() override;
    void switch2_reload_empty() override;
    // The reload motion of the state, or the short one (entering 65 or 66)
    // while the clip is out; its camera track on the view model.
    virtual void play_anim_reload();
    virtual void play_anim_reload_empty();
    // Ends of view-model motions: aiming out clears the view model's aim,
    // a reload returns to rest, the draw queues the texture swap, the
    // add-on's in, out, aim in, aim out and aimed reload settle into their
    // next states.
    void on_animation_end(const str_shared& name, s32 tag) override;
    // The reload motions and tracks of the magazine weapon's states; the
    // weapon's for the others.
    const chud_item_container::motions_t* state2_anim(u8 state) const override;
    str_shared state2_track(u8 state) override;
    // The view model's and the attachments' aim flag.
    void hud_on_aiming(bool on);
    // A dry shot or a reload asked without ammunition: the owner player's.
    virtual void on_empty_weapon_fire();
    // The texture swap of the view model (nothing in this class).
    void do_update_textures() {}
    // With a view model (made when it can be): "do_update_textures" queued
    // on the game's frame callbacks.
    void update_texture_cb();
    // The HUD shows the ammunition when the owner is the level's player.
    void show_ammo_UI() const;
    // After a shot, to a human owner: its ammunition-spend triggers; to the
    // player also the shot's statistic of the linked box's type, a magazine
    // down to "min_ammo_show" (its low-ammunition notice and the HUD's
    // pop-up), a shot of money cartridges.
    void tell_owner_of_shot();
    // Drawn as the player's own: with a view model, when the owner is the
    // level's player (also when neither exists).
    bool get_2dmode() const;
    // A magazine holding more than magazine_size is cut to it.
    virtual void check_oboyma_size();
    // The saved call target after attachments change: check_oboyma_size.
    void on_magazine_check() { check_oboyma_size(); }
    // A full load without taking from any inventory.
    virtual void force_reload() { ammo_loaded(magazine_size()); }
    bool activate() override;
    void deactivate() override;
    // Showing ends the shot gestures (channels 17 and 18); with the clip
    // out (and "need_clip_out") the clip bone stays hidden and the
    // magazine attachments come off until it is back. Hiding hides the
    // clip bone while it is out.
    void switch2_showing() override;
    void switch2_hiding() override;
    void update_state(u32 dt) override;
    void on_before_independent(const object_ref& parent, const parent_context& context) override;
    // The state is a tube state or the tube flag holds.
    bool in_tube_mode() const { return magazined_states::tube.has(current_state()) || tube_flag; }
    // An input equal to the state falls back to its resting state.
    virtual void reset_input();
    // The resting state of `state`: 51 for 54, 31 for 34, else e_idle.
    static u8 choose_idle(u8 state) { return state == 54 ? 51 : state == 34 ? 31 : 0; }
    // In e_idle the burst length alternates between 1 and unlimited (0).
    virtual void switch_mode();
    // The reload request: e_reload, or e_reload_empty with nothing loaded,
    // as input and target, then one step.
    virtual void target_reload(bool modifier);
    // The reload the state machine starts from a resting state: nothing
    // while reloading, else try_reload.
    void reload() override;
    // Without an owner's inventory, reserve or room: false (without
    // reserve the target falls back to rest). Otherwise the reload state
    // is entered, the target becomes the resting state, true.
    virtual bool try_reload();
    // 34 in tube mode, else 49 when the target asks for it, else 9.
    virtual void state_reload();
    // After an empty click: an empty weapon with an owner and "auto_reload"
    // asks for the reload when the owner carries ammunition, else, with an
    // add-on fitted and out, for the add-on's rest.
    void weapon2_reload() override;
    // Empty, held by the level's player, "auto_reload" and ammunition
    // carried.
    bool can_auto_reload() const;
    // The under-barrel add-on's steps. Starting (not while busy, and only
    // with an add-on fitted) sets the tube flag, makes the add-on that
    // shows work (the launcher, kind 12, or the gun, kind 13), tells the
    // view model and enters 30. Stopping counts only in the tubing states
    // and 51: the view model leaves the tube, the flag clears, the rest
    // (31) goes out through 32 and any other state to e_idle, and the
    // add-ons stop working (elsewhere only the flag clears). With the
    // under-barrel gun out the muzzle light goes either way (it is made
    // anew at the next flash, from the data of whichever barrel fires).
    virtual void start_tubing();
    virtual void stop_tubing();
    // Out of a tubing state to a left-hand item that stays: the add-ons
    // stop working as in stop_tubing (the light goes with the gun), the
    // view model leaves the tube and the input is cleared (127); then, in
    // every case, the left hand comes in (37) and the turn channels take
    // the left hand's.
    void switch_idle2_lh() override;
    // The view model leaves the tube's pose; only in tube mode.
    void hud_on_tube_end();
    // With an add-on out, the add-ons stop working (the muzzle light goes
    // with the gun).
    void stop_addons();

    // ---- the hud turn channels ----
    // The HUD's turn channels become `name`'s (removed, then added). With
    // `left_hand_gate` only while the left-hand item exists and does not
    // ask for the left hand's end.
    void switch_hturn(const str_shared& name, bool left_hand_gate);
    // To the left hand's turn, and back to the hip's.
    void process_hturn_in() { switch_hturn(select_hturn_lh(), true); }
    void process_hturn_out() { switch_hturn(select_hturn(), true); }
    // Aiming in takes the aim's turn, aiming out the hip's (no gate).
    void on_aim_start() override { switch_hturn(select_hturn_aim(), false); }
    void on_aim_end() override { switch_hturn(select_hturn(), false); }
    // The base's idle, then the hip's turn.
    void switch_LH2_idle() override;
    // When the left hand goes out, the hip's turn.
    void switch_lh2_idle() override;
    // The base's; when the left hand goes, the leaving state (39).
    bool left_hand_out() override;
    // The base's; when it answers, the lighter's wipe (43).
    bool lh2_fp() override;
    // The idle motion, then the base's aim.
    void aim() override;
    // The weapon's scheduler flags; a weapon without owner whose flags
    // hold none of the low 13 bits adds 0x10 while a script fires and
    // 0x1 with bit 27 of its object flags.
    u32 update_type() const override;
    // The add-on's rest (31): the view model's tube pose, the idle motion.
    // Leaving it (32): the holster sound and the tube's out motion. Its
    // reload (34, 54): the reload sound, motion and camera track (the
    // launcher's grenade textures queued). Each needs an add-on fitted.
    virtual void tube();
    void switch2_tube_out();
    virtual void switch2_tube_reload();
    // The view model's tube start track, and which add-on it shows.
    void hud_on_tube_start();
    // Aiming the add-on: in (50, not while busy, the auto-aim search
    // started), aimed (51, the idle motion, the search held), out (52,
    // only from 51). The in and out motions end with their marks.
    virtual void noobe_aim_start();
    virtual void noobe_aim();
    virtual void noobe_aim_end();
    static constexpr s32 noobe_aim_in_mark = 50, noobe_aim_out_mark = 52;
    void switch2_noobe_aim();
    void switch_noobe_aim_2_noobe();
    // Without a left-hand item, aiming the add-on; with one in its no-hud
    // idle, the left hand goes out first.
    void try_noobe_aim_start();
    // How far the aim's camera track (group 16) has come; 0 when none plays.
    float aim_progress() const override;
    // Action 27 with an under-barrel add-on fitted: asks for its rest (input
    // 31), or out of it (input 0; from state 34 the state is settled at
    // once). Non-zero when the target takes the input; a reload asked
    // keeps it waiting.
    virtual int activate_addon();
    // The reload key held for "reload_special_interval": a special press.
    void on_special_action();
    // The host removes a dropped weapon "delay_soft_destroy" ms after the
    // drop (on) or forgets that (off); nothing on a client or alone.
    void soft_destroy(bool on);
    // The delayed removal: nothing once the weapon has an owner again.
    void soft_destroy_on();

    // ---- firing (weapon_magazined_fire.cpp) ----
    // New burst bounds (unchanged bounds change nothing): max at least min,
    // each at least 1, and a burst length drawn from them.
    void queue_size(u32 min_count, u32 max_count);
    // New pause bounds between bursts, max at least min; no draw.
    void queue_interval(u32 min_ms, u32 max_ms);
    // A burst length from the bounds: min, or min + r mod (max - min).
    void gen_queue_size();
    // Enters the fire state that the current state and target call for,
    // with a new burst length.
    void fire_start() override;
    // One frame's shots while firing: as many as the shot timer, the shot
    // request (or script fire) and the burst allow; the pause and the next
    // burst length at a burst's end.
    virtual void state_fire(float dt_s);
    // Seconds per shot.
    virtual float rpm() const { return weapon_data().rpm; }
    // One shot: every pellet of ammo_to_fire cartridges, the first of a
    // many-pellet cartridge straight, the others spread and, with
    // "bullet_start_disp", scattered at the start; then the cartridges spent.
    void fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag) override;
    // The bullets of one shot: "buck_shot" x ammo_to_fire, none when not
    // positive, at most shot_bullet_cap (told once per record).
    u32 shot_pellets(const ccartridge& shot_cartridge) const;
    // The shot's sound, shell and motion; nothing when silent.
    void on_shot(int flag, int silent) override;
    // What a player sees of a shot: the shell at the shell point (within
    // its distance), the muzzle flame and the smoke.
    void show_shot();
    void fire_end() override;
    // The dry click once per trigger pull, then the automatic reload try.
    void on_empty_click() override;
    virtual void empty_event();
    void on_cannot_fire() override { switch_state_idle(0); }
    using weapon::fire_dispersion;
    // With `with_cartridge` the cartridge's "k_disp" scales the weapon's.
    float fire_dispersion(bool with_cartridge) const
    {
        return weapon::fire_dispersion(with_cartridge ? cartridge().k_disp : 1.0f);
    }
    bool check_triggered(int a, int b, int tube, int gun) const override;
    // Script fire on or off; while on, the fire step runs in any state.
    int vs_fire(const vs::iaction_fire* action, int on, int unused) override;
    // One shot at once, loading one cartridge into an empty weapon.
    int vs_one_shot(int flag, int silent) override;

    // ---- the inventory item ----
    const char* p1_u32() const override { return "ammo_loaded"; }
    const char* p2_u32() const override { return "ammo_balance"; }
    const char* p3_u32() const override { return "ammunition"; }
    const char* p1_u32_editor() const override { return "Weapon\\Ammo Loaded"; }
    const char* p2_u32_editor() const override { return "Weapon\\Ammo Balance"; }
    const char* p3_u32_editor() const override { return "Weapon\\Ammunition"; }

    // ---- taking, dropping, the balance and the editor's values (weapon_magazined_take.cpp) ----
    static constexpr u32 balance_unset = 0xFFFFFFFF;
    // The editor's add-on choice, the token parameter (4) of the item.
    struct noobe_token {
        const char* name;
        u32 value;
    };
    static constexpr noobe_token noobe_subj_tokens[] = {{"none", 0}, {"noobetube", 1}, {"noobegun", 2}};
    static constexpr u32 noobe_subj_flags = 0x10000;
    // 1 the magazine count, 2 "ammo_balance", 3 "ammunition", 4 the add-on
    // choice (a value outside the token table is refused); 0 for any other.
    u32 param_u32(u32 index) const override;
    void param_u32(u32 index, u32 value) override;
    // A balance unset or above magazine_size becomes magazine_size.
    virtual void check_ammo_balanced();
    // A loaded weapon's count becomes max(1, loaded x factor rounded) for a
    // finite factor of 0 or more, else the balance (none while unset); in
    // a network game nothing changes. The chamber is refilled only when it
    // holds a cartridge.
    void update_balance(float& factor) override;
    // The visible add-on's (the launcher first) cartridges for the taker's
    // reserve; 0 without one.
    u32 upgrades_ammunition() const;
    void upgrades_ammunition(u32 count);
    // The static-data key of the visible add-on's ammunition (the
    // under-barrel launcher's or shotgun's); none (all ones) without one.
    u32 addon_ammo_sdata_key() const;
    // A player picks the weapon up: each activated attachment takes its
    // part (in tube mode) and hands over its add-on ammunition, then the
    // carried ammunition goes to the taker's box of the current key as far
    // as the inventory has room beyond what is loaded. Sums never wrap.
    void force_item_take(human* taker, bool flag) override;
    // The add-on ammunition goes to the taker's box of `key` as far as the
    // inventory has room; `loaded` less what the box could not give back.
    u32 apply_ammunition(human* taker, u32 key, u32 loaded);
    // Before a player takes the weapon: with a box of its ammunition the
    // taker records the loaded count in its statistics (category 5).
    // False: the weapon itself goes into the inventory.
    bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet) override;
    // For a player owner whose total of this ammunition is above its
    // multiplayer class's limit of the ammunition type, the loaded count
    // gives up the excess. The loaded count; all ones without an owner
    // that carries an inventory.
    u32 clamp_ammo_loaded() override;
    // The HUD hears of the take; after the level's first frames the host
    // forgets the dropped weapon's removal.
    void on_item_take(int flag) override;
    // Each activated attachment is dropped with the firearm.
    virtual void item_drop();
    // In a network game, after the level's first frames, the weapon is
    // marked dropped (object_flag::net_relevant) and the host removes it
    // "delay_soft_destroy" ms later; the attachments hear of it.
    void on_item_drop() override;
    // The dead owner's reserve fills the magazine.
    void owner_die_drop() override { (void)reload_magazine(0x7FFFFFFF, 0, 0); }
    // The pickup prompt (still empty): the take text when the player has a
    // free weapon slot for it, else the replace text; then the hint from
    // the use of the carried box of the current key, and the HUD's replace
    // prompt; nothing without a player.
    void use_action(const cplayer* player, str_shared& action, str_shared& caption) override;
    // Outside a network game, for a weapon of slot 1, 2 or 16: slot 1 or 2
    // of the player's inventory is empty, or slot 16 is and the player's
    // multiplayer class (if any) is not in ranger mode.
    bool free_slot_for(const cplayer& player) const;
    // The hint cleared where the difficulty takes no ammunition from
    // weapons; otherwise the carried box with room fills the prompt.
    void use_action_ammo(const cplayer* player, str_shared& action, str_shared& caption);
    // A remote player's reload: the weapon without a view model plays its
    // network reload sound.
    void net_reloads() override;
    // A template of the level's "weapon_items_link" of kind `kind` whose key
    // the record's spawner list names (with `for_sale`: one for sale).
    bool attach_available(u32 kind, int for_sale) const;
    // Such a template that is not for sale.
    bool is_default_attach(u32 kind) const;
    // A counting template of kind `kind` that passes `test`.
    template <typename Test>
    bool find_template(u32 kind, Test test) const;

    // ---- the world object ----
    // The record's default cartridge and attachment set.
    void on_load_static_data() override;
    // The weapon's, then no pending "weapon_magazined:" timer entry or
    // frame callback of this weapon is left.
    void unload_dynamic() override;
    weapon_magazined* dcast_weapon_magazined() override { return this; }
    // The pneumatic weapons answer themselves.
    virtual weapon_pneumo* dcast_weapon_pneumo() { return nullptr; }

    // ---- unloading (weapon_magazined_saves.cpp) ----
    // Hands the magazine (`full`: and the chamber, scaled by the player's
    // "loot" factor) back to the player's box of `key`. A partial unload
    // (the clip taken out) of unlimited or NPC ammunition, or one with no
    // player in the level, empties the magazine and returns nothing.
    void unload_magazine(int full, int chamber) override;
    // The cartridges handed back; what the box cannot take stays loaded.
    u32 process_unload_ammo(cplayer* player, u32 key, bool full, bool chamber);

    // ---- saved state (weapon_magazined_saves.cpp) ----
    // The weapon's level data, then the 14 attachment flags and the chamber
    // (cut to its capacity); loading resets the bursts, links and script
    // flags. The launcher wins over the under-barrel gun.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The editor's add-on choice applied to level-data flags where the
    // level has the add-on's template; the launcher wins over the gun.
    u64 with_addon_choice(u64 flags) const;
    // The weapon's saved state, then "flags0", the ammunition link (empty
    // unless the id names an ammunition box), the burst's start, the loaded
    // count split again between chamber and magazine, the burst counts and
    // the remembered count of script unlimited ammunition.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // The "flags0" byte of the active record, bit 0 first.
    u8 active_flags() const;
    void active_flags(u8 bits);

    // ---- attachments (weapon_magazined_items.cpp) ----
    // An attachment child is installed and activated. Attached to a point
    // (context bit to_point) it replaces an installed one of its key and,
    // without switch_0, ends there; otherwise (not yet at its point) it is
    // attached at its "attach_hud_loc" first. Then the magazine check is
    // queued on the game's frame callbacks.
    void add_child(uobject* child, const parent_context& context) override;
    // An attachment child leaves the list, loses its host and is
    // deactivated.
    void remove_child(uobject* child, const parent_context& context) override;
    void add_attaches(weapon_item* item);
    // An item that is not installed changes nothing.
    void remove_attaches(weapon_item* item);
    // The item's key joins the adding (or removing) set; the UI render
    // waits until both sets are empty.
    void set_item_processing(const weapon_item& item, bool adding);
    // The first occurrence of the item's key leaves that set.
    void set_item_processed(const weapon_item& item, bool adding);
    bool items_are_processed() const { return adding_keys.empty() && removing_keys.empty(); }
    // With "ad_laser" set, the first installed laser sight.
    uobject* get_laser() const override;
    // The first activated attachment that is not passive (and, with
    // `working_only`, works): the underbarrel add-on; null without one.
    weapon_item* noobe(bool working_only) const;
    // An add-on's loaded count; 0 for one that loads nothing.
    static u32 addon_loaded(const weapon_item& addon);
    // Only the installed attachments of kind `kind` work, and only with `on`.
    void turn_attach_item(u32 kind, bool on);
    // Every activated attachment hears that the firearm was dropped.
    void on_attacher_droped();
    using string_getter = const str_shared& (*)(const weapon_item&);
    using vector_getter = const _vec4<float>& (*)(const weapon_item&);
    // The text of the first activated attachment that has one, else
    // `fallback`.
    str_shared get_attach_inherited_string_value(string_getter get, const str_shared& fallback) const;
    // The value of the first activated attachment whose first three
    // components are all at least 0, else `fallback`.
    _vec4<float> get_attach_inherited_vector_value(vector_getter get, const _vec4<float>& fallback) const;
    // The muzzle light: the shooting record's, each field taken from the
    // first activated attachment that sets it (a type not 0xFFFF, a number
    // not -1, a text not empty, a colour without a negative component).
    // The muzzle light of every shot reads it.
    const shooting_light_data& light_data() const override;
    u32 installed_count() const { return installed_items.size(); }
    weapon_item* installed_item(u32 index) const;
    // The key an attachment's per-firearm records answer for: this
    // firearm's static-data id (0xFFFFFFFF before its record), which is the
    // identifier of their "weapon_sdata_key" text.
    u32 static_data_key() const { return params ? params->info.static_id : 0xFFFFFFFFu; }

    // ---- what the attachments choose (weapon_magazined_select.cpp) ----
    // The motion set of a state: an activated attachment's for this
    // firearm when the override rule finds one (attachments of priority
    // 255 answer as the walk reaches them; the best priority otherwise,
    // ties settled by variants and single kinds), else the firearm's own.
    const chud_item_container::motions_t* attached_state2_anim(u8 state) const;
    // The same rule over the attachments' camera tracks of a state; empty
    // when none answers.
    const str_shared& attached_state2_track(u8 state) const;
    // The hud turn names: the rule over the attachments' default records,
    // else the record's; empty without a view model.
    str_shared select_hturn() const;
    str_shared select_hturn_aim() const;
    str_shared select_hturn_lh() const;
    // Slots 1, 2, 3, 5, 6, 8 and 18 take a working attachment's sound, else
    // the first passive one's; an attachment that wants no echo silences
    // slot 3. The record's sound otherwise.
    const usound::sound* select_sound(u32 slot) const override;
    // The record's shot type, replaced by each activated attachment that
    // gives one (the last wins).
    u32 select_shoot_snd_type() const;
    // The shot's sound with the shot type (ai not 0) or the ignored type.
    virtual void on_play_snd_shoot(int ai, int voice_flag, int restart);
    virtual u32 get_unload_sound() const { return 12; }
    virtual void on_play_snd_unload();
    void on_play_snd_shell();
    // The particle set of a kind (1 flame, 2 hud flame, 3 smoke, 4 hud
    // smoke) of the first working attachment that has one, else the first
    // passive one's; empty for any other kind or none.
    virtual const str_shared& select_particles(u32 kind) const;
    const str_shared& flame_particles() const override;
    const str_shared& flame_particles_hud() const override;
    const str_shared& smoke_particles() const override;
    const str_shared& smoke_particles_hud() const override;
    // The view model's aim-track rates times every activated attachment's
    // positive one; 0 without a view model.
    float select_aim_track_accrue() const override;
    float select_aim_track_falloff() const override;
    // The first activated attachment's value for this firearm that is 0 or
    // more, else -1 (the class that reads it then takes its own).
    virtual float select_speed_turn() const;
    virtual float select_pressure_rotation_drop() const;
    virtual float select_spin_sens() const;
    virtual float select_track_barrel_spin_modifier() const;
    virtual float select_track_barrel_spin_max() const;
    virtual float select_heating_speed() const;
    virtual float select_after_shot_increase() const;
    // The pneumatic weapons' pressure per shot and over-pump loss per
    // second: the first activated attachment's value for this firearm that
    // is 0 or more, else -1 (the pneumatic weapon then takes its record's).
    virtual float pressure_shot_drop() const;
    virtual float pressure_overpump_drop() const;
    // False as soon as one activated attachment turns the over-pump hiss
    // off; true otherwise (also with none installed).
    bool need_update_ssss() const;
    // The first activated attachment's name that is not empty.
    virtual const str_shared& select_steam_particles() const;
    // The shot motion weights: the record's, times each activated
    // attachment's factor that is not negative; the survival factors only
    // in survival mode.
    float select_shot_weight() const;
    float select_aim_shot_weight() const;
    float select_track_shot_weight() const;

    // ---- the shot as the holder sees it (weapon_magazined_shot_anim.cpp) ----
    // Each shot: without a view model only the cartridges' pose; aiming in
    // or out plays no motion; the tube's shot (33) its gesture and camera
    // track; any other state the shot camera track, then the aimed, the
    // one-handed (36, 38, 40) or the plain shot gesture. With a view model
    // on_hud_shoot comes last.
    virtual void play_anim_shoot();
    // The bolt's shot motion in the tube's shot, else the cartridges' pose
    // and the view model's shot step.
    virtual void on_hud_shoot();
    // The state's motion set as a gesture of shot_channel at the shot
    // weight (the left hand's 56 plays 38's); the aimed one at the aimed
    // weight; the one-handed one on gc_shot_channel at 1.
    virtual void play_shot();
    virtual void play_aim_shot();
    virtual void play_gc_shot();
    void play_tube_shot(const str_shared& name);
    static constexpr u32 shot_channel = 17;
    static constexpr u32 gc_shot_channel = 18;
    // The shot camera tracks: the first activated attachment's list that
    // is not empty, else the firearm's own.
    using attack_tracks = u_vector16<shooting_weapon_data::camera_track_shot_info>;
    const attack_tracks& select_track_shot_info() const;
    // The first record whose body (crouched 1), weapon (aimed 1) and shot
    // (the burst's first 1, past num_shot_dispersed 2, else 0) conditions
    // hold (255: any) plays one of its numbered tracks at the track shot
    // weight, labelled "on_shot"; none plays nothing.
    void play_track_shot();

    // ---- idles and the left hand (weapon_magazined_shot_anim.cpp) ----
    // The first activated attachment's per-firearm set that has a name,
    // else the weapon's own.
    const motions_t& select_long_idle() const override;
    const motions_t& select_friend_idle() const override;
    const motions_t& select_idle_friend_run() const override;
    // The weapon's answer, and false as soon as one activated attachment's
    // per-firearm record says no.
    bool can_long_idle() override;
    // The left hand's record for the special slot: the first activated
    // attachment's, else the firearm record's; null for none.
    const weapon_magazined_static_params::left_hand_record* select_left_hand() const;
    // The left-hand motions of the item of `slot` (an installed
    // attachment's first, then the firearm's own), or null.
    const weapon_magazined_static_params::left_hand_record* left_hand_of(u32 slot) const;
    // With an owner, the record's motion set.
    void play_left_hand() override;
    // The gas mask's wipe, unless the item is busy: 36 while firing (5),
    // else 35, as the target state.
    void wish_gasmask_clear() override;
    // The mainspring motion: the first activated attachment's that the
    // model has, else the record's; 0xFFFF for none.
    u16 select_anim_oboyma_idle(urender::model* model) const;
    // Whether mechanism motions may play on the model: every magazine
    // weapon lets them.
    bool allow_newbs() const { return true; }
    // The cartridges' pose and bones after a show or a shot (view model,
    // else world model).
    virtual void update_on_show_anim(u32 loaded);
    virtual void update_on_shoot_anim(u32 loaded);
    // The mainspring pose frozen where `loaded` of the capacity leaves it.
    void update_oboyma_anim(u32 loaded) override;
    // Cartridge bone i shows exactly when capacity - min(loaded, capacity)
    // <= i < capacity (bones 0 to 54 only).
    void update_oboyma_visibility(u32 loaded) override;
    // The scope's ("ad_scope_bone") and the laser's ("ad_laser_bone")
    // attachment point shown or hidden with its children, on the view model,
    // else the world model; nothing for a point the model lacks.
    virtual void update_optika_visibility(int visible);
    virtual void update_laser_visibility(int visible);
    void attach_point_visibility(const str_shared& point, int visible);

    // ---- in line with the flags (weapon_attach_sync.cpp) ----
    static constexpr u32 check_items_delay = 64;
    // The check "weapon_magazined:e_check_weapon_items" due
    // check_items_delay ms from now (an earlier one is dropped).
    void update_trade_sets();
    // Every installed attachment that is activated and loose goes back to
    // its point, its key pending meanwhile.
    void update_weapon_items();
    // An installed attachment without a level template of its key, or that
    // its firearm no longer takes, is destroyed (its key pending removal);
    // then the missing kinds are cloned.
    void e_check_weapon_items();
    // Each kind of the record's "weapon_items_spawner" that is not
    // installed is cloned from the level's template of its key. A key
    // without a template stops the pass ("# please save your level!").
    void reclone_weapon_items();
    // The level's step after its items are in place.
    void e_on_apply_items() override { reclone_weapon_items(); }
    // Every installed attachment is destroyed; the check follows as a
    // frame callback.
    void e_destroy_weapon_items();
    virtual void call_attacher_spawner();
    void on_attacher_spawner() {}
    // The first of the level's items ("weapon_items_link") whose static
    // key is `key`; null without a level or such an item.
    static uobject* level_template(u32 key);
    bool has_installed(u32 key) const;

    // ---- fields, in order ----
    u32 barrel = 0;
    u32 magazine = 0;
    // Fire driven by a visual script.
    bool script_fire = false;
    bool ignore_ammo = false;
    bool need_crosshair_flag = false;
    bool ui_render = false;
    // Raised while the firearm works on an attachment's ammunition.
    bool attach_ammo = false;
    u64 attachments = 0;
    ccartridge current_cartridge;
    bool shot_request = false;
    u32 queue_length = 0;
    u32 shot_num = 0;
    u32 burst_min = 0, burst_max = 0;
    u32 pause_min = 0, pause_max = 0;
    u32 next_burst_time = 0;
    bool tube_flag = false;
    // Fire point, direction and side of the current burst's first shot.
    _vector start_pos = {0, 0, 0, 1}, start_dir = {0, 0, 1, 0}, start_right = {1, 0, 0, 0};
    // The fire step traces its shots (set whenever the level data loads).
    bool shots_enabled = true;
    // The magazine was taken out by the "clip_out" tag and is not back.
    bool clip_out = false;
    // "ad_magazine_2" was set when the clip was taken out.
    bool clip_out_second = false;
    // The weapon_item children, in the order they were added; only
    // add_attaches adds to it (installed_item relies on that).
    u_vector<object_ref> installed_items;
    // Static-data keys of the attachments being attached or removed.
    u_vector<u32> adding_keys, removing_keys;
    // What light_data combined last (the game thread's, as the weapon).
    mutable shooting_light_data light_cache;
    // The linked ammunition box (saved as its entity id).
    object_ref ammo_item;
    // The spare flag of the active record, kept for the file.
    bool spare_flag = false;
    bool script_unlimited = false;
    // The loaded count script unlimited ammunition remembered; 0xFFFFFFFF
    // while off.
    u32 unlim_ammo_real = 0xFFFFFFFF;
    // Kept for the file only.
    u32 buff_ammo_total = 0;
    // The editor's values: the designer's loaded count, the cartridges the
    // taker's reserve gets, the add-ons' (launcher, shotgun) and the add-on
    // choice.
    u32 ammo_balance = balance_unset;
    u32 carried_ammunition = 0;
    u32 addon_ammunition[2] = {0, 0};
    u32 noobe_subj = 0;

    // The most bullets one shot fires ("buck_shot" x ammo_to_fire).
    static constexpr u32 shot_bullet_cap = 256;
    // The cartridge's flag bit of a shot that spends nothing.
    static constexpr u16 no_spend_flag = 1u << 4;
    // The cartridge's flag bit of ammunition unlimited while a reserve lasts.
    static constexpr u16 unlimited_while_reserve_flag = 1u << 3;
    // Attachment flags of the two magazines.
    static constexpr u64 magazine_1_flag = u64(1) << 10;
    static constexpr u64 magazine_2_flag = u64(1) << 11;

    // A view model is held, or a player's weapon can make one; an NPC's
    // weapon or one without a holder has none.
    bool has_view_model() const;

protected:
    // The view model as a firearm's, made first when there is none; null
    // while the record gives none.
    cweapon_magazined_hud_item* firearm_view() const;
    // The holder is the level's player (igame_level::player).
    bool owner_is_level_player() const;
    // The owner player's box of the current key; null without one.
    weapon_ammo* owner_box() const;
    // The player's statistic of an event on the box of the weapon's
    // ammunition: kind ammunition type | 0x80, at the engine's time.
    static void ammo_statistic(cplayer& player, const weapon_ammo& box, u8 category, u32 amount);
    // The reload's return to rest, for classes whose own motions end a
    // reload (the flamethrower's gauge).
    void anim_reload_switch() { reload_end(); }

private:
    enum magazined_call : u32 {
        call_on_special_action,
        call_soft_destroy_on,
        call_do_update_textures,
        call_on_magazine_check,
        call_update_weapon_items,
        call_e_check_weapon_items,
        call_e_destroy_weapon_items,
        call_on_attacher_spawner
    };
    serializable_callback magazined_callback(magazined_call target);
    void magazined_call_later(magazined_call target, u32 delay);
    // Removes every pending entry of its call targets, timers and frame
    // callbacks.
    void cancel_magazined_calls();
    bool magazined_cancel(magazined_call target);
    // The reload key's press and release (31, and 32 in this class).
    bool reload_key(u32 flags);
    // Both reload entries; `empty` picks the empty reload's tag and motion.
    void enter_reload(bool empty);
    // The reload's return to rest.
    void reload_end();
    // The reload motion, or the short one entering `clip_state`.
    void play_reload(const chud_item_container::motions_t& short_set, u8 clip_state, bool empty);
    // In tube mode stopping aim or fire asks for the tube's rest (31);
    // false outside it.
    bool stay_in_tube();
    // A short press: reload when it can, else nothing.
    void reload_on_release(bool modifier);
};
