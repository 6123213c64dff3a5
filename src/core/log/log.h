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

#include "core/containers/u_vector.h"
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

// The kept lines, oldest first. Read them only between log_lock() and
// log_unlock(); the array then stays as it is.
const u_vector32<str_shared>& log_file();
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
