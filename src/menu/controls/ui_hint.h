#pragma once
// The hint (type 9): a text of several lines laid out in the control's box
// with the subtitle manager's layout, key symbols and pad glyphs drawn
// inline: descriptions, the message box's text ("message"), tips. Its text
// is a string-table key looked up with its gamepad variants first; a
// backing of 0xEE000000 under the box when "draw_frame" is set.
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

class ui_hint : public ui_control {
public:
    static constexpr control_type type_number = 9;
    // The backing's colour, whatever the alpha the hint draws at.
    static constexpr u32 frame_color = 0xEE000000u;

    explicit ui_hint(ui_menu* page);
    ui_hint();
    ~ui_hint() override;

    control_type type() const override { return type_number; }
    ui_hint* dcast_ui_hint() override { return this; }

    // The base record, then "caption", "font_name" (each with a "choose"
    // tag first in the field-name mode), "font_color", "font_sym_color",
    // "font_symt_color" (colours), "font_size", "font_sym_size",
    // "font_symt_size" (fp32 lines of a 768-line screen), "line_spacing"
    // u8, "draw_frame" bool. The caption becomes the text shown.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // The font's (true without one).
    bool ready() override;
    void force_load() override;
    // The backing, then the text at `alpha`.
    void draw(float alpha) override;

    // The backing when "draw_frame" is set.
    virtual void draw_frame(float alpha);
    // The text shown becomes the key, its gamepad variants first.
    virtual void set_text(const str_shared& key);
    // The text shown becomes the reference; a plain key (kind 0) is looked
    // up with its gamepad variants first.
    virtual void set_locale(const locale& text);
    // The font defaults ("regular", sizes 30, colours white).
    void init();

    const str_shared& text() const { return m_text_key; }
    const locale& shown() const { return m_shown; }
    const str_shared& caption() const { return m_caption; }

    str_shared font_name;
    u32 font_color = 0xFFFFFFFF, font_sym_color = 0xFFFFFFFF, font_symt_color = 0xFFFFFFFF;
    // Fractions of the screen's height.
    float font_size = default_size, font_sym_size = default_size, font_symt_size = default_size;
    u8 line_spacing = 0;
    bool draw_frame_on = false;

private:
    static constexpr float default_size = 30.0f / 768.0f;

    str_shared m_text_key;
    str_shared m_caption;
    locale m_shown;
    caption_text m_shown_text;
    gtl::intrusive_ptr<urender::font> m_font;
};

} // namespace umainmenu
