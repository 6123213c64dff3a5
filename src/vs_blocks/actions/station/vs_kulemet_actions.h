#pragma once
// The blocks that work a mounted gun (kulemet, game/throwables/kulemet.h):
//
//   kulemet_mode         "station/kulemet/kulemet mode": the station mode
//                        of a gun (a station_mode, vs_station_mode.h, with
//                        its pins, fields and record, and its mounting in
//                        steps: the player attached to the gun mounts,
//                        "show_hands" and "do_next" put it in control,
//                        "deactivate", "hide_hands" and "do_next" let it
//                        go). The gun's signals come out of the
//                        outputs after the station mode's: "fire_start",
//                        "fire_end", "on_shot", "no_ammo", "overheat",
//                        "empty_click", "cooled_down", "cannot_fire".
//                        "reload" adds each target gun's reload to its
//                        ammo; "+ detach" and "- detach" set and clear
//                        "deactivate_on_use" (the use key leaves the gun).
//   kulemet_lock_target  "station/kulemet/lock on target": each gun behind
//                        its "kulemet" output locks onto every target it
//                        runs for (firing bursts when "open_fire" is set,
//                        else only aiming), then "finish"; the
//                        deactivation releases the guns.
//   kulemet_one_shot     "station/kulemet/kulemet one shot": one shot of
//                        each target gun; "finish" for each gun that shot.
//
// Level data after the action's: the lock's "open_fire" (bool); the mode's are
// the station mode's. Damaged data keeps the defaults with one "!G" line.
//
// Game thread (the thread that runs the graph).

#include "core/memory/intrusive_ptr.h"
#include "game/world/station.h"
#include "objects/vs/vs_action.h"
#include "vs_blocks/actions/station/vs_station_mode.h"

class kulemet;

namespace vs {

class kulemet_mode final : public station_mode {
public:
    pin_output fire_start_out, fire_end_out, on_shot_out, no_ammo_out, overheat_out, empty_click_out,
        cooled_down_out, cannot_fire_out;
    pin_input reload_in{this, on<&kulemet_mode::reload>{}};
    pin_input detach_on_in{this, on<&kulemet_mode::detach_on>{}};
    pin_input detach_off_in{this, on<&kulemet_mode::detach_off>{}};

    kulemet_mode() = default;
    kulemet_mode(const kulemet_mode& other) : station_mode(other) {}

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    // A gun manned under this block lets its player go first.
    void unlink() override;

    void station_signal(signal_t signal) override;

private:
    void reload();
    void detach_on() { deactivate_on_use_flag = true; }
    void detach_off() { deactivate_on_use_flag = false; }
};

class kulemet_lock_target final : public action {
public:
    pin_output kulemet_out;

    kulemet_lock_target() : action(true) {}
    kulemet_lock_target(const kulemet_lock_target& other) = default;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    bool open_fire = true;

private:
    template <class Call>
    void each_gun(Call call) const;
};

class kulemet_one_shot final : public action {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

} // namespace vs
