#pragma once
// An item of the game's interface: a textured rectangle in the HUD's
// 1024 x 768 design space (the storage icon and its background are two of
// them), drawn as one screen quad with the renderer's "ui" effect on the
// item's texture (ushell::irender::draw_ui_quad).
//
// The design space: x x W / 1024 and y x H / 768 on a W x H screen (the
// window's size); items that keep their proportions scale by
// min(W / 1024, H / 768). The fit mode ("scale") picks how the window
// rectangle becomes screen pixels (draw_rect): 0 stretches it, 1 (min-fit,
// the default) and 2 (normal: the size in pixels as given) place the
// position by the design space, 3 takes a pixel rectangle. The alignments
// say which point the position names: horizontal 1 the right edge, 2 the
// centre; vertical 1 the bottom edge, 2 the centre.
//
// Main thread (drawing); load and save on their caller's thread.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

struct ui_rect {
    float x = 0, y = 0, width = 0, height = 0;
};

// The rectangle an item covers on screen: corners in pixels.
struct ui_corners {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class ui_item {
public:
    // Bits of `flags`.
    static constexpr u16 flag_flip_mask = 0x0003;
    static constexpr u16 flag_h_alignment_shift = 2;
    static constexpr u16 flag_v_alignment_shift = 4;
    static constexpr u16 flag_fit_shift = 6;
    static constexpr u16 flag_force_ready = 0x2000;
    // Animates by the engine's real-time clock instead of the game time.
    static constexpr u16 flag_real_time = 0x4000;

    virtual ~ui_item() = default;

    // The width reduction of the interface's texts, on by default; the
    // renderer switches it off while it draws into the middle third of a
    // triple-wide screen.
    static bool ef3_reduce_width() { return s_reduce_width; }
    static void ef3_reduce_width(bool on) { s_reduce_width = on; }

    // Draws the item into `rect` (its own rectangle, or one derived from it).
    virtual void render(const ui_rect& rect) const { (void)rect; }

    // Draws the item when its width and height are positive and its texture
    // is loaded: the colour is *colour_override when given, else the item's;
    // nothing is drawn unless its alpha times `opacity` exceeds 4 of 255.
    // The quad covers draw_rect(), moved by `transform` (screen pixels, row
    // vectors) when given. `depth` places the quad for a stereo display (-1:
    // none; this renderer draws no stereo). The colour drawn goes to
    // *colour_out when given. `fill` (0..1, null: 1) keeps that fraction of
    // the quad from its left edge, texture coordinates cut with it.
    void draw(float opacity = 1.0f, u32* colour_out = nullptr, float depth = -1.0f,
              const u32* colour_override = nullptr, const _matrix* transform = nullptr,
              const float* fill = nullptr) const;
    // Draws the item once one pixel right of and below its place in black
    // at opacity x shadow, then in place in `colour` at `opacity`.
    void draw_shadowed(float opacity, float depth, float shadow, u32 colour) const;
    // The screen rectangle draw() covers, by fit mode and alignments; width
    // and height times the icon scale.
    ui_corners draw_rect() const;
    // The texture and the "ui" shader are loaded (or the item is forced
    // ready).
    bool ready() const;
    // Texture coordinates (0..1) of the texture rectangle: left, top, right,
    // bottom; the whole texture when the rectangle is empty or the texture
    // size is unknown. Flip bit 0 mirrors them left to right, bit 1 top to
    // bottom.
    _vec4<float> project_tex_coords() const;
    // Loads the HUD atlas textures "ui\ui_inventory_2" and "ui\ui_equipment_2".
    static void preload_hud_textures();

    // ---- the design space ----
    // The screen's size in pixels (the window's; 1024 x 768 without one).
    static float screen_width();
    static float screen_height();
    // Design units to pixels and back; `align` 0 is the plain scale, the
    // others the proportional one (get_scalex) with the design space at the
    // screen's left (1), centre (2) or right (3).
    static float client_to_screen_x(float x, int align = 0);
    static float client_to_screen_y(float y, int align = 0);
    static _vec2<float> client_to_screen(const _vec2<float>& point, int align = 0);
    static float screen_to_client_x(float x, int align = 0);
    static float screen_to_client_y(float y, int align = 0);
    // Design units to normalised coordinates (-1..1, y down).
    static _vec2<float> client_to_normal(float x, float y);
    // The factors that keep proportions: min(W / 1024, H / 768) with `align`
    // non-zero, else each axis's own.
    static float get_scalex(int align = 1);
    static float get_scaley(int align = 1);
    // An untextured line of `width` pixels between two screen points (the
    // renderer draws untextured quads once it has a plain effect for them).
    static void draw_line(const _vec2<float>& from, const _vec2<float>& to, u32 colour, float width);

    // The item's record: "texture", "shader", "technics", "tex_rect",
    // "wnd_rect", "color", "scale", "h_alignment", "v_alignment",
    // "force_ready", "icon_scale", "rotate_speed", "flip_tc", "rotate".
    // The flag word takes the fit mode, alignments, flip and force-ready
    // bits from it and keeps its other bits.
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    str_shared texture;
    str_shared shader;
    str_shared technique;
    // Texels, corners: left, top, right, bottom.
    _vec4<s32> texture_rect{0, 0, 0, 0};
    ui_rect rect;
    u32 color = 0xFFFFFFFF;
    _vec2<float> icon_scale{1.0f, 1.0f};
    float rotate_speed = 0;
    // Degrees, as stored.
    float rotate = 0;
    // Fit mode 1 (min-fit) by default.
    u16 flags = 1 << flag_fit_shift;

private:
    static float proportional_left(int align);
    static inline bool s_reduce_width = true;
};

// An item whose colour follows a colour animation ("color_anim", after the
// item's record) on the game clock, or the real clock with flag_real_time.
class ui_item_ca : public ui_item {
public:
    void load(u_archive& archive);
    void save(u_archive& archive) const;
    // Draws with the animation's colour times the item's (the item's alone
    // without an animation).
    void draw(float opacity, float depth, u32* colour_out = nullptr) const;

    str_shared color_anim;
};
