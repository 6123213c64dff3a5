#pragma once
// The player: the human body the user controls.
//
// cplayer stands on the human body (human.h), with its network input queue
// (cnet_input) and as a listener of the camera manager's track events. It
// owns the always-carried items (player_items), its camera target, the
// entity links of what it carries, the difficulty and the balance values of
// the current one, the movement state word and the small answers read from
// it, and both saved layers: the level placement (load_dynamic, carried
// from level to level) and the save-game state (load_active). The class
// parameters are cplayer::static_params (game/player/player_static_params.h);
// the code is in game/player/.
//
// Life: the class manager constructs it, calls _construct (the brain, the
// human part, the listener registration) and current_params; the level
// loads its placement, a save its state; unload_dynamic between levels.
//
// Threads: the game thread, except the update, which the scheduler runs on
// a pool worker beside the game thread's own updates, under the player's
// update lock: another object's update that reads or changes the player
// takes that lock too (the ladder's step holds it throughout, a mounted gun
// copies the transform and the health under it). The difficulty is the
// network core's (net_core.h).

#include <memory>

#include "core/archive/serializable_callback.h"
#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "core/math/urandom.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_identifier.h"
#include "core/threading/mutex.h"
#include "network/cnet_input.h"
#include "objects/base/human.h"
#include "objects/base/ublender.h"
#include "objects/base/uobject.h"
#include "objects/vs/player_triggers.h"
#include "sound/sound.h"
#include "vEdiroz/game/camera_manager.h"

class gasmask;
class heap;
class hit_stats;
class inventory;
class lamp;
class inventory_item;
class player_items;
class charger;
struct engine_camera;
struct player_pickup;
struct pickup_choice;
struct frustum;
struct luminosity_query;
namespace uspatial {
struct rq_result;
}
namespace vs {
class block;
class itrigger_player_state;
}
namespace urender {
class font;
}

// The bits of the player's movement state word (cplayer::state_real).
namespace player_state {
inline constexpr u32 forward = 0x1;
inline constexpr u32 back = 0x2;
inline constexpr u32 left = 0x4;
inline constexpr u32 right = 0x8;
inline constexpr u32 moving = forward | back | left | right;
inline constexpr u32 crouch = 0x10;
// The walk modifier: moving without running.
inline constexpr u32 walk = 0x20;
inline constexpr u32 jump = 0x40;
inline constexpr u32 fall = 0x80;
inline constexpr u32 soft_landing = 0x100;
inline constexpr u32 hard_landing = 0x200;
inline constexpr u32 ladder = 0x400;
inline constexpr u32 sprint = 0x800;
inline constexpr u32 sprint_held = 0x1000;
} // namespace player_state

// The bits of the active layer's three flag bytes.
namespace player_flags0 {
inline constexpr u8 pad_moving = 1u << 0;
inline constexpr u8 pad_walk = 1u << 1;
inline constexpr u8 tired_for_sprint = 1u << 2;
inline constexpr u8 sprint_damage_block = 1u << 3;
inline constexpr u8 ignore_cam_rot = 1u << 4;
inline constexpr u8 invert_mouse = 1u << 5;
inline constexpr u8 script_move = 1u << 6;
inline constexpr u8 rnd_ctrls = 1u << 7;
} // namespace player_flags0
namespace player_flags1 {
inline constexpr u8 use_in_progress = 1u << 0;
inline constexpr u8 use_second = 1u << 1;
inline constexpr u8 use_key_held = 1u << 2;
inline constexpr u8 use_key_released = 1u << 3;
inline constexpr u8 gasmask_lock = 1u << 4;
inline constexpr u8 spend_filters = 1u << 5;
inline constexpr u8 friend_idle_wait = 1u << 6;
inline constexpr u8 filter_option = 1u << 7;
} // namespace player_flags1
namespace player_flags2 {
inline constexpr u8 movement_a = 1u << 0;
inline constexpr u8 movement_b = 1u << 1;
inline constexpr u8 lowered_for_friend = 1u << 2;
inline constexpr u8 delay_time_on = 1u << 3;
inline constexpr u8 civil_torch = 1u << 4;
inline constexpr u8 pickup_disabled = 1u << 5;
inline constexpr u8 sprint_track_off = 1u << 6;
} // namespace player_flags2

class cplayer : public human, public cnet_input, public itrack_event_listener {
public:
    // The class parameters (game/player/player_static_params.h): the
    // human's record, then the player's own fields.
    struct static_params;
    // The network snapshot: the body's position, heading and head pitch,
    // then how lit the player is (0..10) and its health (0..1) (code in
    // game/player/cplayer_network.cpp).
    struct network_params {
        base_npc::network_params body;
        float luminosity = 0;
        float health = 0;

        // The body blended, then both values; 0 when the body's blend fails.
        int interpolate(const network_params& a, const network_params& b, float f, u32 ta, u32 tb, u32 t);
        // The body extrapolated; both values of the newer sample.
        int extrapolate(const network_params& a, const network_params& b, float f, u32 ta, u32 tb, u32 t);
    };
    static constexpr float light_range = 10.0f;
    // The body's state (8 bytes), then the luminosity (luminocity(0)) and
    // the health as one byte each. Read and written on the main thread
    // after the game half (network_interp.h).
    void save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const;
    // False, the snapshot untouched, for a short or damaged state.
    bool load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                      network_params& out);
    // A value of 0..range on the wire: ((v + 0.001) / (range + 0.002001))
    // x 255 + 0.5, truncated; back as b x (range + 0.002001) / 255 - 0.001,
    // within 0..range.
    static u8 net_byte(float value, float range);
    static float net_value(u8 stored, float range);
    // -1 without a network player record; 4 while alive; the body's once
    // dead.
    float net_priority() const override;
    // What the player sends of its head: the body's while its first-person
    // view is not shown; else the camera's view, turned from the weapon in
    // the hands to the crosshair point when that lies more than 2 m from
    // the weapon.
    void net_head_angles(float& pitch, float& yaw) const override;
    // The player's own counters, kept whole (the state word carries their
    // low bits).
    u8 net_shots() const override { return shots_fired; }
    void net_shots(u8 value) override { shots_fired = value; }
    u8 net_shots_delta(u8 value) const override { return u8((value - shots_fired) & 0x7); }
    u8 net_reloads() const override { return reloads_done; }
    void net_reloads(u8 value) override { reloads_done = value; }
    u8 shots_fired = 0;
    u8 reloads_done = 0;
    // The pitch and yaw of the view from `from` to `point`; false (nothing
    // written) for a point within 2 m of it.
    static bool net_aim_angles(const _vec3<float>& from, const _vec3<float>& point, float& pitch, float& yaw);
    // The network player's record marked by a team mate's call-out, while
    // it and its record's entity live (network games only).
    object_ref player_enemy_mp() const override;
    // A team mate's call-out on `object` reached this player: a supply
    // point (reaction types 1 medkit, 2 ammunition) or an enemy, which
    // becomes the marked enemy; the voice says so (danger activities 57,
    // 56, 58).
    using uobject::net_apply_use_info;
    void net_apply_use_info(uobject* object, u8 value);
    gtl::weak_ptr<uobject> marked_enemy;

    cplayer();
    // Leaves the camera manager's track-event listeners.
    ~cplayer() override;
    cplayer* dcast_cplayer() override { return this; }
    cnet_input* dcast_cnet_input() override { return this; }

    // ---- construction and levels ----
    // The brain (a player_brain_unit), the human part, then the player
    // joins the game camera manager's track-event listeners.
    iconstructable* _construct() override;
    // The class manager attaches the record (the items add no part yet)
    // and the balance bytes of the current difficulty follow it.
    void current_params(const static_params& record);
    // The record attached by current_params; null before.
    const static_params* player_params() const { return m_params; }
    // Between levels: the links and the body go, every sound of the player
    // stops, the health particles are cleared, and the level lets go of it
    // as its player (and, as its view, the gas-mask screen values).
    void unload_dynamic() override;
    void e_on_before_save() override {}
    // The transient movement and input state back to its start.
    void clear_state(int);
    void on_track_event(const str_shared& name) override { last_track_event = name; }
    // The camera step, once a frame (game/player/player_cameras.h): the
    // view reaches "r_view_distance"; the camera set, when the player has
    // one (it is viewed), updates at the eyes with the head's angles, the
    // lock is checked, the look of the frame's length turns the head
    // (mouse_inert_update), the set updates again and its view goes to the
    // camera manager (update_external).
    virtual void update_cameras(u32 delta_ms);
    // The last camera-track event heard (the player's behaviour reacts).
    str_shared last_track_event;

    // ---- saved layers ----
    // The placement: the reset, then "reviving", the human part, the items'
    // part, "tired_for_sprint", the six links ... "seen_weapon_items"; then
    // the placement's set-up (lean, sounds, the level's player in single
    // play, the difficulty from network property 300).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The save-game state: the human part, then (unless the level's name
    // holds "dlc_") "_survival_mode" and the items' part, the three flag
    // bytes, the camera target and the fields to "_vs_new_fast_drop_slot".
    // Timers are kept as the time left.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // Whether the level running now changes the active layer's shape.
    static bool dlc_level();
    // Picks the worn watch: the second kind in survival mode.
    void load_survival_mode(bool on);
    player_items& items() const { return *m_items; }

    // Balance values of the current difficulty, in steps of 1/128: the
    // factor of the player's bullets on NPCs, of hits from friends on the
    // player, and of the loot the player takes.
    static float balance(u16 steps) { return float(steps) / 128.0f; }
    u16 wound_power = 128;
    u16 friendly_fire_damage = 128;
    u16 loot = 128;
    // The factor of the loot that serves as money.
    u16 loot_money = 128;

    // ---- what ammunition boxes tell the player ----
    // A box of gold (ammunition type 5) the player carries holds `count`.
    virtual void notify_gold(u32 count);
    // The HUD saw money ammunition taken: `value` is its units with bit 31
    // set, for the player's money listeners (they come with the player's
    // devices; until then nothing listens).
    virtual void notify_money(u32 value);
    // A dry shot, or a reload asked without any ammunition: the HUD shows
    // the ammunition (game/player/cplayer_devices.cpp).
    virtual void on_empty_weapon_fire();
    // A picked-up box merged `count` cartridges into `carried`: the HUD
    // shows it (game/player/player_hud_hooks.cpp).
    virtual void hud_on_ammo_taken(const inventory_item* carried, u32 count);
    // The ammunition check: the active magazine weapon's cartridges carried
    // and loaded, to the ammunition listeners (nothing without one).
    virtual void on_ammo_check();
    // The active magazine weapon's cartridges: of its ammunition carried
    // (0 when it takes none) and loaded; false without such a weapon.
    bool active_ammo_counts(u32& carried, u32& loaded) const;
    virtual void on_money_changed();
    // Ammunition was taken while the active item uses ammunition: the
    // ammunition-ready listeners hear it when golden ammunition is ready.
    virtual void on_take_ammo();
    // An item was activated: the ammunition-ready listeners hear it.
    virtual void on_item_activate();

    // Changes the player's money (the inventory's; the flag is passed on).
    virtual void money_change(u32 amount, u8 flag);
    // Whether the current difficulty's record has its ranger flag.
    virtual bool ranger_difficulty() const;

    // The parts of a difficulty's balance record that prices read: the base
    // of the filter price growth and the weapon and ammunition price
    // factors, unsigned fixed point with 7 fraction bits (128 is 1).
    struct balance_set_rec {
        float filters_cost_mod = 1.0f;
        u16 weapon_cost = 128;
        u16 ammo_cost = 128;
    };
    // The current difficulty, 0 to 5, a position in the active balance set
    // list: the network core's, which "g_game_difficulty" sets.
    virtual u8 difficulty_id() const;
    // The difficulty's name token ("$game_difficulty_easy", "_medium",
    // "_hard" for 0 to 2 and again for 3 to 5); null beyond 5.
    static const char* difficulty_token(u8 difficulty);
    // The network property of the player object that keeps the difficulty
    // through a save.
    static constexpr u32 difficulty_property = 300;
    // Stores the difficulty as that property of this object.
    void save_game_difficulty(u32 difficulty);
    // Executes "g_game_difficulty %d" with the stored property: 1 when the
    // network core has no record of this player, 0 when its record holds
    // no property 300.
    void load_game_difficulty();
    // The difficulty that property holds (the rule above).
    s32 stored_difficulty() const;
    // The prices' part of the class record's balance set of a difficulty;
    // null before the record is attached.
    virtual const balance_set_rec* balance_set(u8 difficulty) const;
    virtual ::inventory* player_inventory() const { return nullptr; }

    // ---- the movement state ----
    // "_state_real": player_state bits.
    u32 state_real = 0;
    bool is_moving() const { return (state_real & player_state::moving) != 0; }
    bool is_running() const { return is_moving() && (state_real & player_state::walk) == 0; }
    // Sprinting forward.
    bool state_sprint() const override;
    // Moving without the walk modifier and not sprinting forward.
    bool state_run() const override;
    // Moving with the walk modifier and not sprinting forward.
    bool state_walk() const override;
    bool state_jump() const override { return (state_real & player_state::jump) != 0; }
    bool state_fall() const override { return (state_real & player_state::fall) != 0; }
    bool state_crouch() const override { return (state_real & player_state::crouch) != 0; }
    // Sprinting, running, walking, jumping or crouching: what spoils a still
    // aim (a weapon's dispersion and its long idle).
    bool state_unsteady() const
    {
        return state_sprint() || state_run() || state_walk() || state_jump() || state_crouch();
    }
    // On a ladder and moving forward or back.
    virtual bool state_climb() const;

    // The step sounds of each movement (the sound types of the material
    // table); a landing is loud after a fall faster than loud_landing_speed.
    struct sound_types {
        u32 walk = 0, run = 0, crouch = 0, sprint = 0, jump = 0, landing = 0, loud_landing = 0;
    };
    sound_types step_sounds;
    static constexpr float loud_landing_speed = 8.0f;
    u32 sound_type_walk() const { return step_sounds.walk; }
    u32 sound_type_run() const { return step_sounds.run; }
    u32 sound_type_crouch() const { return step_sounds.crouch; }
    u32 sound_type_sprint() const { return step_sounds.sprint; }
    u32 sound_type_jump() const { return step_sounds.jump; }
    // `landing_speed`: the speed the player's physics step last reported.
    u32 sound_type_landing(float landing_speed) const
    {
        return landing_speed > loud_landing_speed ? step_sounds.loud_landing : step_sounds.landing;
    }

    // "_automove_dt": the time of the scripted walk; on above 1 ms.
    float automove_dt = 0;
    bool automove() const { return automove_dt > 0.001f; }
    // A scripted walk to `pos` within `time` seconds; with `queue`, while a
    // walk runs, the point is queued after it (not when the queue is full).
    // With `respect_camera_lock` the request is dropped while the camera
    // lock holds the view (camera_lock_holds_view). False when dropped.
    // (game/player/cplayer_update.cpp)
    bool automove(const _vec3<float>& pos, float time, bool queue, bool respect_camera_lock = false);
    // One step of the walk: the capsule moves the share of the way the
    // frame gives; a finished walk takes the queue's next point.
    void update_automove(u32 delta_ms);
    // The points of the scripted walk, each with its time.
    struct automove_point {
        float dt = 0;
        _vec3<float> pos = {0, 0, 0};
    };
    u_vector<automove_point> automove_points;
    // "automove": the count (u32), then per point "dt" (fp32) and "pos"
    // (vec3f). A count the list cannot hold: the points are read and
    // dropped and the list stays empty, with one "!G" line; a cut stream
    // leaves it empty too.
    void load_automove(u_archive& in);
    void save_automove(u_archive& out) const;
    bool auto_movement = false;
    void need_auto_movement(bool on) { auto_movement = on; }

    // "mp_class_type": the multiplayer class.
    u32 mp_class = 0;
    u32 mp_class_type() const override { return mp_class; }

    // ---- the frame (game/player/cplayer_update.cpp) ----
    // The player's capsule is swept by its own moves.
    u32 physics_type() const override { return mov_control::type_player; }
    // The commands move the local player's capsule (0 ms: the human's
    // step alone), then the vitals step and the human's step run.
    void update_xform(u32 dt, _matrix& xform) override;
    // Makes `state` the movement state; for the local player the camera
    // tracks follow the change and the state listeners hear it, in the
    // order they joined, as (old, new) movement masks
    // (player_movement::movement_mask).
    void apply_state_real(u32 state);
    // The script's player-state triggers (entity_triggers.h): each joins
    // when it links and leaves when it unlinks (the last takes its place).
    // A listener may leave from its own call.
    u_vector16<vs::itrigger_player_state*> state_listeners;
    void add_state_listener(vs::itrigger_player_state* listener);
    void remove_state_listener(vs::itrigger_player_state* listener);
    // The body's animation from the movement: the local player's frame
    // (the state, its speed and direction, the turn rate) and a remote
    // copy's (its transform now). The player's class supplies them
    // (player_new); a bare player animates nothing.
    virtual void player_animation(u32 state, float speed, float yaw, float turn)
    {
        (void)state, (void)speed, (void)yaw, (void)turn;
    }
    virtual void network_animation(const _matrix& now) { (void)now; }
    // A remote copy's luminosity and (while it lives) health follow its
    // interpolated network state.
    void take_interpolated_vitals();
    // A teleport: the body's, then the commands stop (keeping crouch) and
    // the local player's sprint track stops at once.
    void force_transform(const _matrix& m, int flag) override;
    // A body the player carries is drawn: a ragdoll or a base NPC.
    bool force_draw_child(uobject* child) const override
    {
        return child && (child->dcast_ragdoll() || child->dcast_base_npc());
    }
    // The body action the player's graph plays for `name`: standing and
    // moving, with or without a gun, are one "move" (and "crouch_move"
    // crouched); any other name as it is.
    static str_shared trans_action(const str_shared& name);
    // The commands stop (keeping crouch when asked) and so does the state.
    void stop(bool keep_crouch);
    // Crouch and stand by the commands (when the state is not there yet);
    // unmove drops the direction commands, stop_any_move the directions of
    // the commands and the state.
    void crouch();
    void uncrouch();
    void unmove();
    void stop_any_move();
    // The animation's evade signals: evading, then finishing.
    void evade_start() { evade_state = 1; }
    void evade_finish() { evade_state = 2; }
    // The animation graph's signals (after the body's): "jump_start_begin"
    // starts the jump's (in the air after a jump) or the fall's (in the air
    // without one) camera track, "jump_landing_end" ends the jump's tracks
    // (the local player's) and starts the landing's, "evade_started" and
    // "evade_finished" are the evade's. (game/player/cplayer_movement.cpp)
    void on_signal(const str_shared& name) override;
    // The frame values kept between frames besides the saved ones: the
    // footstep track weight, the jump latch (set by a jump, cleared when
    // its command is released), a fall without a jump, a loud landing.
    float footstep_weight = 0;
    bool jump_latch = false, fell_without_jump = false, loud_landing = false;

    // ---- hits and death (game/player/cplayer_hits.cpp) ----
    // Told once at the end of dying (the revive triggers); while any stays
    // listed the player waits ("reviving") before its final death step. A
    // listener may leave the list from its own call.
    class die_end_listener {
    public:
        virtual ~die_end_listener() = default;
        virtual void on_player_die_end(cplayer& player) = 0;
    };
    u_vector16<die_end_listener*> die_end_listeners;
    // Told when a pneumatic weapon of the player is shown or hidden (the
    // script's pneumatic-weapon triggers). A listener may leave the list
    // from its own call.
    class pneumo_listener {
    public:
        virtual ~pneumo_listener() = default;
        virtual void trigger() = 0;
        virtual void on_hide_weapon() = 0;
        virtual void railgun_check() = 0;
        virtual void check_subj() = 0;
    };
    u_vector16<pneumo_listener*> pneumo_listeners;
    // Each listener: on_hide_weapon when not `shown`, else railgun_check
    // for a `kind` other than 0, else trigger (cplayer_devices.cpp).
    void notify_pneumo(u32 kind, bool shown);
    // Each listener's check_subj (a charge gun was taken).
    void notify_railgun();
    // Removes the listener; false when it was not listed.
    bool remove_die_end_listener(die_end_listener* listener);

    // A hit on the player, scaled: a forced hit as it is; in single play
    // the ramp after a load; a player's own hit unscaled; a bullet may fly
    // by (single play and network mode 3); the difficulty's hit or monster
    // power and, in single play, its apply speed; then base_hit. False when
    // nothing was applied.
    bool hit(hit_info& h) override;
    // The body's pipeline and the player's answer to it (the pending
    // restore, the stop, the voice reactions): whether the hit counts
    // (its power reached the weak limit). The frame calls it for the
    // impacts of the player's own physics.
    bool base_hit(hit_info& h);
    // False when the bullet flew by the player instead of hitting it: the
    // fly-by sound and the hit triggers.
    bool process_flyby(hit_info& h);
    // The body's subtraction, and in a network game the damage lists.
    void reduce_health(const hit_info& h, float& value) override;
    using centity::reduce_health;
    // The health band's sounds after a change of health.
    void on_hit(float old_health, float new_health, u16 bone, u32 dir, const hit_info& h) override;
    // The HUD hears of a hit on the control entity (the direction marker).
    void tell_hud_of_hit(const hit_info& h);
    // Immortal while a script restores the health ("VS regen state is ON"),
    // else as the body says.
    int check_immortal(int log) const override;
    bool can_be_killed(const hit_info& h) const override;
    bool is_target() const override;
    // A collision's reaction (sound, camera track, push), at most once in
    // `interval_ms`.
    void on_collision(const _vec3<float>& push, int react, const str_shared& sound, const str_shared& camera_track,
                      u32 interval_ms);
    // The death in its steps: the cheers, the body's death, the commands,
    // the HUD, the death listeners and the game's record, the sounds, the
    // boost, the damage lists, the health tracks.
    bool die(const hit_info& h) override;
    // The die-end listeners once each, then the final step when none is
    // left (else when the last has gone, from update_state); nothing more
    // when a listener raised the player.
    void die_end() override;
    // The kill's helpers go to the game's assist triggers: every enemy
    // besides the killer in the received damage, with its share of it
    // (only for a living enemy killer and some damage received).
    void report_kill_assists(const uobject* killer) const;
    // The money heap of network games and the inventory's drop.
    virtual void die_end_final();
    bool resurrect() override;
    void update_state(u32 dt) override;
    // The player's own fly-by generator (the game's kind).
    urandom::simple flyby_random;
    // Damage per attacker and per victim in a network game; made on the
    // first damage, freed at death.
    std::unique_ptr<hit_stats> received_damage;
    std::unique_ptr<hit_stats> dealt_damage;
    // ---- hits and death, the rest (game/player/cplayer_hits.cpp) ----
    // A hit from the front or a side may damage the worn gas mask: always
    // in a network game, by the balance's mask share of the class's
    // monster or bullet probability in single play.
    void damage_gasmask(const hit_info& h, bool monster);
    // A hit that counts stops the player, unless it is in the air or on a
    // ladder.
    void stop_on_hit();
    // Another player's death as those around hear it: the killer's answer
    // (17), or the level's first human's cheers (40) when the level's
    // player killed near it.
    void answer_kill(uobject* killer);
    // The money of the dead player's network record that its heap counts
    // (the heap's money property and its respawn property, summed in 64
    // bits); false without a record or a money property.
    bool loot_total(const ::heap& model, u64& total) const;
    // The heap's share of `total`: floor(total x share + 0.5), never above
    // the total nor 32 bits; 0 for a share not above 0 (or not a number).
    static u32 heap_money(u64 total, float share);
    // The death voice of the body's death: "eSndDie" for the level's
    // player, "death" for another.
    void on_die() override;
    // The queries of the script's triggers (the weapon slots 1, 2 and 16).
    bool god_mode_checker() const;
    bool active_item_checker(u32 static_id) const;
    bool player_busy_checker() const;
    bool inventory_ui_checker() const;
    // The HUD shows its interface and no script asks it hidden; false
    // without a HUD.
    bool hud_interface_enabled() const;
    bool weapon_taking_checker() const;
    bool weapon_fast_checker() const;
    bool weapon_ammo_checker() const;
    // Blood on the screen when the player's hit lands on an enemy near it,
    // at most once in the class's "hud_blood_time".
    void on_hit_enemy(const base_npc* enemy, const hit_info& h) override;
    u32 next_hud_blood = 0;
    // The inventory is not busy (no switch or use under way).
    bool can_be_attached() const;
    // The hands changed from `old_slot` to `new_slot` (22 for none); the
    // inventory tells it after a switch.
    virtual void on_slot_changed(u32 old_slot, u32 new_slot, inventory_item* old_item, inventory_item* new_item)
    {
        (void)old_slot, (void)new_slot, (void)old_item, (void)new_item;
    }
    // The end of a full-body motion (the saved call target
    // "player_new:global_play_callback"); the registered body plays them.
    virtual void global_play_callback() {}

    // ---- vitals (game/player/cplayer_vitals.cpp) ----
    // The vitals step of every frame: the health restore, the slow motion,
    // the stamina, the light level, the ladder's camera track.
    void update_stats(float dt);
    // The health band's track and the restore by `regen_state`.
    void health_restore(float dt);
    // The slow motion the health asks for (or its way back after death).
    void update_slowmo();
    void apply_slowmo(float current, float target);
    // The light level and its meter level (0 to 3) from the first sample.
    void update_luminocity();
    // The battery: the charger's output voltage feeds the lit torch and the
    // switched-on night vision, which draw on it for `dt` seconds at the
    // difficulty's discharge factor (nothing without a charger: both get 0).
    void update_voltage(float dt);
    // The network class's base speed and jump factors (1 outside a network
    // game or without a class).
    float class_base_speed() const;
    float class_base_jump() const;
    // The worn gas mask's filter time in whole seconds, for the timer.
    u32 gasmask_time() const;
    // The forward pass: the current timer device draws itself.
    void render_forward(const engine_camera& camera);
    // A medkit's boost: `time` seconds at `factor`.
    virtual void boost_regeneration(float time, float factor);
    // A script's restore to full over `ms` (at once for 100 ms or less).
    void vs_regen_state(u32 ms);
    // The light level of the own (0) or the alternative (1) sample.
    float luminocity(int second) const override;
    virtual float on_alive_noise(float noise) const { return noise; }
    // What a light sample holds. Sample 0 is taken at the player's own
    // position, sample 1 at `luminocity_alt` (when set).
    struct light_sample {
        _vec3<float> colour = {0, 0, 0};
        _vec3<float> direction = {0, 0, 0};
        float sound_level = 0;
        float luminosity = 0;
    };
    // The published pair of samples. The stealth job (a task-pool worker)
    // writes the other pair and publishes it by `light_index` (release);
    // readers on any thread take the published pair (acquire). Only one
    // job runs at a time: the game thread waits for the last before it
    // queues the next.
    const light_sample& light(int second) const
    {
        return light_pairs[light_index.load(std::memory_order_acquire)][second ? 1 : 0];
    }
    // Game thread, while no job runs (a copy that samples no light, a test).
    light_sample& light_published(int second)
    {
        return light_pairs[light_index.load(std::memory_order_relaxed)][second ? 1 : 0];
    }
    light_sample light_pairs[2][2];
    std::atomic<u32> light_index{0};
    _vec3<float> slow_stealth_level_light() const override { return light(0).colour; }
    float slow_stealth_level_sound() const override { return light(0).sound_level; }
    _vec3<float> slow_stealth_level_dir() const override { return light(0).direction; }
    // The first meter's luminosity, as it measured it (unscaled).
    virtual float slow_stealth_luminocity() const { return light(0).luminosity; }
    // The body's light level (the AI's perception reads it) and the meter
    // level last given to the HUD.
    float light_level = 0;
    u8 light_meter = 0;

    // ---- camera tracks: played for the level's control entity only ----
    // Exclusive, with the track's groups in `flags`; null when nothing
    // plays.
    icamera_track* start_track(const str_shared& name, u32 flags, float speed);
    // Not exclusive; with `reuse` a track already found by `tag` is taken.
    // The track is found by `tag` and gets `factor`.
    icamera_track* start_track(const str_shared& name, bool reuse, const str_shared& tag, float factor);
    // Not exclusive; the track gets `factor`.
    icamera_track* start_track(const str_shared& name, float factor);
    void stop_track(const str_shared& name, float fade);
    bool is_track_started(const str_shared& name) const;
    // The jump and landing tracks (game/player/sight/cplayer_use.cpp): the
    // physics environment 3 is a jump, 2 a fall.
    void jump_in();
    void jump_idle();
    void jump_end();
    // jump_end_track with the landing speed's place between the track's
    // two speeds, at least 0.2.
    void finish_landing(float speed);

    // ---- using objects (game/player/sight/cplayer_use.cpp) ----
    // The use keys: "use", or with rui (67) the item's use, with hui (68)
    // its alternative use.
    void start_using(int rui, int hui);
    void finish_using(int rui, int hui);
    // Begins the use of the nearest item: the object is told
    // net_use_alt, net_use_use or net_use_begin once, unless it answers a
    // reason (the useless-item sound and hint) or is in the used ring.
    void on_use_begin(int use, int take_with_addon);
    // Ends it (net_use_take or net_use_end when it had begun and abort is
    // 0); the nearest item is dropped.
    void on_use_end(int no_end_call, int take, int abort, int flag);
    // For the level's control entity only.
    void on_use_selected(int flag);
    void on_use_unselected(int flag);
    bool already_used(const uobject* object) const;
    // The objects used last; `used_next` is the entry written next.
    static constexpr u32 used_ring_size = 8;
    gtl::weak_ptr<uobject> used_ring[used_ring_size];
    u8 used_next = 0;
    bool use_selected_now = false;
    // Use is not possible at all.
    bool use_blocked = false;
    // The call-out of a network game's use key without a nearest item: the
    // object nearest the view (find_ntd_enemy, relation 3) is sent as use
    // mode 11 when send_use_info_of takes it: never an object of reaction
    // 255, one of reaction 0 only when it is an enemy.
    void send_use_info();
    void send_use_info_of(uobject* object);
    // What the player sees nearest to the ray from `from` along `direction`
    // (feel::vision::nearest_to_direction within "auto_aim_border") of the
    // relation `friend_type` (1 enemies, 2 friends, 3 any): its position and
    // distance.
    object_ref find_ntd_enemy(_vec3<float>& position, float& distance, u32 friend_type, const _vec3<float>& from,
                              const _vec3<float>& direction) const;

    // The platform the player stands on moved it by this much (the movement
    // takes it up).
    _vector platform_offset = {0, 0, 0, 0};
    void slow_on_platform_move(const _vec3<float>& step) override
    {
        platform_offset.x += step.x, platform_offset.y += step.y, platform_offset.z += step.z;
    }
    _vector* add_offset() override { return &platform_offset; }

    // While the health is below the class "boost_threshold"; false before
    // the record is attached.
    bool can_use_medkit() const;
    // The player takes no hit effects and plays no script particles; it
    // ignores the AI's sounds.
    bool should_apply_fx() const override { return false; }
    void on_ai_sound(const uobject*) override {}
    void vs_play_particles(const vs::iaction_play_particles*, const vs::iaction_play_particles_ex*,
                           const serializable_vs_callback&) override
    {
    }
    void vs_stop_particles(const vs::iaction_play_particles*, const serializable_vs_callback&) override {}
    // Script camera effects (game/player/player_camera_effects.cpp): while
    // the player is the level's control entity, the effect's camera track
    // plays, stops, rises and falls on the game's camera manager, and the
    // script's callback ends with the track.
    void vs_play_cameraeffect(const vs::iaction_play_cameraeffect* action,
                              const serializable_vs_callback& callback) override;
    void vs_play_cameraeffect_detach(const vs::iaction_play_cameraeffect* action,
                                     const serializable_vs_callback& callback) override;
    void vs_play_cameraeffect_inc(const vs::iaction_play_cameraeffect* action,
                                  const serializable_vs_callback& callback) override;
    void vs_play_cameraeffect_dec(const vs::iaction_play_cameraeffect* action,
                                  const serializable_vs_callback& callback) override;
    // Screen particles of an explosion near the player (the plain name and
    // the gas-mask one), `delay` ms from now; flags bit 0 in water,
    // bit 1 always set; `point` the world point of the screen's edge they
    // come from, or null. The HUD's screen particles play the gas-mask
    // name while the level's player wears its mask, else the plain one.
    virtual void player_play_exp_particles(const str_shared& particles, const str_shared& particles_gm, u32 flags,
                                           const _vector* point, u32 delay);

    // An achievement: its value counts toward the border.
    struct achievement_rec {
        str_shared name;
        s32 value = 0;
        s32 border = 0;
    };
    u_vector<achievement_rec> achievement_data;
    // Every value back to 0; names and borders stay.
    virtual void reset_achievements();

    // Appends a record to the statistics log (below), unless the last one
    // has the same kind and time.
    virtual void update_statistic(u8 kind, u32 time, u8 category, u32 amount);
    virtual void update_checkpoint() { ++checkpoint_counter; }

    // ---- what the hand weapon asks of its holder ----
    // The weapon is lowered near friends: in single play while it is
    // lowered for a friend's idle, else while the pickup search waits.
    bool weapon_lowered_for_friend = false;
    bool friend_idle_wait = false;
    virtual bool is_friend_idle() const;
    // Ends a sprint (firing, the lighter): the sprint command goes; true
    // when the player was sprinting.
    virtual bool sprint_out();
    // The aim assist takes (1, 0) when aiming starts and (0, 0) while aimed.
    virtual void crosshair_auto_aim(int start, int hold);
    // The pending throw position: a point the player sets for the next hand
    // grenade thrown without a view model ("use_player_throw_pos"); the
    // grenade takes it once (take_throw_pos copies it and clears the flag).
    void set_throw_pos(const _vector& point)
    {
        pending_throw_pos = point;
        throw_pos_pending = true;
    }
    bool take_throw_pos(_vector& out)
    {
        if (!throw_pos_pending)
            return false;
        out = pending_throw_pos;
        throw_pos_pending = false;
        return true;
    }
    bool throw_pos_pending = false;
    _vector pending_throw_pos = {0, 0, 0, 1};

    // ---- saved call targets ----
    // Methods that timers and deferred calls name ("cplayer:<method>"): the
    // device and pop-up delays of the keys, the gas mask and addons, the
    // nearest-item search, the texture refresh and the script movement
    // reset. The player's behaviour fills them; here they do nothing.
    virtual void activate_addon() {}
    virtual void replace_gasmask();
    virtual void new_nearest_item();
    // The eight key timers' bodies (game/player/cplayer_input.cpp).
    virtual void action_charger();
    virtual void popup_devices_delay();
    virtual void popup_weapons_delay();
    virtual void show_fast_drop();
    virtual void action_nightvision();
    virtual void action_gasmask();
    virtual void action_map();
    virtual void show_throwing_wpn() {}
    virtual void do_update_textures();
    virtual void vs_actor_movement_reset_cb();

    // ---- bound keys (game/player/cplayer_input.cpp) ----
    // Input flags handed on with an action.
    static constexpr u32 input_press = 1, input_release = 2, input_repeat = 4;
    // How long a key is held before a tap becomes a hold (ms).
    static constexpr u32 hold_ms = 300;
    // True when the press, release or hold was consumed.
    bool rcv_key_press(int action, int key, int modifiers, int repeat) override;
    bool rcv_key_release(int action, int key, int modifiers, int repeat) override;
    bool rcv_key_hold(int action, int key, int modifiers) override;
    // Offers an action to what the player is connected to: the level's
    // input triggers, then (alive) the HUD gate and the carried items; true
    // when one of them took it.
    bool input_connect_point(int action, u32 flags, int key);
    // The frame's input: the due records of the input queue, oldest first,
    // then the camera lock's check and turn.
    void input_step();
    // Drops every pending key timer of this player (unload, destruction).
    void remove_key_timers();
    // The inventory's gas-mask action, or the active weapon's wipe while
    // the mask is worn; quiet skips the action.
    virtual void switch2_gasmask_clear(int quiet);
    // The remap of the six random controls in use.
    static constexpr int rnd_ctrl_actions[6] = {1, 2, 3, 4, 11, 12};

    // ---- look (game/player/cplayer_look.cpp) ----
    bool rcv_mouse_move(float dx, float dy, int wheel, int unused) override;
    // Sticks move x, y and look x, y; the triggers are not used. Always
    // false: no manned station takes the sticks yet.
    bool rcv_pad(float move_x, float move_y, float look_x, float look_y, float, float) override;
    // The mouse acceleration curve: false when it does not apply.
    bool apply_ballistics(const float in[2], float out[2]) const;
    // Kind 5 left, 6 right, 7 up, 8 down, 9 and 10 the wheel.
    void process_mouse_move(int kind, float amount);
    // The frame's look: inertia blend and ramp, the lock, the camera.
    void mouse_inert_update(float dt);
    // The lock of the view onto an object (view_target): centring turns
    // once and calls back, locked follows. The target, its point, the
    // callback, the free-look timeout ("noinput_delay") and the extra
    // tolerance ("noinput_angle") are view_target's; the bits lock_bits'.
    static constexpr u8 lock_locked = 0x1, lock_centring = 0x2, lock_accurate = 0x4, lock_skip = 0x8;
    u8 lock_bits = 0;
    void lock_camera(uobject* target, u16 point, bool centre, const serializable_callback& callback);
    void stop_locking_camera(bool call);
    void check_lock_camera();
    // Whether the lock holds the view now: centring, or locked onto a
    // living target with a free-look timeout that ran out since the last
    // look input.
    bool camera_lock_holds_view() const;
    void restart_locking_camera();
    // The angles towards the lock's point; unchanged when it is too near.
    void update_camera_target(float& pitch, float& yaw) const;
    // The aim assist (game/player/cplayer_look.cpp): an auto-aim search on
    // aiming (in pad mode, or for a melee search) makes the nearest enemy
    // the HUD's aim-assist target; for auto_aim_time the view turns to it
    // at crosshair_auto_aim_speed, later adhesion pulls it by the assist's
    // share. The start in engine ms, the search's off-axis value (sin² of
    // the angle off the view times the distance), the found mark.
    u32 auto_aim_start = 0;
    float auto_aim_value = 0;
    bool auto_aim_found = false;
    bool crosshair_auto_aim() const;
    float crosshair_auto_aim_speed() const;
    // Turns the first-person view towards the HUD's live aim-assist target.
    void aim_assist_turn(float& pitch, float& yaw, float dt) const;
    // Turns the head towards the lock (the frame, after the look).
    void update_camera_locking();
    // The lock's turn speed (per second) and the engine time of the last
    // look or move input.
    float lock_speed = 0;
    u32 last_input_ms = 0;
    // The lock's target angles of the last locking update.
    float lock_pitch = 0, lock_yaw = 0;

    // ---- devices (game/player/cplayer_devices.cpp) ----
    // A script civil mode. The owner is the block's saved reference (its
    // graph's entity, name and position), or for a block whose graph has no
    // owner its address as a plain number: compared, never followed, so a
    // record outliving its block matches no later block by accident of
    // address only while the block lives. "custom_civil" keeps "action"
    // (the block, or none once it is gone) and "flagsc": bit 1 the
    // inventory allowed (mask not 0), bit 0 the torch allowed, bit 2 the
    // weapons allowed (the HUD reads the mask as a switch).
    struct civil_owner {
        u16 entity = 0xFFFF;
        str_shared name;
        u16 graph = 0xFFFF;
        u16 index = 0xFFFF;
        u64 address = 0;
        static civil_owner of(const vs::block* block);
        bool operator==(const civil_owner&) const = default;
    };
    struct custom_civil_rec {
        civil_owner owner;
        u32 inventory_mask = 0;
        bool torch_allowed = false;
        bool weapons_allowed = false;
    };
    // The gas mask in slot 4; null when the slot is empty or holds another
    // kind.
    gasmask* gasmask_item() const;
    // The engine's three gas-mask screen values (target, smoothed, current):
    // on sets the first and third to the least that counts as present, off
    // clears all.
    static void gasmask_screen_values(bool on);
    // The torch: the lamp the torch link leads to (null for none) and
    // whether its light is lit.
    lamp* torch_lamp() const;
    bool torchlignt_activated() const;
    // The torch is allowed now: not while night vision holds it off, then
    // by the newest civil mode (always with none).
    bool torch_allowed_now() const;
    bool torch_available() const;
    // 1 while night vision holds the torch off, else 1 when the newest
    // civil mode forbids it.
    int civil_torch() const;
    // The torch key: the lamp over, at once, when the torch is available.
    void switch_torch();
    // A civil mode begins (on) or ends: see cplayer_devices.cpp's table.
    void civil_torch(lamp* torch, int on, int torch_allowed, int restore, const vs::block* owner,
                     const char* name);
    // Night vision switched: it holds the torch off while on.
    void nv_civil_torch(int on);
    // Pushes one record per owner (on) or pops the newest (off), then tells
    // the HUD which inventory and weapons remain, outside the lock.
    void set_custom_civil(int on, int torch_allowed, u32 mask, const vs::block* owner, int weapons_allowed);
    // A civil mode is on whose inventory mask is 0.
    bool civil_inventory_ui() const;
    // The newest record (false, `out` untouched, for an empty stack).
    bool civil_top(custom_civil_rec& out) const;
    // Set while night vision holds the torch off (saved: flags2's
    // civil_torch bit); the restore flag: a civil mode or night vision put
    // the torch out and a later end may light it again.
    bool torch_nv_suppressed() const { return (flags2 & player_flags2::civil_torch) != 0; }
    bool torch_restore = false;
    // "custom_civil" of the save-game state (its form at civil_owner).
    void load_custom_civil(u_archive& in);
    void save_custom_civil(u_archive& out) const;
    // The HUD forwarders; the starred ones of the control entity only.
    void next_weapon();
    void prev_weapon();
    void next_fastdrop();
    void prev_fastdrop();
    void hide_popup_weapons();
    void hide_popup_devices();
    void on_low_ammo();
    void on_low_battery();
    void on_gasmask(bool on, bool quiet);
    void clear_mask();
    void vs_unlimited_ammo(int on);
    bool vs_long_idle();
    bool is_LH_idle() const;
    // The view: the body's, then the first eye at once; the body's.
    void init_view() override;
    void deinit_view() override;
    // In single play (or network mode 3) for the control entity: the class's
    // ghost times.
    bool vision_ghost(u32& max, u32& strict, u32& danger) const override;
    static float dress_timer(float t) { return t; }

    // ---- devices: the slots, the gas mask and night vision (game/player/cplayer_devices.cpp) ----
    // Each answers nothing (false, 0, null) when its slot is empty or holds
    // another kind of item.
    bool gasmask_activated() const;
    nightvision* nightvision_item() const;
    bool nightvision_activated() const;
    charger* charger_item() const;
    bool charger_activated() const;
    bool charger_is_busy() const;
    bool charger_is_hidding() const;
    // The charger while it is taken in the hands (dressing, idle, a stroke
    // or the watch, not while it is put away): input goes to it first, so
    // the fire button cranks it instead of firing the weapon behind it.
    charger* charger_in_hands() const;
    // The body's voice while the worn mask is activated (the voice sounds
    // through the mask), else none.
    const str_shared& voice_gasmask() const override;
    // Seconds of filter left in the mask; 0 without one.
    float current_filter_time() const;
    // The scripts' gas-mask settings, handed to the mask.
    void vs_gasmask_ss(float time, u32 ms);
    void vs_gasmask_effect(float value);
    void vs_gasmask_change_filters();
    // Asks the mask back to its state 0 unless `keep`.
    void change_gasmask(int keep);
    // The mask's screen values on or off; without `force` nothing while the
    // switch is blocked; needs an activated mask, and the inventory's leave
    // to switch it on.
    void switch_gasmask(int on, int force);
    bool gasmask_switch_blocked = false;
    // A found mask replaces the worn one after `delay_ms` ("cplayer:replace_gasmask").
    void on_replace_gasmask(u32 delay_ms, gasmask* mask);
    void replace_gasmask_reset();
    void do_replace_gasmask(gasmask* mask);
    // The mask broke: the suffocation track starts.
    void destroy_gasmask();
    void update_gasmask_effects();
    // The worn mask's texture refresh queued on the game's frame callbacks
    // (update_gasmask_effect) names the player by pointer: it goes with the
    // player, or the next frame would call a player already destroyed (a
    // quit while the mask is put on or worn).
    void cancel_texture_update();
    void force_update();
    // The control entity's gas-mask voice: dressed, removed, taken off.
    void on_gasmask_dress();
    void on_gasmask_remove();
    void on_gasmask_take_off();
    // Stops the breathing sounds and, for the control entity, the
    // suffocation track at once.
    void stop_gasmask_sounds();
    void force_filter_timer(u32 ms);
    void on_take_filter() {}
    // Plays a sound of the player's voice set by name (the voice handle
    // below, one at a time).
    void play_voice(const str_shared& name);
    usound::sound voice_sound;
    // Night vision: switched for the input and scripts (with the
    // inventory busy with it, or the device worn), each change told to the
    // scripts once, and its screen effect for the control entity.
    void switch_nightvision(bool on);
    void switch2_nightvision();
    void update_nightvision_effects();
    // The HUD and weapons: the rest of the forwarders (see the .cpp).
    void on_fire_money();
    // A mounted gun showing its crosshair wants one; else the body's rule.
    bool need_crosshair() const;
    // The mounted gun the player is attached to (with `strict` 0 only one
    // showing its crosshair), or null.
    kulemet* station_kulemet(bool strict) const;
    void switch_map() {}
    void switch_charger() {}
    void perform_drop() {}
    // AI vision asks whether the player is a priority target: a living enemy
    // NPC within 20 m in the aim cone.
    using base_npc::vision_priority;
    bool vision_priority(const uobject& object, u32& priority) const;
    // ---- ladders (game/player/cplayer_input.cpp, cplayer_look.cpp) ----
    // The ladder of the zone the player stands in takes it: the ladder bit
    // set and the move speed 0.
    void link_to_ladder();
    // The ladder attaches the player (its lock target and camera kind 1;
    // with `stop` the forward bit goes) and lets it go.
    void ladder_set(uobject* on, bool stop);
    void ladder_reset();
    // The ladder the player is on, as a ladder; null for none.
    ::ladder* on_ladder() const;
    // The manned station the player is attached to; null for none.
    station* manned_station() const;
    // The inventory's civil-mode mask of ladders: only the night vision
    // may be used.
    static constexpr u32 civil_reason_ladder = 32;

    // ---- the pickup (game/player/sight/cplayer_pickup.cpp) ----
    // The frame's choice of the nearest item; with `flag` the job is queued
    // first.
    void pickup_update(int flag);
    // The job body (a task-pool worker).
    void pickup_update_mt();
    // False while there is no pickup view (dead, not the level's view
    // entity, no first-person camera).
    bool pickup_make_frustum(frustum& out, _vec3<float>& origin, _vec3<float>& direction) const;
    // Scores one tracked object (its aim point's distance and cosine) into
    // the pass's best.
    void on_process_item(uobject& object, float distance, float cosine, const _vector& point, pickup_choice& choice);
    // The HUD's use icon (the level's view entity only).
    void pickup_draw(bool has_best, bool secondary);
    // Ends the use; for the level's view entity hides the use icon.
    void try_reset_nearest();
    // Drops the tracked candidates and the previous best (a use ended).
    void pickup_clear_candidates();
    // Withdraws the queued job and waits for a running one.
    void pickup_stop();
    // ---- the stealth job (game/player/cplayer_vitals.cpp) ----
    // Asks for the light sampling of both points at the next perception
    // safe point (waiting out the last job first), which queues it on the
    // task pool; the job fills the unpublished pair and publishes it.
    void queue_stealth_update();
    // The query of the player's meter at `point` (none: its own place);
    // the standing body's sphere (radius 0.9 m, centred 0.9 m up) stands
    // in for a visual the player lacks.
    static constexpr float standing_radius = 0.9f;
    bool stealth_query(const _vec3<float>& point, luminosity_query& out) const;
    // The job body (a task-pool worker).
    void stealth_update();
    // Withdraws the queued job and waits for a running one (before the
    // player is unloaded or goes).
    void stealth_stop();
    // The job's inputs, written at the safe point on the game thread while
    // no job runs (game/player/player_stealth.h).
    struct stealth_inputs;
    std::unique_ptr<stealth_inputs> m_stealth;
    threading::job_count stealth_jobs;
    player_pickup& pickup() const { return *m_pickup; }

    // ---- the crosshair (game/player/sight/cplayer_crosshair.cpp) ----
    // The frame's pull-in factor (engine.crosshair_factor) and ray picks.
    void crosshair_update();
    void crosshair_ray_pick();
    // The live creature the hit form belongs to (up the attachment chain),
    // with the player's relation to it; null for none.
    uobject* crosshair_test(const uspatial::rq_result& result, int& enemy, int& friendly, int& is_player) const;
    void crosshair_draw(int enemy, int friendly, int is_player, float distance, uobject* target);
    // The scripts are told the object under the crosshair (null for none).
    virtual void vs_notify_target(uobject* target);

    // ---- the leans (game/player/sight/cplayer_lean.cpp) ----
    // The probes for a wall edge beside and above the view, and the lean
    // decision of the weapon in the hands.
    void side_leans_ray_pick();
    void up_lean_ray_pick();
    void leans_update();
    // Auto-lean is on or the scripts allow the side the probes found.
    bool lean_allowed() const;
    // The scripts are told the lean state's change and the lean's progress.
    virtual void notify_can_lean(u8 old_state, u8 new_state);
    virtual void notify_process_lean(u8 state, float value);

    // ---- the HUD timer that scripts drive ----
    // The time left in milliseconds, whether the timer is shown and how
    // fast it runs (1 is the server clock's pace); the HUD reads them.
    struct hud_timer {
        u32 time = 0;
        bool on = false;
        float speed = 1.0f;
    };
    hud_timer delay_timer;
    void vs_delay_time(u32 time) override { delay_timer.time = time; }
    void vs_delay_time_activate(int on) override { delay_timer.on = on != 0; }
    void vs_delay_time_boost(float speed) override { delay_timer.speed = speed; }

    // The object the player would use or pick up now (kept by the pickup
    // update); empty when there is none.
    gtl::weak_ptr<uobject> use_target;
    // The item the pickup offers now ("_nearest_item"); empty for none.
    gtl::weak_ptr<uobject> nearest_item;

    // ---- the camera target ----
    // The object a script locks the player's view onto: the point on it,
    // the blend of the view's angles toward it and, with the inertia values,
    // how the view drifts back while the input is idle. Saved inside the
    // player's state.
    struct camera_target {
        // "flags" bits: the inertia values follow; a locking callback
        // follows. The other two bits are the player's behaviour's.
        static constexpr u8 with_inertia = 0x1;
        static constexpr u8 with_callback = 0x2;

        void clear() { *this = camera_target(); }
        // "target" (u16 entity id; nothing follows 0xFFFF), "flags" (bool8),
        // with_callback: "on_locking_finished", "attp_id" (u16), the blend,
        // with_inertia: "inertion", "noinput_angle" (fp32),
        // "noinput_delay" (u32). An id naming no living entity (or 0xFFFF)
        // clears the record; a point the target's skeleton lacks loads as
        // none, with a "!G" line.
        void load(u_archive& in);
        // A gone or dead target is written as the single id 0xFFFF.
        void save(u_archive& out) const;

        gtl::weak_ptr<uobject> target;
        u8 flags = 0;
        serializable_callback on_locking_finished;
        // An attachment point of the target; uobject::no_bone for none.
        u16 attp_id = uobject::no_bone;
        ublender angles;
        float inertion = 0;
        float noinput_angle = 0;
        u32 noinput_delay = 0;
    };
    camera_target view_target;

    // ---- carried to the next level ----
    // Before the player is saved for a level change: 1 when the hands,
    // knife, torch and timer are attached to the player as they should be,
    // 2 when something is not (each fault logged "!G nextlevel: "); with
    // `fix` the player is detached from what carries it and the items are
    // attached again.
    virtual int nl_player_resets(int carry);
    // After the player was rebuilt from carried data in a new level: the
    // body's physics and capsule.
    virtual void on_player_load();

    // ---- what the player carries: links kept by id ----
    // A saved id, whether it resolved, and the object.
    struct entity_link {
        gtl::weak_ptr<uobject> object;
        u16 id = uobject::no_id;
        bool resolved = false;
    };
    enum link_kind : u32 { hands, knife, torch, heap, timer, timer_oska, link_count };
    static const char* const link_names[link_count];
    entity_link links[link_count];

    // ---- the placement (dynamic layer) ----
    bool reviving = false;
    bool tired_for_sprint = false;
    bool sprint_damage_block = false;
    float suit_luminocity = 0;
    float def_restore_rate = 0;
    u_sorted<str_shared> private_data;
    struct points_rec {
        s32 points = 0;
        str_shared comments;
    };
    u_vector<points_rec> points_data;
    bool spend_filters = false;
    float money_loot_cent = 0;
    u32 min_loot_money = 0;
    // "lean_height_to_wall" ... "lean_lock_angle", in that order.
    static constexpr u32 lean_value_count = 10;
    static const char* const lean_names[lean_value_count];
    float lean[lean_value_count] = {};
    str_shared lean_head_left_track;
    str_shared lean_head_right_track;
    bool lean_ignore_factor = false;
    bool lean_use_sqr = false;
    bool lean_check_static = false;
    // The running lean step and reach the placement sets up.
    float lean_step = 0;
    float lean_reach = 0;
    struct seen_rec {
        u32 weapon_id = 0xFFFFFFFF;
        u32 items_mask = 0;
    };
    u_vector<seen_rec> seen_weapon_items;

    // ---- the save-game state (active layer) ----
    u8 flags0 = 0;
    u8 flags1 = player_flags1::use_key_released | player_flags1::filter_option;
    u8 flags2 = 0;
    float mouse_inertion_factor = 1.0f;
    float delta_time_smooth = 0.05f;
    float joy_x = 0, joy_y = 0;
    u32 rnd_ctrls_deact = 0;
    float last_dir = 0;
    float min_filter_time = -1.0f;
    float mouse_inert_blend = 0, mouse_inert = 0, mouse_inert_tgt = 0;
    // The configured default mouse inertia (game/player/cplayer_look.cpp).
    virtual float def_player_moust_inert() const;
    // The mouse inertia goes to `value` (restore: the default) over `ms`;
    // with 0 at once (ladders and script movements).
    void override_mouse_inertion(float value, u32 ms);
    void restore_mouse_inertion(u32 ms);
    u32 rnd_ctrl[6] = {};
    _vec3<float> automove_pos = {0, 0, 0};
    // The script speed factors: "walk", "run", "sprint", "crouch", "jump",
    // "accel", "brake".
    struct vs_speed {
        float factors[7] = {1, 1, 1, 1, 1, 1, 1};
        void load(u_archive& in);
        void save(u_archive& out) const;
        bool neutral() const;
    };
    float vs_speed_blend = 0;
    bool vs_speed_blending = false;
    vs_speed speed_current;
    vs_speed speed_target;
    u_vector16<u_identifier_typed<4>> ammo_spawns;
    u_vector16<u_identifier_typed<4>> ammo_autoremove;
    u_map<u32, u32> ammo_subst;
    float landing_time = 0, jump_cooldown_time = 0, fall_time = 0;
    // Engine ms of the last collision reaction; no_collision for none.
    static constexpr u32 no_collision = 0xFFFFFFFF;
    u32 last_collision = no_collision;
    // The health effect: four screen particle names and a camera track.
    str_shared health_particles[4];
    str_shared health_track;
    void health_particles_stop();
    u32 hit_dir = 0xFFFFFFFF;
    gtl::weak_ptr<uobject> ladder;
    gtl::weak_ptr<uobject> ladder_zone;
    float regen_boost_time = 0, regen_boost_factor = 0, regen_pending = 0;
    u8 regen_state = 0;
    // "_state_target": the wanted state word.
    u32 state_target = 0;
    bool crouch_latch = false;
    u32 damaged_for_sprint_timer = 0;
    float move_x = 0, move_y = 0;
    float movement_brake_decr = 0, movement_brake = 1.0f;
    u32 suit_type = 0;
    u32 timer_last_shot = 0, timer_net_physics = 0, heap_timer = 0;
    float move_speed = 0, move_yaw = 0;
    u8 allowed_lean_state = 0, lean_state = 0, target_lean_state = 0;
    u8 evade_state = 0;
    u32 evade_cur_command = 0;
    float current_jump_power = 1.0f;
    float vs_luminocity = 1.0f;
    // The civil stack (custom_civil_rec, above), newest last; read and
    // written under civil_lock, each reader only for the newest record.
    u_vector<custom_civil_rec> custom_civil;
    mutable threading::spin_lock civil_lock;
    u32 after_load_damage_restore = 0;
    gtl::weak_ptr<uobject> way_point;
    s16 vs_max_filter_time = -1;
    u16 vs_slot_max_num = 0xFFFF;
    u8 fast_drop_place = 255;
    u8 vs_new_fast_drop_slot = 255;
    // The alternative light-measuring point; v3f_max for none.
    _vec3<float> luminocity_alt = {0, 0, 0};

    // ---- what the class gives each player ----
    // Heartbeat, four breathing levels (empty, 0-33, 33-66, 66-99), the two
    // border sounds, the bullet fly-by, tired-for-jump.
    enum sound_slot : u32 {
        snd_heartbeat,
        snd_breathe_00,
        snd_breathe_00_33,
        snd_breathe_33_66,
        snd_breathe_66_99,
        snd_border_33_00,
        snd_border_66_33,
        snd_bullet_fly_by,
        snd_tired_for_jump,
        sound_count
    };
    usound::sound sounds[sound_count];
    // One 15-bit draw of the game's random generator at construction.
    u16 random15 = 0;
    // The statistics log of item events (taken, unloaded, used: what kind,
    // category and amount mean belongs to the items that write them), each
    // record with the checkpoint counter it happened under (its low byte).
    // In memory only.
    struct statistic_rec {
        u8 kind = 0;
        u32 time = 0;
        u8 category = 0;
        u32 amount = 0;
        u8 checkpoint = 0;
    };
    u_vector<statistic_rec> statistics;
    static constexpr u32 statistics_reserve = 4096;
    u32 checkpoint_counter = 0;

    // ---- scripts hear the player (game/player/script/cplayer_notify.cpp) ----
    // One list per kind of script trigger linked to the player (the
    // death list among them); see objects/vs/player_triggers.h.
    vs::player_trigger_lists script_triggers;
    void notify_gasmask_begin(int value) override;
    void notify_gasmask(int value) override;
    void notify_nightvision(int value);
    void notify_in_flames();
    // The milestone flag follows: set for a value other than 0.
    void notify_milestone(int value);
    bool milestone = false;
    void notify_busy(int busy);
    // After an item was taken into `slot`: the weapon-taking, fast-weapon
    // and ammunition checks, each told when it holds.
    void notify_weapon_taking(u32 slot);
    // The object a carried link names, found again by its id when the link
    // was saved before its object loaded; null for none.
    uobject* linked(link_kind kind);
    // The wrist timer worn now (the survival game's own in that mode), as
    // linked(); null for none.
    uobject* wrist_timer();
    // (Its three checks are the script checks of game/player/cplayer_hits.cpp.)
    void notify_gasmask_clear(int value);
    void notify_charger(float a, float b);
    void notify_torch(bool lit);
    // The death listeners, then the game's record of the death.
    void notify_dead(const hit_info& h);
    // Listeners whose once() is set hear only a forced notice.
    void notify_low_ammo(bool force);
    void notify_out_of_filters(u32 a, u32 b);
    // Every state update: the total filter time (the stock and the worn
    // mask) and the worn mask's alone, in whole seconds, to the filters
    // listeners.
    void notify_filter_times();
    void nofify_ammo_absent(u32 a, u32 b);
    void notify_medkit();
    void notify_nightvision_added();
    void on_ai_map_state_changed() override;
    void on_net_enemy();
    void on_net_ammo();
    void on_net_medkit();
    void on_net_base_a();
    void on_net_base_b();
    void on_net_base_c();
    void notify_heap(uobject* heap);
    void notify_filter_spend(float value);
    // A spend of `amount` under `kind` (1, 4, 2, 8: the first to fourth
    // place of the record the listeners get).
    void notify_gold_spend(s32 amount, u8 kind);
    void notify_weapon_custom(u32 id);
    // Ready: the active item is a golden-ammunition rifle with golden
    // ammunition at hand; told when ready or `any`.
    void notify_ammo_ready(bool any);
    bool vs_check_golden_ammo();
    // The body's rule, then a weapon's shot lights the player for
    // "fire_luminocity_time".
    void notify_is_fire(weapon* gun, dynamite* grenade) override;
    // A grenade of a friend or an enemy: its side's warning time runs.
    void notify_grenade_thrown(const centity* thrower);
    u32 friend_grenade_time = 0, enemy_grenade_time = 0;
    // The target of the first target listener of that id; empty for none.
    gtl::weak_ptr<uobject> vs_nearest_npc(u32 id);
    // The crosshair's NPC body for the level's control entity (the last
    // object the crosshair told the scripts of).
    base_npc* melee_enemy() const override;
    gtl::weak_ptr<uobject> crosshair_target;

    // ---- scripts drive the player (game/player/script/cplayer_script.cpp) ----
    // Speed factors: every target `factor` (below 0.05 in magnitude: 0) over
    // `blend_ms`; the timed form slows the default factors for `duration_ms`
    // and goes back over `reset_blend_ms` ("cplayer:vs_actor_movement_reset_cb").
    void vs_actor_movement_set(float factor, u32 blend_ms);
    void vs_actor_movement_set(float factor, u32 blend_ms, u32 duration_ms, u32 reset_blend_ms);
    // The action form: the seven factors and the flags of a script movement.
    struct movement_action {
        float speed_factor[7] = {1, 1, 1, 1, 1, 1, 1};
        u32 blend_time = 0;
        bool ignore_cam_rot = false;
        bool invert_mouse = false;
        // The current camera's limits while the movement holds: yaw
        // (`cam_limit`, none when both are 0) and pitch; a positive mouse
        // inertia overrides the player's over the blend.
        _vec2<float> cam_limit = {0, 0};
        _vec2<float> cam_limit_pitch = {0, 0};
        float mouse_inertion = 0;
        bool limits_camera() const { return cam_limit.x != 0 || cam_limit.y != 0; }
    };
    void vs_actor_movement_set(const movement_action& action);
    // Back to the default factors over `ms`; the timer's call (no action)
    // does nothing while a script movement holds the speeds.
    void vs_actor_movement_reset(const movement_action* action, u32 ms);
    static vs_speed def_player_speed() { return vs_speed(); }
    bool script_movement = false;
    u32 movement_reset_blend = 0;
    // 0xFFFF changes nothing.
    void vs_action_slow_speed(u32 ms);
    void vs_action_slow_speed_reset();
    // The random controls: switching on fills an empty table and shuffles
    // it on the game's generator.
    void vs_set_rnd_ctrls(bool on);
    void vs_disable_sprint_track(int on);
    void vs_action_set_way_point(uobject* object);
    void vs_set_spend_filters(bool spend, bool indoor_mode);
    bool indoor_mode = false;
    // Lean sides: 0 none, 1 left, 2 right, 3 up; 4 any.
    int vs_action_lean_on(u8 state);
    bool vs_action_lean_off(u8 state);
    // Bit 0 of the parameters marks a script move; the body moves, then the
    // keys held are sent again (the level's control entity).
    void vs_move(const _matrix& target, const _vec3<float>& offset, vs_move_params params,
                 const serializable_vs_callback& callback) override;
    // The object leaves the ring of objects used last.
    using uobject::vs_clear_use;
    void vs_clear_use(const uobject* object);
    // The suit: its id kept, "cplayer:serial_update_suit" queued once on
    // the game's frame callbacks; the update takes the level's suit record
    // (models, luminosity, step sounds; the survival ones in survival mode).
    void vs_action_wear_suit(u32 id);
    void serial_update_suit();
    // The camera lock action's keys: the turn speed ("inertion"), the point
    // ("bone") on the target, the camera limits (soft ones with flags bit
    // 3), the free-look timeout and tolerance, "softness", "blend", and
    // "flags": bit 0 centre first, bit 2 unlocking keeps the locked camera.
    struct camera_lock_action {
        static constexpr u8 centre = 0x1, keep_camera = 0x4, soft_limits = 0x8;
        float inertion = 0;
        str_shared bone;
        _vec2<float> limit_yaw = {0, 0}, soft_limit_yaw = {0, 0};
        _vec2<float> limit_pitch = {0, 0}, soft_limit_pitch = {0, 0};
        u32 noinput_return_delay = 0;
        float noinput_return_angle = 0;
        float softness = 0;
        float blend = 0;
        u8 flags = 0;
    };
    // The view locks onto `target` (the locked camera, its limits); with the
    // locked camera already active the lock starts over. Nothing without
    // the body's cameras.
    using uobject::vs_camera_lock;
    void vs_camera_lock(uobject* target, const camera_lock_action& action, const serializable_callback& callback);
    // Only for the locked target: the lock ends, the camera's limits go
    // back to its class's and, unless the action keeps it, the first eye
    // takes over again over the blend.
    using uobject::vs_camera_unlock;
    void vs_camera_unlock(const uobject* target, const camera_lock_action& action);
    // ---- scripts attach the view (game/player/script/cplayer_script.cpp) ----
    // The view rides on the living object's attach point named `point`
    // (base_npc_cameras::cam_set_attach); the camera lock starts over when
    // the locked camera rides. Nothing without the body's cameras.
    void vs_camera_attach(uobject* object, const str_shared& point, const _matrix* offset, float accrue,
                          bool use_rotation, float use_rotation_speed, const serializable_callback& callback,
                          bool exclusive, const vs::block* block, float rotation_coef);
    void vs_camera_change_attach(bool use_rotation, float use_rotation_speed);
    void vs_camera_detach(float falloff, bool keep_rot, const serializable_callback& callback, const vs::block* block);
    void vs_camera_remove_cbs();
    // A civil mode of a script, only while the player has its torch.
    void vs_custom_civil(int on, int torch_allowed, u32 mask, const vs::block* owner, int weapons_allowed);
    // What the AI reads of the player.
    struct npc_state {
        u32 flags = 0;
        float speed = 0;
        float view_motion = 0;
    };
    bool g_state(npc_state& state) const;
    float weapon_accuracy(int aiming) const override;
    bool speed_dispersion_factor() const override { return true; }
    bool manual_mov_control() const override { return true; }

    // ---- money, ammunition and achievements (game/player/script/cplayer_stats.cpp) ----
    // The money of every carried item and of the money spawns pending.
    int money_count() const;
    // Pays from the money boxes, then the weapons; change is given back.
    void money_spend(s32 amount);
    // Gives `count` of the item of that static-data id (its substitute),
    // through a list that calls made meanwhile join.
    void ammo_spawn(u32 id, u32 count);
    struct ammo_spawn_rec {
        u32 id = 0;
        u32 count = 0;
    };
    u_vector<ammo_spawn_rec> pending_ammo;
    bool pending_ammo_running = false;
    virtual u32 ammo_subj(u32 id) const;
    // An achievement's record: found, or made when a table lists it and
    // `create` or the profile has it already.
    achievement_rec* find_achievement(const str_shared& name, s32 border, bool create);
    bool update_achievement(const str_shared& name, s32 border, s32 increment);
    bool check_achievement(const str_shared& name, s32 border);
    void add_points_data(s32 points, const str_shared& comments);
    bool check_private_data(s32 points) const;
    bool is_weapon_item_new(u32 item_id, u32 weapon_kind) const;
    void set_weapon_item_as_seen(u32 item_id, u32 weapon_kind);
    bool can_throw_grenade(const centity* npc) const;
    bool grenade_thrown(const centity* npc) const;
    // The side's warning time of a thrower.
    u32 grenade_timeout(const centity* npc) const;
    // After a load: the carried links' ids moved through the map (old to
    // new ids) and each found again, then the inventory's links.
    void correct_links(const void* id_map) override;
    // The profile's side of an achievement of the tables (false, nothing
    // marked, for a name neither table lists).
    bool check_profile_ach(const str_shared& name) const;
    void mark_profile_ach(const str_shared& name) const;
    // The inventory's count; spending asks nothing of it (always true). The
    // statistics save ("disconnect") is the object's empty slot.
    u32 ammo_count(u32 id, int with_weapons) const;
    bool ammo_spend(u32 id, u32 count, u32 flags) const { return (void)id, (void)count, (void)flags, true; }
    // The active item's convergence, else the class's.
    float convergence() const override;
    // The body's answer, else an object that is visible to the AI and that
    // the complete brain's visual memory holds as an interest.
    bool is_valid_for_me(const uobject* object) const override;
    // The suit's watch locator in the level's suit table (empty without).
    str_shared timer_suit_locator() const;
    // The active weapon's operable part goes to state 1 (on) or 0.
    void on_friend_idle(bool on);
    // ---- money, ammunition and achievements: the frame's services (game/player/script/cplayer_stats.cpp) ----
    // The two hit-statistics records wear off by `dt` seconds at the class's
    // assist reduction (the transform step's second step).
    void process_hit_stats(float dt);
    // What the watch shows: while the script delay shows, its time run down
    // by `delta_ms` times its boost, in whole seconds, no spend, mode 2;
    // else the filters' spend flag and, with a mask worn, its time and
    // mode 1 (0 and mode 0 without).
    void update_timer_info(u32 delta_ms, u32& seconds, bool& spend, u32& mode);
    // The debug text: luminosity, health and stamina, the time scale and
    // what lies ahead of the engine's camera (nothing without a level).
    void _statistics(urender::font& out);
    // The network class changed: the inventory's class restrictions follow.
    void on_mp_class_changed();
    // ---- properties: the player keeps profile properties only (game/player/script/cplayer_stats.cpp) ----
    // A profile property (the game's table, kind 4) in the list, its value
    // refreshed from the profile, added when missing; another kind's entry
    // is removed and none is answered.
    property_data* find_property(const str_shared& name) override;
    // The list's value, then the profile's; false for other names.
    bool set_property(const str_shared& name, s32 value) override;
    // Out of the profile (a profile property), then out of the list.
    bool remove_property(const str_shared& name) override;
    // The profile's own side, for profile properties only (false else).
    bool get_profile_prop(const str_shared& name, s32& value) const;
    bool set_profile_prop(const str_shared& name, s32 value) const;
    bool remove_profile_prop(const str_shared& name) const;
    // ---- the frame's movement parts (game/player/cplayer_movement.cpp,
    // cplayer_update.cpp) ----
    // The active item hears a movement change as one code, the first that
    // fits: 0x800 the sprint bit, 15 a direction bit or the running gait,
    // 0x40 a jump begun, 0x80 a fall begun, 0x100 a landing begun or ended.
    void notify_active_item(u32 old_state, u32 new_state);
    // The body's step event (16 a stop, 18 a soft landing, 32 a jump, 34 a
    // hard landing): the footstep camera track of the current gait.
    void on_step(u32 type) override;
    // Step types 16 to 18 play the left foot's track, 32 to 34 the right
    // foot's; gait 0 walk, 1 usual, 2 sprint, 3 sit. The track blends in
    // by the footstep weight.
    void play_step_ctrack(u32 step_type, u32 gait) override;
    // The gait of the movement state for a step (play_step_ctrack).
    u32 step_gait() const;
    // Whether the lit torch lights `npc`: inside the light's cone (the
    // radius grows from `near_radius` to `far_radius` over `range`) and
    // nearer than `range`; then the object under the crosshair (or none
    // asked for) is lit, another only when the player's vision sees it,
    // and `in_cone` tells whether it lies in the torch's light cone.
    virtual bool is_lighting(const uobject* npc, float near_radius, float far_radius, float range, bool& in_cone) const;
    // The gas mask's filter level went from `previous` to `current` (0 to
    // 1): the breathing sound of the level's band (0 empty, 1 to a third,
    // 2 to two thirds, 3 above) plays louder as the filter runs out; the
    // empty band starts the suffocation track; crossing 2/3 or 1/3
    // downwards plays its border sound.
    void on_gasmask_update_state(float previous, float current);
    // The worn timer device: in survival mode the second kind's link,
    // otherwise the first's; null when it names no live timer device.
    player_timer_entity_base* timer_device() const;
    // The device shows the script's delay while its display is on, else
    // the gas mask's time (mode 1 while a mask is worn).
    void update_timer_device(u32 delta_ms);
    // The body turns to `yaw`; the head keeps its angles.
    void ai_set_yaw(float yaw);
    // The human's answer; with the visible-for-AI flag a dark counts too.
    bool is_valid_for_ai(const uobject* other) const override;
    // A player copy that is not the level's player, while the HUD has no
    // cursor screen open.
    bool need_inventory_update() const;
    // The way point's direction from the camera (through the portals when
    // it lies in another sector); false with a zero vector without one.
    bool get_way_direction(_vec3<float>& direction) const;

    // ---- the flamethrower's fire spots (game/player/cplayer_devices.cpp) ----
    // A flame hit: the point is kept for the fire spot, the one-shot flag
    // raised, and the inventory uses its item of static-data key `key`.
    void make_fucking_hell(const _vector& point, u32 key);
    // The kept point once after a flame hit (the flag cleared); false when
    // none is pending.
    bool flamethrower_fire_pos(_vector& point);
    _vector flame_fire_pos = {0, 0, 0, 1};
    bool flame_fire_pending = false;

private:
    void reset_for_placement();
    void set_up_placement();
    void load_links(u_archive& in);
    void save_links(u_archive& out);
    void load_records(u_archive& in);
    void save_records(u_archive& out) const;
    void load_ammo_sets(u_archive& in, u16 version);
    void save_ammo_sets(u_archive& out) const;
    u8 packed_flags0() const;
    u8 packed_flags1() const;
    u8 packed_flags2() const;
    void unpack_flags(u8 f0, u8 f1, u8 f2);
    // The leans' steps (game/player/sight/cplayer_lean.cpp).
    void lean_ray_pick(bool up);
    void lean_leave(weapon& gun);
    void lean_state_change();
    // The body's lean blend one step of `dt` seconds toward its target (the
    // graph's "lean" parameter; nothing for a body without it).
    void lean_blend_step(float dt);
    void stop_lean_tracks();
    void lean_head_track(float weight, float turn);

    std::unique_ptr<player_items> m_items;
    std::unique_ptr<player_pickup> m_pickup;
    const static_params* m_params = nullptr;
    mutable balance_set_rec m_price_balance;
};

static_assert(sizeof(cplayer::network_params) == 32, "the player's snapshot is the body's and two floats");

// ---- the player's devices, for the game's frame and the items (game/player/cplayer_devices.cpp) ----
// The control entity's worn mask: its hud textures are chosen again
// ("cplayer:do_update_textures" on the game's frame callbacks) while it is
// not deactivated; without one the gas-mask screen values are cleared.
void update_gasmask_effect();
// Items tell a player: night vision was taken (the control entity only), a
// pneumatic weapon's state (a player only).
void notify_pneumo_activated(uobject* object, int kind, int shown);
void notify_nightvision_added(uobject* object);
