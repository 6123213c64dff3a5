#pragma once
// dagger: the throwing knife. The player carries knives as one item whose
// unit count is the number of knives: a hand weapon (weapon) with a
// first-person view model (dagger_hud_item) that is also a thrown missile
// (missile_weapon), in that order of bases. The class registry makes the
// pair as "WEAPON_DAGGER".
//
// In the hand (dagger.cpp): the fire button (29) raises the knife into the
// aimed pose (states 2, 3) and its release throws one knife at the
// "event_throwing_hit" tag; the aim button (30) stabs in a combo of up to
// three strikes (67, 69, 71 with the recoveries 68, 70): presses during the
// first stab queue the second and third. Aim pressed while aimed cancels
// (72). A stab is one short bullet with the knife's melee values, hit type
// 5 and the cartridge's material (the game material "knife"). Each of the
// knife's own states (67-72) plays the view model's motion of its name
// ("melee_combo1", "melee_combo1_end", "melee_combo2", "melee_combo2_end",
// "melee_combo3", "aim_cancel"): its end moves the combo on, and a stab's
// motion carries the "event_melee_hit" tag. A view model without the motion
// ends the state after 100 ms, as for any missing motion. The target
// state's bit 7 belongs to the base and is masked off wherever the knife
// compares it. While a friend stands in front the target is driven to
// state 1 and presses are refused.
//
// The throw (dagger_throw.cpp): every throw goes through the network
// core's throw event; net_throw takes one unit off, the holder keeps a
// copy with the rest, and the knife that flies holds one. It flies with the
// missile part's flight for at most 3000 ms, hits with type 3, sticks into
// what it strikes (into walls through the saved call target
// "dagger:do_on_pin_to_static" 120 ms later) and lies there until a player
// with room in the knife slot picks it up: its units join the knives he
// carries, or it becomes the carried knife item.
//
// Record (dagger_params.cpp): the weapon's, the missile part's, then the
// knife's 23 keys: "anim_fast_attack", six sounds, four time-tag names,
// "dispersion", "max_in_slot", "ammo_class" (a name up to version 26, a
// u32 after) with its cartridge section, the three melee values, four
// camera tracks and "fly_parts". The knife has no level keys of its own;
// its saved state ends with whether a wall pin is still pending and that
// pin's record. "max_in_slot" is the most knives its slot holds (slot_max_num).
//
// Threads: the thread that updates the knife runs its input, state machine
// and throw; the network core's throw event and the timer queue's call
// target come on the game thread. The flight's own lock is the missile
// part's (missile_weapon.h); the stab's bullet goes to the bullet server,
// which takes its own.

#include "core/archive/serializable_callback.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/throwables/ccartridge.h"
#include "game/throwables/missile_weapon.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_hud_item.h"
#include "sound/sound.h"

class u_archive;

// The knife's parameter record, one per (class id, static-data id).
// Loaded on the class registry's loading thread; read-only afterwards.
struct dagger_static_params : weapon_static_params, missile_weapon_static_params {
    using motions_t = weapon_static_params::motions_t;
    // "ammo_class" is a name up to this version, a u32 after.
    static constexpr u16 last_named_ammo_class = 26;
    static constexpr const char* track_type = "camera_track, str_shared";

    motions_t anim_fast_attack;
    // Stored only: "snd_draw", "snd_holster", "snd_attack_1".
    usound::sound snd_draw, snd_holster, snd_attack_0, snd_attack_1, snd_fast, snd_melee_attack;
    str_shared event_throwing_hit, event_melee_hit, event_throw_knife, show_knife;
    // Stored only.
    float dispersion = 0;
    // The most knives the slot holds.
    u32 max_in_slot = 0;
    u32 ammo_class = 0xFFFFFFFF;
    // Its material is the game material "knife" (0xFFFF without one).
    ccartridge cartridge;
    float melee_power = 0;
    float melee_impulse = 0;
    float melee_distance = 0;
    str_shared track_throw_in, track_throw_out, track_melee, track_fast;
    str_shared fly_parts;

    // The weapon's and the missile part's blocks (each with the version),
    // then the knife's keys in file order and the derived values.
    void load(u_archive& in, u16 version);
    // The same values in the same order; "ammo_class" always as its u32.
    void save(u_archive& out) const;
    // The index of the game material "knife" in the library; 0xFFFF
    // without it.
    static u16 knife_material();
};

// The knife's first-person view model: the hands and the knives they show.
// One per record, lent to one knife at a time (object_manager_hud).
// Threads: the game thread.
class dagger_hud_item final : public weapon_hud_item {
public:
    static constexpr u16 no_bone = 0xFFFF;

    struct static_params : weapon_hud_item::static_params {
        // The knife in the hand (a locator of the view model's model).
        u16 weapon_knife_bone = no_bone;

        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
        void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
    };

    explicit dagger_hud_item(const gtl::intrusive_ptr<urender::model>& hud_model) : weapon_hud_item(hud_model) {}

    const static_params& own_params() const { return *static_cast<const static_params*>(params); }

    // How many knives are shown (0 hides the knife), then the knife bone.
    void visible_items(u8 count);
    // The knife bone hidden with its children, and shown again while any
    // knife is.
    void update_visibility();
    // The knife leaves the hand.
    void hide_active_dagger();

    u8 shown_count = 0;

private:
    void set_knife_visible(bool visible);
};

class dagger : public weapon, public missile_weapon {
public:
    using static_params = dagger_static_params;
    using object_ref = uobject::object_ref;
    using uobject::params;

    enum estate : u8 {
        e_idle = 0,
        e_friend_idle = 1,
        e_aiming = 2,
        e_aim = 3,
        e_aiming_out = 4,
        e_showing = 12,
        e_hiding = 13,
        e_hidden = 14,
        e_fast_drop = 29,
        e_no_hud_drop = 44,
        e_melee_combo1 = 67,
        e_melee_combo1_end = 68,
        e_melee_combo2 = 69,
        e_melee_combo2_end = 70,
        e_melee_combo3 = 71,
        e_aim_cancel = 72,
    };
    static constexpr u32 action_fire = 29;
    static constexpr u32 action_aim = 30;
    static constexpr u32 action_swallowed = 31;
    static constexpr u32 press = 1;
    // Flags without the press bit.
    static constexpr u32 release = 0;
    // The target state's bit that belongs to the base.
    static constexpr u8 target_mask = 0x7F;
    // Weapon sound slots of the stabs, the throw and the melee attack.
    static constexpr u32 sound_stab = 1;
    static constexpr u32 sound_throw = 2;
    static constexpr u32 sound_melee = 9;
    static constexpr u32 stab_hit_type = 5;
    static constexpr u32 thrown_hit_type = 3;
    static constexpr u32 flight_limit_ms = 3000;
    static constexpr u16 knife_group = 8;
    // The most knives the view model shows a count of.
    static constexpr u32 max_shown = 255;
    static constexpr const char* pin_target = "dagger:do_on_pin_to_static";

    dagger();
    ~dagger() override;

    const static_params& record() const { return *static_cast<const static_params*>(uobject::params); }
    // The view model held now; null without one.
    dagger_hud_item* view() const;
    // The view model held, or borrowed now when the container may; null
    // when neither.
    dagger_hud_item* view_or_create();

    // ---- in the hand (dagger.cpp) ----------------------------------------
    bool action(u32 kind, u32 flags, u32 key) override;
    void update_fsm() override;
    void do_state_switch(u8 state, int flag) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    void aim_start() override;
    void aim_end() override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void deactivate() override;
    void fast_activate() { do_state_switch(e_fast_drop, 1); }
    void prepare_no_hud_drop() override { do_state_switch(e_no_hud_drop, 1); }
    void prepare_no_hud() override { start_fast_track(); }
    void switch2_no_hud() override { start_fast_track(); }
    void no_hud_drop() override { on_throw(); }
    void play_anim_idle(bool) override {}
    void play_anim_hide() override {}
    void left_hand_end() override {}
    void on_hud_item_init() override;
    void on_hud_item_deinit() override;
    void on_after_hud_item_destroy() override;
    bool is_hidden() const override;
    bool is_triggered(int flags, int) const override { return (flags & 0x4000) != 0; }
    bool need_crosshair() const override { return true; }
    bool need_fire_bones() const override { return false; }
    bool allow_sprint() const override { return true; }
    bool is_LH_busy() const override { return true; }
    u32 slot_priority() const override { return 0; }
    const str_shared& debug_name() const override { return name(); }
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}

    // The stab: one short bullet from the holder's fire point.
    void on_melee_hit();
    // The throw request: the other knife of the slot (else this one) goes
    // through the network core's throw event.
    void on_throw();
    // Entry of the quick throw.
    void on_fast_drop();
    // A camera track on the view model (none without one or a name).
    void track_play(const str_shared& track);
    // The knives the view model shows: those carried, at most
    // "max_in_slot" + 1 (and 255).
    void update_visibility();

    // ---- the throw and the flight (dagger_throw.cpp) ---------------------
    using missile_weapon::can_be_thrown;
    bool can_be_thrown(const uobject* thrower, int f0, int f1, int f2, int f3, int f4) const override;
    void net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>& angles, u32 time,
                   int f0, int f1, int f2, int f3, int keep_units, float speed) override;
    // The copy made for the holder keeps the knives left: this one, fired
    // from the hand, holds one.
    void on_was_cloned() override;
    // The stored throw matrix when net_throw took one, else the missile
    // part's frame turned a quarter turn about the throw.
    void calc_startup_mat(_matrix& out, int& check, const _vector& position) const override;
    void on_before_independent(const object_ref& parent, const parent_context& context) override;
    void on_before_child(const object_ref& parent, const parent_context& context) override;
    void on_after_attach(const object_ref& parent, const parent_context& context) override;
    void on_after_detach(const object_ref& parent, const parent_context& context) override;
    void update_xform(u32 dt, _matrix& xform) override;
    void update_renderable(uscheduler_spu::renderstate& state) const override;
    u32 update_type() const override { return weapon::update_type() | missile_weapon::update_type(); }
    float net_priority() const override;
    bool hit(hit_info& h) override;
    bool slow_on_contact_filter(const object_ref& other) override;
    _vector spatial_sector_point() const override;
    u16 collision_group() const override { return knife_group; }
    u32 missile_hit_type() const override { return thrown_hit_type; }
    bool allow_non_penetrable(uobject* target) const override { return target && target->dcast_lamp(); }
    gtl::weak_ptr<uobject> hit_initiator() const override;
    serializable_callback on_pin_to_static_cb() override;
    void do_on_pin_to_static() { on_pin_to_static(); }

    // ---- the item ---------------------------------------------------------
    using missile_weapon::can_be_taken;
    bool can_be_taken(const cplayer* player, int a, int& reason, int b, u32 c) const override;
    // Nothing while the holder's knife slot holds slot_max_num() knives,
    // or for a user without an inventory.
    void use_begin(const object_ref& user) override;
    bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet) override;
    void on_item_take(int) override { on_missile_take(); }
    void show_useless_item() override;
    s32 get_price() const override;
    u32 ui_type() const override { return record().ui.ui_type; }
    u32 units() const override { return count < 0 ? 0u : u32(count); }
    void units(u32 value) override { count = s32(value > 0x7FFFFFFFu ? 0x7FFFFFFFu : value); }
    bool useful() const override { return weapon::useful() && units() != 0; }
    u32 slot_max_num() const override { return uobject::params ? record().max_in_slot : 0xFFFFFFFFu; }
    u32 missile_slot() const override { return u8(slot); }
    bool get_missile_loot(const cplayer* player, float& factor) const override { return get_loot(player, factor); }
    dagger* dcast_dagger() override { return this; }
    missile_weapon* dcast_missile_weapon() override { return this; }

    // ---- persistence ------------------------------------------------------
    void on_load_static_data() override;
    using missile_weapon::load_dynamic;
    using missile_weapon::save_dynamic;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The weapon's and the missile part's saved state, then whether a wall
    // pin is still pending and its record.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void unload_dynamic() override;

    // The flying knife's particles, from "fly_parts"; none without.
    gtl::intrusive_ptr<urender::model> fly_particles;
    // The throw matrix net_throw took from the holder's arms.
    _matrix stored_throw = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    bool has_stored_throw = false;

private:
    u8 target() const { return u8(target_state() & target_mask); }
    void start_fast_track();
    void play_stab(const char* label);
    // The view model's motion of one of the knife's own states.
    void play_own_motion(u8 state);
    bool fly_particles_playing() const;
};
