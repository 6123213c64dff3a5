#pragma once
// Processor time of the calling thread (user and system), for ratios of
// single-threaded work taken on a shared machine: time the thread spends
// waiting for a processor that other programs hold does not count; and of
// all the process's threads, for work that a pool or a driver shares out.
// Also the wall-clock time of a call, and the least times of a piece of
// work and its reference taken alternately in one run (the ratio
// benchmarks report as counters).

#include <time.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

inline double thread_seconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double process_seconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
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

// The wall-clock time of one call of `work`, for work that other threads
// do part of (the OpenGL driver's), which the caller's processor time
// would miss.
template <class F>
double wall_time(F work)
{
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    work();
    clock_gettime(CLOCK_MONOTONIC, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
}

// The processor time a thread_time of a wall_time of no work reports: the
// clocks' own cost, which a timing of a few microseconds of work would
// count as work (on this machine's virtual processors the thread clock is
// a system call of about a microsecond). The median of `samples` timings,
// so that a timing disturbed by another program does not set it.
inline double thread_clock_cost(int samples = 301)
{
    std::vector<double> times(samples);
    for (double& t : times)
        t = thread_time([] { wall_time([] {}); });
    std::nth_element(times.begin(), times.begin() + samples / 2, times.end());
    return times[samples / 2];
}

// The least processor times of a piece of work and of its reference, timed
// alternately. Other programs on a shared machine slow either side now and
// then (the reference, a memory-bound copy, most of all); the least of many
// runs is each side as undisturbed as it got, so the ratio of the least
// times moves far less from run to run than a ratio of totals.
struct paired_times {
    double work = HUGE_VAL;
    double reference = HUGE_VAL;

    // A pair with a reading of zero is dropped: on a loaded machine the
    // thread clock now and then reports no time for a call of a hundred
    // microseconds, which as the least time would make the ratio 0 or
    // infinite.
    void add(double work_seconds, double reference_seconds)
    {
        if (!(work_seconds > 0) || !(reference_seconds > 0))
            return;
        work = std::min(work, work_seconds);
        reference = std::min(reference, reference_seconds);
    }
    // The work's time in units of the reference's.
    double ratio() const { return work / reference; }
};

// The next `frames` frames of two simulations (each side's frame(index)),
// ours then theirs, timed by the wall clock into `times`; `frame` moves on.
template <class Ours, class Theirs>
void paired_frames(paired_times& times, Ours& ours, Theirs& theirs, int& frame, int frames)
{
    const int first = frame;
    const double our_time = wall_time([&] {
        for (int f = first; f < first + frames; ++f)
            ours.frame(f);
    });
    const double their_time = wall_time([&] {
        for (int f = first; f < first + frames; ++f)
            theirs.frame(f);
    });
    times.add(our_time, their_time);
    frame += frames;
}

} // namespace bench
