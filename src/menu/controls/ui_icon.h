#pragma once
// The icon (type 7): one textured quad of the menus (a picture, a logo, an
// arrow) drawn by its screen item at the control's position and size. The
// icon keeps its own copy of the look (names, colour, texture rectangle,
// scale, rotation, flip, fit mode) and pushes it into the item when it
// loads and on every activation, so an item changed by code comes back;
// it measures itself by where it was last drawn, and can fade its colour
// towards "faded_color" and back at "fading_speed" channel units a second.
//
// Threads: as every control (ui_control.h); the fade steps with the page's
// frame.

#include "menu/controls/ui_control.h"
#include "vEdiroz/game/ui_item.h"

namespace umainmenu {

class ui_icon : public ui_control {
public:
    static constexpr control_type type_number = 7;
    // Bits of the flags: the item's effect parameters are set from its
    // texture before each draw, in the variant of the second bit.
    static constexpr u32 flag_texture_params = 0x100;
    static constexpr u32 flag_texture_params_variant = 0x80;

    explicit ui_icon(ui_menu* page);
    // An icon of code outside a page: its record is the item's own.
    ui_icon();

    control_type type() const override { return type_number; }
    ui_icon* dcast_ui_icon() override { return this; }

    // The base record, then on a page "texture", "shader", "technics",
    // "tex_rect" (x, y, width, height), "color", "scale" (fit mode),
    // "force_ready", "icon_scale", "rotate_speed", "flip_tc", "rotate"
    // (degrees), "fading_speed", "faded_color"; without a page the item's
    // record. The drawn rectangle is cleared.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    bool ready() override { return item.ready(); }
    void force_load() override { item.force_load(); }
    // The base's activation, then the look pushed into the item again.
    bool on_activate() override;
    // A step of the fade, on the engine's real clock.
    void on_frame() override;
    void draw(float alpha) override;

    using ui_control::position;
    // The control's and the item's place.
    void position(float x, float y) override;
    using ui_control::size;
    // Where the item was last drawn (0 x 0 before the first draw).
    _vec2<float> size() override;
    // The control's and the item's size.
    void size(float width, float height) override;

    // The drawn size over the item's own, in x and y.
    _vec4<float> get_scaled_value() override;
    // The item's rectangle (design corners) and its screen rectangle.
    void get_rects(_vec4<float>& design, _vec4<float>& screen) override;
    void get_screen_rect(screen_rect& out) override;

    void color(u32 value) { item.color = value; }
    u32 color() const { return item.color; }

    // The icon's fields from the item's look, the item's real-time
    // rotation bit set, no fade.
    void init();
    // The look into the item: its rectangle from the control, colour,
    // scale, rotation and the flip, alignment, fit and force-ready bits.
    void update_ui_item();
    // Another item's look, keeping this item's size, scale, alignments and
    // colour; placed at the control's position.
    void set_ui_item(const ::ui_item& other);
    // The item's shader from the texture and rectangle (texel corners)
    // with the icon's shader and technique.
    void set_image(const str_shared& texture, const _vec4<s32>& texels);
    // Starts a fade from the item's colour at `now` (engine ms, the
    // engine's clock without it); `reverse` turns the direction for this
    // and later fades. Nothing at speed 0.
    void fade(bool reverse);
    void fade(bool reverse, s32 now);
    // The fade's colour at `now`; the end (the icon's or the faded colour
    // reached) is logged once.
    void fade_step(s32 now);
    bool fading() const { return m_fade_start != 0; }

    ::ui_item item;
    str_shared shader_name, texture_name, technique_name;
    u32 own_color = 0xFFFFFFFF;
    // Texel corners: left, top, right, bottom.
    _vec4<s32> texture_rect{0, 0, 0, 0};
    _vec2<float> icon_scale{1, 1};
    float rotate_speed = 0;
    // Radians.
    float rotate = 0;
    u8 flip = 0;
    u32 fit = 1;
    bool force_ready = false;
    float fading_speed = 0;
    u32 faded_color = 0;

private:
    s32 m_fade_start = 0;
    u32 m_fade_origin = 0;
    ui_corners m_drawn;
};

} // namespace umainmenu
