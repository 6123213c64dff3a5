#pragma once
// cui_crosshair: the HUD's four-armed crosshair ("ui.ui_crosshair" of the
// HUD configuration, owned by the HUD manager). The gap between its arms
// grows with the shown dispersion angle relative to the camera's field of
// view; its colour style says what lies under it (0 nobody, 1 enemy, 2
// friend). The manager keeps the dispersion it shows and its opacity
// (chudmanager.h) and reads its own two keys after this section's fields.
//
// Layout in the 1024 x 768 design space around (512, 384): the gap is
// e = (dispersion / fov_radians x 384 + 0.5) x 1.8 design units; horizontal
// offsets are divided by g = (W / H) x 0.75 / the display's horizontal
// aspect factor. A field of view below 0.01 degrees, a screen height of 0
// or an aspect factor of 0 count as 0.01, 1 and 1 (they would make the gap
// or the correction infinite).
//
// Threads: loaded on the loading thread; styled by the game thread (the
// player's per-frame pick) and drawn on the main thread, which the frame's
// phases keep apart.

#include "core/types.h"
#include "vEdiroz/game/ui_item.h"

class u_archive;

class cui_crosshair {
public:
    enum style_id : u32 { style_nobody = 0, style_enemy = 1, style_friend = 2 };
    enum piece_id : u32 { piece_center, piece_left, piece_right, piece_top, piece_bottom, piece_count };

    // The five piece sections (each forced to fit mode 2), then the three
    // colours; ends on style 0.
    void load(u_archive& archive);
    void save(u_archive& archive) const;
    // Every piece takes the style's colour (styles past 2 count as 0).
    void set_style(u32 style);
    // Every piece takes `colour`; the style stays.
    void color(u32 colour);
    u32 style() const { return m_style; }
    // Draws the four arms (never the centre) while the game UI is enabled.
    void draw(float dispersion, float opacity, float depth);

    // The gap between each arm and the centre, design units, for a field
    // of view in degrees.
    static float gap(float dispersion, float fov_degrees);
    // The horizontal correction g for a screen and aspect factor.
    static float horizontal_correction(float width, float height, float aspect_factor);

    ui_item pieces[piece_count];
    u32 colours[3] = {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00};

private:
    u32 m_style = style_nobody;
};
