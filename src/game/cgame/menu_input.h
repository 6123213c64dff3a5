#pragma once
// menu_input: the input receiver of the level's menu modes. While the game
// shows an in-level menu (igame::menu_mode) it holds the input manager
// instead of the level: the mouse cursor picks an object of the scene (the
// current interest), keys become actions offered to the level's input
// triggers (igame_level::on_key_connect_point), and the pad's stick becomes
// single direction steps with a repeat delay. The level holds one by value.
//
// The repeat delay comes from the configuration chunk
// "content\scripts\joystick_delay.bin", a tagged archive of one u32
// "joystick_delay"; a missing or short chunk keeps 200 ms.
//
// Threads: the main thread only (the input manager's dispatch and the
// game's per-frame mouse_update).

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "vEdiroz/input/receiver.h"

class centity;
class u_archive;

class menu_input : public uinput::receiver {
public:
    static constexpr u32 default_pad_delay = 200;
    // The pick: range, ray options (static and dynamic forms) and query
    // flags (entries only).
    static constexpr float pick_range = 1000.0f;
    static constexpr u32 pick_options = 0x60000;
    static constexpr u32 pick_flags = 4;
    // Stick deflections: below `rest` on both axes the stick rests; an axis
    // crosses when its deflection passes `step` either way.
    static constexpr float rest = 0.001f;
    static constexpr float step = 0.1f;

    // The last step time becomes the engine time; the delay is read.
    menu_input();
    // Leaves the input manager's stack.
    ~menu_input() override;
    menu_input(const menu_input&) = delete;
    menu_input& operator=(const menu_input&) = delete;

    void r_on_key_press(int action, int key, int modifiers, int resent) override;
    void r_on_key_release(int action, int key, int modifiers, int resent) override;
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float dx, float dy, int a, int b) override;
    void r_on_pad(float lx, float ly, float rx, float ry, float lt, float rt) override;
    // The previous mouse position becomes the HUD's cursor in pixels.
    void r_on_capture() override;
    // Each frame of a menu mode: a moved mouse picks again.
    virtual void mouse_update();
    // Turns the controlled NPC body's head through its active camera by the
    // cursor's move since the last turn (`mouse` in the 1024 x 768 design
    // space); nothing without such a body or without a HUD.
    virtual void camera_update(const _vec2<float>& mouse);

    // A menu mode starts (the stick starts at rest) or ends.
    void capture_state();
    void release_state();

    // The entity under the cursor: true when the pick hit one. (A weak
    // reference is alive while its object exists.)
    bool ray_entity(gtl::weak_ptr<centity>& out);
    // The pick's ray through `mouse`; unchanged while the viewport is empty.
    void ray_from_mouse(_vec3<float>& origin, _vec3<float>& direction, const _vec2<int>& mouse) const;
    // Makes `entity` the current interest; the one before hears that the
    // interest ended.
    void current_interest(const gtl::weak_ptr<centity>& entity);
    // Picks and tells the level's navigation triggers what is under the
    // cursor.
    void ray_cast(bool flag);

    // The delay of a "joystick_delay" archive; `fallback` (with a "!G" line)
    // when the field is missing or cut short.
    static u32 read_pad_delay(u_archive& in, u32 fallback);

    u32 last_step_time;
    u32 pad_delay = default_pad_delay;
    _vec2<float> previous_stick = {0, 0};
    gtl::weak_ptr<centity> interest;
    // Nothing sets it: the timed interest notice never comes.
    u32 interest_time = 0;
    u8 captured = 0;
    u8 mouse_moved = 0;
    _vec2<float> previous_mouse = {512, 384};

private:
    // The press of `action` (the key as adapted) offered to the level's
    // triggers, then what the action itself does.
    void offer_press(int action, int adapted, bool fire);
};
