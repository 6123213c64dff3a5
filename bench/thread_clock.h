#pragma once
// Processor time of the calling thread (user and system), for ratios of
// single-threaded work taken on a shared machine: time the thread spends
// waiting for a processor that other programs hold does not count.

#include <time.h>

namespace bench {

inline double thread_seconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The thread's processor time of one call of `work`.
template <class F>
double thread_time(F work)
{
    const double start = thread_seconds();
    work();
    return thread_seconds() - start;
}

} // namespace bench
