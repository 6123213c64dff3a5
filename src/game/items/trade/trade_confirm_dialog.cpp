/*
 * Puts a question with one or two buttons over the trade screen and passes the answer to whoever
 * opened it. The layout record gives the buttons, the text keys and the "flags" mode; opening
 * takes the input, builds the caption and stores the handler. From then on a key press is turned
 * into an answer by answer_for, and mouse moves set the button focus that a click is judged by.
 * Answering leaves the input captured, so the owner has to call deactivate to give it back.
 */
#include "game/items/trade/trade_confirm_dialog.h"

#include <cwchar>
#include <utility>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "game/hud/hud_items.h"
#include "game/items/trade/trade_base.h"
#include "uRender/fonts/text_markup.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"

namespace {

using hud_items::load_item;
using hud_items::save_item;

// Key codes the dialog answers.
constexpr int key_escape = 1, key_e = 18, key_return = 28, key_mouse0 = 240, key_pad_a = 267, key_pad_b = 268;

void load_control(u_archive& archive, const char* name, umainmenu::ui_control& control)
{
    // A section the archive does not give leaves the control as it was.
    if (u_archive_ptr section = archive.do_r_section(0, name))
        control.load(*section);
}

void save_control(u_archive& archive, const char* name, const umainmenu::ui_control& control)
{
    if (u_archive_ptr section = archive.do_w_section(0, name, "section"))
        control.save(*section);
}

// Appends `tail` to `text` (a buffer of `size`), cut to fit.
void append_cut(wchar_t* text, u32 size, const wchar_t* tail)
{
    // `text` must already be terminated inside `size`. The loop keeps one character for the
    // terminator: with size 8 and "abcde" in the buffer, the tail "wxyz" adds "wx" and the zero
    // lands at index 7.
    u32 used = u32(std::wcslen(text));
    for (; *tail && used + 1 < size; ++tail)
        text[used++] = *tail;
    text[used] = 0;
}

} // namespace

trade_confirm_dialog::trade_confirm_dialog() = default;

trade_confirm_dialog::~trade_confirm_dialog()
{
    // A dialog destroyed while open must not stay registered as the receiver, or the input would
    // call a dead object.
    if (m_captured && g_input)
        g_input->release(this);
}

void trade_confirm_dialog::load(u_archive& archive)
{
    load_control(archive, "confirm_button", confirm_button);
    load_control(archive, "cancel_button", cancel_button);
    load_control(archive, "caption1", caption1);
    load_item(archive, "background", background);
    format_string = archive.r_str(0, "format_string");
    trade_in = archive.r_str(0, "trade_in");
    trade_in_plus = archive.r_str(0, "trade_in_plus");
    flags = archive.r_u8(0, "flags");
    // draw places the panel from these copies, so a later change to background.rect alone does not
    // move it.
    panel_position = {background.rect.x, background.rect.y};
    panel_size = {background.rect.width, background.rect.height};
}

void trade_confirm_dialog::save(u_archive& archive) const
{
    save_control(archive, "confirm_button", confirm_button);
    save_control(archive, "cancel_button", cancel_button);
    save_control(archive, "caption1", caption1);
    // The panel position and size are not written, because load takes them again from this
    // rectangle.
    save_item(archive, "background", background);
    archive.w_str(0, "format_string", "stringz", format_string);
    archive.w_str(0, "trade_in", "stringz", trade_in);
    archive.w_str(0, "trade_in_plus", "stringz", trade_in_plus);
    archive.w_u8(0, "flags", "u8", flags);
}

void trade_confirm_dialog::build_text(wchar_t* out, const wchar_t* format, const wchar_t* trade_in_text, u32 value,
                                      u32 second, const wchar_t* current, const wchar_t* offered, const wchar_t* old)
{
    // Two buffers, because each replacement reads one and writes the other. `out` is written only
    // at the end, after the last read of the arguments.
    wchar_t a[text_size], b[text_size];
    wsz_replace(format, a, text_size, nullptr, nullptr);
    if (trade_in_text)
        append_cut(a, text_size, trade_in_text);
    // The amount from 64 bits: the smallest 32-bit number has no 32-bit
    // absolute value.
    const s64 signed_value = s32(value);
    wchar_t amount[24], difference[24];
    write_signed(amount, 24, signed_value < 0 ? -signed_value : signed_value);
    // The smaller is taken from the larger, so the unsigned subtraction cannot wrap: 300 and 120
    // give 180 in either order.
    write_signed(difference, 24, s32(second <= value ? value - second : second - value));
    // Each pass works on the result of the one before, so the order counts for inserted text: an
    // offered name that itself held "<ammo>" would get the amount put into it by the later pass.
    const struct {
        const wchar_t* pattern;
        const wchar_t* with;
    } passes[] = {
        {L"<addon>", offered},      {L"<trader_w>", offered}, {L"<current_w>", current},
        {L"<ammo_price>", amount},  {L"<ammo>", amount},      {L"<diff_ammo>", difference},
        {L"<old_addon>", old},      {L"<new_addon>", offered}, {L"<total_ammo>", amount},
    };
    wchar_t* from = a;
    wchar_t* to = b;
    for (const auto& pass : passes) {
        wsz_replace(from, to, text_size, pass.pattern, pass.with);
        // After the swap `from` is the newest text whatever the number of passes, so a row can be
        // added to the table without touching the final copy.
        std::swap(from, to);
    }
    wsz_replace(from, out, text_size, nullptr, nullptr);
}

void trade_confirm_dialog::activate(u32 value, const locale& current, const locale& offered, u32 second,
                                    const locale& old, trade_dialog_handler* handler)
{
    m_handler = handler;
    // A second call while the dialog is open replaces the handler and the text but does not
    // capture again, so one release is still enough.
    if (g_input && !m_captured)
        g_input->capture(this, 0);
    m_captured = g_input != nullptr;

    wchar_t format[text_size], tail[text_size], current_text[name_size], offered_text[name_size], old_text[old_size];
    subtitle_manager::decode({.key = format_string, .flags = 0, .kind = locale::key_kind}, format, text_size);
    subtitle_manager::decode(current, current_text, name_size);
    subtitle_manager::decode(offered, offered_text, name_size);
    subtitle_manager::decode(old, old_text, old_size);
    // The same 32 bits are read as signed here: 4294967246 is -50, which picks trade_in, while
    // build_text passes on 50 as the amount. A positive value picks trade_in_plus and zero adds no
    // tail.
    const s32 sign = s32(value);
    const str_shared& tail_key = sign < 0 ? trade_in : sign > 0 ? trade_in_plus : str_shared::empty;
    // `tail` stays uninitialised when there is no key, which is why the call below repeats this
    // test and passes null instead.
    if (tail_key.size())
        subtitle_manager::decode({.key = tail_key, .flags = 0, .kind = locale::key_kind}, tail, text_size);
    wchar_t built[text_size];
    build_text(built, format, tail_key.size() ? tail : nullptr, value, second, current_text, offered_text, old_text);
    caption1.set_locale(locale::literal(subtitle_manager::translate_name(built, nullptr)));
    rlog("trade: the question opens (value %d)", sign);

    confirm_button.on_activate();
    // Focus left from an earlier opening would let a click answer before the mouse has moved onto
    // a button.
    confirm_button.focused(false);
    cancel_button.on_activate();
    cancel_button.focused(false);
}

void trade_confirm_dialog::deactivate()
{
    if (g_input)
        g_input->release(this);
    // Lets the next activate capture again and keeps the destructor from releasing a second time.
    m_captured = false;
}

void trade_confirm_dialog::draw()
{
    const float px = panel_position.x, py = panel_position.y, zw = panel_size.x, zh = panel_size.y;
    // A copy, so that the stored background keeps its layout units; only the copy is scaled to the
    // screen.
    ui_item panel = background;
    panel.rect = {ui_item::client_to_screen_x(px), ui_item::client_to_screen_y(py), zw * ui_item::get_scalex(0),
                  zh * ui_item::get_scaley(0)};
    panel.draw(1.0f);
    confirm_button.draw(1.0f);
    // In the one-button modes the confirm button is the one shown, even when its answer is cancel.
    if (flags == two_buttons)
        cancel_button.draw(1.0f);
    caption1.position(px + 8, py + 8);
    // Leaves 8 units above and below the text: with the panel at y 100 and the button at y 200 the
    // height is 84, so the text runs from 108 to 192.
    caption1.size(zw - 16, confirm_button.position().y - py - 16);
    caption1.draw(1.0f);
}

u8 trade_confirm_dialog::answer_for(int key) const
{
    switch (key) {
    case key_escape:
    case key_pad_b:
        return flags == confirm_only ? trade_dialog_handler::answer_confirm : trade_dialog_handler::answer_cancel;
    case key_e:
    case key_return:
    case key_pad_a:
        return flags == cancel_only ? trade_dialog_handler::answer_cancel : trade_dialog_handler::answer_confirm;
    case key_mouse0:
        // With a single button a click anywhere answers, without looking at the focus.
        if (flags != two_buttons)
            return flags == confirm_only ? trade_dialog_handler::answer_confirm : trade_dialog_handler::answer_cancel;
        if (confirm_button.focused())
            return trade_dialog_handler::answer_confirm;
        // A click outside both buttons gives 0, and the question stays open.
        return cancel_button.focused() ? trade_dialog_handler::answer_cancel : 0;
    default:
        return 0;
    }
}

void trade_confirm_dialog::r_on_key_press(int, int key, int, int)
{
    // A repeat is answered like a first press.
    const u8 answer = answer_for(key);
    if (!answer || !m_handler)
        return;
    rlog("trade: the question is answered: %s",
         answer == trade_dialog_handler::answer_confirm ? "confirm" : "cancel");
    // Nothing of the dialog is used after this call, so the handler may close or reopen it from
    // inside.
    m_handler->handle_dialog(answer);
}

void trade_confirm_dialog::r_on_mouse_move(float, float, int, int)
{
    if (g_game && g_game->hud)
        g_game->hud->update_cursor_move();
    // answer_for reads this focus on a click, so a click counts for the button found under the
    // cursor at the last mouse move.
    cancel_button.focused(cancel_button.pick());
    confirm_button.focused(confirm_button.pick());
}
