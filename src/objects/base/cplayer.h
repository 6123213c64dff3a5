#pragma once
// The player: the world object the user controls.
//
// Only what the engine shell, the gameplay entities and the game's queries
// need of the player is here yet: its virtual casts, its network input
// queue (cnet_input), the difficulty and the balance values of the current
// one, the movement state word and the small answers read from it, its use
// target, its camera target, its inventory and the values of its scripted
// HUD timer. The
// player subsystem fills in the rest; the code is in game/player/.
//
// Threads: the game thread, which updates the player; the difficulty is
// the network core's (net_core.h).

#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "network/cnet_input.h"
#include "objects/base/ublender.h"
#include "objects/base/uobject.h"

class inventory;
class inventory_item;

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
inline constexpr u32 ladder = 0x400;
inline constexpr u32 sprint = 0x800;
inline constexpr u32 sprint_held = 0x1000;
} // namespace player_state

class cplayer : public uobject, public cnet_input {
public:
    cplayer* dcast_cplayer() override { return this; }
    cnet_input* dcast_cnet_input() override { return this; }

    // Balance values of the current difficulty, in steps of 1/128: the
    // factor of the player's bullets on NPCs, of hits from friends on the
    // player, and of the loot the player takes.
    static float balance(u8 steps) { return float(steps) / 128.0f; }
    u8 wound_power = 128;
    u8 friendly_fire_damage = 128;
    u8 loot = 128;
    // The factor of the loot that serves as money.
    u8 loot_money = 128;

    // ---- what ammunition boxes tell the player ----
    // A box of gold (ammunition type 5) the player carries holds `count`.
    virtual void notify_gold(u32 count) { (void)count; }
    // A dry shot, or a reload asked without any ammunition.
    virtual void on_empty_weapon_fire() {}
    // A picked-up box merged `count` cartridges into `carried`.
    virtual void hud_on_ammo_taken(const inventory_item* carried, u32 count) { (void)carried, (void)count; }
    virtual void on_ammo_check() {}
    virtual void on_money_changed() {}
    // Ammunition was taken while the active item uses ammunition.
    virtual void on_take_ammo() {}

    // Changes the player's money (the inventory's; the flag is passed on).
    virtual void money_change(u32 amount, u8 flag) { (void)amount, (void)flag; }
    // Whether the current difficulty's record has its ranger flag.
    virtual bool ranger_difficulty() const { return false; }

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
    // The active balance set list's record of a difficulty; null when the
    // list has none.
    virtual const balance_set_rec* balance_set(u8 difficulty) const
    {
        (void)difficulty;
        return nullptr;
    }
    virtual ::inventory* player_inventory() const { return nullptr; }

    // ---- the movement state ----
    // "_state_real": player_state bits.
    u32 state_real = 0;
    bool is_moving() const { return (state_real & player_state::moving) != 0; }
    bool is_running() const { return is_moving() && (state_real & player_state::walk) == 0; }
    // Sprinting forward.
    virtual bool state_sprint() const;
    // Moving without the walk modifier and not sprinting forward.
    virtual bool state_run() const;
    // Moving with the walk modifier and not sprinting forward.
    bool state_walk() const;
    virtual bool state_jump() const { return (state_real & player_state::jump) != 0; }
    bool state_fall() const { return (state_real & player_state::fall) != 0; }
    bool state_crouch() const { return (state_real & player_state::crouch) != 0; }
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

    // The platform the player stands on moved it by this much (the movement
    // takes it up).
    _vector platform_offset = {0, 0, 0, 0};
    void slow_on_platform_move(const _vec3<float>& step) override
    {
        platform_offset.x += step.x, platform_offset.y += step.y, platform_offset.z += step.z;
    }
    _vector* add_offset() override { return &platform_offset; }

    // An achievement: its value counts toward the border.
    struct achievement_rec {
        str_shared name;
        s32 value = 0;
        s32 border = 0;
    };
    u_vector<achievement_rec> achievement_data;
    // Every value back to 0; names and borders stay.
    virtual void reset_achievements();

    // ---- what the hand weapon asks of its holder ----
    // The weapon is lowered near friends: in single play while it is
    // lowered for a friend's idle, else while the pickup search waits.
    bool weapon_lowered_for_friend = false;
    bool friend_idle_wait = false;
    virtual bool is_friend_idle() const;
    // Ends a sprint (firing, the lighter).
    virtual void sprint_out() {}
    // The aim assist takes (1, 0) when aiming starts and (0, 0) while aimed.
    virtual void crosshair_auto_aim(int start, int hold) { (void)start, (void)hold; }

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
    virtual int nl_player_resets(int fix) { (void)fix; return 1; }
    // After the player was rebuilt from carried data in a new level: the
    // body's physics and capsule.
    virtual void on_player_load() {}
};
