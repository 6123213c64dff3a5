#pragma once
// Console and render-setting actions, and the small switches of objects.
//
//   "actions/console command"  action_console_cmd: queues the console line
//       "<cmd> <name>" for each target, or "<cmd>" when there is none, for
//       the main thread's next frame; never finishes. A line longer than
//       the console takes is cut, with one "!" line.
//   "actions/console echo"  action_console_echo: logs "<cmd> <name>" for
//       each target, or "<cmd>" when there is none, then finishes. The text
//       goes to the log unchanged, so a leading severity mark keeps its
//       meaning.
//       Both: level data "cmd" stringz.
//   "actions/light scale"  action_light_scale: activation sets the game's
//       light scale ("r_game_light_scale") to "_multiplier" and finishes;
//       deactivation, or the graph unlinking while it is on, sets it back
//       to 1. Save data: "finish_sig", "_activated".
//   "actions/engine/view distance"  action_view_distance: acts at once;
//       moves the view distance to "distance" over "time" ms (at once for
//       0). The environment makes the steps; the camera manager saves them.
//   "actions/engine/measure fps"  action_measure_fps: starts the
//       renderer's frame-rate measurement; never finishes.
//   "actions/turn light"  action_turn_light: each target switches its light
//       on, off or over ("onoff" 1, 0, 2), then the action ends.
//   "actions/turn ladder"  action_turn_ladder: each target ladder is
//       enabled or disabled ("enabled"); "finish" fires once per target.
//   "actions/engine/make_ghost"  action_make_ghost: each target becomes a
//       ghost; deactivation makes it solid again. Ends after each.
//   "actions/engine/shadowcast"  action_set_shadowcast: each target casts
//       shadows; deactivation stops that. Ends after each.
//
// Activation and deactivation wait for the game's frame list, except the
// view distance's. Damaged level or save data keeps the defaults, with one
// "!G" line. Game thread (the thread that runs the graph).

#include "core/strings/str_shared.h"
#include "objects/vs/object_actions.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_console_base : public action {
public:
    str_shared cmd;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    // The target links, counted afresh, resolve to at least one object.
    bool has_targets() const;
};

class action_console_cmd : public action_console_base {
public:
    void on_activate() override;
    void execute(const gtl::weak_ptr<uobject>& object) override;

private:
    // Queues "<cmd>" (no name) or "<cmd> <name>"; a line longer than the
    // console keeps is cut, with one "!" line.
    void queue_line(const char* name) const;
};

class action_console_echo : public action_console_base {
public:
    void on_activate() override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

class action_light_scale : public base_action {
public:
    float multiplier = 1.0f;
    bool activated = false;

    action_light_scale() { has_deactivate = true; }

    void on_activate() override;
    void on_deactivate() override;
    // The game's light scale goes back to 1 when the graph lets go of an
    // activated block (the level is left).
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

class action_view_distance : public simple_action {
public:
    float distance = 250.0f;
    u32 time = 500;

    void do_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_measure_fps : public base_action {
public:
    action_measure_fps() { has_deactivate = true; }
    void on_activate() override;
};

class action_turn_light : public iaction_turn_light {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override;

    // "onoff" u8, then "on_or_off" bool; "onoff" 3 takes its value from
    // "on_or_off". Saving writes both.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_turn_ladder : public action {
public:
    bool enabled = false;

    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_make_ghost : public action {
public:
    action_make_ghost() : action(true) {}
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
};

class action_set_shadowcast : public action {
public:
    action_set_shadowcast() : action(true) {}
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
};

} // namespace vs
