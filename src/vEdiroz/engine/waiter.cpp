/*
 * Holds the end of a load, or a full-screen video, until its condition is met, taking the input
 * meanwhile. For a load, on_frame polls the time and warm-up test and then the virtual check_stop,
 * so a key press only sets a flag and the next on_frame that passes both ends the load. The video
 * waiter ends through the engine once no video plays, or releases the input straight from a key
 * press. The key-press waiter and the video waiter share one skip deadline, which each sets anew
 * in its start.
 */
#include "vEdiroz/engine/waiter.h"

#include <cstring>

#include "core/strings/str_shared.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/loader_local.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"

wait_any_key any_key_waiter;
base_waiter respawn_waiter;
u32 g_skip_video_time = 0;

namespace {

// The window in which a second press skips a playing video.
constexpr u32 skip_video_window_ms = 5000;
// Keyboard codes lie below this one; 238 and 239 name no key.
constexpr int keyboard_key_end = 238;
constexpr int mouse_key_last = int(uinput::key_mouse0) + 7;

// Push and pop both take the reason from here, so stop pops exactly what start pushed.
const str_shared& waiter_pause_reason()
{
    static const str_shared reason("cengine::loader*");
    return reason;
}

// The last input came from the controller.
bool gamepad_mode()
{
    return g_input && g_input->gamepad_mode();
}

bool is_use_action(int action)
{
    return g_input && strcmp(g_input->id_to_action(action), "use") == 0;
}

// A press that skips a playing video: x_start or x_a, or "use" outside
// gamepad mode. `key` is the key as the subtitles name it.
bool skips_video(int action, int key)
{
    const bool start_or_a = key == int(uinput::key_pad_start) || key == int(uinput::key_pad_a);
    return start_or_a || (is_use_action(action) && !gamepad_mode());
}

// Time, warm-up and the waiter's own condition allow the load to end.
bool may_end()
{
    return !engine.mapstate_delayed() && engine.warmup[0] == 0;
}

} // namespace

bool video_playing()
{
    return g_shell_render->is_video_playing();
}

void base_waiter::start()
{
    if (g_input)
        g_input->capture(this, 0);
    g_map_loader.wait_start = engine.timing().uptime_now();
    engine.set_state(cengine::state_waiting);
    engine.push_pause(waiter_pause_reason());
}

void base_waiter::on_frame()
{
    if (may_end() && check_stop())
        engine.loader_finish();
}

void base_waiter::stop()
{
    engine.set_state(cengine::state_running);
    engine.pop_pause(waiter_pause_reason());
    if (g_input)
        g_input->release(this);
}

void wait_any_key::start()
{
    base_waiter::start();
    g_skip_video_time = engine.timing().uptime_now() + skip_video_window_ms;
    const igame::maploader_data* data = g_game ? g_game->mapldr_data() : nullptr;
    // Set at every start, since the one global waiter serves load after load and a press leaves it
    // at 1. Without a game or loader data it starts at 1, so no key is awaited.
    m_stop = g_benchmark != 0 || !data || !data->press_any_key;
}

void wait_any_key::r_on_key_press(int action, int key, int, int)
{
    if (!may_end())
        return;
    key = g_shell_sound->adapt_subtitle_key(key);
    const bool start_or_a = key == int(uinput::key_pad_start) || key == int(uinput::key_pad_a);
    if (video_playing()) {
        const u32 now = engine.timing().uptime_now();
        // The end is exclusive: a window opened at uptime 10000 ends at 15000, so a skip press at
        // 14999 works, while one at 15000 only opens the next window, up to 20000.
        if (now < g_skip_video_time && skips_video(action, key)) {
            g_shell_render->skip_video();
            return;
        }
        g_skip_video_time = now + skip_video_window_ms;
        return;
    }
    // Decides in gamepad mode only; outside it any key ends the wait.
    const bool keyboard_or_mouse =
        key < keyboard_key_end || (key >= int(uinput::key_mouse0) && key <= mouse_key_last);
    if (!gamepad_mode() || start_or_a || keyboard_or_mouse)
        m_stop = 1;
}

video_waiter& video_waiter::instance()
{
    static video_waiter waiter;
    return waiter;
}

void video_waiter::start()
{
    if (g_input)
        g_input->capture(this, 0);
    // No unsigned time is below 0, so the first press cannot skip and only opens the window.
    g_skip_video_time = 0;
}

void video_waiter::on_frame()
{
    if (check_stop())
        engine.waiter(nullptr);
}

void video_waiter::stop()
{
    // After a skip has released the input, on_frame still leads to a second stop, so the release
    // depends on holding the capture.
    if (g_input && g_input->captured(this))
        g_input->release(this);
}

bool video_waiter::check_stop() const
{
    return !video_playing();
}

void video_waiter::r_on_key_press(int action, int key, int, int)
{
    if (!video_playing()) {
        stop();
        return;
    }
    // Unlike in skips_video, x_start does not count here.
    const bool skip_press = key == int(uinput::key_pad_a) || (is_use_action(action) && !gamepad_mode());
    const u32 now = engine.timing().uptime_now();
    if (now < g_skip_video_time && skip_press) {
        g_shell_render->skip_video();
        stop();
        return;
    }
    g_skip_video_time = now + skip_video_window_ms;
}
