#pragma once
// The sound I/O threads: reading and decoding never run on the mixing
// thread or the game threads. One aio_thread (owned by the sound manager
// for the whole life of the sound system) is a task queue served by four
// workers, "audio-I0" to "audio-I3", which take the tasks in the order they
// were queued; up to four run at once.
//
//   struct voice : aio_client { void io_produce_mt(u32) override { ... } };
//   aio.push({&voice, 0, aio_thread::voice_io});
//
// A voice queues one task at a time (its task-pending flag); the music
// player queues at most one chunk at a time and is called through the
// client it registers as music_client.
//
// Threads and locks: push runs on any thread; the task list changes only
// under the queue's mutex "async_queue::access" and its semaphore counts
// the queued tasks. The running-worker count is atomic: a worker counts
// itself in as it starts and out as it leaves. Construction and destruction
// belong to the manager's thread (the main thread); the destructor returns
// only after every spawned worker has left, including workers that were
// spawned but had not started yet. Each worker logs as it starts
// ("* [sound] I/O thread audio-I0 runs").

#include <atomic>

#include "core/fs/streaming.h"
#include "core/types.h"

struct SDL_Thread;

// What an I/O task calls.
class aio_client {
public:
    virtual void io_produce_mt(u32 argument) = 0;

protected:
    ~aio_client() = default;
};

class aio_thread {
public:
    static constexpr u32 worker_count = 4;
    static constexpr u32 worker_priority = 4;
    static constexpr u32 worker_stack = 65536;

    enum kind : u32 {
        voice_io = 0,
        music_io = 1,
        exit_worker = 2,
    };

    struct aio_task {
        aio_client* object = nullptr;
        u32 argument = 0;
        u32 kind = voice_io;
    };

    // The music player registers itself here as it is made (null when it
    // goes); music tasks call it.
    static std::atomic<aio_client*> music_client;

    aio_thread();
    ~aio_thread();
    aio_thread(const aio_thread&) = delete;
    aio_thread& operator=(const aio_thread&) = delete;

    // Any thread: appends the task and wakes one worker.
    void push(const aio_task& task) { m_queue.push_lo(task); }

    // Workers that have started and not left.
    u32 running() const { return m_running.load(std::memory_order_acquire); }

private:
    void worker(void*);
    aio_task pop();

    streaming::async_queue<aio_task> m_queue;
    std::atomic<u32> m_running{0};
    // Bumped under the queue's lock as each task leaves the list; no one
    // reads it.
    std::atomic<s32> m_popped{0};
    SDL_Thread* m_workers[worker_count] = {};
};
