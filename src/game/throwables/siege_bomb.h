#pragma once
// siege_bomb: the objective bomb of the network game. A team arms it by
// using it and the other team disarms it; which players may act and what
// is shown is decided by the script triggers linked to it, which the bomb
// calls through vs::itrigger_use_bomb.
//
// What is here: the bomb's list of triggers, a script's arm or disarm
// request (vs_switch_armed, sent as the network core's use event 6 or 7
// from the host only) and its application on every machine (net_arm,
// net_disarm), and a script's team change (vs_turn). The bomb's own use
// answers (use begin and end, selection, its sappers, the explosion) are
// not built: it is used as a plain entity.
//
// The list holds plain pointers: a trigger joins it when it links to the
// bomb and leaves it when it unlinks or is destroyed (the trigger's
// listed_in), never the bomb's business. Calls walk a copy of the list, so
// a trigger may link or unlink from inside one.
//
// Threads: the game thread, which runs the scripts and the network core's
// applied use events.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/kinds/centity.h"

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

    siege_bomb* dcast_siege_bomb() override { return this; }

    // A script's request, on the host only and while no request or
    // explosion is pending: marks the bomb busy and sends the arm (a
    // disarmed bomb) or disarm event on behalf of `actor`.
    void vs_switch_armed(const object_ref& actor);
    // Passes the team (1 red, 2 green; 0 with `on` 0: off) to every
    // trigger.
    void vs_turn(int on, u8 team);

    // The applied use events: the state, the destroyer, and every
    // trigger's `armed`.
    void net_arm(const object_ref& actor) override;
    void net_disarm(const object_ref& actor) override;

    bool armed() const { return bomb_state == state_armed; }

    u_vector16<vs::itrigger_use_bomb*> listeners;
    // The network player index of the player who armed it; -1 for none.
    s32 destroyer = -1;
    u8 bomb_state = state_disarmed;

private:
    template <class Call>
    void each_listener(Call call);
};
