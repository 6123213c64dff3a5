// The console window: show and hide, key repeat, drawing, and the keys that
// type, complete, browse the history and scroll.
#include <cstring>

#include "core/log/log.h"
#include "core/strings/sz.h"
#include "vEdiroz/console/host.h"
#include "vEdiroz/console/server_impl.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace uconsole {

host* g_host = nullptr;
u_vector<str_shared> user_log;
threading::spin_lock user_log_lock;
u32 cmd_delta = 0;

// clang-format off
const char uk_to_char_remap[2][84] = {
    {
        0,   0,   '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 0,   0,
        'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 0,   0,   'a', 's',
        'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', 0,  0,   '\\', 'z', 'x', 'c', 'v',
        'b', 'n', 'm', ',', '.', '/', 0,   '*', 0,   ' ', 0,   0,   0,   0,   0,   0,
        0,   0,   0,   0,   0,   0,   0,   '7', '8', '9', '-', '4', '5', '6', '+', '1',
        '2', '3', '0', '.',
    },
    {
        0,   0,   '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 0,   0,
        'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '{', '}', 0,   0,   'a', 's',
        'd', 'f', 'g', 'h', 'j', 'k', 'l', ':', '"', '~', 0,   '|', 'z', 'x', 'c', 'v',
        'b', 'n', 'm', '<', '>', '?', 0,   '*', 0,   ' ', 0,   0,   0,   0,   0,   0,
        0,   0,   0,   0,   0,   0,   0,   '7', '8', '9', '-', '4', '5', '6', '+', '1',
        '2', '3', '0', '.',
    },
};
// clang-format on

namespace {

// The keys the window handles beyond typing.
constexpr int key_escape = int(uinput::key_escape);
constexpr int key_back = int(uinput::key_back);
constexpr int key_tab = int(uinput::key_tab);
constexpr int key_return = int(uinput::key_return);
constexpr int key_grave = int(uinput::key_grave);
constexpr int key_numpad_enter = int(uinput::key_numpad_enter);
constexpr int key_divide = int(uinput::key_divide);
constexpr int key_up = int(uinput::key_up);
constexpr int key_prior = int(uinput::key_prior);
constexpr int key_down = int(uinput::key_down);
constexpr int key_next = int(uinput::key_next);
constexpr int pad_up = int(uinput::key_pad_dpad_up);
constexpr int pad_down = int(uinput::key_pad_dpad_down);
constexpr int pad_left = int(uinput::key_pad_dpad_left);
constexpr int pad_right = int(uinput::key_pad_dpad_right);
constexpr int pad_a = int(uinput::key_pad_a);
constexpr int pad_b = int(uinput::key_pad_b);

// The colours of the window's text, 0xAARRGGBB.
constexpr u32 prompt_color = 0xFF8080FF;
constexpr u32 plain_color = 0xFFFFFFFF;

// Copies at most size - 1 characters and terminates; returns the length.
u32 copy_bounded(char* out, u32 size, const char* text)
{
    u32 length = 0;
    while (text[length] && length < size - 1) {
        out[length] = text[length];
        ++length;
    }
    out[length] = 0;
    return length;
}

u32 log_line_colour(char first)
{
    switch (first) {
    case '!': return 0xFFFF7F7F;
    case '*': return 0xFF777777;
    case '-': return 0xFF00FF00;
    case '^': return 0xFF00FFFF;
    case '~': return 0xFFFFFF00;
    default: return plain_color;
    }
}

bool has_marker(char first)
{
    return log_line_colour(first) != plain_color;
}

u32 host_milliseconds()
{
    return g_host ? g_host->milliseconds() : 0;
}

} // namespace

// ---- the window -----------------------------------------------------------

void server_impl::reset_edit_state()
{
    end_completion();
    m_scroll = 0;
    cmd_delta = 0;
    set_edit_line("");
}

void server_impl::show()
{
    if (m_visible)
        return;
    m_visible = true;
    reset_edit_state();
    m_repeat_time = 0;
    m_repeat_rate = 1.0f;
    if (g_input) {
        g_input->capture(this, 0);
        g_input->deactivate_vibration();
    }
    g_shell_console_font->create();
}

void server_impl::hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    if (!g_input)
        return;
    g_input->release(this);
    if (!(g_host && g_host->paused()))
        g_input->activate_vibration();
}

// The key-repeat clock: a held key repeats first after 0.2 s, then faster,
// each repeat raising the rate by 0.2.
void server_impl::on_frame()
{
    if (!m_visible)
        return;
    const u32 now = host_milliseconds();
    float delta = float(now - m_last_ms) / 1000.0f;
    if (delta > 0.06666f)
        delta = 0.06666f;
    m_last_ms = now;
    m_repeat_time += delta * m_repeat_rate;
    if (m_repeat_time >= 0.2f) {
        m_repeat_due = true;
        m_repeat_time -= 0.2f;
        m_repeat_rate += 0.2f;
    }
}

void server_impl::render()
{
    ushell::iconsole_font& font = *g_shell_console_font;
    if (!m_visible || !font.exists() || (g_host && g_host->benchmark()))
        return;
    const bool cursor = (host_milliseconds() / 500) & 1;
    char prompt[edit_size + 3];
    sz_printf(prompt, sizeof(prompt), ": %s%s", m_edit_line, cursor ? "_" : "");

    log_lock();
    font.begin(g_host ? float(g_host->screen_height()) : 0.0f);
    font.set_color(prompt_color);
    font.out_prev(prompt);
    draw_log_lines(font);
    log_unlock();
    font.end();
}

// Newest first, upwards from the prompt, until the font has no room left.
// The caller holds the log lock.
void server_impl::draw_log_lines(ushell::iconsole_font& font) const
{
    const log_lines& lines = log_file();
    for (s64 i = s64(lines.size()) - 1 - m_scroll; i >= 0; --i) {
        const str_shared& line = lines[u32(i)];
        if (line == str_shared::empty)
            continue;
        const char* text = line.c_str();
        font.set_color(log_line_colour(text[0]));
        if (!font.out_prev(has_marker(text[0]) ? text + 1 : text))
            return;
    }
}

// ---- keys -----------------------------------------------------------------

void server_impl::r_on_key_press(int, int key, int shift_state, int)
{
    if ((key == key_escape || key == pad_b) && g_host)
        g_host->escape_pressed();
    on_press_key(key, shift_state & uinput::input_shift_shift, false);
}

void server_impl::r_on_key_release(int, int, int, int)
{
    m_repeat_time = 0;
    m_repeat_rate = 1.0f;
}

// Acts only when the repeat clock is due, and keeps the clock's time as it
// was, so that the next repeat comes one period later.
void server_impl::r_on_key_hold(int, int key, int shift_state)
{
    if (!m_repeat_due)
        return;
    const float kept = m_repeat_time;
    on_press_key(key, shift_state & uinput::input_shift_shift, true);
    m_repeat_due = false;
    m_repeat_time = kept;
}

// Each wheel notch is a held page key, so the wheel scrolls at the repeat
// pace: once the repeat has acted, further notches do nothing until it is
// due again, and the loop stops there whatever the count.
void server_impl::r_on_mouse_move(float, float, int wheel, int shift_state)
{
    const int key = wheel > 0 ? key_prior : key_next;
    const u32 notches = wheel > 0 ? u32(wheel) : 0u - u32(wheel);
    for (u32 i = 0; i < notches && m_repeat_due; ++i)
        r_on_key_hold(0, key, shift_state);
}

void server_impl::r_on_pad(float, float, float, float, float, float) {}

// Every key, pressed or repeated, ends with the repeat clock at rest.
void server_impl::on_press_key(int key, bool shift, bool repeat)
{
    if (!repeat)
        m_repeat_rate = 1.0f;
    if (!type_character(key, shift))
        on_command_key(key, shift, repeat);
    if (m_edit_length >= edit_size - 1) {
        m_edit_length = edit_size - 2;
        m_edit_line[m_edit_length] = 0;
    }
    m_repeat_due = false;
    m_repeat_time = 0;
}

void server_impl::on_command_key(int key, bool shift, bool repeat)
{
    switch (key) {
    case key_escape:
    case key_grave:
        // The console cannot be closed before a level exists.
        if (!repeat && g_level)
            hide();
        break;
    case key_back:
        end_completion();
        if (m_edit_length)
            m_edit_line[--m_edit_length] = 0;
        break;
    case key_tab:
    case pad_b:
        complete(shift);
        break;
    case key_return:
    case key_numpad_enter:
    case pad_a:
        execute_user(m_edit_line);
        reset_edit_state();
        break;
    case key_divide:
        type('/');
        break;
    case key_up:
    case pad_left:
        history_older();
        break;
    case key_down:
    case pad_right:
        history_newer();
        break;
    case key_prior:
    case pad_up:
        scroll_up();
        break;
    case key_next:
    case pad_down:
        scroll_down();
        break;
    default:
        break;
    }
}

bool server_impl::type_character(int key, bool shift)
{
    if (key < 0 || key > 83)
        return false;
    const char character = uk_to_char_remap[shift ? 1 : 0][key];
    if (!character)
        return false;
    type(character);
    return true;
}

void server_impl::type(char character)
{
    if (m_edit_length >= edit_size - 1)
        return;
    m_edit_line[m_edit_length++] = character;
    m_edit_line[m_edit_length] = 0;
    end_completion();
}

void server_impl::set_edit_line(const char* text)
{
    m_edit_length = copy_bounded(m_edit_line, edit_size, text);
}

void server_impl::scroll_up()
{
    log_lock();
    const s64 kept = log_file().size();
    log_unlock();
    if (m_scroll + 1 <= kept - 1)
        ++m_scroll;
}

void server_impl::scroll_down()
{
    if (m_scroll > 0)
        --m_scroll;
}

// ---- completion -----------------------------------------------------------

void server_impl::end_completion()
{
    m_completing = false;
    m_completion_cursor = 0;
    m_completion_pattern[0] = 0;
}

void server_impl::complete(bool shift)
{
    if (!m_completing) {
        copy_bounded(m_completion_pattern, edit_size, m_edit_line);
        const u32 first = lower_bound(m_completion_pattern);
        if (first >= m_commands.size() || !std::strstr(m_commands[first].name, m_completion_pattern))
            return;
        m_completing = true;
        complete_with(first);
        return;
    }
    // The list may have changed since the cursor was set.
    if (m_completion_cursor >= m_commands.size())
        return;
    if (shift && m_completion_cursor == 0)
        return;
    const u32 next = shift ? m_completion_cursor - 1 : m_completion_cursor + 1;
    if (next < m_commands.size() && std::strstr(m_commands[next].name, m_completion_pattern))
        complete_with(next);
}

void server_impl::complete_with(u32 index)
{
    m_completion_cursor = index;
    char line[edit_size];
    sz_printf(line, edit_size, "%s ", m_commands[index].name);
    set_edit_line(line);
}

// ---- history --------------------------------------------------------------

void server_impl::history_older()
{
    end_completion();
    ++cmd_delta;
    show_history_entry();
}

void server_impl::history_newer()
{
    if (cmd_delta < 2)
        return;
    end_completion();
    --cmd_delta;
    show_history_entry();
}

void server_impl::show_history_entry()
{
    threading::scoped_lock<threading::spin_lock> guard(user_log_lock);
    const u32 count = user_log.size();
    if (cmd_delta > count)
        cmd_delta = count;
    else if (cmd_delta > 0)
        set_edit_line(user_log[count - cmd_delta].c_str());
}

// Typed lines are cut like deferred ones and run at the next
// execute_commit. A full history forgets its oldest line.
void server_impl::execute_user(const char* typed)
{
    char line[deferred_size];
    copy_bounded(line, deferred_size - 1, typed);
    if (!line[0])
        return;
    str_shared interned(line);
    {
        threading::scoped_lock<threading::spin_lock> guard(user_log_lock);
        if (!user_log.push_back(interned) && !user_log.empty()) {
            user_log.erase(0u);
            (void)user_log.push_back(interned);  // in the room just made
        }
    }
    if (!queue_pending(std::move(interned)))
        rlog("! console: too many deferred lines, dropped: %s", line);
}

} // namespace uconsole
