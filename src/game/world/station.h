#pragma once
// What the player asks of the world objects it climbs and mans: a station
// (a manned gun or seat the player is attached to) takes the player's keys
// and sticks while manned and gives its aim angles; a mounted gun
// (kulemet, game/throwables/kulemet.h) is a station that shoots; the ladder
// is game/world/ladder.h.
//
// A station: a state word (0 free, 129 mounting, 130 hands shown, 81 in
// control, 3 dismounting; bit 0x10 lets the user aim, the kinds' working
// states keep it), the active flag (a player is on it), the control block
// (a station_control, which the block library implements: the script's
// station mode), the driver flag of a mode that seats a driver, the player
// user, the hands, the NPC user, the user's attachment point, the forward
// locator, and the sequences the station's model plays: the station is its
// model's sequence mixer (animated_channeled, bound at level load) and
// keeps one value per animation parameter of its skeleton (param_values),
// which drezina_anim_param sets by name on the station, its player's hands
// and its NPC.
//
// Two ways on: a script station mode (mounts_in_steps) registers with the
// station when linked and mounts the player attached to the station in
// steps: civil mode and the camera lock (129), "show_hands" once the weapon
// is away and the view turned (130), "do_next" (81); "deactivate" gives 3
// with "hide_hands", and the next "do_next" gives the view and the weapon
// back (0); every script mode (the mounted gun's, the handcars' driver
// modes) is one of these, a driver mode's player mounting as the driver.
// A control that is no script mode seats the level's player at once
// (aiming allowed, or 130 then 81 for a driver).
//
// Level data: the entity's, a level file of version 6 or older the
// object's own script in a section "vs", then "locator_forward" (stringz),
// "locator_reverse" (bool). Saved state: the entity's, the mixer's, then
// "_state" (u32), "_vs_control" (the control block's reference),
// "_player", "_hands", "_npc" (entity ids, 0xFFFF for none), "flags0"
// (bit 0 locator_reverse, bit 1 active, bit 2 refresh_user_pose),
// "_param_values" (a count, then the values under "param"; a count above
// 65,535 or past the data fails the archive with a "!" line and leaves no
// values).
//
// Threads: the game thread (the player's input and frame, the scripts).

#include "animation/player/animated.h"
#include "core/strings/str_shared.h"
#include "objects/kinds/centity.h"
#include "objects/motion/motion_holders.h"
#include "game/world/ladder.h"

class cplayer;
class base_npc;
class station;
class drezina_driver;
namespace vs {
class block;
}

// The control block of a station as the station sees it: the script's
// station mode. The mounted gun's mode block hears the gun's signals.
class station_control {
public:
    enum signal_t : u8 {
        fire_start,
        fire_end,
        on_shot,
        no_ammo,
        overheat,
        empty_click,
        cooled_down,
        cannot_fire,
        // A script station mode's outputs.
        show_hands,
        hide_hands,
        crouch_in,
        crouch_out,
    };
    // The camera limits a script station mode gives the player's station
    // camera (radians, and the blend factor).
    struct limits {
        _vec2<float> yaw{0, 0};
        _vec2<float> pitch{0, 0};
        float factor = 0;
    };
    virtual ~station_control() = default;
    // The script block itself, for the station's saved reference; the
    // station it remembers registering with (null for none); and the
    // station that took it back from a save, which it then remembers, so
    // that it unregisters there before it goes.
    virtual vs::block* control_block() { return nullptr; }
    virtual station* control_station() const { return nullptr; }
    virtual void control_taken(station& by) { (void)by; }
    // A kulemet mode block fires its output of that name; another mode
    // hears nothing.
    virtual void station_signal(signal_t signal) { (void)signal; }
    // A handcar's driver mode (game/world/drezina_control.h); null for
    // another mode.
    virtual drezina_driver* dcast_drezina_driver() { return nullptr; }
    // The mode seats its player as the driver (the driver flag).
    virtual bool seats_driver() const { return false; }
    // The NPC the mode names for its station (its "npc" link, else its
    // "pump_npc" output's first target); null for none.
    virtual uobject* mode_npc() const { return nullptr; }
    // A script station mode: it registers with its station and mounts the
    // attached player in steps (see above).
    virtual bool mounts_in_steps() const { return false; }
    virtual limits camera_limits() const { return {}; }
    // The player's use of the station deactivates it.
    virtual bool deactivate_on_use() const { return false; }
};

class station : public centity, public animated_holder, public animated_channeled {
public:
    // The state bit that lets the user aim, and the state that refuses modes.
    static constexpr u32 state_aim_allowed = 0x10;
    static constexpr u32 state_refuses_modes = 3;
    static constexpr u32 state_free = 0;
    // Mounting: the weapon going away and the view turning.
    static constexpr u32 state_mounting = 129;
    // A driver getting on (the hands shown), and seated at rest.
    static constexpr u32 state_getting_on = 130;
    static constexpr u32 state_seated = 81;

    station() : animated_channeled(&param_values) {}

    station* dcast_station() override { return this; }
    using animated_channeled::update_state;

    // The player's key input while active; true when taken. "crouch"
    // fixes the player's eye height (or lets it go) and switches its box
    // (and signals "crouch_in"/"crouch_out"),
    // "use" and "rui" pressed use the station and go on; every other key
    // is swallowed.
    virtual bool action(int action, u32 flags, int key);
    // The sticks while manned; true when taken.
    virtual bool action_joy(float move_x, float move_y, float look_x, float look_y)
    {
        (void)move_x, (void)move_y, (void)look_x, (void)look_y;
        return false;
    }
    // The station's rest angles (radians): the forward locator's z axis in
    // world space (negated with locator_reverse); without that locator the
    // station's own z axis, with "!Invalid or missing forward locator '%s'
    // for %s" (once a station: the camera lock asks every frame).
    virtual void get_angles(float& pitch, float& yaw) const;
    // The forward locator's world transform; the station's own without it.
    _matrix forward_xform() const;

    // A user is on it (the in-use flag).
    bool active = false;

    // A script station mode takes the station when none lives there, and
    // leaves it: the station is then free (not active, state 0), the
    // player's view and inventory untouched.
    void vs_register_control(station_control* block);
    void vs_unregister_control(station_control* block);

    // The player credited with the station's hits, else its NPC, else the
    // station.
    object_ref hit_initiator() const override;
    u32 update_type() const override { return 0x8200; }
    // An active station's own player with a control block may take (use)
    // it; the use then deactivates a mode that asks so.
    bool can_be_taken(const cplayer* player, int check_useless, int& useless, int reserved, u32 taken) const override;
    void use_begin(const object_ref& user) override;

    // The entity's update, then the mixer's; then the mounting wait.
    void update_state(u32 dt) override;
    // The mixer's update and the station's bones at once; then, while
    // active, the hands' sequences and bones, the NPC's (a detached NPC is
    // said once: "!G drezina's npc has been detached [%s], plz do <-npc>
    // operation first"), or, once asked (refresh_user_pose), the player's;
    // then the entity's transform update.
    void update_xform(u32 dt, _matrix& xform) override;
    using centity::on_delete_model;
    void on_delete_model() override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // The state word becomes `code` (saved as "_state"). The state's
    // animation ends at the next update: the station's model plays no state
    // animations yet, so update_state then calls next_state(control).
    virtual void switch_state(u32 code);
    // The animation of the state ended for `block` (a script's "do_next"):
    // from state 3 the player gets its view and weapon back and the station
    // is free; state 130 becomes 81. Other states stay.
    virtual void next_state(station_control* block);
    // Chooses the NPC user, the first of three candidates that fits: `npc`,
    // a human attached to the station; the control block's NPC (a human,
    // no player, attached); the first human but the player among the
    // attached objects. A refused candidate of the first two is said ("!G
    // vs_station::npc [%s] isn't human [%s]", "... must not be player
    // [%s]", "... must be attached to station [%s][%s]"); with none the
    // NPC user stays. True when `npc` sits there now.
    virtual bool npc_plus(base_npc* npc);
    // Lets the NPC user go.
    virtual void npc_minus();
    // A station mode block takes (`on`) or leaves the station; nothing in
    // state 3. A script station mode (mounts_in_steps) must be the
    // registered control and finds its player among the station's attached
    // objects ("~G [%d] {object:%s}: player is not attached" without one);
    // then mounting starts (129). Another mode seats the level's player
    // under `mode`, the station in use with aiming allowed; a mode that
    // seats a driver sets the driver flag and the state 130 instead
    // (getting on, then 81). Leaving by the control deactivates.
    virtual void vs_station_mode(station_control* mode, bool on);
    // Back to rest: no user, not in use, state 0.
    virtual void reset();
    // The user leaves. Under a script station mode: dismounting (3) with
    // "hide_hands"; the next "do_next" frees the station. Otherwise: no
    // player user or hands, no driver, not in use, aiming off.
    virtual void deactivate();

    // a and b wrapped into (-pi, pi], their difference wrapped again.
    static float angle_difference_precise_signed(float a, float b);
    // x wrapped into (-pi, pi].
    static float angle_normalize_precise_signed(float x);

    // The animation parameter `name` becomes `value` on the station's
    // skeleton, on its player's hands while active, and on its NPC (through
    // the NPC's animation driver: "!G [%s]: anim param [%s] is missing for
    // [%s]" when it has no such parameter). A skeleton without it is
    // skipped.
    void drezina_anim_param(const str_shared& name, float value);
    // The station's value of the parameter; 0 when its skeleton has none.
    float anim_param(const str_shared& name) const;
    // Opens a channel on the first sequence performing `action` (no loop,
    // no autoplay, no mark, no callback): its index, or no_channel when
    // the model has no such sequence or plays none.
    u32 add_action_channel(const str_shared& action);

    const gtl::weak_ptr<cplayer>& player_user() const { return m_player; }
    base_npc* npc_user() const;
    bool in_use() const { return active; }

    u32 state = 0;
    // Not owned: the block unregisters (unseats) itself before it goes.
    station_control* vs_control = nullptr;
    // A driver is seated: the player under a mode that seats a driver.
    bool driver = false;
    gtl::weak_ptr<uobject> hands;
    u16 user_attp = 0xFFFF;
    str_shared locator_forward;
    // The locator on the station's skeleton; 0xFFFF for none.
    u16 locator_forward_id = 0xFFFF;
    bool locator_reverse = false;
    // The player's pose is brought up to date once at the next transform
    // update (the mounted gun lets its user go).
    bool refresh_user_pose = false;
    // One value per animation parameter of the station's skeleton.
    uskeleton::param_values param_values;

protected:
    // Whether the station binds its model's sequence player at level load;
    // the handcars drive their model's motions themselves.
    virtual bool plays_station_sequences() const { return true; }

    gtl::weak_ptr<cplayer> m_player;
    gtl::weak_ptr<uobject> m_npc;

private:
    void bind_sequences();
    void load_script_section(u_archive& in);
    void load_control(u_archive& in);
    void mount_in_steps(station_control* block, bool on);
    void seat_at_once(station_control* mode, bool on);
    void end_dismounting();
    void refresh_npc_pose(uobject& npc);
    bool fits_crew(uobject& candidate, bool refuse_player) const;
    uobject* first_attached_crew() const;
    // The control block's script name, for the crew's lines.
    const char* control_script() const;
    void signal(station_control::signal_t which) const;
    cplayer* attached_player() const;

    mutable bool m_forward_reported = false;
    // The NPC was found detached from the station (said once until it is
    // attached again).
    bool m_npc_detached_said = false;
    // The NPC lacks a parameter the station sets (said once an NPC).
    bool m_npc_param_said = false;
    // The state's animation is still to end (switch_state).
    bool m_state_ending = false;
};
