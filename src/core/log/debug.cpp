/*
 * Turns a failed check or system call into a formatted reason, logs it and ends the process with a
 * trap. The fail overloads and error differ in the text they build; each passes through stop,
 * which formats into a stack buffer, and on to backend, which reports. A per-thread flag and a
 * process-wide mutex in backend decide which stop gets reported. Control never returns to the
 * caller.
 */
#include "core/log/debug.h"

#include <cstdarg>
#include <cstdio>

#include "core/log/log.h"
#include "core/threading/mutex.h"

namespace {

constexpr u32 reason_size = 4096;

[[noreturn]] __attribute__((format(printf, 4, 5))) void stop(const char* file,
                                                             const char* function, int line,
                                                             const char* format, ...)
{
    char reason[reason_size];
    va_list args;
    va_start(args, format);
    // A negative result means the formatting failed and the buffer cannot be relied on; the stop
    // still goes ahead with an empty reason.
    if (std::vsnprintf(reason, reason_size, format, args) < 0)
        reason[0] = 0;
    va_end(args);
    debug::backend(reason, file, function, line);
}

} // namespace

namespace debug {

void fail(const char* expression, const char* file, const char* function, int line)
{
    stop(file, function, line, "*** Assertion failed ***\nExpression: %s\n", expression);
}

// The texts are passed as arguments, never as the format, so a percent sign inside them is printed
// as it is.
void fail(const char* expression, const char* text1, const char* file, const char* function,
          int line)
{
    stop(file, function, line, "*** Assertion failed ***\nExpression: %s\n%s", expression,
         text1);
}

void fail(const char* expression, const char* text1, const char* text2, const char* file,
          const char* function, int line)
{
    stop(file, function, line, "*** Assertion failed ***\nExpression: %s\n%s\n%s", expression,
         text1, text2);
}

void fail(const char* expression, const char* text1, const char* text2, const char* text3,
          const char* file, const char* function, int line)
{
    stop(file, function, line, "*** Assertion failed ***\nExpression: %s\n%s\n%s\n%s",
         expression, text1, text2, text3);
}

void fail(const char* expression, const char* text1, const char* text2, const char* text3,
          const char* text4, const char* file, const char* function, int line)
{
    stop(file, function, line, "*** Assertion failed ***\nExpression: %s\n%s\n%s\n%s\n%s",
         expression, text1, text2, text3, text4);
}

void fail(const char* expression, const char* text1, const char* text2, const char* text3,
          const char* text4, const char* text5, const char* file, const char* function,
          int line)
{
    stop(file, function, line,
         "*** Assertion failed ***\nExpression: %s\n%s\n%s\n%s\n%s\n%s", expression, text1,
         text2, text3, text4, text5);
}

void error(long code, const char* expression, const char* file, const char* function, int line)
{
    // The temporary string lives until the end of this full expression, so its pointer stays valid
    // throughout stop, which never returns.
    stop(file, function, line, "*** API-failure ***\n%s\nExpression: %s",
         error2string(code).c_str(), expression);
}

u_string<32> error2string(long)
{
    return u_string<32>();
}

void backend(const char* reason, const char* file, const char* function, int line)
{
    // A stop raised while this thread is already reporting one (the log
    // itself failing) would recurse without end: trap at once instead.
    static thread_local bool reporting = false;
    if (reporting)
        __builtin_trap();
    // Set before the mutex and the log are touched, so a failure in either is caught by the test
    // above.
    reporting = true;

    // Taken and never released: other threads that stop wait here for good,
    // so the first report is the one that is written.
    static threading::mutex stop_mutex("debug::backend");
    stop_mutex.lock();
    // The location comes before the reason, so when rlog cuts a long report the end of the reason
    // is lost first. The callbacks have run on this thread by the time rlog returns.
    rlog("! [STOP] file '%s', function '%s', line %d.\n***Reason***: %s", file, function, line,
         reason);
    log_flush();
    __builtin_trap();
}

} // namespace debug
