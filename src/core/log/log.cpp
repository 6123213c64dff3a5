/*
 * Breaks diagnostics into lines, keeps the newest in a ring and hands each to the registered
 * callbacks. Text flows from rlog through slog and add_piece to logger::add, which stores the line
 * under the mutex and calls the callbacks outside it; add_one enters at that last step. The ring,
 * the callback list and the file name belong to one logger, made on first use and guarded by one
 * mutex. log_create sets the name, then registers flusher if asked, then logs the version line, so
 * flusher receives that line too.
 */
#include "core/log/log.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/containers/u_vector.h"
#include "core/strings/sz.h"
#include "core/threading/mutex.h"

namespace {

constexpr u32 format_buffer_size = 1024;
constexpr u32 max_line_length = 4096;
constexpr u32 file_name_size = 260;

// Callbacks are copied out under the mutex in batches of this many, so that
// they can run unlocked without the list changing under them.
constexpr u32 callback_batch = 16;

// The mutex guards the three members after it. The methods take it themselves, except
// copy_callbacks and the two accessors, whose callers must hold it while they use the lines.
class logger {
public:
    void add(const char* line);
    void add_callback(log_callback callback);
    void remove_callback(log_callback callback);
    void clear_callbacks();
    void set_file_name(const char* name);
    str_shared file_name();

    threading::mutex& mutex() { return m_mutex; }
    const log_lines& lines() const { return m_lines; }

private:
    // Copies up to callback_batch entries starting at index `first` and returns how many; 0 means
    // `first` is at or past the end. The caller holds the mutex.
    u32 copy_callbacks(u32 first, log_callback* batch);

    threading::mutex m_mutex{"log"};
    str_shared m_file_name;
    log_lines m_lines;
    u_vector16<log_callback> m_callbacks;
};

// Never destroyed: threads and exit handlers may log until the very end.
logger& instance()
{
    // Initialisation of a function's static is thread-safe, so threads racing to log the first
    // line share one logger.
    static logger& impl = *new logger;
    return impl;
}

void logger::add(const char* line)
{
    // Interned before the log mutex is taken, so this mutex is never held
    // while waiting for the string table's.
    str_shared kept(line);
    log_callback batch[callback_batch];
    u32 taken;
    {
        threading::scoped_lock<threading::mutex> hold(m_mutex);
        m_lines.keep(static_cast<str_shared&&>(kept));
        // The first batch is taken in the same hold that keeps the line, so a callback added after
        // this hold does not get the line through this batch.
        taken = copy_callbacks(0, batch);
    }
    // A null line reaches the callbacks as an empty string, so they need no null check.
    const char* text = line ? line : "";
    for (u32 done = 0; taken > 0;) {
        for (u32 i = 0; i < taken; ++i)
            batch[i](text);
        done += taken;
        // A short batch was the last one. With 20 callbacks the batches are 16 and 4, and the loop
        // ends here; with exactly 16 the next copy returns 0 and the loop condition ends it.
        if (taken < callback_batch)
            break;
        // This hold lasts to the end of the loop body, so it is released before the next batch is
        // called.
        threading::scoped_lock<threading::mutex> hold(m_mutex);
        taken = copy_callbacks(done, batch);
    }
}

u32 logger::copy_callbacks(u32 first, log_callback* batch)
{
    u32 count = 0;
    for (u32 i = first; i < m_callbacks.size() && count < callback_batch; ++i)
        batch[count++] = m_callbacks[i];
    return count;
}

void logger::add_callback(log_callback callback)
{
    threading::scoped_lock<threading::mutex> hold(m_mutex);
    grown(m_callbacks.push_back(callback), "log callbacks");
}

void logger::remove_callback(log_callback callback)
{
    threading::scoped_lock<threading::mutex> hold(m_mutex);
    for (u32 i = 0; i < m_callbacks.size(); ++i) {
        if (m_callbacks[i] == callback) {
            m_callbacks.erase(i);
            return;
        }
    }
}

void logger::clear_callbacks()
{
    threading::scoped_lock<threading::mutex> hold(m_mutex);
    m_callbacks.clear(true);
}

void logger::set_file_name(const char* name)
{
    // Made before the lock for the same reason as in add.
    str_shared docked(name);
    threading::scoped_lock<threading::mutex> hold(m_mutex);
    m_file_name = static_cast<str_shared&&>(docked);
}

str_shared logger::file_name()
{
    threading::scoped_lock<threading::mutex> hold(m_mutex);
    // The copy is made while the mutex is still held, so a concurrent set_file_name cannot change
    // the member halfway through.
    return m_file_name;
}

// Adds `length` characters of `piece`, cut to the longest line.
void add_piece(const char* piece, u32 length)
{
    if (length > max_line_length)
        length = max_line_length;
    // A piece usually ends at a line feed inside the caller's text, so it needs a copy that can be
    // terminated. The copy stays on the stack while the callbacks run; a callback that logs again
    // adds another such buffer.
    char line[max_line_length + 1];
    std::memcpy(line, piece, length);
    line[length] = 0;
    instance().add(line);
}

// The word after "-logpath", or the default name from the two names.
void form_file_name(char* name, const char* parameters, const char* application_name,
                    const char* user_name)
{
    // The option is found anywhere in the parameters. "-logpath  run.log -x" gives "run.log"; with
    // nothing but spaces after the option the name is empty.
    const char* logpath = parameters ? std::strstr(parameters, "-logpath") : nullptr;
    if (logpath) {
        const char* word = logpath + std::strlen("-logpath");
        while (*word == ' ')
            ++word;
        u32 length = 0;
        while (word[length] && word[length] != ' ')
            ++length;
        sz_printf(name, file_name_size, "%.*s", int(length), word);
        return;
    }
    char application[file_name_size];
    sz_printf(application, file_name_size, "%s", application_name ? application_name : "");
    // Only the application name is lowered; the user name keeps its case. The cast matters because
    // tolower is undefined for negative values other than EOF.
    for (char* c = application; *c; ++c)
        *c = char(std::tolower(static_cast<unsigned char>(*c)));
    // "Game" and "Ann" give "logs/game_Ann.log".
    sz_printf(name, file_name_size, "logs/%s_%s.log", application, user_name ? user_name : "");
}

} // namespace

void log_lines::keep(str_shared&& line)
{
    // Until the ring is full m_first stays 0, so lines fill slots 0 to 255 in order.
    if (m_count < capacity) {
        m_lines[slot(m_count++)] = static_cast<str_shared&&>(line);
        return;
    }
    m_lines[m_first] = static_cast<str_shared&&>(line);
    m_first = (m_first + 1) % capacity;
}

void rlog(const char* format, ...)
{
    char buffer[format_buffer_size];
    va_list args;
    va_start(args, format);
    // The result is the length before any cut, so it serves only as a test for failure or empty
    // output; slog finds the real end by the terminator.
    int length = std::vsnprintf(buffer, format_buffer_size - 1, format, args);
    va_end(args);
    // A format error (an unencodable wide character) would fail again in
    // any buffer; the line is dropped.
    if (length <= 0)
        return;
    slog(buffer);
}

void slog(const char* text)
{
    if (!text)
        return;
    // "a\n\nb" gives "a", " " and "b": after the first line feed the piece starts on the second
    // one, which is the empty case below.
    for (const char* piece = text;;) {
        const char* end = std::strchr(piece, '\n');
        if (!end) {
            add_piece(piece, u32(std::strlen(piece)));
            return;
        }
        if (end == piece)
            instance().add(" ");
        else
            add_piece(piece, u32(end - piece));
        piece = end + 1;
    }
}

void add_one(const char* line)
{
    instance().add(line);
}

void log_add_callback(log_callback callback)
{
    instance().add_callback(callback);
}

void log_rem_callback(log_callback callback)
{
    instance().remove_callback(callback);
}

void log_clear_callbacks()
{
    instance().clear_callbacks();
}

const log_lines& log_file()
{
    return instance().lines();
}

void log_lock()
{
    // The mutex is recursive, so the holder may still log, but its line then changes the ring
    // being read and its callbacks run with the mutex held.
    instance().mutex().lock();
}

void log_unlock()
{
    instance().mutex().unlock();
}

str_shared log_flush()
{
    return instance().file_name();
}

void log_write_escaped(std::FILE* stream, const char* line)
{
    // A small buffer written in pieces: loggers include threads with small
    // stacks. The stream's lock keeps the pieces of one line together.
    static constexpr char hex[] = "0123456789abcdef";
    char buffer[256];
    u32 used = 0;
    // fwrite_unlocked does no locking of its own, so the stream must stay locked until the last
    // piece is written.
    flockfile(stream);
    for (const char* at = line; *at; ++at) {
        // Room for an escaped character and the final line feed.
        if (used + 5 > sizeof(buffer)) {
            fwrite_unlocked(buffer, 1, used, stream);
            used = 0;
        }
        // Unsigned, so bytes from 0x80 up, such as UTF-8 sequences, pass through unchanged instead
        // of comparing as negative. Byte 0x1B becomes the four characters \x1b.
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c == 0x7F) {
            const char escaped[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
            std::memcpy(buffer + used, escaped, sizeof(escaped));
            used += sizeof(escaped);
        } else {
            buffer[used++] = char(c);
        }
    }
    // There is room for this: a character is added with `used` at 251 or less, so even an escape
    // leaves it at 255 at most.
    buffer[used++] = '\n';
    fwrite_unlocked(buffer, 1, used, stream);
    funlockfile(stream);
}

void flusher(const char*)
{
    instance();
}

void log_create(bool quiet, const char* parameters, const char* application_name,
                const char* user_name)
{
    char log_fname[file_name_size] = {};
    if (!quiet) {
        form_file_name(log_fname, parameters, application_name, user_name);
        instance().set_file_name(log_fname);
    }
    // Tested apart from `quiet`, so a quiet start registers the callback as well.
    if (parameters && std::strstr(parameters, "-logflush"))
        log_add_callback(flusher);
    if (!quiet) {
        // The first argument ends in a line feed, so slog makes two lines of this text, the second
        // starting with the space before "build".
        rlog("%s build %d, %s, %s\n", "uCore :: Trelvane platform", build_number(), __DATE__,
             __TIME__);
    }
}

int build_number()
{
    return build_number(__DATE__);
}

int build_number(const char* date)
{
    static const char* const month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    char month_name[4] = {};
    int day = 0;
    int year = 0;
    // A null date, or one without all three fields, gives 0. %d skips the extra space before a
    // one-digit day.
    if (!date || std::sscanf(date, "%3s %d %d", month_name, &day, &year) != 3)
        return 0;
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        if (strcasecmp(month_name, month_names[i]) == 0)
            month = i;
    }
    // Every year counts as 365 days, leap years included. "Aug  1 2015" gives 735475 + 1 - 731825
    // = 3651 here, and the loop adds July's 31 for 3682.
    int number = year * 365 + day - 731825;
    // Only the months from July on count their days: the numbering has
    // always been made this way and must not change.
    for (int i = 6; i < month; ++i)
        number += month_days[i];
    return number;
}
