#pragma once
// weapon: the world object of every hand weapon and hand-thrown item, and
// the base of the firearms. It is, in this order of bases, an inventory
// item that lives in the world (inventory_item_object), a shooting object
// (cshooting_object: its shot records and fire locators), the holder of a
// first-person view model (chud_item_container: a weapon_hud_item) and an
// operable item (operable_item: the current, busy, target and input state
// bytes of the weapon's states).
//
// Here: how a weapon is composed and destroyed, what it keeps in the level
// (dynamic data) and in a saved game (active data), how the attachment
// points of its models are hidden, showing and hiding it in the hands
// (activate, deactivate), being attached to an owner and released, the
// view-model hooks, drawing with its attachments, its physics group, the
// call targets it registers and its small queries. Its parameters are
// weapon_static_params (weapon_params.h), shared by every weapon of a kind.
//
// States (u8): 0 idle, 1 friend idle, 2 aiming, 3 aim, 4 aiming out, 5-8
// fire and aimed fire, 9-11 reloads, 12 showing, 13 hiding, 14 hidden, 16-18
// time, 35-43 left-hand states, 59-62 left-hand time, 127 none.
//
// Behaviour lives in three more units: weapon_actions.cpp (fire, aim and
// left-hand requests, the gates of a shot, the shot hooks and the fire
// positions), weapon_fsm.cpp (the state machine) and weapon_anims.cpp (the
// state motions and the sounds).
//
// Threads: the thread that updates the weapon (centity.h) runs actions,
// the state machine and the sounds; the timer queue's calls come on the
// game thread. fire_deps is the exception: any thread may read the fire
// positions, and whichever reader finds them out of date recomputes them
// under fire_deps_lock (see fire_deps_frame).

#include <atomic>
#include <initializer_list>

#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/threading/mutex.h"
#include "game/items/inventory_item_object.h"
#include "game/items/operable_item.h"
#include "game/throwables/cshooting_object.h"
#include "game/weapons/weapon_params.h"
#include "objects/base/chud_item.h"
#include "sound/sound.h"
#include "vEdiroz/engine/cengine.h"

class human;
class inventory;
class macheta;
class weapon;
class weapon_hud_item;

// Told of every change of a weapon's state (script triggers of weapon
// states register themselves in the weapon's state_listeners).
class weapon_state_listener {
public:
    virtual ~weapon_state_listener() = default;
    virtual void on_weapon_state(u8 old_state, u8 new_state) = 0;
    // The weapon is being destroyed: the listener must forget it (it is
    // out of the list already).
    virtual void on_weapon_gone(weapon& gone) = 0;
};

// Where shots and shells leave a weapon in one engine frame: the fire and
// shell transforms (rows i, j, k, then the position c) and the points and
// axes taken from them.
struct firedeps {
    _matrix fire_xform;
    _matrix shell_xform;
    _vector fire_point;
    _vector fire_direction;
    _vector fire_side;
    _vector shell_point;
    _vector fire_point_2;
    _vector fire_direction_2;
};

// The names of the weapon states that have one, in table order (two states
// share "e_fire" and "e_aimed_fire"), ending with "eweapon_states_max".
struct weapon_state_token {
    const char* name;
    u8 value;
};
inline constexpr u32 weapon_state_token_count = 35;
extern const weapon_state_token weapon_state_tokens[weapon_state_token_count];

// Per component a - b of two angle triples, each angle taken into
// [-pi, pi) first and the difference brought into [-pi, pi).
_vec3<float> angles_difference_signed(const _vec3<float>& a, const _vec3<float>& b);

// The world matrix that points a laser lamp at `position` along the fire
// direction `fire` (normalised here, with one refinement step of the
// reciprocal square root); false, leaving `out`, for a direction shorter
// than 1e-7 (fire positions start at zero).
bool laser_lamp_matrix(const _vector& fire, const _vector& position, _matrix& out);

// The per-shot weapon numbers that the object model asks a weapon for
// (uobject::get_static_weapon_params).
struct e_static_weapon_params {
    float values[6] = {};
    u32 valid = 0;
};

class weapon : public inventory_item_object,
               public cshooting_object,
               public chud_item_container,
               public operable_item {
public:
    using static_params = weapon_static_params;

    static constexpr u8 no_slot_left = 255;
    static constexpr u32 slot_none = 255;
    // The flag of an attachment kind above 34.
    static constexpr u32 attach_kind_count = 35;
    // The call targets registered for the timer queue, by name.
    static constexpr const char* call_targets[] = {
        "weapon:friend_idle_on", "weapon:friend_idle_off", "weapon:on_use_replace", "weapon:play_echo_sound"};

    weapon();
    ~weapon() override;

    const static_params& weapon_record() const { return *static_cast<const static_params*>(params); }
    // The flag of attachment kind `id` (0 above 34).
    static u64 get_attach_flag(u32 id);

    // ---- the weapon's own virtual operations, in slot order ----
    virtual bool activate();
    virtual void deactivate();
    virtual void unload_magazine(int a, int b) { (void)a, (void)b; }
    virtual u32 ammo_loaded() const { return 0xFFFFFFFF; }
    virtual u32 ammo_sdata_key() const { return 0xFFFFFFFF; }
    virtual u32 golden_ammo_sdata_key() const { return 0xFFFFFFFF; }
    virtual inventory_item* ammo_item() const;
    virtual void one_shot_check();
    bool action(u32 kind, u32 flags, u32 key) override;
    virtual void stop_aiming();
    virtual void stop_firing();
    virtual bool need_aim_toggle() const;
    virtual bool activated_LH() const { return in(43) || (in(37) && target_state() == 1); }
    virtual bool forbid_nightvision() const;
    bool one_shot_weapon() const override;
    virtual void action_fire_start(bool quiet);
    virtual void action_fire_end(bool friend_idle, bool quiet);
    virtual void action_aim_start(bool quiet);
    virtual void action_aim_stop(bool friend_idle, bool quiet);
    virtual bool can_update_target() const;
    virtual void to_lean_left_idle() {}
    virtual void to_lean_right_idle() {}
    virtual void to_lean_up_idle() {}
    virtual void to_lean_left_attack() {}
    virtual void to_lean_right_attack() {}
    virtual void to_lean_up_attack() {}
    virtual void to_idle_from_lean() {}
    virtual float lean_factor(float f) const { return f; }
    virtual bool is_triggered(int a, int b) const { return (void)a, (void)b, false; }
    virtual bool check_triggered(int a, int b, int c, int d) const { return (void)c, (void)d, is_triggered(a, b); }
    // The timer display: target 17 from 0 or 1, 60 from 37; back to 0 from
    // 16 or 17, to 37 from 59 or 60.
    void time_start() override;
    void time_end() override;
    bool hud_left_hand() const override { return is_left_hand(); }
    // Enters a state: fire ends when leaving 5, 7 or 28, the state is
    // stored, its entry action runs and, when it changed, the listeners
    // are told (old, new).
    void do_state_switch(u8 state, int flag) override;
    // The plain switch (no entry action, no listener): 127 enters 0.
    virtual void do_hack_state(u8 state) { operable_item::do_state_switch(state == no_state ? 0 : state, 1); }
    virtual void switch2_idle(bool force) { play_anim_idle(force); }
    virtual void switch2_hiding();
    virtual void switch2_fire() {}
    virtual void switch2_hidden();
    virtual void on_hidding_end() {}
    virtual void switch2_reload() { fire_end(); }
    virtual void switch2_reload_empty() { fire_end(); }
    virtual void switch2_LH();
    virtual void switch2_no_hud();
    virtual void switch_LH2_idle();
    virtual void switch_idle2_lh() { do_state_switch(37, 1); }
    virtual void switch_lh2_idle() { (void)left_hand_out(); }
    virtual void play_left_hand() {}
    // Whether the left-hand item goes without a hud idle (the left hand
    // leaves); the firearms also enter the leaving state.
    virtual bool left_hand_out();
    virtual bool lh2_fp() { return weapon::left_hand_out(); }
    void left_hand_end() override;
    virtual void play_anim_idle(bool force);
    virtual void play_anim_friend_idle();
    virtual void switch2_showing();
    virtual void play_anim_show();
    virtual void play_anim_hide();
    virtual void play_anim_lin_left_idle() {}
    virtual void play_anim_lin_right_idle() {}
    virtual void play_anim_lin_left_attack() {}
    virtual void play_anim_lin_right_attack() {}
    virtual bool can_kill() const { return true; }
    virtual bool ready_to_kill() const { return in(0) || in(5); }
    virtual bool is_firing() const;
    virtual bool solid_firing() const;
    virtual void check_empty_click() {}
    virtual bool need_crosshair() const;
    virtual void on_owner_hit() {}
    virtual bool can_left_hand(u32 slot, bool check_reload) const;
    virtual void on_empty_click() {}
    // The loot factor of a take (the magazine weapons scale their rounds).
    virtual void update_balance(float& factor) { (void)factor; }
    // The player script's unlimited-ammunition switch.
    virtual void vs_unlimited_ammo(bool on) { (void)on; }
    // One step toward the target state (nothing in 14).
    void update_fsm() override;
    virtual bool is_vs_fire() const { return false; }
    // The view model's shooting part, made first when there is none and
    // one is wanted; null without view model.
    cshooting_object* so_hud_item() override;
    // Its model, then its playing muzzle flame.
    void update_renderable(uscheduler_spu::renderstate& state) const override;
    virtual bool hud_enabled() const { return hud_item() != nullptr; }
    virtual bool is_left_hand_fire(u8 state) const { return state == 36 || state == 38 || state == 40 || state == 41; }
    virtual bool is_left_hand_out() const { return in(39) || in(40); }
    virtual bool is_left_hand_state() const { return in(37); }
    virtual bool need_fire_bones() const { return true; }
    virtual bool prepare_to_fire() const { return false; }
    // The first name of the state in weapon_state_tokens; empty for none.
    virtual str_shared state_name(u8 state) const;
    virtual bool deactivated() const { return in(14); }
    bool is_hidden() const override { return in(14) || in(no_state); }
    virtual bool is_hiding() const { return in(13) || in(42); }
    virtual bool is_cb_waiting() const { return is_hiding() || in(12); }
    // A show or put-away motion runs whose end the holder's hands hear of
    // (the time display's put-away, 62, goes on into 42).
    bool hands_motion_running() const { return is_cb_waiting() || in(62); }
    // The kind reports the end of its show and hide motions to the
    // holder's hands itself (the machete's own steps).
    virtual bool reports_own_hands_motions() const { return false; }
    virtual bool is_shoot_sound(u32 kind) const { return kind == 1 || kind == 2; }
    virtual u32 get_echo_sound_id() const { return 3; }
    virtual u32 weapon_anim_type() const { return 0; }
    virtual void update_oboyma_anim(u32 ammo) { (void)ammo; }
    virtual void update_oboyma_visibility(u32 ammo) { (void)ammo; }
    // The crosshair distance for the rangefinder (times the player's
    // rangefinder_coef); the magazine weapon shows it.
    virtual void update_rangefinder(u32 value) { (void)value; }
    virtual void set_attaches() {}
    virtual uobject* get_laser() const { return nullptr; }
    virtual bool is_aimed() const { return in(3) || in(7) || in(8); }
    virtual bool is_reloading() const;
    virtual bool net_aiming() const;
    virtual void aim_start();
    virtual void aim();
    virtual void aim_end();
    virtual void on_aim_start() {}
    virtual void on_aim_end() {}
    virtual bool sp_can_switch_fire() const { return false; }
    // In a single-player game only when sp_can_fire allows it, and for a
    // network player other than the local one: while the view model's
    // "move_speed" is below 4.3.
    virtual bool can_fire() const;
    virtual bool sp_can_fire() const { return false; }
    virtual bool lh_can_fire() const;
    virtual void switch_state_idle(int flag);
    virtual void switch_aim_reload2_idle(int flag, float time);
    // A hud motion started with `tag` ended: first by the tag, then by the
    // state reached.
    void on_animation_end(const str_shared& name, s32 tag) override;
    virtual bool net_pump() const { return false; }
    virtual void net_pump(bool value) { (void)value; }
    virtual bool net_add() const { return false; }
    virtual void net_add(bool value) { (void)value; }
    // The fire positions of this frame, refreshed first (see
    // update_fire_dependencies_internal).
    _vector current_fire_point(int force) override
    {
        refresh_fire_deps(force);
        return fire_deps.fire_point;
    }
    _vector current_fire_direction(int force) override
    {
        refresh_fire_deps(force);
        return fire_deps.fire_direction;
    }
    _matrix particles_xform() override
    {
        refresh_fire_deps(1);
        return fire_deps.fire_xform;
    }
    _matrix shell_xform() override
    {
        refresh_fire_deps(1);
        return fire_deps.shell_xform;
    }
    _vec3<float> parent_vel() const override { return lin_vel(); }
    // Around a shot: the owner hears of a shot near the camera, the shot's
    // particles and light start, and a human owner counts it.
    virtual void fire_trace(const _vector& point, const _vector& direction, const _vector& side, int unused);
    virtual void reload() {}
    virtual void weapon2_reload() {}
    virtual void stop_shooting();
    // The plain weapon's shot: it enters the fire state the target asks
    // for (firearms fire their rounds from here).
    void fire_start() override;
    // The dispersion of the next shot: the base times `factor` and the aim
    // factor while aiming, plus what shots have added, within the record's
    // bounds (the lower bound winning).
    virtual float fire_dispersion(float factor) const;
    float fire_dispersion(bool) const { return fire_dispersion(1.0f); }
    // The record's bullet, its power and impulse scaled by an NPC shooter's
    // level-data coefficients.
    void on_get_shot_params(weapon_params& out) const override;
    void on_hud_item_init() override;
    void on_hud_item_deinit() override;
    virtual bool noobetube_visible() const { return false; }
    virtual bool noobegun_visible() const { return false; }
    virtual bool bayonet_visible() const { return false; }
    virtual bool laser_visible() const { return false; }
    virtual void on_cannot_fire() {}
    virtual bool can_deactivate() const;
    virtual bool is_queue() const { return is_firing(); }
    virtual bool can_switch_state() const;
    virtual u16 item_priority() const { return weapon_record().item_priority; }
    virtual void friend_in();
    virtual void friend_out();
    virtual bool long_fire() const { return false; }
    virtual void wish_gasmask_clear() {}
    virtual bool wish_pump() const { return false; }
    virtual bool action_left_hand(u32 slot, int unused);
    // The queue of special slots the left hand takes next (weapon_use.cpp):
    // a slot is appended, the oldest dropped when three are queued; 255
    // removes the first queued slot.
    virtual void special_slot_target(u32 slot);
    virtual void clear_special_targets() { special_targets.clear(); }
    // With a special item: a left-hand weapon is busy unless the item is in
    // its no-hud idle, any other exactly then. Without: busy while a
    // left-hand slot is set (its item is not there yet).
    virtual bool special_item_busy() const;
    // A new counted reference to the parent (null without one).
    virtual object_ref owner() const { return parent; }
    virtual const chud_item_container::motions_t* state2_anim(u8 state) const;
    virtual str_shared state2_anim_str(u8 state) const;
    virtual str_shared state2_track(u8 state);
    virtual float select_aim_track_accrue() const { return 0; }
    virtual float select_aim_track_falloff() const { return 0; }
    virtual const usound::sound* select_sound(u32 kind) const;
    virtual const chud_item_container::motions_t& select_long_idle() const { return weapon_record().anim_idle_long_prefix; }
    virtual const chud_item_container::motions_t& select_friend_idle() const { return weapon_record().anim_idle_friend; }
    virtual const chud_item_container::motions_t& select_idle_friend_run() const
    {
        return weapon_record().anim_idle_friend_run;
    }
    virtual void first_empty_click(u8 value) { m_first_empty_click = value; }
    virtual bool can_long_idle();
    virtual void net_reloads() {}
    // The holder (the owner player) lowers its weapon near friends.
    virtual bool is_friend_idle() const;
    virtual void reset_queue() {}
    void track_queue(u16 id) override;
    virtual const str_shared& seq_idle() const { return weapon_record().seq_idle; }
    virtual u64 attach_flags() const { return weapon_record().attach_flags; }
    // Whether attach_flags() hold the flag of the kind (kinds 0 to 34; any
    // other kind is refused), or of a kind of the list.
    bool check_attach_enable(u32 kind) const override;
    bool check_attach_enable_vec(const u_vector<u32>& kinds) const override;
    const matrix_43T& trade_att_offset() const override { return weapon_record().trade_offset; }
    virtual const str_shared& trade_cam_track() const { return weapon_record().trade_camera_track; }

    // ---- the inventory item's queries ----
    virtual bool is_left_hand() const;
    virtual bool is_time() const { return in(16) || in(17) || in(18) || in(59) || in(60); }
    bool is_item_busy() const override;
    bool check_ammo_for_player() const override;
    virtual bool ignore_difficulty_flag() const { return ignore_difficulty; }
    virtual const str_shared& idle_comp_track() const { return str_shared::empty; }
    virtual void stop_comp_track() {}
    virtual void on_draw_ui() {}
    virtual bool allow_sprint() const;
    virtual bool allow_run() const { return !in(2) && !in(4) && !is_aimed(); }
    virtual bool allow_jump() const { return allow_run(); }
    virtual u32 slot_priority() const { return 0xFFFFFFFF; }
    virtual u32 cost() const { return weapon_record().cost; }

    // ---- the operable item ----
    inventory_item* dcast_inventory_item() override { return this; }

    // ---- the hud container ----
    const chud_item_container::static_params* hud_params() const override { return &weapon_record(); }
    bool hud_visible() const override;
    // A time tag of a hud motion: the first of the record's six tag names
    // that matches picks the inventory's operation on the left-hand slot.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;

    // ---- the world object ----
    void dlc_model_name(const str_shared& name) override { m_dlc_model_name = name; }
    const str_shared& dlc_model_name() const override { return m_dlc_model_name; }
    void dlc_hud_model(const gtl::intrusive_ptr<urender::model>& model) override { m_dlc_hud_model = model; }
    const gtl::intrusive_ptr<urender::model>& dlc_hud_model() const override { return m_dlc_hud_model; }
    object_ref hit_initiator() const override;
    bool scale_allowed() const override { return false; }
    bool get_static_weapon_params(e_static_weapon_params& out) const override;
    // The view model's fire matrix once it is valid, else the weapon's own
    // transform with unit axes.
    void shoot_xform(_matrix& out) const override;
    void on_load_static_data() override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // The item's step, the hud's, the state machine, the long idle, then
    // visibility and the shooting part.
    void update_state(u32 dt) override;
    // A bullet of this weapon flew past the camera at `point`.
    using uobject::on_my_bullet_fly_by;
    void on_my_bullet_fly_by(const _vector& point);
    bool allow_reload_use(const cplayer*) const override { return false; }
    bool is_enemy(const uobject*) const override { return true; }
    weapon* dcast_weapon() override { return this; }
    weapon_magazined* dcast_weapon_magazined() override { return nullptr; }
    virtual macheta* dcast_macheta() { return nullptr; }
    chud_item_container* dcast_chud_item_container() override { return this; }
    uobject* container_object() override { return this; }
    operable_item* dcast_operable_item() override { return this; }
    void on_create_model() override;
    void add_child(uobject* child, const parent_context& context) override;
    void on_before_child(const object_ref& parent, const parent_context& context) override;
    void on_before_independent(const object_ref& parent, const parent_context& context) override;
    void on_after_child(const object_ref& parent, const parent_context& context) override;
    bool update_renderable_attaches(uscheduler_spu::rcommit_list& list, int i, int j, const uobject* self,
                                    bool async) const override;
    void create_physics_shell(int kind, u16 group, const u_vector16<str_shared>& fixed_bones,
                              const _matrix* pose) override;

    // Hides the world model's attachment points, then lets the view model
    // (made now when one is wanted) hide its own.
    void update_visibility();
    // The owner player's nearest item is worth picking up (see weapon.cpp).
    bool nearest_rui() const;
    weapon_hud_item* view_model() const;
    // Removes every pending timer entry of the four call targets.
    void cancel_call_targets();
    // The methods of the call targets, in the order of call_targets.
    void friend_idle_on();
    void friend_idle_off();
    void on_use_replace();
    void play_echo_sound();

    // ---- actions (weapon_actions.cpp) ----
    void force_aim_stop(bool friend_idle, bool quiet);
    void try_aim_start();
    bool check_left_hand(u32 slot) const;
    bool mp_mode() const;
    // Recomputes fire_deps at most once per engine frame: with force 0
    // only when never computed, otherwise when computed in another frame.
    void update_fire_dependencies_internal(int force);
    // The check every reader makes first: fire_deps of this frame is
    // complete (see fire_deps_frame) and read without the lock.
    void refresh_fire_deps(int force)
    {
        if (fire_deps_frame.load(std::memory_order_acquire) != s32(engine.frame()))
            update_fire_dependencies_internal(force);
    }
    // The fire point, direction and side after a forced refresh, which a
    // living owner's aim assist may change.
    void calc_fire_params(_vector& point, _vector& direction, _vector& side);
    // Aims the lamp attached at the laser point ("ad_laser_bone") along
    // the fire direction while the player holds the weapon; a fire
    // direction shorter than 1e-7 leaves the lamp as it is.
    void update_laser();
    bool action_fire(int on);
    u8 net_fire(u8 kind);
    void crosshair_auto_aim(int start, int hold) const;
    // The owner body (when it is one) hears that a melee attack starts.
    void notify_melee_src() const;
    void notify_reload();
    bool is_running() const;
    bool is_sprinting() const;
    // The owning player leaves a sprint; true when it was sprinting.
    bool sprint_out() const;
    // The ammunition check after a shot or a load: the owning local
    // player's on_ammo_check (nothing for another owner).
    void on_ammo_check() const;
    // A flame hit at `point`: the owner player leaves a fire spot there
    // with its item of static-data key `key` (nothing for another owner).
    void make_fucking_hell(const _vector& point, u32 key) const;
    bool left_hand() const { return true; }
    // The owner when it is a human (null otherwise).
    human* owner_human() const;
    // The owner when it is a player (null otherwise).
    cplayer* owner_player() const;
    bool owner_is_local_player() const;

    // ---- the state machine (weapon_fsm.cpp) ----
    void add_state_listener(weapon_state_listener* listener);
    void remove_state_listener(weapon_state_listener* listener);
    void notify_state(u8 old_state, u8 new_state);
    void activate_friend_idle();
    void deactivate_friend_idle();
    void reset_friend_idle();
    void switch2_friend();
    void to_friend_mode();
    void restore_after_changing();
    void vs_out_flames();
    void on_movement_changed(u32 code);

    // ---- motions and sounds (weapon_anims.cpp) ----
    void play_anim_hide_lh();
    void play_anim_long_idle();
    void stop_anim_long_idle();
    bool vs_long_idle();
    void switch2_aim_in();
    void switch2_aim_out();
    void switch2_hiding_lh(bool time_flag);
    void switch2_gasmask();
    void switch_lh2_fp();
    void switch2_flame_in();
    void switch2_flame_idle();
    void switch2_flame_out();
    void switch2_change_special();
    const chud_item_container::motions_t* select_anim(u8 state) const { return state2_anim(state); }
    str_shared select_anim_str(u8 state) const { return state2_anim_str(state); }
    str_shared select_track(u32 state) { return state2_track(state == 0xFFFFFFFF ? current_state() : u8(state)); }
    // Sets a named animation parameter of the view model.
    void anim_param(const str_shared& name, float value) { hud_anim_param(name, value); }
    // Starts the set's motion on a bone part of the view model (the world
    // model without one), flagged 0x10, its speed times `speed`.
    void play_bone_part_motion(const chud_item_container::motions_t& motions, u16 bone_part, float speed);
    // Plays sound kind `kind` in its slot (0 .. 18, more where a class
    // grows the table); nothing for a kind past the slots, or one without
    // a sound.
    void play_sound(u32 kind, u32 event_type, int voice_flag, int restart, const char* tag, float value);
    void play_snd_show();
    // A state motion: the set (or named motion) with the tag, through the
    // hud container; the name played.
    str_shared play_state_motion(const chud_item_container::motions_t* set, s32 tag);

    // ---- use and special items (weapon_use.cpp) ----
    // A player's use of the weapon on the ground: begin arms the replace
    // timer ("weapon:on_use_replace" after weapon_replace_interval), end,
    // use and take remove it and send the use event their case calls for
    // (1 use_end, 2 begin and end, 3 replace, 4 begin and take); alt only
    // takes the user. Without the take flag begin and alt do nothing.
    void net_use_begin(const object_ref& user) override;
    void net_use_alt(const object_ref& user) override;
    void net_use_use(const object_ref& user) override;
    void net_use_end(const object_ref& user) override;
    void net_use_take(const object_ref& user) override;
    void net_use_replace(const object_ref& user) override;
    // The applied use events (the network core's serial step).
    void use_begin(const object_ref& user) override;
    void use_end(const object_ref& user) override;
    // Nothing for a user that is no player or has no inventory.
    void use_replace(const object_ref& user) override;
    void use_take(const object_ref& user) override;
    // False without the user's inventory; reload_use is the weapon's
    // allow_reload_use while the active item is busy; `third` is not
    // written.
    bool prepare_for_use(const object_ref& user, int& reload_use, int& ok, int& third) const;
    // The reason is 0, then the inventory item's answer.
    bool can_be_taken(const cplayer* player, int a, int& reason, int b, u32 c) const override;
    // The same kind of item, a weapon with the same tube and gun shown and
    // the same attachment flags.
    bool is_equal_item(uobject* item) const;
    void notify_busy(bool busy) override;
    bool need_notify_busy_for() const override;
    inventory_item* special_item() const;
    bool special_item_idle() const;
    void special_item_deactivate();
    void activate_special_item();
    bool can_change_special_item(u32 slot) const;
    void change_special_item(u32 slot);
    void change_special_item_no_weapon(u32 slot);
    // The first queued special slot, 255 for none.
    u32 special_slot_target() const { return special_targets.empty() ? slot_none : special_targets[0]; }
    void update_special_target() { left_hand_slot = special_slot_target(); }
    inventory_item* find_keepsakes(int special) const;
    void destroy_keepsakes();

    // ---- fields, in order ----
    str_shared m_dlc_model_name;
    gtl::intrusive_ptr<urender::model> m_dlc_hud_model;
    bool ignore_difficulty = false;
    u8 m_first_empty_click = 0;
    bool long_idle_playing = false;
    bool activation_flag = true;
    bool unloading_on_drop = false;
    u8 aim_latch = 0;
    bool _was_aiming = false;
    u16 track_queue_id = 0xFFFF;
    gtl::weak_ptr<uobject> use_user;
    u_hvector<usound::sound, weapon_data::sound_count> sounds;
    // The engine frame of fire_deps (-1: never). Written under
    // fire_deps_lock by whichever thread refreshes, with release after
    // fire_deps; read with acquire without the lock: a stamp equal to the
    // current frame means fire_deps is complete and not written again in
    // this frame.
    std::atomic<s32> fire_deps_frame{-1};
    _vec3<float> long_idle_pos = {0, 0, 0};
    u32 left_hand_slot = slot_none;
    u_hvector<u32, 3> special_targets;
    threading::spin_lock fire_deps_lock;
    float long_idle_time = 0;
    // Told in list order; the game thread adds and removes.
    u_vector<weapon_state_listener*> state_listeners;
    // Written under fire_deps_lock; see fire_deps_frame.
    firedeps fire_deps;

    // The owner player's inventory; null for any other holder.
    ::inventory* owner_inventory() const;

protected:
    bool in(u8 state) const { return current_state() == state; }
    bool input_in(std::initializer_list<u8> states) const;
    bool listed(const weapon_state_listener* listener) const;
    // The inventory item in left_hand_slot (null without slot or inventory).
    inventory_item* left_hand_item() const;
    // The owner's is_friend_idle (0 without a player owner).
    bool player_friend_idle() const;
    // Enters the state through do_state_switch(state, 1).
    void switch_to(u8 state) { do_state_switch(state, 1); }
    void entry_action(u8 state, int flag);
    void do_tag_end(s32 tag);
    void do_state_end();
    // The show or hide motion ended: the holder's hands take their next
    // step (inventory_item_object::inventory_step), unless the kind tells
    // them itself.
    void report_hands_motion_end();
    // The call targets by their place in call_targets.
    enum call_target : u32 { call_friend_idle_on, call_friend_idle_off, call_on_use_replace, call_play_echo_sound };
    // Queues the call target on the timer queue `delay` ms from now.
    void call_later(call_target target, u32 delay);
    // Removes its pending entries; true when one was pending.
    bool cancel_call(call_target target);
    bool target_in(std::initializer_list<u8> states) const;
    bool state_in(std::initializer_list<u8> states) const;
};
