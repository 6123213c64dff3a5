#pragma once
// The plain label (type 1): a caption drawn with one font of the menu
// manager's cache, found by name when the label loads, anchored in the
// control's background rectangle by its alignments. It is the base of the
// button; the binding label (type 2) shows an option's value instead of its
// caption. Nicknames draw with their "^N" colour codes (draw_nick).
//
// Threads: as every control (ui_control.h).

#include "core/memory/intrusive_ptr.h"
#include "menu/caption_text.h"
#include "menu/controls/ui_control.h"
#include "vEdiroz/services/locale.h"

namespace urender {
class font;
}

namespace umainmenu {

// The colour of a nickname's "^N" code (0xAARRGGBB; only its colour bytes
// are drawn).
u32 nick_color(u32 digit);

class ui_label : public ui_control {
public:
    static constexpr control_type type_number = 1;
    // The caption is the plain key only (no gamepad variant).
    static constexpr u32 flag_plain_caption = 0x200;
    // Font sizes are fractions of a design screen of this many lines.
    static constexpr float design_lines = 768;

    explicit ui_label(ui_menu* page);
    ~ui_label() override;

    control_type type() const override { return type_number; }
    ui_label* dcast_ui_label() override { return this; }

    // The base record, then "font_color", "font_name", "font_size" (u16
    // lines of a 768-line screen), "caption".
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    bool ready() override;
    void force_load() override;
    void draw(float alpha) override;

    // `text` at the anchor of the control's alignments, flushed at once.
    void draw(float alpha, const char* text);
    // `text` split at its "^N" colour codes, from the control's position.
    void draw_nick(float alpha, const char* text);
    // The caption's size in pixels at the font's size (the caption's
    // current text for null).
    _vec2<float> text_size(const char* text);

    const locale& caption() const { return m_caption; }
    void caption(const locale& text)
    {
        m_caption = text;
        m_text.reset();
    }
    u32 font_color() const { return m_color; }
    void font_color(u32 color) { m_color = color; }
    const str_shared& font_name() const { return m_font_name; }
    // A fraction of the screen's height.
    float font_size() const { return m_font_size; }

protected:
    // The anchor in screen pixels of the control's alignments in its
    // background rectangle, and the font's height in pixels.
    _vec2<float> text_anchor(float& height);

    // The colour drawn; state-coloured kinds overwrite it.
    u32 m_color = 0xFFFFFFFF;
    u32 m_font_color = 0xFFFFFFFF;
    str_shared m_font_name;
    float m_font_size = 30;
    locale m_caption;
    // The caption's text as last drawn.
    caption_text m_text;
    gtl::intrusive_ptr<urender::font> m_font;
};

// The binding label (type 2): the label's record then "bind", the option
// whose value it shows. The options are not built yet: it draws nothing.
class ui_bind_label final : public ui_label {
public:
    static constexpr control_type type_number = 2;

    explicit ui_bind_label(ui_menu* page) : ui_label(page) {}

    control_type type() const override { return type_number; }
    ui_bind_label* dcast_ui_bind_label() override { return this; }

    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // The colour scheme's "bind_label_color" becomes the colour.
    bool on_activate() override;
    bool ready() override { return true; }
    void draw(float alpha) override { (void)alpha; }

    const str_shared& bind() const { return m_bind; }

private:
    str_shared m_bind;
};

// The colour's alpha byte scaled by `alpha` (0 to 1).
u32 with_alpha(u32 colour, float alpha);

} // namespace umainmenu
