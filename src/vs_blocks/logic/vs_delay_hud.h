#pragma once
// The respawn timer of a network game: a countdown on the server clock
// (delay_net) that runs only on the machine of the player it belongs to and
// tells the main menu's respawn screen the time left at every start and
// step, and 0 with "finished" once "out" has fired.
//
// "target" names the player the timer belongs to. check_entity decides
// whether this machine runs it: with `ctf_logic` a living target is needed;
// without it a missing or vanished target counts as ours. A linked target
// is ours when it is the local network player's entity, or while the local
// player's spawn flag is set. Every start, step and stop first passes that
// test; a step that fails it does nothing at all, so the countdown ends
// without "out" and `next_time` stays set, and further starts are ignored
// until a "stop" or "deactivate" that passes the test.
//
// "Lock respawn" and "Unlock respawn" hold and release the respawn; the
// first lock while the local player is dead (`lock_count` 1) allows it on
// the screen, and unlocking ends the countdown at once. "Allow respawn"
// allows it while locked. "Delta +" and "Delta -" move the end by `delta`.
//
// `priority`, `font_position`, `font_size`, `font_color` and
// `show_minutes` are kept with the block for the editor; the block draws
// nothing.
//
// Threads: as the delay's; the menu is called on the thread that signals
// the block or runs the timer queue.

#include "core/math/vector.h"
#include "core/types.h"
#include "vs_blocks/logic/vs_delay_net.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

class delay_hud : public delay_net {
public:
    target_ref target;
    // Milliseconds added or taken by "Delta +" and "Delta -".
    u32 delta = 0;
    u32 priority = 0;
    _vec2<float> font_position{15.0f, 730.0f};
    float font_size = 24.0f;
    // Alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
    u32 font_color = 0xFFFFFFFFu;
    // The purchase terms the respawn screen shows.
    u32 cost_respawn = 0;
    float buy_time = 10.0f;
    // Percent.
    float buy_cost_coeff = 0.0f;
    u8 buy_coeff = 1;
    // The team whose player the screen tells (0: any).
    u8 team_vis = 0;
    bool show_minutes = true;
    // Report to the respawn screen at all.
    bool respawn_time = false;
    bool timer_locked = false;
    bool respawn_allowed = false;
    bool buy_respawn = false;
    // The timer needs a living target.
    bool ctf_logic = false;

    pin_input delta_inc{this, on<&delay_hud::on_delta_inc>{}};
    pin_input delta_dec{this, on<&delay_hud::on_delta_dec>{}};
    pin_input lock{this, on<&delay_hud::on_lock>{}};
    pin_input unlock{this, on<&delay_hud::on_unlock>{}};
    pin_input allow{this, on<&delay_hud::allow_respawn>{}};

    // "Lock respawn" signals since the last unlock; not saved, 0 after
    // level data is read.
    u32 lock_count = 0;

    virtual void on_delta_inc();
    virtual void on_delta_dec();
    virtual void on_lock();
    virtual void on_unlock();
    virtual void allow_respawn();

    // Whether this machine runs the timer (above).
    bool check_entity() const;
    // Tells the respawn screen, when reports are on and the team matches.
    void set_resp_data(u32 time, bool locked, bool allowed, bool finished) const;

    void on_start(u32 time) override;
    // Every step goes through on_start, the last one included.
    void on_timer() override;
    void on_stop() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    // Level data: the countdown's, then "delta", "priority" (u32),
    // "font_position" (vec2f), "font_size" (fp32), "font_color" (colour,
    // four floats 0-1), "team_vis" (u8), "show_minutes", "respawn_time",
    // "timer_locked", "buy_respawn" (bool), "cost_respawn" (u32),
    // "buy_time" (fp32), "buy_coeff" (u8), "buy_cost_coeff" (fp32),
    // "ctf_logic" (bool). Save data: the countdown's, then "timer_locked".
    // Damaged data keeps the block as it was, with one "!G" line.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

// The packed colour of four floats 0-1 (red, green, blue, alpha): each
// rounded to 0-255; negative and NaN give 0, above 1 gives 255.
u32 pack_color(const _vec4<float>& color);
_vec4<float> unpack_color(u32 packed);

} // namespace vs
