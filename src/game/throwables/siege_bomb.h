#pragma once
// siege_bomb: the objective bomb of the network game. A team arms it by
// using it and the other team disarms it; which players may act and what
// is shown is decided by the script triggers linked to it, which the bomb
// calls through vs::itrigger_use_bomb.
//
// The bomb keeps its state (0 disarmed, 1 armed, 2 explosion requested, 3
// exploded, 4 arm or disarm requested), the players using it now (its
// sappers) and the network player who armed it. A script's arm or disarm
// request (vs_switch_armed) and explosion request (vs_destroy) go out as
// the network core's use events 6, 7 and 5 from the host only and come
// back on every machine as net_arm, net_disarm and net_explode, which cut
// off every other user.
//
// The list holds plain pointers: a trigger joins it when it links to the
// bomb and leaves it when it unlinks or is destroyed (the trigger's
// listed_in), never the bomb's business. Calls walk a copy of the list, so
// a trigger may link or unlink from inside one.
//
// Threads: the game thread, which runs the scripts and the network core's
// applied use events.

#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/kinds/centity.h"
#include "vEdiroz/game/ui_item.h"

namespace vs {

// A script trigger linked to a bomb, as the bomb sees it. `user` is the
// using player or the acting entity; `armed` whether the bomb counts as
// armed.
class itrigger_use_bomb {
public:
    virtual ~itrigger_use_bomb() = default;
    virtual void begin(const gtl::weak_ptr<uobject>& user, int armed) = 0;
    virtual void end(const gtl::weak_ptr<uobject>& user, int armed) = 0;
    virtual void can_use(const gtl::weak_ptr<uobject>& user, int armed) = 0;
    virtual void cant_use(const gtl::weak_ptr<uobject>& user, int armed) = 0;
    virtual void armed(const gtl::weak_ptr<uobject>& user, int armed) = 0;
    virtual void destroyed(const gtl::weak_ptr<uobject>& user, int flag) = 0;
    // Whether this trigger acts for the user now; `count` is the number of
    // players using the bomb (0 in the queries).
    virtual bool get_active(const gtl::weak_ptr<uobject>& user, int armed, u32 count) = 0;
    // Whether it answers a held use.
    virtual bool get_reload() const = 0;
    // Its use action text; empty for none.
    virtual str_shared get_action() const = 0;
    virtual void turn(int on, u8 team) = 0;
};

} // namespace vs

class siege_bomb : public centity {
public:
    enum state_t : u8 {
        state_disarmed = 0,
        state_armed = 1,
        state_explosion_requested = 2,
        state_exploded = 3,
        state_switch_requested = 4
    };
    // The saved "_sappers" list holds at most this many.
    static constexpr u32 max_sappers = 0xFFFF;
    static constexpr u16 no_entity = 0xFFFF;
    static constexpr float default_usage_distance = 3.0f;
    // The icon's fit field (flag bits 6 to 8) is set to this, as every
    // item icon's.
    static constexpr u16 icon_fit = 1;

    struct static_params : centity::static_params {
        str_shared hr_class;
        str_shared using_action;
        ui_item icon;
        _vec2<float> font_pos = {0, 0};

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    const static_params& bomb_params() const { return *static_cast<const static_params*>(params); }

    siege_bomb* dcast_siege_bomb() override { return this; }

    // ---- script requests ----
    // On the host only and while no request or explosion is pending: the
    // bomb is marked busy (4) and the arm (a disarmed bomb) or disarm event
    // goes out for the actor, the entity when it uses the bomb, else the
    // first player using it. With nobody using it the request is refused
    // (one "!" line, the state kept): an event without actor is dropped,
    // which would leave the bomb busy for good.
    void vs_switch_armed(const object_ref& actor);
    // Passes the team (1 red, 2 green; 0 with `on` 0: off) to every
    // trigger.
    void vs_turn(int on, u8 team);
    // An armed bomb with a known destroyer: explosion requested (2), and,
    // off a network client, the explosion event goes out for him.
    using centity::vs_destroy;
    void vs_destroy();

    // ---- the applied use events ----
    void net_arm(const object_ref& actor) override;
    void net_disarm(const object_ref& actor) override;
    void net_explode(const object_ref& actor) override;
    // Every user other than `player` hears end and cant_use (the state
    // reads `state` meanwhile); the list is emptied; `player` hears end.
    void clear_sappers(const object_ref& player, u8 state);

    // ---- the use ----
    void use_action(const cplayer* player, str_shared& action, str_shared& caption) override;
    bool triggered_use(const cplayer* player, int hold) const override;
    void use_begin(const object_ref& user) override;
    void use_end(const object_ref& user) override;
    void use_selected(const object_ref& user, int on) override;
    void use_unselected(const object_ref& user, int on) override;
    const str_shared& use_caption() const override;
    float usage_distance(human* who) const override;
    bool useful() const { return true; }
    const ui_item* get_icon() const { return &bomb_params().icon; }
    _vec2<float> get_font_pos() const { return bomb_params().font_pos; }
    bool can_be_taken_as_child() const { return false; }

    // ---- persistence ----
    // The entity's level data; then no sappers, no destroyer, disarmed.
    void load_dynamic(u_archive& in, u16 version) override;
    // The entity's, then "_sappers" (entity ids; an id of no live player
    // keeps its place empty; a count past the data or max_sappers gives one
    // "!" line and no sappers), "_destroyer", "_bomb_state".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // The bomb's own three saved keys (after the entity's).
    void load_own_active(u_archive& in);
    void save_own_active(u_archive& out) const;

    bool armed() const { return bomb_state == state_armed; }
    bool set() const { return bomb_state != state_disarmed; }
    bool busy() const { return bomb_state == state_explosion_requested || bomb_state == state_exploded; }

    u_vector16<vs::itrigger_use_bomb*> listeners;
    // The players using the bomb, in order of their use begin.
    u_hvector<object_ref, 8> sappers;
    // The network player index of the player who armed it; -1 for none.
    s32 destroyer = -1;
    u8 bomb_state = state_disarmed;

private:
    // Walks a copy of the list: a trigger may link or unlink from inside a
    // call.
    template <class Call>
    void each_listener(Call call);
    bool uses(const object_ref& player) const;
};
