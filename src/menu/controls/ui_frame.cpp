/*
 * Draws a box border from eight textured pieces, and for the hint frame a centre piece inside it.
 * Loading fills the items from the archive, then passes one fit mode and one colour through the
 * virtual setters, so a derived frame can pass them on to its own piece. Drawing turns the
 * design-space box into pixels, places the pieces round it and draws them in one colour. The
 * centre is measured from the placed corners, so the border has to come first.
 */
#include "menu/controls/ui_frame.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "menu/menu_manager.h"

namespace umainmenu {

namespace {

// Indexed by ui_frame::piece, so both orders must stay in step: index 2, top_edge, is read from
// "border_line_down" and index 3, bottom_edge, from "border_line_up".
constexpr const char* piece_sections[ui_frame::piece_count] = {
    "border_left",      "border_right",     "border_line_down", "border_line_up",
    "border_lu_corner", "border_ld_corner", "border_ru_corner", "border_rd_corner",
};
// The order the pieces draw in: the corners, then the edges.
constexpr ui_frame::piece draw_order[ui_frame::piece_count] = {
    ui_frame::left_top, ui_frame::left_bottom, ui_frame::right_top, ui_frame::right_bottom,
    ui_frame::top_edge, ui_frame::bottom_edge, ui_frame::left_edge, ui_frame::right_edge,
};

void set_fit(::ui_item& item, u8 mode)
{
    // Only the three fit bits are replaced and the item's other flags stay; a mode of 9 is stored
    // here as 1.
    item.flags = u16((item.flags & ~(7u << ::ui_item::flag_fit_shift)) | ((mode & 7u) << ::ui_item::flag_fit_shift));
}

} // namespace

void ui_frame::init()
{
    m_scale_mode = 1;
    m_color = 0;
}

void ui_frame::load(u_archive& archive)
{
    ui_control::load(archive);
    for (u32 i = 0; i < piece_count; ++i)
        load_item(archive, piece_sections[i], pieces[i]);
    const u8 mode = archive.r_u8(0, "scale_mode");
    const u32 colour = archive.r_color_u32(0, "color");
    // Both setters are virtual: in a hint frame they already reach the centre, whose own record is
    // read later.
    scale_mode(mode);
    color(colour);
}

void ui_frame::save(u_archive& archive) const
{
    ui_control::save(archive);
    for (u32 i = 0; i < piece_count; ++i)
        save_item(archive, piece_sections[i], pieces[i]);
    archive.w_u8(0, "scale_mode", "u8", m_scale_mode);
    archive.w_color_u32(0, "color", "color, u32", m_color);
}

void ui_frame::scale_mode(u8 mode)
{
    for (::ui_item& item : pieces)
        set_fit(item, mode);
    m_scale_mode = mode;
}

void ui_frame::color(u32 colour)
{
    for (::ui_item& item : pieces)
        item.color = colour;
    m_color = colour;
}

bool ui_frame::on_mouse_move(float x, float y, int)
{
    const _vec2<float> at = position();
    const _vec2<float> extent = ui_control::size();
    // Points on the border line are outside: with x 100 and width 50, 100 and 150 fail while 101
    // passes.
    return at.x < x && x < at.x + extent.x && at.y < y && y < at.y + extent.y;
}

ui_rect ui_frame::screen_box()
{
    const int align = int(screen_alignment());
    const _vec2<float> at = ::ui_item::client_to_screen(position(), align);
    const _vec2<float> extent = ui_control::size();
    return {at.x, at.y, extent.x * ::ui_item::get_scalex(align), extent.y * ::ui_item::get_scaley(align)};
}

void ui_frame::lay_out(const ui_rect& box)
{
    const float X = box.x, Y = box.y, W = box.width, H = box.height;
    ui_rect& lt = pieces[left_top].rect;
    ui_rect& lb = pieces[left_bottom].rect;
    ui_rect& rt = pieces[right_top].rect;
    ui_rect& rb = pieces[right_bottom].rect;
    ui_rect& top = pieces[top_edge].rect;
    ui_rect& bottom = pieces[bottom_edge].rect;
    ui_rect& left = pieces[left_edge].rect;
    ui_rect& right = pieces[right_edge].rect;
    lt.x = X, lt.y = Y;
    lb.x = X, lb.y = Y + H - lb.height;
    rt.x = X + W - rt.width, rt.y = Y;
    rb.x = X + W - rt.width, rb.y = Y + H - rb.height;
    // The edges fill what the corners leave: with W 200 and corners 16 wide, the top edge starts
    // at X + 16 and is 168 wide.
    top.x = X + lt.width, top.y = Y, top.width = W - lt.width - rt.width;
    bottom.x = X + lt.width, bottom.y = Y + H - bottom.height, bottom.width = top.width;
    left.x = X, left.y = Y + lt.height, left.height = H - lb.height - lt.height;
    right.x = X + W - right.width, right.y = Y + rt.height, right.height = H - rb.height - rt.height;
    // Lower than its two left corners: the top pieces move up and the
    // bottom ones down by half the overlap.
    if (left.height < 0) {
        // With H 20 and corners 16 high, left.height is -12 and a is 6: the upper corners then end
        // at Y + 10, just where the lower ones begin.
        const float a = std::fabs(left.height) * 0.5f;
        lt.y -= a, rt.y -= a, top.y -= a;
        lb.y += a, rb.y += a, bottom.y += a;
    }
}

void ui_frame::draw(u32 colour)
{
    if (!visible_flag())
        return;
    lay_out(screen_box());
    for (piece p : draw_order)
        pieces[p].draw(1.0f, nullptr, -1.0f, &colour);
}

void ui_frame::draw(float alpha)
{
    draw(at_alpha(m_color, alpha));
    ui_control::draw(alpha);
}

// ---- the hint frame ---------------------------------------------------------------------

void ui_hint_frame::load(u_archive& archive)
{
    ui_frame::load(archive);
    load_item(archive, "center", center);
    // Reading the centre's record comes after the base has applied the shared mode and colour, so
    // both are applied again to the centre.
    set_fit(center, m_scale_mode);
    center.color = m_color;
}

void ui_hint_frame::save(u_archive& archive) const
{
    ui_frame::save(archive);
    save_item(archive, "center", center);
}

void ui_hint_frame::scale_mode(u8 mode)
{
    ui_frame::scale_mode(mode);
    set_fit(center, mode);
}

void ui_hint_frame::color(u32 colour)
{
    ui_frame::color(colour);
    center.color = colour;
}

void ui_hint_frame::draw(u32 colour)
{
    if (!visible_flag())
        return;
    // The centre draws with its own colour field, so the field is lent for this draw and put back;
    // otherwise color() would return the drawn colour.
    const u32 held = center.color;
    center.color = colour;
    ui_frame::draw(colour);
    const ui_rect box = screen_box();
    const ui_rect& lt = pieces[left_top].rect;
    const ui_rect& rt = pieces[right_top].rect;
    const ui_rect& lb = pieces[left_bottom].rect;
    // The height comes from the placed corners, not the box, so it allows for their shift: in a
    // box 20 high with corners 16 high it is 0, not -12.
    center.rect = {box.x + lt.width, box.y + lt.height, box.width - lt.width - rt.width, lb.y - lt.y - lt.height};
    center.draw();
    center.color = held;
}

void ui_hint_frame::draw(float alpha)
{
    draw(at_alpha(center.color, alpha));
}

} // namespace umainmenu
