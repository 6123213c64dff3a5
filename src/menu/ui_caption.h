#pragma once
// A caption record of the HUD: a localized text drawn with a
// font set in a design box. HUD widgets hold them for their answer captions
// and set the caption at run time (the menus' label control is ui_label).
//
// Main thread (drawing); load and save on their caller's thread.

#include "core/math/vector.h"
#include "menu/ui_text_set.h"
#include "vEdiroz/services/locale.h"

class u_archive;

namespace umainmenu {

class ui_caption {
public:
    // "rect" vec4i (x, y, width, height, design units), the font set's six
    // fields, "h_alignment" and "v_alignment" u8, "caption" stringz (a
    // string-table key), in this order.
    void load(u_archive& archive);
    void save(u_archive& archive) const;
    // The caption's text at `opacity` (nothing for an empty caption).
    void draw(float opacity) const;

    void caption(const locale& text) { m_caption = text; }
    const locale& caption() const { return m_caption; }
    // The caption's key (empty: no caption).
    const str_shared& caption_text() const { return m_caption.key; }

    _vec4<float> rect{0, 0, 0, 0};
    ui_text_set font;

private:
    locale m_caption;
};

} // namespace umainmenu
