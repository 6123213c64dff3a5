#include "vEdiroz/console/server_impl.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/log/log.h"
#include "core/strings/sz.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"

uconsole::server* g_console = nullptr;

uconsole::server* console()
{
    if (!g_console)
        uconsole::create();
    return g_console;
}

namespace uconsole {

namespace {

// Lines that run further lines at once nest on the stack (a configuration
// that loads itself would recurse for good); deeper lines are refused.
constexpr u32 max_nesting = 32;
// Deferred lines that keep deferring lines would hold execute_commit for
// good; after this many rounds the rest waits for the next frame.
constexpr u32 max_commit_rounds = 64;

// Formats with the rule of every fixed line buffer: at most size - 2
// characters remain. A format error leaves the empty line.
void format_line(char* line, u32 size, const char* format, va_list arguments)
{
    if (std::vsnprintf(line, size - 1, format, arguments) < 0)
        line[0] = 0;
    line[size - 1] = 0;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Copies one command of `line` into `out` (at most size - 2 characters):
// tabs and line feeds become blanks, a run of blanks leaves one, a blank at
// the end of the line and everything from ';' on are dropped, and so is a
// leading blank. Returns the start of the result inside `out`.
char* normalise(const char* line, char* out, u32 size)
{
    u32 length = 0;
    for (const char* at = line; *at && length < size - 2; ++at) {
        const char c = is_blank(*at) ? ' ' : *at;
        if (c == ';')
            break;
        if (c == ' ') {
            if (is_blank(at[1]))
                continue;
            if (!at[1])
                break;
        }
        out[length++] = c;
    }
    out[length] = 0;
    return out[0] == ' ' ? out + 1 : out;
}

// Ends the command word at the first blank; returns the arguments after it
// without trailing white space ("" when there are none).
char* split_arguments(char* line)
{
    char* arguments = std::strchr(line, ' ');
    if (!arguments)
        return line + std::strlen(line);
    *arguments++ = 0;
    return sz_trim_right(arguments);
}

void lower_case(char* text)
{
    for (; *text; ++text) {
        if (*text >= 'A' && *text <= 'Z')
            *text = char(*text - 'A' + 'a');
    }
}

} // namespace

// ---- life -----------------------------------------------------------------

server_impl::server_impl()
{
    m_commands.reserve(command_reserve);
}

server_impl::~server_impl()
{
    clear_commands();
}

void server_impl::clear_commands()
{
    m_commands.release();
}

void server_impl::release_render_resources()
{
    g_shell_console_font->release();
}

void server_impl::set_config_name(const char* name)
{
    sz_printf(m_config_name, config_name_size, "%s", name ? name : "");
}

server* create()
{
    uassert_msg(!g_console, "the console exists already");
    server_impl* made = new (std::nothrow) server_impl;
    uassert_msg(made, "no memory for the console");
    g_console = made;
    cmd_delta = 0;
    cmd_register();
    return made;
}

void destroy()
{
    server_impl* dying = static_cast<server_impl*>(g_console);
    if (!dying)
        return;
    // The input manager must not keep a receiver that is about to go.
    dying->hide();
    dying->clear_commands();
    g_console = nullptr;
    // The font and background were the console's: they go with it.
    dying->release_render_resources();
    delete dying;
}

void release_render_resources()
{
    if (g_console)
        static_cast<server_impl*>(g_console)->release_render_resources();
}

void server::execute_script(const char* name)
{
    execute("config_load %s", name);
}

// ---- the command list -----------------------------------------------------

u32 server_impl::lower_bound(const char* name) const
{
    u32 low = 0;
    u32 high = m_commands.size();
    while (low < high) {
        const u32 middle = low + (high - low) / 2;
        if (std::strcmp(m_commands[middle].name, name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void server_impl::command_add(command* item)
{
    uassert(item && item->name());
    const u32 at = lower_bound(item->name());
    if (at < m_commands.size() && !std::strcmp(m_commands[at].name, item->name())) {
        m_commands[at] = entry{item->name(), item};
        return;
    }
    // A full list (65,535 commands) refuses the insertion: the command stays
    // unreachable.
    if (!grown(m_commands.insert(at, entry{item->name(), item}), "console commands"))
        rlog("! console: command '%s' not registered", item->name());
}

// Only the entry holding this very object goes: a command that lost its name
// to a newer one must not take the newer one's entry with it.
void server_impl::command_remove(command* item)
{
    const u32 at = lower_bound(item->name());
    if (at < m_commands.size() && m_commands[at].item == item)
        m_commands.erase(at);
}

command* server_impl::command_find(const char* name)
{
    const u32 at = lower_bound(name);
    if (at < m_commands.size() && !std::strcmp(m_commands[at].name, name))
        return m_commands[at].item;
    return nullptr;
}

void server_impl::enumerate(const fastdelegate::FastDelegate<void(command*)>& visit)
{
    for (u32 i = 0; i < m_commands.size(); ++i)
        visit(m_commands[i].item);
}

const char* server_impl::get_token(const char* name)
{
    // One buffer per thread: the text stays valid until the same thread asks
    // again, whatever other threads do.
    thread_local status_text text;
    command* item = command_find(name);
    if (!item)
        return nullptr;
    item->status(text);
    return text;
}

cmd_float* server_impl::get_float(const char* name)
{
    command* item = command_find(name);
    return item ? item->as_float() : nullptr;
}

cmd_integer* server_impl::get_integer(const char* name)
{
    command* item = command_find(name);
    return item ? item->as_integer() : nullptr;
}

s32 server_impl::get_integer_value(const char* name)
{
    const cmd_integer* variable = get_integer(name);
    if (!variable) {
        rlog("! console: no integer variable '%s'", name);
        return 0;
    }
    return variable->get_value();
}

// ---- running lines --------------------------------------------------------

void server_impl::execute(const char* format, ...)
{
    char line[execute_size];
    va_list arguments;
    va_start(arguments, format);
    format_line(line, execute_size, format, arguments);
    va_end(arguments);
    execute_line(line);
}

void server_impl::execute_line(const char* line)
{
    threading::scoped_lock<threading::mutex> guard(m_lock);
    char buffer[execute_size];
    char* normalised = normalise(line, buffer, execute_size);
    if (!normalised[0])
        return;
    if (m_depth >= max_nesting) {
        rlog("~ console: lines nested too deeply, not run: %s", normalised);
        return;
    }
    ++m_depth;
    run_normalised(normalised);
    --m_depth;
}

void server_impl::run_normalised(char* line)
{
    rlog("^%s", line);
    char* arguments = split_arguments(line);
    command* item = command_find(line);
    if (!item) {
        rlog("~ Unknown command: %s", line);
        return;
    }
    if (!item->enabled()) {
        rlog("~ command disabled.");
        return;
    }
    if (item->flags() & command::flag_lower_case)
        lower_case(arguments);
    if (arguments[0] || (item->flags() & command::flag_empty_arguments)) {
        item->execute(arguments);
        return;
    }
    status_text status;
    item->status(status);
    rlog("- %s %s", item->name(), status);
}

void server_impl::execute_deferred(const char* format, ...)
{
    char line[deferred_size];
    va_list arguments;
    va_start(arguments, format);
    format_line(line, deferred_size, format, arguments);
    va_end(arguments);
    if (!queue_pending(str_shared(line)))
        rlog("! console: too many deferred lines, dropped: %s", line);
}

bool server_impl::queue_pending(str_shared&& line)
{
    threading::scoped_lock<threading::spin_lock> guard(m_pending_lock);
    return m_pending.push_back(std::move(line));
}

void server_impl::execute_commit()
{
    for (u32 round = 0; round < max_commit_rounds; ++round) {
        u_vector<str_shared> taken;
        {
            threading::scoped_lock<threading::spin_lock> guard(m_pending_lock);
            taken = std::move(m_pending);
        }
        if (taken.empty())
            return;
        for (const str_shared& line : taken)
            execute_line(line.c_str());
    }
    rlog("~ console: deferred lines keep deferring lines; the rest run next frame");
}

} // namespace uconsole
