#pragma once
// The engine log.
//
// Every diagnostic of the engine goes through rlog, a printf-style call. Its
// text is split into lines; the last 256 lines stay in memory (the console
// shows them) and every line goes to the registered callbacks in
// registration order. The first characters of a line mark severity and
// area by convention ("!" errors, "~" console replies, "*" notes...).
//
// The log is made by the first log call, which may come before the core
// start-up; log_create names the log file later. No file is written: the
// name is only formed and kept.
//
// Threads: every function may be called from any thread. Adding a line,
// changing the callbacks and reading the kept lines are serialised by the
// recursive mutex "log". Callbacks run after that mutex is released, on the
// logging thread, so a callback may log again; a callback removed while
// another thread is logging may still receive that thread's line. The log
// never fails and never reports its own errors.

#include <cstdio>

#include "core/strings/str_shared.h"
#include "core/types.h"

using log_callback = void (*)(const char* line);

// Formats into a 1,024-byte buffer (at most 1,022 characters; longer output
// is cut) and passes the text to slog. An empty result logs nothing.
void rlog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Adds the text line by line. An empty line between two line feeds (or
// before a leading one) is kept as " "; the piece after the last line feed
// is kept as it is, also when empty, so "a\n" gives "a" and "". Lines are cut
// at 4,096 characters.
void slog(const char* text);

// Adds one line as it is, without splitting.
void add_one(const char* line);

// The same function may be added twice; removal takes the first equal entry
// and keeps the order of the rest; removing an absent one changes nothing.
void log_add_callback(log_callback callback);
void log_rem_callback(log_callback callback);
void log_clear_callbacks();

// The last lines of the log, kept in a ring: when it is full, a new line
// takes the place of the oldest, so keeping a line never moves the others.
// Indexes and iteration run oldest first.
class log_lines {
public:
    static constexpr u32 capacity = 256;

    u32 size() const { return m_count; }
    // 0 is the oldest line; `index` must be below size().
    const str_shared& operator[](u32 index) const { return m_lines[slot(index)]; }

    // Keeps `line` as the newest, dropping the oldest when full.
    void keep(str_shared&& line);

    class iterator {
    public:
        iterator(const log_lines& lines, u32 index) : m_lines(&lines), m_index(index) {}
        const str_shared& operator*() const { return (*m_lines)[m_index]; }
        iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const iterator& other) const { return m_index != other.m_index; }

    private:
        const log_lines* m_lines;
        u32 m_index;
    };
    iterator begin() const { return iterator(*this, 0); }
    iterator end() const { return iterator(*this, m_count); }

private:
    u32 slot(u32 index) const { return (m_first + index) % capacity; }

    str_shared m_lines[capacity];
    u32 m_first = 0;  // slot of the oldest line
    u32 m_count = 0;
};

// The kept lines. Read them only between log_lock() and log_unlock(); they
// then stay as they are.
const log_lines& log_file();
void log_lock();
void log_unlock();

// The log file name (null until log_create names it). The log writes no
// file; callers flush before the process stops.
str_shared log_flush();

// Writes the line and a line feed to `stream` in one piece, every control
// character (below 0x20, and 0x7F) shown as "\xNN": lines carry text from
// files and console lines, and raw escape sequences would drive the
// terminal. For callbacks that show the log to a person; any thread.
void log_write_escaped(std::FILE* stream, const char* line);

// The callback that "-logflush" registers: it only makes sure the log exists.
void flusher(const char* line);

// Called once by the core start-up with the process parameters and the
// application and user names. Unless quiet, names the log file (the word
// after "-logpath", or "logs/" + lower-case application name + "_" + user
// name + ".log") and logs the version line. With "-logflush" in the
// parameters, registers flusher.
void log_create(bool quiet, const char* parameters, const char* application_name,
                const char* user_name);

// The build number of this build, from its compile date.
int build_number();
// The build number for a compile date in the form of __DATE__ ("Feb  2 2015"
// gives 3652). A month name that is not recognised counts as January.
int build_number(const char* date);
