#pragma once
// dynamite: the hand grenade. A hand weapon (weapon) that is lit with a
// lighter and thrown, a thrown missile while it flies (missile_weapon) and
// an explosive with a fuse (cexplosive), in that order of bases. Its
// parameters are dynamite_static_params (dynamite_params.h).
//
// In the hand (dynamite.cpp): a press of fire (action 29) or aim (30) in
// idle aims at state 69; the state machine goes 0 -> 67 (lighting, the
// fuse lit at the "event_fire" tag) -> 69 (held lit); releasing fire aims
// at 70, aim at 71 (the throw motions, the grenade leaving the hand at
// "event_throw"); with another grenade carried the hand goes 72 -> 0. A lit
// grenade put away is thrown when its hide motion ends.
//
// The throw (dynamite_throw.cpp): the next carried unit takes the fuse and
// the throw matrix and flies; every throw goes through the network core's
// throw event and comes back as net_throw. The flight's start matrix and
// spin come from the three presets (1 fire, 2 aim, 3 launched).
//
// The fuse (dynamite_fuse.cpp): touch and water blasts at the end of the
// flight, hits that may set it off, death, and the explosion sent as use
// event 5 so that it starts through net_explode.
//
// The scripted throw (dynamite_scripted.cpp): a script or an NPC's brain
// throws the grenade at an entity or a cover; once it leaves the hand the
// grenade is carried there kinematically along "motion_5m" (or
// "motion_5m_up" for a target above it) and, set to blow on touch, blows
// on landing.
//
// The view model (dynamite_hud_item.h) shows the grenade in the hand, the
// lighter's flame between the lighting motion's lighter tags and the fuse
// burning from the moment it is lit until the throw, plays the camera
// tracks and gives the throw's start point; without one the hand runs all
// the same, without those calls.
//
// Threads: the thread that updates the grenade runs its input, state
// machine and throw; the timer queue's call targets and the network
// core's serial step come on the game thread. The flight's own lock is the
// missile part's (missile_weapon.h).

#include "animation/skeleton/variant.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/throwables/grenades/dynamite_params.h"
#include "game/throwables/explosive.h"
#include "game/throwables/missile_weapon.h"
#include "game/weapons/weapon.h"
#include "uRender/lights/light_proxy.h"

class dynamite_hud_item;

class dynamite : public weapon, public missile_weapon, public cexplosive {
public:
    using static_params = dynamite_static_params;
    using object_ref = uobject::object_ref;
    static constexpr u32 no_time = cexplosive::no_time;
    // The object's record pointer; the missile and explosive parts reach
    // their parts of the same record through their own.
    using uobject::params;

    // The grenade's states beyond the weapon's.
    enum estate : u8 {
        e_idle = 0,
        e_hiding = 13,
        e_hidden = 14,
        e_fast_drop = 29,
        e_no_hud_drop = 44,
        e_prepare_attack = 67,
        e_attack_idle = 68,
        e_attack_lit = 69,
        e_attack_0 = 70,
        e_attack_1 = 71,
        e_throw_done = 72,
    };
    // Input actions and their press and release flags.
    static constexpr u32 action_fire = 29;
    static constexpr u32 action_aim = 30;
    static constexpr u32 press = 1;
    static constexpr u32 release = 2;
    // The weapon sound slots of lighting and the two throws.
    static constexpr u32 sound_prepare_attack = 10;
    static constexpr u32 sound_attack_0 = 1;
    static constexpr u32 sound_attack_1 = 9;
    // A throw event's fuse time above this keeps the grenade's own deadline.
    static constexpr u32 max_net_fuse = 29999;
    // The collision group of a flying grenade.
    static constexpr u16 grenade_group = 8;
    // net_priority while burning or flying, and otherwise.
    static constexpr float priority_active = 5.0f;
    static constexpr float priority_idle = 1.0f;

    // The call targets registered at start-up, in this order.
    static constexpr const char* call_targets[] = {
        "dynamite:on_vs_throw",        "dynamite:on_vs_land",        "dynamite:do_on_explode",
        "dynamite:do_on_real_explode", "dynamite:do_on_explode_end", "dynamite:do_stop_light",
        "dynamite:do_on_pin_to_static",
    };

    dynamite();
    ~dynamite() override;

    const static_params& record() const { return *static_cast<const static_params*>(params); }

    // ---- the world object ------------------------------------------------
    // The first live one of the thrower, the explosive part's source (or
    // its owner), the holder and the grenade itself.
    object_ref hit_initiator() const override;
    void on_load_static_data() override;
    void unload_dynamic() override;
    // Level data: the bases', then "box_value"; saved state: the bases',
    // then "_throw_xform", "_box_value", "_launch_timer" (time left),
    // "flags0" and "_last_part_time". A damaged throw pose reads as the
    // grenade's own place.
    using missile_weapon::load_dynamic;
    using missile_weapon::save_dynamic;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void update_xform(u32 dt, _matrix& xform) override;
    u32 update_type() const override;
    float net_priority() const override;
    bool hit(hit_info& h) override;
    bool die(const hit_info& h) override;
    // A nearby blast pushes the grenade with its own force field values.
    void on_explosion(const _vec3<float>& center, float radius, float power, float velocity, u32 time) override;
    using missile_weapon::can_be_taken;
    using missile_weapon::can_be_thrown;
    bool can_be_taken(const cplayer* player, int a, int& reason, int b, u32 c) const override;
    // A grenade the player cannot take: the HUD shows its throwing slot full.
    void show_useless_item() override;
    // Taken: the missile part's take, then the HUD hears of the grenades
    // that came to the holder.
    void on_item_take(int flag) override;
    // Dropped: marked as a thrown object is (object_flag::net_relevant).
    void on_item_drop() override;
    // The game's ammunition price of the grenade's interface type.
    s32 get_price() const override;
    // The record's interface type (its price and icon key).
    u32 ui_type() const override { return record().ui.ui_type; }
    // Drawn on its holder while another item is active: only while it
    // holds units and its record draws it (the "flags" bit, or a holder
    // attach point).
    bool draw_inactive() const override;
    // The box counter, and whether it ran out.
    u32 box_curr() const { return box_value; }
    void box_curr(u32 value) { box_value = value; }
    bool ready_for_something() const override { return box_curr() == 0; }
    void ready_for_something(int value) override { box_curr(u32(value == 0)); }
    bool can_be_thrown(const uobject* thrower, int on_hide, int keep_matrix, int preset2, int no_fuse,
                       int launched) const override;
    void net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>& angles, u32 fuse_left,
                   int on_hide, int keep_matrix, int preset2, int no_fuse, int launched, float velocity) override;
    void net_explode(const object_ref& actor) override;
    bool attack_data(object_ref& who, u32& deadline) const override;
    bool enter_to_water(const hit_info& h) override;
    bool exit_from_water(const hit_info& h) override;
    // A script explodes a live grenade that has not exploded yet.
    void vs_explode(const vs::iaction_explode* action, const serializable_vs_callback& callback) override;
    // The missile part's unit count; useful while it holds any.
    u32 units() const override { return count < 0 ? 0u : u32(count); }
    void units(u32 value) override { count = s32(value > 0x7FFFFFFFu ? 0x7FFFFFFFu : value); }
    bool useful() const override { return weapon::useful() && units() != 0; }
    // The item part's loot answer, and the item's slot.
    bool get_missile_loot(const cplayer* player, float& factor) const override { return get_loot(player, factor); }
    u32 missile_slot() const override { return slot; }
    dynamite* dcast_dynamite() override { return this; }
    // A taken missile joins the stack of its kind the taker carries.
    bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet) override
    {
        return missile_weapon::before_item_take(taker, a, b, info, quiet);
    }
    missile_weapon* dcast_missile_weapon() override { return this; }
    cexplosive* dcast_cexplosive() override { return this; }
    void on_before_child(const object_ref& parent, const parent_context& context) override;
    void on_before_independent(const object_ref& parent, const parent_context& context) override;

    // ---- the hud container ------------------------------------------------
    // The registered kinds take their record's view model (object_hud);
    // a grenade of no kind has none.
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    // The view model held now; null without one.
    dynamite_hud_item* view() const;
    // Made if it can be, the grenade bone shown and the burn stopped; then
    // the weapon's activation.
    bool activate() override;
    // The weapon's; then the view model learns whether this is a throw
    // without it (state 44) and where it hangs ("attach_hud_loc").
    void on_hud_item_init() override;
    const str_shared& debug_name() const override { return name(); }
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // Sound slots 10, 1 and 9 are the grenade's lighting and throws.
    const usound::sound* select_sound(u32 kind) const override;
    void on_animation_end(const str_shared& name, s32 tag) override;

    // ---- in the hand (dynamite.cpp) --------------------------------------
    bool action(u32 kind, u32 flags, u32 key) override;
    void update_fsm() override;
    void do_state_switch(u8 state, int flag) override;
    void deactivate() override;
    void switch_state_idle(int flag) override;
    bool is_item_busy() const override;
    bool can_deactivate() const override;
    bool need_crosshair() const override { return in(e_fast_drop); }
    bool need_fire_bones() const override { return false; }
    // Put away, no state, or fired from the hand and not yet released.
    bool is_hidden() const override;
    void friend_in() override;
    void friend_out() override;
    void play_anim_idle(bool force) override;
    void fast_activate() { do_state_switch(e_fast_drop, 1); }
    // Without the view model: the camera track "track_throw0" on a player
    // owner; readied for a throw, state 44; the throw.
    void switch2_no_hud() override;
    void prepare_no_hud() override { switch2_no_hud(); }
    void prepare_no_hud_drop() override { do_state_switch(e_no_hud_drop, 1); }
    void no_hud_drop() override { (void)throw_dynamite(0, 0, 0); }
    // ---- what a flamethrower's fire spot asks of it (weapon_flamethrower) --
    // The flame it leaves burns its explosive data's "flame_time" ms (-1
    // before its record is loaded).
    s32 explosion_time_life() const override
    {
        if (!cexplosive::data)
            return -1;
        const u32 life = cexplosive::data->flame_time;
        return life > 0x7FFFFFFFu ? 0x7FFFFFFF : s32(life);
    }
    // Held, it is thrown as its no-hud drop throws it.
    void throw_item() override { (void)throw_dynamite(0, 0, 0); }
    // Lights the fuse unless it burns already or the grenade exploded;
    // `update_matrix` first takes the throw matrix from the hand.
    void check_timer(int update_matrix);
    // check_timer(1), then the aim-button throw's motion and sound.
    virtual void attack_idle();
    virtual void play_attack1();
    // The view model's burn starts (a remote charge has none).
    virtual void start_hud_burn();
    bool throw_on_hide() const { return m_throw_on_hide; }

    // ---- the throw (dynamite_throw.cpp) ----------------------------------
    // Starts a throw: 1 when started, 0 when refused.
    int throw_dynamite(int on_hide, int keep_matrix, int no_fuse);
    // Picks the grenade that flies (another carried unit, else this one)
    // and hands it the fuse and the throw matrix; not from the inventory,
    // the picked one leaves the hand.
    void do_throw_dynamite(dynamite*& thrown, int from_inventory, int keep_state, int update_matrix, int preset2,
                           int no_fuse, float velocity, int flag);
    // The throw matrix from the holder (or the grenade), its start point
    // the player's pending throw position when "use_player_throw_pos" lets
    // it, else the holder's centre.
    void update_throw_matrix();
    // The player holding this grenade gives up his pending throw position
    // (only with "use_player_throw_pos"): true and the point, once.
    bool use_player_throw_pos(_vector& out) const;
    // Leaves the hand: the missile part's counted throw (not counted when
    // `flag`), then the throw state 70 or 71.
    void throw_me(const object_ref& thrower, int preset2, int no_fuse, float velocity, int flag);
    // The flight's start matrix: the preset's rotation applied to the
    // throw matrix's, at its start point.
    void calc_startup_mat(_matrix& out, int& check, const _vector& position) const override;
    // The rotation of an angle triple as the throw event carries it.
    static _matrix rotation_of_angles(const _vec3<float>& angles);

    // ---- the scripted throw (dynamite_scripted.cpp) ----------------------
    // Throws the grenade at `target`, an entity or a cover that is alive:
    // 1 when the throw started, 0 (nothing changed) for any other target.
    int vs_throw_me(const uskeleton::variant& target);
    // Carries the thrown grenade to its target along the scripted motion.
    // A physics body that is not kinematic yet is made so first, and the
    // flight retried 1 ms later through the timer queue.
    void on_vs_throw();
    // The end of the scripted motion: the body dynamic again, and a grenade
    // set to blow on touch blows now.
    void on_vs_land();
    // on_vs_throw when a scripted target is set; whether it was.
    bool check_vs_start();
    // Whether vs_target holds an entity or a cover that is alive.
    bool has_vs_target() const;
    // Detached on the way to a scripted target, the grenade flies there.
    void on_after_detach(const object_ref& parent, const parent_context& context) override;
    // A grenade on its way to a scripted target stays kinematic.
    bool kinematic_on_detach() const override;
    // The holder keeps a copy, except of a grenade thrown by a script.
    bool need_clone() const override { return !has_vs_target(); }
    serializable_callback on_vs_throw_cb();
    serializable_callback on_vs_land_cb();

    // ---- the fuse (dynamite_fuse.cpp) ------------------------------------
    bool explode_on_touch() const override;
    void end_flying(const _vector& normal, int in_water) override;
    u16 collision_group() const override { return grenade_group; }
    void explode(const object_ref& initiator) override;
    void do_explode() override;
    bool need_rnd_frags() const override { return record().need_rnd_frags; }
    // The explosive part's, then the camera track and the screen particles.
    void on_before_explosion() override;
    // The explosive part's end (the grenade goes), and the track stopped.
    void on_after_explosion() override;
    // An explosion stage hit: the screen particles again once the
    // cooldown has passed (never with a cooldown of all ones).
    void on_stage_hit();

    // ---- screen particles (dynamite_explosion.cpp) ----------------------
    // The player's screen particles of this explosion, when it is within
    // "dist_exp_particles" of the player.
    void play_expl_particles();
    // The delay of screen particles `distance` away at the speed
    // dist / msec; 0 when either is 0 (no speed).
    static u32 expl_particles_delay(float distance, float dist_exp_particles, u32 dist_exp_particles_msec);
    // The blast's direction seen from the player, degrees in [-180, 180),
    // 0 ahead and positive to the right, each heading kept in 16 bits.
    static float expl_particles_angle(const _vector& to_grenade, const _vector& forward);

    // Sends use event 5 (explode) through the network core.
    void on_explode();
    // Flying, or carried along a scripted (kinematic) flight.
    bool ai_flying() const;
    // A fuse deadline set and not yet reached.
    bool fuse_burning() const;
    // The engine time in ms.
    static u32 now_ms();
    serializable_callback on_explode_cb() override;
    serializable_callback on_real_explode_cb() override;
    serializable_callback on_explode_end_cb() override;
    serializable_callback stop_light_cb() override;
    serializable_callback on_pin_to_static_cb() override;

    // ---- the burning fuse (dynamite_burn.cpp) ----------------------------
    void update_state(u32 dt) override;
    void update_renderable(uscheduler_spu::renderstate& state) const override;
    void on_create_model() override;
    // burn_bone from "burn_light_bone" of the grenade's skeleton.
    virtual void burn_bone_load();
    // The burn particles, light and sound start at the burn bone.
    virtual void start_burn();
    // They follow the flight while the light is on.
    void update_burn();
    // Unless `keep`, playing sparks are handed to the level to die out;
    // the light goes off and the rest stops.
    void stop_burn(int keep);

    // ---- fields ----------------------------------------------------------
    gtl::intrusive_ptr<urender::model> burn_particles;
    gtl::intrusive_ptr<urender::model> burn_particles_constr;
    gtl::intrusive_ptr<urender::light_proxy> burn_light;
    usound::sound burn_sound;
    // Where the burn effects sit.
    _matrix burn_xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    u16 burn_bone = missile_weapon::no_bone;
    // Rows i, j, k and the start point c.
    _matrix throw_xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Engine ms until which a launched grenade does not blow on touch.
    u32 launch_time = 0;
    bool launched = false;
    bool touch_armed = false;
    // The box counter; all ones for none.
    static constexpr u32 box_none = 0xFFFFFFFF;
    u32 box_value = box_none;
    // Engine ms of the last screen particles of its explosion.
    u32 last_part_time = 0;
    // The target of a scripted throw: an entity (kind 8) or a cover (9);
    // empty when none.
    uskeleton::variant vs_target;

protected:
    bool m_throw_on_hide = false;
    // A hand motion through the view part ("disable_hud_anim": none).
    void play_hand_motion(const motions_t& set);

private:
    bool hangs_on_owner() const;
    void create_burn_effects();
    void calc_burn_matrix();
    bool burn_light_on() const;
    void play_prepare_attack();
    void play_attack0();
    void play_fast_drop();
    // The quick throw's throw tag, or its motion's end without one: the
    // grenade leaves, the hand is hidden, and the holder's hands hear of
    // the slot's end.
    void end_fast_drop();
    // "track_throw0" on a player owner.
    void play_throw_track();
    void play_idle(u8 state);
};

class iai_fuses;

// The grenades' fuses as the AI's perception reads them
// (ai/memory/perception_view.h): the end of a dynamite's burning fuse, its
// deadline, and whether a thrown one still flies (ai_flying). Installed by
// the game at start-up as g_ai_fuses.
iai_fuses& ai_fuse_views();
