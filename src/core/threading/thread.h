#pragma once
// Thread creation and the per-thread processor set-up.
//
// Engine threads (the task pool's workers, the streaming threads, the
// leaderboard worker...) are made with spawn() and run a delegate as their
// body. Threads that their owner stops before the process ends are made
// with spawn_joinable() and waited for with join(): a thread that has only
// said it is leaving may still be ending (its thread-local storage freed)
// while the process's exit handlers run. The others are detached and end by
// leaving their bodies or with the process. Both may be called from any
// thread.

#include "core/threading/fastdelegate.h"
#include "core/types.h"

struct SDL_Thread;

namespace threading {

using thread_body = fastdelegate::FastDelegate<void(void*)>;

// Starts a thread named `name` (SDL keeps its own copy) that runs
// body(argument). The processor number and stack size are accepted for the
// callers' documentation; the thread gets the default stack. The thread is
// detached: the handle identifies it and must never be waited on, and it
// becomes invalid once the thread has ended. Returns null, with a log line,
// when the thread cannot be made.
SDL_Thread* spawn(u32 processor, const thread_body& body, const char* name, u32 stack_size, void* argument);

// Like spawn(), but the thread is not detached: its owner, once it has told
// the thread to leave its body, must call join() on the handle exactly once.
SDL_Thread* spawn_joinable(u32 processor, const thread_body& body, const char* name, u32 stack_size, void* argument);

// Waits until the thread made by spawn_joinable() has ended, and frees its
// handle.
void join(SDL_Thread* thread);

// The entry function of every spawned thread: takes body and argument out of
// the start record, frees the record, runs the processor set-up and calls
// the body.
int internal_entry(void* record);

// Sleeps `milliseconds`; 0 only gives up the processor to other ready
// threads.
void yield(u32 milliseconds);

// A thread's name is the one given to spawn(); this does nothing.
void name(const char* name);

// The per-thread processor set-up; the floating-point unit keeps its
// default modes on this platform.
void cpuinit();
void _initialize_fpu();
void _initialize_cpu_thread();

} // namespace threading

namespace u_platform {

// Floating-point precision switches; the platform's default (double
// precision, round to nearest) is what the engine wants, so both do nothing.
void fpu_set24r();
void fpu_set64r();

} // namespace u_platform
