/*
 * Runs queued sound I/O tasks on a fixed set of worker threads. The constructor spawns them, and
 * each loops on pop, passing a task's argument to a client's io_produce_mt. The destructor ends
 * them through the same queue, so tasks queued earlier are taken first.
 */
#include "sound/io/aio_thread.h"

#include <cstdint>

#include "core/log/log.h"
#include "core/threading/thread.h"

std::atomic<aio_client*> aio_thread::music_client{nullptr};

aio_thread::aio_thread()
{
    static const char* const names[worker_count] = {"audio-I0", "audio-I1", "audio-I2", "audio-I3"};
    for (u32 i = 0; i < worker_count; ++i)
        m_workers[i] = threading::spawn_joinable(
            i, threading::thread_body::bind<&aio_thread::worker>(this), names[i], worker_stack,
            reinterpret_cast<void*>(uintptr_t(i)));
}

aio_thread::~aio_thread()
{
    // One exit task per spawned worker; joining waits also for a worker
    // that was spawned but had not started yet.
    for (SDL_Thread* spawned : m_workers)
        if (spawned)
            push({nullptr, 0, exit_worker});
    // Joining starts only after all exit tasks are queued: any worker may take any of them, so
    // joining after each push could wait for a worker whose exit task another one took.
    for (SDL_Thread*& spawned : m_workers)
        if (spawned) {
            threading::join(spawned);
            spawned = nullptr;
        }
}

aio_thread::aio_task aio_thread::pop()
{
    return m_queue.pop(m_popped);
}

void aio_thread::worker(void* number)
{
    const u32 index = u32(reinterpret_cast<uintptr_t>(number));
    m_running.fetch_add(1, std::memory_order_acq_rel);
    rlog("* [sound] I/O thread audio-I%u runs", index);
    for (;;) {
        const aio_task task = pop();
        if (task.kind == exit_worker)
            break;
        // A music task ignores its object and is dropped when no client is registered.
        if (task.kind == voice_io && task.object)
            task.object->io_produce_mt(task.argument);
        else if (task.kind == music_io)
            if (aio_client* music = music_client.load(std::memory_order_acquire))
                music->io_produce_mt(task.argument);
    }
    m_running.fetch_sub(1, std::memory_order_acq_rel);
}
