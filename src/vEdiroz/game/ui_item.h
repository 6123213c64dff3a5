#pragma once
// An item of the game's interface: a textured rectangle in the 1024 x 768
// design space, drawn as one screen quad with the renderer's "ui" effect on
// the item's texture (ushell::irender::draw_ui_quad). Menu controls, the
// HUD's widgets, the trade screen and the subtitle overlays draw with it.
//
// The design space meets the screen under one of four screen alignments
// (align_enum; set by the owning control, not stored in the item's record):
// unaligned, x scales by W' / 1024; aligned, x scales like y by H / 768
// (times the aspect factor) and the design space sits at the screen's
// left, centre or right. W' is the window's width, a third of it when the
// window is triple-wide and ef3_reduce_width is on. A window side or an
// aspect factor of 0 (a minimised window) counts as 1, so no conversion
// divides by zero.
//
// The fit mode ("scale") picks how the window rectangle becomes screen
// pixels (draw_rect): 0 stretches it, 1 (min-fit, the default) keeps its
// proportions scaled by the height, 2 (normal) keeps its size in pixels, 3
// takes it as pixels already (owners that draw under their own transform),
// 4 to 7 leave it as it is. The alignments say which point of the quad the
// position names: horizontal 1 the right edge, 2 the centre; vertical 1 the
// bottom edge, 2 the centre (min-fit anchors the design rectangle's named
// edge or centre instead).
//
// Main thread (drawing); load and save on their caller's thread. The
// conversions read the window's sizes, which the menus and the renderer's
// interface passes change only on the main thread between draws.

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

// The design space on the screen for one screen alignment, read from the
// window once: x maps to sx x + ox, y to k y; a is the aspect factor,
// width and height the screen's.
struct ui_design_map {
    float sx = 1, ox = 0, k = 1, a = 1, width = 1, height = 1;

    float x(float design_x) const { return sx * design_x + ox; }
};

class ui_item {
public:
    // The screen alignments (bits 9-11 of `flags`); 4 to 7 behave as left.
    enum align_enum : u32 {
        align_none = 0,
        align_left = 1,
        align_center = 2,
        align_right = 3,
    };

    // Bits of `flags`.
    static constexpr u16 flag_flip_mask = 0x0003;
    static constexpr u16 flag_h_alignment_shift = 2;
    static constexpr u16 flag_v_alignment_shift = 4;
    static constexpr u16 flag_fit_shift = 6;
    static constexpr u16 flag_screen_align_shift = 9;
    static constexpr u16 flag_force_ready = 0x2000;
    // Rotates by the engine's real-time clock instead of the game time.
    static constexpr u16 flag_real_time = 0x4000;
    // A shader description holds at most this many characters.
    static constexpr u32 shader_description_max = 1023;

    virtual ~ui_item() = default;

    // With the window's triple-screen flag, makes the design width a third
    // of the window's; on by default. The renderer switches it off while it
    // draws into the middle third of a triple-wide screen.
    static bool ef3_reduce_width() { return s_reduce_width; }
    static void ef3_reduce_width(bool on) { s_reduce_width = on; }

    // Draws the item into `rect` (its own rectangle, or one derived from it):
    // the engine's storage icon; nothing in the base.
    virtual void render(const ui_rect& rect) const { (void)rect; }

    // The screen rectangle the item covers, by fit mode and alignments, the
    // window rectangle's width and height times the icon scale.
    ui_corners draw_rect() const;
    // The same on the design space `map` (design_map of the item's screen
    // alignment), for a caller that has it already.
    ui_corners draw_rect(const ui_design_map& map) const;
    // The design space for a screen alignment, from the window's sizes now.
    static ui_design_map design_map(int align);

    // The fit modes: `design` the design rectangle (corners), `size` its
    // width and height; the item's alignments, on the design space of its
    // screen alignment.
    void get_rect_stretch(ui_corners& out, const ui_corners& design, const ui_design_map& map) const;
    void get_rect_min_fit(ui_corners& out, const ui_corners& design, const _vec2<float>& size,
                          const ui_design_map& map) const;
    void get_rect_normal(ui_corners& out, const ui_corners& design, const ui_design_map& map) const;
    void get_ident_rect(ui_corners& out, const ui_corners& design, const _vec2<float>& size) const;

    // Draws the item when the window has a size, the item a texture (its
    // shader) and the alpha byte of the colour times `opacity` (0..1,
    // times 0.75 on a stereo display) is 5 or more: the colour is
    // *colour_override when given, else the item's. With `colour_state`
    // the drawn colour moves from the state towards it, each channel
    // state x k + colour x (1 - k), k 0.5 when a channel of the state lies
    // below the colour's and 0.8 otherwise, and is written back (an item
    // that is not drawn leaves the state alone). A rotation speed turns the
    // quad about its centre on the game clock (the real one with
    // flag_real_time), else the fixed rotation does. The quad moves by
    // `transform` (screen pixels, row vectors) when given. `depth` (-1:
    // none) is the stereo depth. `fill` (0..1, null: 1) keeps that
    // fraction of the quad from its left edge, texture coordinates cut with
    // it. Nothing is drawn while the texture is not ready.
    void draw(float opacity = 1.0f, u32* colour_state = nullptr, float depth = -1.0f,
              const u32* colour_override = nullptr, const _matrix* transform = nullptr,
              const float* fill = nullptr) const;
    // Draws the item once one design unit right of and below its place in
    // opaque black at opacity x shadow, then in place in `colour` at
    // `opacity`; the item's own colour and rectangle stay.
    void draw_shadowed(float opacity, float depth, float shadow, u32 colour) const;
    // Whether the texture can be drawn: no texture, force-ready, or the
    // renderer has it loaded.
    bool ready() const;
    // Asks the renderer to load the texture now; nothing without one.
    void force_load() const;
    // Texture coordinates (0..1) of the texture rectangle: left, top, right,
    // bottom; the whole texture when the rectangle is empty or the texture
    // size is unknown. Flip bit 0 mirrors them left to right, bit 1 top to
    // bottom.
    _vec4<float> texture_coords() const;
    // Loads the HUD atlas textures "ui\ui_inventory_2" and "ui\ui_equipment_2".
    static void preload_hud_textures();

    // Makes the item drawable from a texture list (names separated by
    // commas; the first is the texture drawn) and a shader name, with the
    // texture rectangle (texels, corners) and the technique. An empty list,
    // an empty first name, an empty shader name or a list longer than a
    // shader description holds make no shader: the item keeps the names
    // (and saves them) but draws nothing, the rectangle and technique as
    // they were. An item whose texture an owner sets directly draws with
    // the renderer's interface shader.
    void init_shader(const str_shared& textures, const str_shared& shader_name, const _vec4<s32>& texels,
                     const str_shared& technique_name);
    // init_shader with the item's shader and technique.
    void set_image(const str_shared& textures, const _vec4<s32>& texels);
    // The list as loaded or set (the texture alone when none was).
    const str_shared& texture_list() const { return m_texture_list.size() ? m_texture_list : texture; }

    // ---- the design space ----
    // W' and H, the window's (0 while it has none).
    static u32 window_width();
    static u32 window_height();
    // The screen's size in pixels for layout: W' and H, 1024 x 768 while
    // the window has no size.
    static float screen_width();
    static float screen_height();
    // x: unaligned sx x + 0 with sx = W' / 1024; aligned sx = H / 768 x a
    // and the design space's left edge at 0 (left), the middle (centre) or
    // the right. y: y x H / 768 for every alignment.
    static float client_to_screen_x(float x, int align = 0);
    static float client_to_screen_y(float y, int align = 0);
    static _vec2<float> client_to_screen(const _vec2<float>& point, int align = 0);
    static float screen_to_client_x(float x, int align = 0);
    static float screen_to_client_y(float y, int align = 0);
    // Design units to -1..1 (y down) and back.
    static _vec2<float> client_to_normal(float x, float y);
    static _vec2<float> normal_to_client(float u, float v);
    // Through -1..1 and back: the point comes back as it was.
    static _vec2<float> scale_to_safe_area(float x, float y);
    // x: W' / 1024 unaligned, (H / 768) x a aligned; y: H / 768.
    static float get_scalex(int align = 1);
    static float get_scaley(int align = 1);
    static float get_align_screen_scale();
    // The window's aspect factor for aligned items (1 while the window
    // ignores the aspect, as it does from the start; never 0).
    static float aspect_factor();

    // An untextured line of `width` pixels between two screen points (the
    // renderer draws untextured quads once it has a plain effect for them).
    static void draw_line(const _vec2<float>& from, const _vec2<float>& to, u32 colour, float width);
    // The outline of a rectangle in pixels: top, right, bottom, left edge.
    static void draw_rect(float x, float y, float w, float h, u32 colour, float width);
    // A rectangle in design units filled with `colour` by the screen
    // alignment: the menus' fill (nothing while no menus are installed).
    static void fill_rect(float x, float y, float w, float h, u32 colour, u32 align);
    // The "ui" effect's parameters for the quads drawn after it: the
    // texture rectangle's centre and size in texture units, or for the
    // variant fixed ones. Nothing until more than half the texture's
    // width is resident.
    void calculate_gcolor(bool variant) const;

    // The item's record: "texture", "shader" (typed strings), "technics",
    // "tex_rect" (x, y, width, height), "wnd_rect", "color", "scale",
    // "h_alignment", "v_alignment", "force_ready", "icon_scale",
    // "rotate_speed" (radians a second), "flip_tc", "rotate" (degrees). The
    // flag word takes the fit mode, alignments, flip and force-ready bits
    // from it and keeps its other bits. A changed texture or shader name
    // makes the shader again (init_shader).
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    u32 screen_align() const { return u32(flags >> flag_screen_align_shift) & 7; }
    void screen_align(u32 align)
    {
        flags = u16((flags & ~(7u << flag_screen_align_shift)) | ((align & 7) << flag_screen_align_shift));
    }

    // The texture drawn (the list's first name).
    str_shared texture;
    str_shared shader;
    str_shared technique;
    // Texels, corners: left, top, right, bottom.
    _vec4<s32> texture_rect{0, 0, 0, 0};
    ui_rect rect;
    u32 color = 0xFFFFFFFF;
    _vec2<float> icon_scale{1.0f, 1.0f};
    float rotate_speed = 0;
    // Radians (the record stores degrees).
    float rotate = 0;
    // Fit mode 1 (min-fit) by default.
    u16 flags = 1 << flag_fit_shift;

private:
    // texture_coords for a texture of that size (`sized` false: unknown).
    _vec4<float> texture_coords(bool sized, u32 width, u32 height) const;
    // The corners turned about their centre by the rotation speed or the
    // rotation; called when either is not negligible.
    void rotate_corners(_vec2<float> (&corners)[4]) const;

    static inline bool s_reduce_width = true;
    str_shared m_texture_list;
    // The last init_shader made no shader.
    bool m_no_shader = false;
};

// An item whose colour is a colour animation's ("color_anim", after the
// item's record) at the game clock, when one of that name is loaded.
class ui_item_ca : public ui_item {
public:
    void load(u_archive& archive);
    void save(u_archive& archive) const;
    // Draws with the animation's colour (the override's or the item's
    // without an animation).
    void draw(float opacity, float depth, const u32* colour_override = nullptr) const;

    str_shared color_anim;
};
