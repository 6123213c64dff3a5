/*
 * Works out the field's outline in screen pixels from its design-unit box, then draws it; keeping
 * the two apart lets the geometry be read without drawing.
 */
#include "menu/controls/ui_text_input.h"

#include "vEdiroz/game/ui_item.h"

namespace umainmenu {

outline_rect ui_text_input::frame_outline(float alpha)
{
    const int align = int(screen_alignment());
    const float scale_x = ui_item::get_scalex(align), scale_y = ui_item::get_scaley(align);
    const float font_pixels = font_size() * design_lines * scale_y;
    const _vec2<float> corner = ui_item::client_to_screen(position(), align);
    const _vec2<float> extent = size();
    outline_rect out;
    // The side margin follows the font, not the box: at 20 font pixels the left edge moves out by
    // 4 and the width grows by 8, leaving 4 on the right.
    out.x = corner.x - 0.2f * font_pixels;
    out.y = corner.y;
    out.width = extent.x * scale_x + 0.4f * font_pixels;
    out.height = extent.y * scale_y;
    out.colour = at_alpha(normal_color, alpha);
    out.line_width = focused() ? focused_line : plain_line;
    return out;
}

void ui_text_input::draw_frame(float alpha)
{
    const outline_rect frame = frame_outline(alpha);
    ui_item::draw_rect(frame.x, frame.y, frame.width, frame.height, frame.colour, frame.line_width);
}

} // namespace umainmenu
