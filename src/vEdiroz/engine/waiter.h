#pragma once
// Loading waiters: what holds the loading screen once a level is built.
//
// When the secondary thread has built a level (or loaded a save), it
// installs a waiter with cengine::waiter. The waiter takes the input, puts
// the engine in state 2 and pauses the game under "cengine::loader*"; the
// serial frame half then calls its on_frame every frame, and once the
// loading screen has shown for its minimum time (cengine::min_wait_ms), the
// renderer's warm-up frames are drawn and check_stop agrees, the waiter
// ends the load with cengine::loader_finish, which stops it: state 8, the
// pause reason popped, the input released.
//
//   base_waiter    ends the load as soon as time and warm-up allow (the
//                  respawn wait of a network game);
//   wait_any_key   also waits for a key press when the level's loading
//                  screen asks for one (never in benchmark mode); while a
//                  video plays, presses skip it instead.
//
// A script that plays a full-screen video mid-game installs the video
// waiter instead: it holds the input while the renderer plays the video and
// stops itself once no video plays. The renderer pauses the game for the
// video itself ("play_video"), so the waiter touches neither the engine's
// state nor its pauses.
//
// Threads: start runs on the thread that installs the waiter (the secondary
// thread at the end of a load or in a script step, while the main thread
// waits or only draws loading frames); on_frame, the key handlers and stop
// run on the main thread.

#include "core/types.h"
#include "vEdiroz/input/receiver.h"

class iwaiter {
public:
    virtual void start() = 0;
    virtual void on_frame() = 0;
    virtual void stop() = 0;
    virtual bool check_stop() const = 0;

protected:
    ~iwaiter() = default;
};

class base_waiter : public iwaiter, public uinput::receiver {
public:
    // Captures the input (priority 0), notes the wait's start, state 2,
    // pushes "cengine::loader*".
    void start() override;
    // Ends the load once the minimum time has passed, no warm-up frame is
    // left and check_stop() agrees.
    void on_frame() override;
    // State 8, pops "cengine::loader*", releases the input.
    void stop() override;
    bool check_stop() const override { return true; }

    void r_on_key_press(int, int, int, int) override {}
    void r_on_key_release(int, int, int, int) override {}
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}
};

class wait_any_key : public base_waiter {
public:
    // Opens the 5-second window in which a press skips a playing video;
    // nothing is awaited in benchmark mode or when the level's loading
    // screen asks for no key.
    void start() override;
    bool check_stop() const override { return m_stop != 0; }

    // Ignored during the minimum time and the warm-up frames. While a video
    // plays: x_start, x_a (or "use" outside gamepad mode) within the window
    // skip it, any other press opens a new window. Otherwise the press ends
    // the wait, except a controller key other than x_start and x_a in
    // gamepad mode.
    void r_on_key_press(int action, int key, int shift_state, int resent) override;
    void r_on_key_release(int, int, int, int) override {}

private:
    s32 m_stop = 0;
};

// The waiter of a video that plays over the running game: it holds the
// input while the video plays and gives it back once when the video ends,
// when it is skipped, or at a press after the end.
class video_waiter final : public iwaiter, public uinput::receiver {
public:
    static video_waiter& instance();

    // Captures the input (priority 0) and closes the skip window.
    void start() override;
    // Once no video plays, makes the engine wait for nothing (which stops
    // this waiter).
    void on_frame() override;
    // Releases the input when it still holds it (a skip stops the waiter
    // before the engine does).
    void stop() override;
    bool check_stop() const override;

    // Two steps: any press opens (or renews) a five-second window, and a
    // skip press inside it (x_a, or "use" outside gamepad mode) skips the
    // video and releases the input. A press after the video ended only
    // releases the input.
    void r_on_key_press(int action, int key, int shift_state, int resent) override;
    void r_on_key_release(int, int, int, int) override {}
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}
};

// The two waiters the loader installs: after a map load or a quick load,
// and after a quick load in a connected network game.
extern wait_any_key any_key_waiter;
extern base_waiter respawn_waiter;

// Uptime milliseconds until which a skip press skips the video that plays
// (0: no window open); the video's subtitles show the skip hint meanwhile.
extern u32 g_skip_video_time;

// A video plays on the loading screen (the renderer's word; never without
// a renderer).
bool video_playing();
