#pragma once
// The blocks that work a mounted gun (kulemet, game/throwables/kulemet.h):
//
//   kulemet_mode         "station/kulemet/kulemet mode": the station mode
//                        of a gun. Its activation seats the level's player
//                        at each target station under this block (the
//                        block becomes the station's control block), its
//                        deactivation lets the player go. The gun's
//                        signals come out of the outputs "fire_start",
//                        "fire_end", "on_shot", "no_ammo", "overheat",
//                        "empty_click", "cooled_down", "cannot_fire".
//                        "reload" adds each target gun's reload to its
//                        ammo; "+ detach" and "- detach" allow and forbid
//                        the player to leave the gun by the use key (kept
//                        for the player's station input).
//   kulemet_lock_target  "station/kulemet/lock on target": each gun behind
//                        its "kulemet" output locks onto every target it
//                        runs for (firing bursts when "fire" is set); the
//                        deactivation releases the guns.
//   kulemet_one_shot     "station/kulemet/kulemet one shot": one shot of
//                        each target gun; "on_shot" when one went out.
//
// Level data after the action's: the lock's "fire" (bool); the mode's
// "detach" (bool). Damaged data keeps the defaults with one "!G" line.
//
// The mode block keeps the stations it seated (weak references) and
// unseats them when it goes. Game thread (the thread that runs the graph).

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "game/world/station.h"
#include "objects/vs/vs_action.h"

class kulemet;

namespace vs {

class kulemet_mode final : public action, public station_control {
public:
    pin_output fire_start_out, fire_end_out, on_shot_out, no_ammo_out, overheat_out, empty_click_out,
        cooled_down_out, cannot_fire_out;
    pin_input reload_in{this, on<&kulemet_mode::reload>{}};
    pin_input detach_on_in{this, on<&kulemet_mode::detach_on>{}};
    pin_input detach_off_in{this, on<&kulemet_mode::detach_off>{}};

    kulemet_mode() : action(true) {}
    kulemet_mode(const kulemet_mode& other) : action(other), detach(other.detach) {}
    ~kulemet_mode() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    void station_signal(signal_t signal) override;

    // The player may leave the gun.
    bool detach = true;

private:
    void reload();
    void detach_on() { detach = true; }
    void detach_off() { detach = false; }
    void unseat_all();

    u_vector<gtl::weak_ptr<uobject>> m_seated;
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

    bool fire = true;

private:
    template <class Call>
    void each_gun(Call call) const;
};

class kulemet_one_shot final : public action {
public:
    pin_output on_shot_out;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

} // namespace vs
