#pragma once
// Fatal stops for programmers' errors and failed system calls.
//
// uassert(expr) and uassert_msg(expr, text) check conditions that only a bug
// can break; they are active in every build. A failure logs a "! [STOP]"
// report with the file, function, line and reason, and ends the process at
// once with a trap: no exit handler or static destructor runs, and nothing
// can catch it. Any thread may stop; a second thread that reaches a stop
// while one is being reported waits for good.
//
// Recoverable failures (bad files, bad input) never come here: they log and
// return a value the caller can use.

#include "core/strings/u_string.h"

namespace debug {

[[noreturn]] void fail(const char* expression, const char* file, const char* function, int line);
[[noreturn]] void fail(const char* expression, const char* text1, const char* file,
                       const char* function, int line);
[[noreturn]] void fail(const char* expression, const char* text1, const char* text2,
                       const char* file, const char* function, int line);
[[noreturn]] void fail(const char* expression, const char* text1, const char* text2,
                       const char* text3, const char* file, const char* function, int line);
[[noreturn]] void fail(const char* expression, const char* text1, const char* text2,
                       const char* text3, const char* text4, const char* file,
                       const char* function, int line);
[[noreturn]] void fail(const char* expression, const char* text1, const char* text2,
                       const char* text3, const char* text4, const char* text5,
                       const char* file, const char* function, int line);

// A system or library call returned the failure `code`.
[[noreturn]] void error(long code, const char* expression, const char* file,
                        const char* function, int line);

// Text for an error code; the engine keeps no table of them, so it is empty.
u_string<32> error2string(long code);

// Logs the stop report, flushes the log and traps.
[[noreturn]] void backend(const char* reason, const char* file, const char* function, int line);

} // namespace debug

#define uassert(expr)                                                                        \
    (__builtin_expect(!!(expr), 1) ? (void)0                                                 \
                                   : debug::fail(#expr, __FILE__, __func__, __LINE__))

#define uassert_msg(expr, text)                                                              \
    (__builtin_expect(!!(expr), 1) ? (void)0                                                 \
                                   : debug::fail(#expr, (text), __FILE__, __func__, __LINE__))
