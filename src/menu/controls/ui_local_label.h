#pragma once
// The localized label (type 29): a caption from the string table drawn
// through a font set, laid out in the control's box with the subtitle
// manager's layout, symbols inline; and the fading label (type 30), a
// localized label that fades in over "accrue" seconds, holds for "ttl" and
// fades out over "falloff" once shown (visible(true)), on the engine clock.
//
// Threads: as every control (ui_control.h).

#include "menu/caption_text.h"
#include "menu/controls/ui_control.h"
#include "menu/ui_text_set.h"
#include "vEdiroz/services/locale.h"

namespace umainmenu {

class ui_local_label : public ui_control {
public:
    static constexpr control_type type_number = 29;

    explicit ui_local_label(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
    ui_local_label* dcast_ui_local_label() override { return this; }

    // The base record, the font set's six fields, then "caption" (with a
    // "choose" tag first in the field-name mode). The caption is looked up
    // with its gamepad variants first (kind 1) unless flag 0x200.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // The caption at `alpha`, aligned by the control's alignments.
    void draw(float alpha) override;
    bool ready() override { return true; }

    void caption(const locale& text)
    {
        m_caption = text;
        m_text.reset();
    }
    const locale& caption() const { return m_caption; }
    // 0 the text, 1 the symbols, 2 the symbols' text; another reads 0 and
    // writes nothing.
    u32 font_color(u8 which) const;
    void font_color(u8 which, u32 color);

    ui_text_set font;

protected:
    void draw_faded(float alpha);

private:
    locale m_caption;
    // The caption's text as last drawn.
    caption_text m_text;
};

// The phases of a fade on a clock in seconds: s the start (0: idle),
// t = now - s. A phase of length 0 completes at once.
struct fade_timing {
    float accrue = 0, ttl = 0, falloff = 0;
    float start = 0;

    // Starts the fade, restarts its full phase, or turns a fade-out back.
    void show(float now);
    // Starts the fade-out, or turns a fade-in into the fade-out from the
    // point reached.
    void hide(float now);
    // The strength at `now` (0 to 1); the end of the fade-out makes it
    // idle and answers 0.
    float factor(float now);
};

class ui_faded_label final : public ui_local_label {
public:
    static constexpr control_type type_number = 30;

    explicit ui_faded_label(ui_menu* page) : ui_local_label(page) {}

    control_type type() const override { return type_number; }
    ui_faded_label* dcast_ui_faded_label() override { return this; }

    // The localized label's record, then "accrue", "ttl", "falloff" fp32
    // (seconds); loading leaves the fade idle.
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // Always true: the fade alone decides what is seen.
    bool visible() const override { return true; }
    void visible(bool on) override;
    void draw(float alpha) override;

    fade_timing fade;
};

} // namespace umainmenu
