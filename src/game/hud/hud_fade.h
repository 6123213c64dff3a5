#pragma once
// The HUD's fading widgets, each configured from its own section of the HUD
// configuration and owned by the HUD manager:
//
//   ui_fader            a fade envelope (fade in, hold, fade out) on the
//                       engine's game clock that turns requests to show
//                       something into an opacity 0..1: "appearance",
//                       "falloff", "show_delay" (u32 ms)
//   cui_base_game_icon  a fader with an icon, a number and an optional
//                       signed change drawn under it ("ui.ui_milestone";
//                       the hit marks derive from it)
//   ui_element          an icon with its own appear/fall-off window and a
//                       number beside it ("ui.ui_arrow_icon": loaded and
//                       saved only; the file keeps its times in seconds)
//
// Times are game milliseconds compared as unsigned 32-bit differences. A
// fall-off of 0 ends the fade at once (nothing divides by it).
//
// Threads: loaded on the loading thread; activated by the game thread's
// events and drawn on the main thread, which the frame's phases keep apart.

#include <string>

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/front/font.h"
#include "vEdiroz/game/ui_item.h"

class u_archive;

class ui_fader {
public:
    enum state : u8 { idle = 0, appearing = 1, shown = 2, falling_off = 3 };

    virtual ~ui_fader() = default;
    virtual void load(u_archive& archive);
    virtual void save(u_archive& archive) const;
    // Shows (again); `keep` holds the fader at full opacity until cleared.
    virtual void activate(bool keep);
    // Clears keep; `reset` makes the next activation fade in from 0.
    virtual void deactivate(bool reset);
    virtual u8 get_state() const { return m_state; }

    // The opacity now, moving the state on.
    float update();

    u32 appearance = 300;
    u32 falloff = 50;
    u32 show_delay = 300;
    bool keep = false;

protected:
    u32 m_start = 0;
    u8 m_state = idle;
};

class cui_base_game_icon : public ui_fader {
public:
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // The first argument is not used: the opacity is the envelope's.
    virtual void draw(float unused, float depth);
    using ui_fader::deactivate;
    // Clears keep only: the icon fades out after its hold.
    void deactivate() { ui_fader::deactivate(false); }

    void set_value_base(int value);
    void set_value_amount(int value);
    int value_base() const { return m_base; }
    int value_amount() const { return m_amount; }
    // The two texts as drawn: the number, and the signed change ("" for
    // none).
    const std::string& value_text() const { return m_value_text; }
    std::string amount_line() const;

    ui_item icon;
    // A fraction of the screen height ("font_size" / 768).
    float font_size = 0;
    str_shared font_name;
    u32 text_color = 0xFFFFFFFF, empty_text_color = 0xFFFFFFFF;
    u32 normal_color = 0xFFFFFFFF, empty_color = 0xFFFFFFFF;
    _vec2<float> value_pos{0, 0}, amount_pos{0, 0};
    bool ignore_values = false;
    float values_indent = 0;

protected:
    // The fader's fields, the icon's and the texts' in file order.
    void load_icon_fields(u_archive& archive);
    void save_icon_fields(u_archive& archive) const;
    // Draws the numbers beside the icon's drawn rectangle at `opacity`.
    void draw_values(float opacity);

    gtl::intrusive_ptr<urender::font> m_font;
    int m_base = 0;
    int m_amount = 0;
    std::string m_value_text = "0";
    std::string m_amount_text = "0";
};

// The player's money ("ui.ui_money_icon"): a plate, the money icon and the
// amount, fading with the icon's envelope. The HUD manager's show_gold
// shows it (kept at full opacity until hidden) and draws it outside the
// weapon screen while `always` or its own rule allows (chudmanager_draw).
class cui_ammo_money : public cui_base_game_icon {
public:
    // The icon's fields, then the section "background", "position" and
    // "size" (design units, the plate's centre and size).
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // Shows `value` (and `amount`, kept but not drawn); `keep` holds the
    // display until deactivate().
    using ui_fader::activate;
    void activate(u32 value, int amount, bool keep, bool always);
    using cui_base_game_icon::deactivate;
    using cui_base_game_icon::draw;
    // The plate and icon at the envelope's opacity, the number in the text
    // colour as configured; nothing below an opacity of 0.001.
    void draw();
    bool always() const { return m_always; }

    ui_item background;
    _vec2<float> position{0, 0};
    _vec2<float> size{0, 0};

private:
    bool m_always = false;
};

class ui_element : public ui_item {
public:
    // `font` is the manager's HUD font.
    void load(u_archive& archive, const gtl::intrusive_ptr<urender::font>& font);
    void save(u_archive& archive) const;
    void activate(bool enabled, u32 value);
    void activate(u32 value) { activate(true, value); }
    void activate();
    void deactivate();
    void draw();
    bool active() const { return m_active; }
    // The opacity now; 0 once the window is over (the element goes
    // inactive).
    float opacity();

    u32 value = 0;
    float font_size = 0;
    _vec2<float> font_pos{0, 0};
    u32 appearance = 0;
    u32 falloff = 0;
    u32 color_enabled = 0xFFFFFFFF, color_disabled = 0xFFFFFFFF;
    u32 text_color = 0xFFFFFFFF, text_color_disabled = 0xFFFFFFFF;
    u32 shown_color = 0;

private:
    gtl::intrusive_ptr<urender::font> m_font;
    u32 m_start = 0;
    u32 m_duration = 0;
    bool m_active = false;
    bool m_enabled = false;
};

// The channel-by-channel blend of two 0xAARRGGBB colours: a + (b - a) x t,
// rounded to the nearest and held within 0..255.
u32 calculate_interpolate(float t, u32 a, u32 b);

// A colour of 0..1 channels (r, g, b, a) as 0xAARRGGBB, each channel
// rounded to the nearest and held within 0..255.
u32 pack_fraction_color(const _vec4<float>& rgba);

// The named colour animation (the game's library) sampled at a fraction of
// its keys ((key count - 1) x p), as 0xAARRGGBB; white without the
// animation or its keys.
u32 anim_colour(const str_shared& name, float p);

// The channel-by-channel product of two 0xAARRGGBB colours (255 x 255 is
// 255).
u32 multiply_colour(u32 a, u32 b);
