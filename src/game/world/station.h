#pragma once
// What the player asks of the world objects it climbs and mans: a station
// (a manned gun or seat the player is attached to) takes the player's keys
// and sticks while manned and gives its aim angles; a mounted gun
// (kulemet, game/throwables/kulemet.h) is a station that shoots; the ladder
// is game/world/ladder.h.
//
// The station as the mounted gun and the handcars (game/world/drezina.h)
// use it: a state word (bit 0x10 allows aiming, state 3 refuses station
// modes; switch_state ends a state at the next update, as its animation
// would), the in-use flag (`manned`), the control block that a script's
// station mode seats (a station_control, which the block library
// implements), the driver flag of a mode that seats a driver, the player
// user, the hands, the NPC user, the user's attachment point, the rest
// direction of the forward locator, and the animated channels and
// parameters the station's model plays. The station's own motion (its
// seats, animation graph and the user's attachment) comes with its kind.
//
// Level data: the entity's, then "locator_forward" (stringz). Saved state:
// the entity's, then "_state" (u32), "_in_use" (bool), "_player", "_hands",
// "_npc" (entity ids, 0xFFFF for none). The control block is not saved: a
// loaded station mode block seats itself again when its activation runs.
//
// Threads: the game thread (the player's input and frame, the scripts).

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "objects/kinds/centity.h"
#include "game/world/ladder.h"

class cplayer;
class base_npc;
class station;
class drezina_driver;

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
    };
    virtual ~station_control() = default;
    // A kulemet mode block fires its output of that name; another mode
    // hears nothing.
    virtual void station_signal(signal_t signal) { (void)signal; }
    // A handcar's driver mode (game/world/drezina_control.h); null for
    // another mode.
    virtual drezina_driver* dcast_drezina_driver() { return nullptr; }
    // The mode seats its player as the driver (the driver flag).
    virtual bool seats_driver() const { return false; }
    // The NPC the mode names for its station; null for none.
    virtual base_npc* mode_npc() const { return nullptr; }
};

class station : public centity {
public:
    // The state bit that lets the user aim, and the state that refuses modes.
    static constexpr u32 state_aim_allowed = 0x10;
    static constexpr u32 state_refuses_modes = 3;
    // A driver getting on, and seated at rest.
    static constexpr u32 state_getting_on = 130;
    static constexpr u32 state_seated = 81;

    station* dcast_station() override { return this; }

    // The player's key input while manned; true when taken.
    virtual bool action(int action, u32 flags, int key)
    {
        (void)action, (void)flags, (void)key;
        return false;
    }
    // The sticks while manned; true when taken.
    virtual bool action_joy(float move_x, float move_y, float look_x, float look_y)
    {
        (void)move_x, (void)move_y, (void)look_x, (void)look_y;
        return false;
    }
    // The station's rest angles (radians) from the forward locator's world
    // transform; without that locator the station's own transform, with
    // "!Invalid or missing forward locator '%s' for %s" (once a station).
    virtual void get_angles(float& pitch, float& yaw) const;
    // The forward locator's world transform; the station's own without it.
    _matrix forward_xform() const;

    // The player operates it (the in-use flag).
    bool manned = false;

    // ---- the station as the mounted gun uses it ------------------------------
    void update_state(u32 dt) override;
    void update_xform(u32 dt, _matrix& xform) override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // The state word becomes `code` (saved as "_state"). The state's
    // animation ends at the next update: the station's model plays no state
    // animations yet, so update_state then calls next_state(control).
    void switch_state(u32 code);
    // The animation of the state ended for `block`: from state 3 the player
    // is let go and the state becomes 0; state 130 becomes 81. Other states
    // stay.
    virtual void next_state(station_control* block);
    // Seats an NPC user when none sits there (a null `npc`: the NPC the
    // control block names); true when that NPC sits there now.
    virtual bool npc_plus(base_npc* npc);
    // Lets the NPC user go.
    virtual void npc_minus();
    // A station mode block takes (`on`) or leaves the station. Taking
    // seats the level's player as the player user under `mode`, the station
    // in use with aiming allowed; a mode that seats a driver sets the
    // driver flag and the state 130 instead (getting on, then 81); nothing
    // in state 3. Leaving by the seated mode
    // deactivates.
    virtual void vs_station_mode(station_control* mode, bool on);
    // Back to rest: no user, not in use, state 0.
    virtual void reset();
    // The user leaves: no player user or hands, no driver, not in use,
    // aiming off.
    virtual void deactivate();

    // a and b wrapped into (-pi, pi], their difference wrapped again.
    static float angle_difference_precise_signed(float a, float b);
    // x wrapped into (-pi, pi].
    static float angle_normalize_precise_signed(float x);

    // Sets the station model's animation parameter `name`.
    void drezina_anim_param(const str_shared& name, float value);
    // The parameter's last value; 0 when never set.
    float anim_param(const str_shared& name) const;
    // Adds a channel that plays the sequence action `sequence`; its id.
    u32 add_channel(const str_shared& sequence);
    // Removes the channel (blend in ms); an unknown id changes nothing.
    void remove_channel(u32 id, float blend);
    bool has_channel(u32 id) const;

    const gtl::weak_ptr<cplayer>& player_user() const { return m_player; }
    base_npc* npc_user() const;
    bool in_use() const { return manned; }

    u32 state = 0;
    // Not owned: the block unseats itself before it goes.
    station_control* control = nullptr;
    // A driver is seated: the player under a mode that seats a driver.
    bool driver = false;
    gtl::weak_ptr<uobject> hands;
    u16 user_attp = 0xFFFF;
    str_shared forward_locator;

protected:
    gtl::weak_ptr<cplayer> m_player;
    gtl::weak_ptr<uobject> m_npc;

private:
    struct channel {
        u32 id;
        str_shared sequence;
    };
    struct anim_value {
        str_shared name;
        float value;
    };
    u_vector<channel> m_channels;
    u_vector<anim_value> m_params;
    u32 m_next_channel = 0;
    mutable bool m_forward_reported = false;
    // The state's animation is still to end (switch_state).
    bool m_state_ending = false;
};
