#include "core/threading/mutex.h"

#include <cerrno>
#include <ctime>

namespace threading {

mutex::mutex(const char*)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_handle, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

mutex::~mutex() { pthread_mutex_destroy(&m_handle); }
void mutex::lock() { pthread_mutex_lock(&m_handle); }
void mutex::unlock() { pthread_mutex_unlock(&m_handle); }
bool mutex::trylock() { return pthread_mutex_trylock(&m_handle) == 0; }

semaphore::semaphore() { sem_init(&m_handle, 0, 0); }
semaphore::~semaphore() { sem_destroy(&m_handle); }

bool semaphore::signal()
{
    sem_post(&m_handle);
    return true;
}

void semaphore::signal(u32 count)
{
    for (u32 i = 0; i < count; ++i)
        sem_post(&m_handle);
}

bool semaphore::wait()
{
    while (sem_wait(&m_handle) != 0 && errno == EINTR) {
    }
    return true;
}

// ThreadSanitizer (clang 14) does not intercept sem_clockwait: a signal
// taken through it would order nothing, and every hand-over of the frame
// would look like a race. Its build waits with sem_timedwait, which it
// intercepts, on the wall clock (a clock step only stretches or cuts one
// wait of a few microseconds); every other build waits on the monotonic
// clock.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEDIROZ_TSAN_WAITS 1
#endif
#endif

namespace {

#ifdef VEDIROZ_TSAN_WAITS
constexpr clockid_t wait_clock = CLOCK_REALTIME;
int timed_wait(sem_t* handle, const timespec& deadline) { return sem_timedwait(handle, &deadline); }
#else
constexpr clockid_t wait_clock = CLOCK_MONOTONIC;
int timed_wait(sem_t* handle, const timespec& deadline) { return sem_clockwait(handle, wait_clock, &deadline); }
#endif

} // namespace

bool semaphore::trywait(u32 count)
{
    if (count == 0)
        return sem_trywait(&m_handle) == 0;
    timespec deadline;
    clock_gettime(wait_clock, &deadline);
    u64 nanoseconds = u64(deadline.tv_nsec) + u64(count) * 5000u;
    deadline.tv_sec += time_t(nanoseconds / 1000000000u);
    deadline.tv_nsec = long(nanoseconds % 1000000000u);
    for (;;) {
        if (timed_wait(&m_handle, deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

} // namespace threading
