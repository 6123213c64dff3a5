#pragma once
// player_map_states: the player's map's state machine without its object:
// the six rest states and the transitions between them, the seven pending
// requests and the two toggles, and the answers the inventory and the
// player ask of each state. The map item feeds it input and script calls,
// asks process() once per call site and switches its operable state (and
// its motions and sounds) to what process() names.
//
//   0 put away            7 drawing           8-11 putting away from 1-4
//   1 held                12/13 1<->2 (lighter)   14/15 1<->3 (aim)
//   2 lighter lit         16/17 2<->4 (aim)       18/19 3<->4 (lighter)
//   3 aimed               20/21 2, 4 into flames
//   4 aimed and lit       22/23 flames out to 2, 4
//   5 in flames
//
// Requests wait while a transition plays (state above 5) and are taken one
// per process(), in field order, each looked up in the table of the current
// rest state; a request the table drops is consumed with no switch and
// leaves the last step (so a toggle refused in the flames does not hide the
// flames from the scripts' way out).
//
// Threads: the game thread; no locks.

#include "core/types.h"

class player_map_states {
public:
    static constexpr u32 none = 27;
    static constexpr u8 put_away = 0;
    static constexpr u8 in_flames = 5;
    static constexpr u8 drawing = 7;

    enum request : u8 { toggle, lighter_on, lighter_off, aim_on, aim_off, flames_in, flames_out, request_count };

    // A transition state and the rest state after it; none for a dropped
    // request.
    struct step {
        u32 transition = none;
        u32 next = none;
    };

    // The table's entry of a request in a rest state (0 to 5); none for any
    // other state.
    static step lookup(u32 state, request r);

    // ---- input ----
    // A press of the aim action (30) or the lighter action (29), after the
    // gamepad's exchange: flips the toggle and requests its side.
    void press_aim() { flip(m_aim_on, aim_on, aim_off); }
    void press_lighter() { flip(m_lighter_on, lighter_on, lighter_off); }
    void ask(request r) { m_pending[r] = true; }
    // The scripts' flames switches: only from a lit pose, only out of the
    // flames; neither is taken at once.
    void vs_in_flames();
    void vs_out_flames();

    // ---- processing ----
    // The milestone the holder is told before a request is taken: 1 when
    // the lighter goes on alone, 0 when it goes off with no aim change, -1
    // for none.
    int milestone_notice() const;
    // Takes the first pending request when `state` rests (0 to 5): the
    // transition to switch to, or none. Every call consumes one request at
    // most.
    u32 process(u8 state);
    // A switch to state 0 clears the requests and both toggles.
    void on_switch(u8 state);
    // The rest state to switch to when a transition motion ends; none when
    // there is none.
    u32 next_state() const { return m_step.next; }
    u32 transition_state() const { return m_step.transition; }
    void reset_steps() { m_step = {}; }

    bool pending(request r) const { return m_pending[r]; }
    bool any_pending() const;
    bool aim() const { return m_aim_on; }
    bool lighter() const { return m_lighter_on; }

    // ---- what the inventory and the player ask ----
    static bool is_busy(u8 state) { return state >= 2 && state <= 26; }
    static bool allow_run(u8 state) { return state <= 2 || (state >= 12 && state <= 17); }
    static bool allow_sprint(u8 state) { return state <= 1; }
    static bool can_deactivate(u8 state) { return state < 7 || state > 11; }
    static bool is_hiding(u8 state) { return state >= 8 && state <= 11; }
    static bool rests(u8 state) { return state <= in_flames; }
    // The HUD's map popup: shown on reaching 3 or 4, hidden as 10, 11, 15
    // and 17 begin.
    static bool shows_popup(u8 state) { return state == 3 || state == 4; }
    static bool hides_popup(u8 state) { return state == 10 || state == 11 || state == 15 || state == 17; }

private:
    void flip(bool& toggle_on, request on, request off);

    bool m_pending[request_count] = {};
    bool m_aim_on = false;
    bool m_lighter_on = false;
    step m_step;
};
