/*
 * Starts SDL threads that run a delegate, passing each its body and argument in a heap record.
 * spawn() and spawn_joinable() share start(), which makes the record and gives it to SDL;
 * internal_entry() then takes it over on the new thread. They differ only in that spawn() detaches
 * the thread, so join() is for handles from spawn_joinable().
 */
#include "core/threading/thread.h"

#include <SDL.h>
#include <new>
#include <sched.h>

#include "core/log/log.h"
#include "core/memory/u_memory.h"

namespace threading {
namespace {

// Lives from spawn() until the new thread has copied what it needs.
struct start_record {
    thread_body body;
    const char* name;
    void* argument;
    u32 processor;
};

constexpr const char* record_tag = "threading::spawn";

void free_record(start_record* record)
{
    record->~start_record();
    memory().main_realloc(record, 0, alignof(start_record), record_tag);
}

SDL_Thread* start(u32 processor, const thread_body& body, const char* name, void* argument)
{
    void* block = memory().main_realloc(nullptr, sizeof(start_record), alignof(start_record), record_tag);
    if (!block) {
        rlog("! threading: no memory to start thread '%s'", name);
        return nullptr;
    }
    // The delegate is copied, so the caller's may go away while the thread starts; what `argument`
    // points to must last as long as the body uses it.
    auto* record = new (block) start_record{body, name, argument, processor};
    SDL_Thread* thread = SDL_CreateThread(&internal_entry, name, record);
    // No thread took the record over, so it is still owned here.
    if (!thread) {
        rlog("! threading: cannot start thread '%s': %s", name, SDL_GetError());
        free_record(record);
        return nullptr;
    }
    // The new thread owns the record now and may already have freed it, so it must not be touched
    // here.
    return thread;
}

} // namespace

SDL_Thread* spawn(u32 processor, const thread_body& body, const char* name, u32, void* argument)
{
    SDL_Thread* thread = start(processor, body, name, argument);
    // A detached thread frees its own SDL bookkeeping when it ends.
    if (thread)
        SDL_DetachThread(thread);
    return thread;
}

SDL_Thread* spawn_joinable(u32 processor, const thread_body& body, const char* name, u32, void* argument)
{
    return start(processor, body, name, argument);
}

void join(SDL_Thread* thread) { SDL_WaitThread(thread, nullptr); }

int internal_entry(void* data)
{
    auto* record = static_cast<start_record*>(data);
    thread_body body = record->body;
    void* argument = record->argument;
    free_record(record);
    _initialize_cpu_thread();
    body(argument);
    return 0;
}

void yield(u32 milliseconds)
{
    if (milliseconds == 0)
        sched_yield();
    else
        SDL_Delay(milliseconds);
}

void name(const char*) {}

void cpuinit() { u_platform::fpu_set24r(); }
void _initialize_fpu() { u_platform::fpu_set24r(); }
void _initialize_cpu_thread() { u_platform::fpu_set24r(); }

} // namespace threading

namespace u_platform {

void fpu_set24r() {}
void fpu_set64r() {}

} // namespace u_platform
