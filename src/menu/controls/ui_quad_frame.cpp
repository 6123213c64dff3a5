/*
 * Reads, writes and draws a filled rectangle with an optional outline. The colours are packed
 * words in memory and four-part vectors in the archive, converted on the way in and out.
 */
#include "menu/controls/ui_quad_frame.h"

#include "core/archive/u_archive.h"
#include "menu/menu_manager.h"
#include "vEdiroz/game/ui_item.h"

namespace umainmenu {

void ui_quad_frame::load(u_archive& archive)
{
    ui_control::load(archive);
    lines_color = color_of(archive.r_vec4i(0, "lines_color"));
    center_color = color_of(archive.r_vec4i(0, "center_color"));
    line_width = archive.r_fp32(0, "line_width");
    draw_lines = archive.r_bool(0, "draw_lines");
}

void ui_quad_frame::save(u_archive& archive) const
{
    ui_control::save(archive);
    archive.w_vec4i(0, "lines_color", "vec4i", rgba_of(lines_color));
    archive.w_vec4i(0, "center_color", "vec4i", rgba_of(center_color));
    archive.w_fp32(0, "line_width", "fp32", line_width);
    archive.w_bool(0, "draw_lines", "bool", draw_lines);
}

void ui_quad_frame::draw(float alpha)
{
    ui_control::draw(alpha);
    const _vec2<float> at = position();
    const _vec2<float> extent = ui_control::size();
    menu_manager* const menus = mainmenu();
    // The centre goes first so that the edges are painted over it.
    menus->fill_rect(at.x, at.y, extent.x, extent.y, at_alpha(center_color, alpha), screen_alignment());
    if (!draw_lines)
        return;
    // One pixel in design units: the fills are the outline's four edges.
    const float px = 1.0f / ::ui_item::get_scalex(int(screen_alignment()));
    // The two axes can scale differently, so each has its own pixel size.
    const float py = 1.0f / ::ui_item::get_scaley(int(screen_alignment()));
    const u32 lines = at_alpha(lines_color, alpha);
    menus->fill_rect(at.x, at.y, extent.x, py, lines, screen_alignment());
    // The bottom and right edges are pulled in by one pixel to stay inside the box: with y 100,
    // height 50 and a scale of 2, the bottom edge covers 149.5 to 150.
    menus->fill_rect(at.x, at.y + extent.y - py, extent.x, py, lines, screen_alignment());
    menus->fill_rect(at.x, at.y, px, extent.y, lines, screen_alignment());
    menus->fill_rect(at.x + extent.x - px, at.y, px, extent.y, lines, screen_alignment());
}

} // namespace umainmenu
