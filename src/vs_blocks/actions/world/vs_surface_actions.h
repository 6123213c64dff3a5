#pragma once
// The actions that change what surfaces and the screen show:
//
//   action_object_texture_change  "actions/object_texture": every surface
//                                 that shows "old_texture_name" shows
//                                 "texture_name" from then on (the
//                                 renderer's texture server finds both by
//                                 file name; a bad name gives its invalid
//                                 texture). Naming the texture itself as
//                                 the new one gives it its own surface back.
//   action_screen_texture_change  "actions/screen_texture": the HUD's screen
//                                 texture "scr_texture_name" in the
//                                 background or over the view, and its
//                                 removal on "deactivate"
//   action_play_cc                "actions/play color cube": the
//                                 environment's colour cube blends to
//                                 "color_cube" over "blend_time"; "reset"
//                                 and "deactivate" bring the level's own
//                                 cube back at once
//   action_water_move             "actions/water_move": each water zone
//                                 behind "target" slides by "offset" over
//                                 "move_time"; "finish" at once for 0, else
//                                 when the time is up, through the timer
//                                 queue ("action:on_end", saved with the
//                                 game); unlinking the block withdraws it
//   action_water_blend            "actions/water_blend": each water zone
//                                 behind "target" blends its look from the
//                                 first water zone of "source" to the
//                                 first of "dest" over "blend_time"
//
// Times are u32 milliseconds; one that reads as negative (the top bit set:
// a -1 of the editor) counts as 0, a change at once, rather than one 49
// days ahead.
//
// The two texture blocks act as a base action does ("activate" and
// "deactivate" queue the step on the game's frame list, saved as
// "base_action:on_activate" / "base_action:on_deactivate") but keep no
// save-game state: each activation clears their finish flag, so each
// activation fires "finish" once, however often the block runs.
//
// Level data after "posx", "posy": "texture_name", "old_texture_name"
// (texture names); "background" (bool), "scr_texture_name"; "color_cube"
// ("choose"), "blend_time" (u32 ms), "reset" (bool); "offset" (vec3f
// metres; not finite: no move), "move_time" (u32 ms); "blend_time" (u32
// ms). Damaged data keeps the defaults with one "!G" line.
//
// Game thread (the thread that runs the graph).

#include "core/archive/serializable_callback.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/vs/vs_action.h"

namespace vs {

// A stored time in milliseconds as the blocks use it: negative ones are 0.
inline u32 stored_span_ms(u32 stored) { return s32(stored) < 0 ? 0 : stored; }

// The action pattern of the texture blocks, without the base action's
// saved state.
class deferred_block : public block {
public:
    pin_input activate{this, on<&deferred_block::activate_input>{}};
    pin_input deactivate{this, on<&deferred_block::deactivate_input>{}};
    pin_output finish;
    // "finish" has fired since the last activation.
    mutable bool finish_sig = false;

    deferred_block() = default;
    deferred_block(const deferred_block& other) = default;
    // Withdraws the pending steps.
    ~deferred_block() override;

    void enumerate_output_pins(output_enumerator each) override { each(finish, "finish"); }
    void unlink() override;
    void on_call_slot(call_slot slot) override;

    // The queued steps; on_activate clears the finish flag.
    virtual void on_activate() { finish_sig = false; }
    virtual void on_deactivate() {}
    // Fires "finish" unless it fired since the last activation.
    void on_end() const;

private:
    void activate_input();
    void deactivate_input();
    void withdraw_queued();
    serializable_callback step(call_slot slot);
};

class action_object_texture_change final : public deferred_block {
public:
    str_shared texture_name;
    str_shared old_texture_name;

    void enumerate_input_pins(input_enumerator each) override { each(activate, "activate"); }
    void on_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_screen_texture_change final : public deferred_block {
public:
    // Unset by the data: the texture goes over the view.
    bool background = false;
    str_shared scr_texture_name;

    void enumerate_input_pins(input_enumerator each) override;
    void on_activate() override;
    void on_deactivate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_play_cc final : public action {
public:
    str_shared color_cube;
    u32 blend_time = 0;
    bool reset = false;

    // The level's colour cube, "default" while no level exists.
    action_play_cc();

    // No outputs: the block never finishes and has no targets.
    void enumerate_output_pins(output_enumerator each) override { (void)each; }
    void on_activate() override;
    void on_deactivate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The level's own cube ("default" without a level).
    static str_shared level_cube();
};

class action_water_move final : public action {
public:
    _vec3<float> offset = {0, 0, 0};
    u32 move_time = 0;

    action_water_move() = default;
    action_water_move(const action_water_move& other) = default;
    // A block that goes without being unlinked leaves no end behind either.
    ~action_water_move() override;

    void execute(const gtl::weak_ptr<uobject>& object) override;
    // Withdraws every pending end of this block from the timer queue.
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void withdraw_ends() const;
};

class action_water_blend final : public action {
public:
    pin_output source;
    pin_output dest;
    u32 blend_time = 1000;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    // The first living object behind the pin.
    gtl::weak_ptr<uobject> first_of(const pin_output& pin) const;
};

} // namespace vs
