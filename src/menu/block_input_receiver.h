#pragma once
// A receiver that swallows all input for a number of passes of the game's
// deferred-callback queue and then lets it go: the menus capture it after
// they applied video settings, so that keys pressed while the screen is
// rebuilt reach nothing.
//
// Use: capture it (priority 0), init_self_release(3), then release_self()
// once; each pass of g_game->frame_callbacks runs release_self again until
// the count is spent, which releases the input.
//
// Main thread: the input manager and the callback queue's pass call it.
// The callback queue takes its own lock; this class holds none.

#include "core/archive/serializable_callback.h"
#include "core/types.h"
#include "vEdiroz/input/receiver.h"

namespace umainmenu {

class block_input_receiver final : public uinput::receiver {
public:
    block_input_receiver() = default;
    // Releases the input while it still holds it and takes its queued
    // release_self out of the callback queue: neither may outlive it.
    ~block_input_receiver() override;
    block_input_receiver(const block_input_receiver&) = delete;
    block_input_receiver& operator=(const block_input_receiver&) = delete;

    void r_on_key_press(int, int, int, int) override {}
    void r_on_key_release(int, int, int, int) override {}
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}

    void init_self_release(int frames) { m_frames_left = frames; }
    // One step: the count falls by one (not below 0); while it is not 0 the
    // next step is queued as "block_input_receiver:release_self", at 0 the
    // input is released.
    void release_self();

    s32 frames_left() const { return m_frames_left; }

private:
    serializable_callback self_release() const;

    s32 m_frames_left = 0;
};

} // namespace umainmenu
