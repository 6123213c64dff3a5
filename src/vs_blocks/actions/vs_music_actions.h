#pragma once
// Music and video actions: blocks that steer the sound manager's music and
// the renderer's full-screen videos, with no targets.
//
//   "actions/set music scheme"  action_set_music_scheme: "scheme_name".
//   "actions/play music theme"  action_play_music_theme: "theme_name".
//   "actions/stop music"  action_stop_music: "fade_out" u32 (ms, 500).
//       The three wait for the game's frame list, hand the sound manager
//       their setting, then finish.
//   "actions/engine/set background music"  action_change_back_music: acts
//       at once; starts "back_music" with its "volume" (0.25), "accrue"
//       and "falloff" (5 s each) unless the first object behind "target"
//       is not the object the player controls (or cannot be found while
//       the player controls one). No "finish".
//   "actions/engine/play video"  action_play_video: "activate" at once
//       queues "r_video <video_name>", lets the video waiter hold the input
//       while the video plays and finishes (once: the activation leaves
//       finish_sig set). An empty name only logs.
//   "actions/engine/capture_video"  action_capture_video: "activate" and
//       "deactivate" act at once and do nothing else; the "active" flag is
//       kept in level data and has no effect; never finishes.
//
// Damaged level data keeps the defaults, with one "!G" line. Game thread
// (the thread that runs the graph).

#include "core/strings/str_shared.h"
#include "objects/vs/vs_base_action.h"

namespace vs {

// The three music blocks: one name or time, handed on by `play`.
class action_music : public base_action {
public:
    void on_activate() override;

protected:
    virtual void play() const = 0;
};

class action_set_music_scheme : public action_music {
public:
    str_shared scheme_name;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    void play() const override;
};

class action_play_music_theme : public action_music {
public:
    str_shared theme_name;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    void play() const override;
};

class action_stop_music : public action_music {
public:
    u32 fade_out = 500;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    void play() const override;
};

class action_change_back_music : public simple_action {
public:
    pin_output target;
    str_shared back_music;
    float accrue = 5.0f;
    float falloff = 5.0f;
    float volume = 0.25f;

    void enumerate_output_pins(output_enumerator each) override { each(target, "target"); }
    void do_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_play_video : public base_action {
public:
    str_shared video_name;

    void do_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_capture_video : public base_action {
public:
    bool active = true;

    action_capture_video() { has_deactivate = true; }
    void do_activate() override { on_activate(); }
    void do_deactivate() override { on_deactivate(); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
