#pragma once
// cui_mouse_cursor: the HUD manager's mouse cursor (section
// "ui.ui_mouse_cursors"). It follows the system mouse inside the game
// window, keeps the cursor in the 1024 x 768 design space and in window
// pixels, and draws its icon at the depth of what lies under it (the shown
// menu page's, else the scene's within 10 m).
//
// Main thread: the manager activates it in menu mode and draws it from its
// cursor pass; the configuration is read on the game thread before any draw.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "vEdiroz/game/ui_item.h"

class u_archive;
class uobject;

class cui_mouse_cursor {
public:
    // Where a mouse reading puts the cursor: the warp is wanted when the
    // mouse lies outside the window; this frame still uses the reading.
    struct reading {
        _vec2<float> design, pixel;
        bool warp = false;
        _vec2<float> warp_to{0, 0};
    };

    virtual ~cui_mouse_cursor() = default;

    // Section "icon" (the picture), then "cursor_hotspot_offset"; the home,
    // design and pixel positions and the icon's place become (512, 384).
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    void activate();
    void deactivate() { m_active = false; }
    bool active() const { return m_active; }
    // Reads the mouse relative to the game window (warping it back inside
    // when it has left it); without a window the cursor stays put.
    void update_move();
    // The cursor at the depth under it: opacity 0 with `prefetch` (so that
    // its texture loads), else 1.
    void draw(int prefetch);

    // The mouse at (mx, my) in a w x h window. A window without size keeps
    // `now` as it is.
    static reading follow(float w, float h, float mx, float my, const reading& now);

    // What the ray through the pixel position hits within 1000 m (the
    // level's view entity ignored): `out` := the hit object, empty when
    // nothing is hit; whether `out` refers to a live object. The screens'
    // cursor pictures (ui_mouse_cursor) pick through it.
    bool ray_entity(gtl::weak_ptr<uobject>& out) const;

    _vec2<float> design_position() const { return m_at.design; }
    _vec2<float> pixel_position() const { return m_at.pixel; }
    _vec2<float> hotspot_offset() const { return m_hotspot; }
    const ui_item& icon() const { return m_icon; }

private:
    float depth_under() const;

    static constexpr _vec2<float> home{512, 384};
    ui_item m_icon;
    reading m_at{home, home};
    _vec2<float> m_hotspot{0, 0};
    bool m_active = false;
};
