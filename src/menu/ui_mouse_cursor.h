#pragma once
// What lets a screen be driven by mouse or gamepad:
//
//   ui_mouse_cursor          a cursor picture a screen of its own draws at
//                            the HUD manager's cursor position (the trade
//                            screens hold one), with picking through it
//   ui_gamepad_analog_event  turns stick deflections past 0.5 into single
//                            d-pad presses, once per push; its owner
//                            overrides r_on_key_press and handles a push
//                            like a d-pad press
//
// Main thread (drawing, the screens' input); load and save on their
// caller's thread.

#include "core/math/vector.h"
#include "core/types.h"
#include "vEdiroz/game/ui_item.h"

class u_archive;

class ui_mouse_cursor {
public:
    virtual ~ui_mouse_cursor() = default;
    // The picture's ui_item fields, inline.
    virtual void load(u_archive& archive);
    virtual void save(u_archive& archive) const;
    // Nothing in gamepad mode; otherwise the picture at the manager's
    // design-space cursor position, at depth -1.
    virtual void draw(float opacity);

    // The ray from the camera through a pixel; nothing is written on a
    // screen without size (false). What the ray through the cursor hits is
    // the HUD's to find (cui_mouse_cursor::ray_entity): this layer knows no
    // world objects.
    static bool ray_from_mouse(_vec3<float>& origin, _vec3<float>& direction, const _vec2<float>& pixel);
    // The same ray through a pixel of a viewport of the given size (the
    // menu input's pick measures the render's): the one place the camera's
    // ray is built. False, nothing written, when either size is 0.
    static bool ray_through_viewport(_vec3<float>& origin, _vec3<float>& direction, const _vec2<float>& pixel,
                                     float width, float height);

    ui_item picture;
};

class ui_gamepad_analog_event {
public:
    // The gamepad's d-pad key codes.
    static constexpr int dpad_up = 257, dpad_down = 258, dpad_left = 259, dpad_right = 260;
    static constexpr float push_threshold = 0.5f;

    virtual ~ui_gamepad_analog_event() = default;
    virtual void r_on_key_press(int action, int key, int, int) { (void)action, (void)key; }
    // The first two axes: a push past 0.5 presses its d-pad direction once;
    // the axis must fall below 0.5 before it presses again.
    virtual void r_on_pad(float x, float y, float, float, float, float);
    void reset() { m_latch_x = m_latch_y = 0; }

private:
    u8 m_latch_x = 0, m_latch_y = 0;
};
