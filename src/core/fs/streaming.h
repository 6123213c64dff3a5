#pragma once
// The streaming server: content loaded in the background.
//
// A client derives a work item from streaming::wi, hands it to the server
// with add() (or add_hi() to go before everything waiting) and gets it back,
// finished, on the main thread, where its commit() installs the result into
// engine objects (textures, motions, physics collections, sounds, saves).
// Each item passes three stages, each on a thread of its own:
//
//   "IO-download"    _download(): read the stored bytes (by default the raw
//                    package bytes and the unpacked size);
//   "IO-decompress"  _decompress(): unpack them, then process() unless the
//                    item asks for separate processing;
//   "IO-process"     process() for the items that ask (need_ooo_process);
//
// and then waits in the commit list until the main thread calls commit(n).
// The server owns an item from add() on and deletes it right after its
// commit(). An item keeps alive by itself whatever its stages need.
//
// Order: high-priority items overtake low-priority ones only while they wait
// to be downloaded; after that every item moves on in the order the previous
// stage finished it, and items are committed first in, first out.
//
// Threads and locks: add, add_hi, empty and waiting may be called from any
// thread; initialize, destroy and commit belong to the main thread, the one
// that made the server (they assert it). Each queue has its own lock
// ("async_queue::access") and the commit list has "server::_commit_access";
// a stage never holds two of them at once (empty() holds them all, in one
// fixed order, to give an exact answer). An item's stage functions and its
// commit() run outside every server lock, so a commit may add new items.
//
// The lists grow as far as memory allows: a burst of items never finds a
// full list, and a list that cannot get memory for one more element waits
// for it instead of losing the element.

#include <atomic>
#include <pthread.h>
#include <utility>

#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/threading/thread.h"
#include "core/types.h"

namespace streaming {

namespace implement {

// First in, first out over a 32-bit array. Taking the front only moves a
// head index; the taken prefix is dropped when the list runs empty, or in one
// move once it is the larger half of a long list. One thread at a time.
template <class T>
class fifo_list {
public:
    bool empty() const { return m_head == m_items.size(); }
    u32 size() const { return m_items.size() - m_head; }

    // False only when the memory for one more element cannot be had.
    bool push(const T& element) { return m_items.push_back(element); }

    T take()
    {
        uassert(!empty());
        T element = std::move(m_items[m_head++]);
        if (m_head == m_items.size()) {
            m_items.clear();
            m_head = 0;
        } else if (m_head >= compact_after && m_head * 2 >= m_items.size()) {
            drop_taken();
        }
        return element;
    }

private:
    static constexpr u32 compact_after = 1024;

    void drop_taken()
    {
        const u32 left = size();
        for (u32 i = 0; i < left; ++i)
            m_items[i] = std::move(m_items[m_head + i]);
        m_items.truncate(left);
        m_head = 0;
    }

    u_vector32<T> m_items;
    u32 m_head = 0;
};

// Appends under `lock` and then, still under it, calls pushed(). A list that
// cannot get memory for the element waits for it, with the lock released,
// rather than lose the element.
template <class T, class Pushed>
void push_waiting(threading::mutex& lock, fifo_list<T>& list, const T& element, const char* what,
                  Pushed pushed)
{
    for (bool logged = false;; logged = true) {
        {
            threading::scoped_lock<threading::mutex> guard(lock);
            if (list.push(element)) {
                pushed();
                return;
            }
        }
        if (!logged)
            rlog("! %s: no memory for one more element, waiting for it", what);
        threading::yield(1);
    }
}

} // namespace implement

// A blocking queue of two lists: pop() takes the high-priority list first.
// The semaphore counts the queued elements, so pop() returns only elements
// that were really pushed. Elements are copied in and out by value. Any
// thread; lock()/unlock() let an owner hold the queue still across several
// calls (the mutex is recursive).
template <class T>
class async_queue {
public:
    async_queue() : m_access("async_queue::access") {}
    async_queue(const async_queue&) = delete;
    async_queue& operator=(const async_queue&) = delete;

    void push_lo(const T& element) { push(m_lo, element, [] {}); }
    void push_hi(const T& element) { push(m_hi, element, [] {}); }
    // push_hi for an element taken from another queue with pop(busy): its
    // busy count ends under this queue's lock, as it enters the list.
    void hand_on_hi(const T& element, std::atomic<s32>& busy)
    {
        push(m_hi, element, [&busy] { busy.fetch_sub(1); });
    }

    // Waits for an element and takes it; `busy` is incremented under the
    // queue's lock as the element leaves its list. With hand_on_hi an
    // element is thus always either in a list or counted busy, never both
    // nor neither.
    T pop(std::atomic<s32>& busy)
    {
        m_count.wait();
        threading::scoped_lock<threading::mutex> guard(m_access);
        busy.fetch_add(1);
        return take_front();
    }

    // Takes an element without waiting; false when none is queued.
    bool try_pop(T& element)
    {
        if (!m_count.trywait(0))
            return false;
        threading::scoped_lock<threading::mutex> guard(m_access);
        element = take_front();
        return true;
    }

    bool empty()
    {
        threading::scoped_lock<threading::mutex> guard(m_access);
        return m_hi.empty() && m_lo.empty();
    }

    void lock() { m_access.lock(); }
    void unlock() { m_access.unlock(); }

private:
    template <class Pushed>
    void push(implement::fifo_list<T>& list, const T& element, Pushed pushed)
    {
        implement::push_waiting(m_access, list, element, "async_queue", pushed);
        m_count.signal();
    }

    // Every taken signal stands for one pushed element, so one is there.
    T take_front()
    {
        uassert_msg(!(m_hi.empty() && m_lo.empty()), "a signalled queue holds no element");
        return m_hi.empty() ? m_lo.take() : m_hi.take();
    }

    threading::semaphore m_count;
    threading::mutex m_access;
    implement::fifo_list<T> m_hi;
    implement::fifo_list<T> m_lo;
};

// The work item base. The defaults read the item's content name from the
// packages as stored and unpack it into an owning reader; processing and
// committing do nothing. Derived items replace what they need. The stage
// functions run on the streaming threads named above, the destructor and
// commit() on the main thread. A failed read leaves a null reader, and a
// damaged packed file a null reader after _decompress(): the later stages
// and commit() must handle that.
class wi {
public:
    explicit wi(const str_shared& name = str_shared());
    virtual ~wi();
    wi(const wi&) = delete;
    wi& operator=(const wi&) = delete;

    // IO-download: the stored bytes of the name (vfs::ropen_raw) and the
    // unpacked size, 0 when the file is stored unpacked.
    virtual void _download();
    // IO-decompress: when the unpacked size is not 0, replaces the reader by
    // an owning reader over the unpacked bytes (null when they cannot be
    // had); otherwise keeps the reader.
    virtual void _decompress();
    // IO-decompress: true moves process() to the IO-process thread.
    virtual bool need_ooo_process() { return false; }
    // IO-decompress, or IO-process when need_ooo_process() says so.
    virtual void process() {}
    // Main thread, outside every server lock.
    virtual void commit() {}

    const str_shared& name() const { return m_name; }
    const gtl::intrusive_ptr<vfs::ireader>& reader() const { return m_reader; }
    u32 unpacked_size() const { return m_unpacked_size; }

protected:
    // Unpacks the stored packets of the reader into the caller's `size`
    // bytes at dst. True when the packets are whole and fill exactly `size`
    // bytes; otherwise logs and returns false (dst may hold part of the
    // data, and nothing past dst + size is touched).
    bool _decompress_buf(u8* dst, u32 size);
    // The same for any stored packets (`name` for the log lines).
    static bool unpack_into(const char* name, const vfs::ireader* packed, u8* dst, u32 size);
    // _decompress's owning reader over the `size` unpacked bytes of
    // `packed`; null (logged) when they cannot be had. For items that carry
    // several files.
    static gtl::intrusive_ptr<vfs::ireader> unpacked_reader(const char* name, const vfs::ireader* packed, u32 size);

    str_shared m_name;
    gtl::intrusive_ptr<vfs::ireader> m_reader;
    u32 m_unpacked_size = 0;
};

class server {
public:
    // The queues and the commit lock; no threads yet. The calling thread
    // becomes the main thread of the server.
    server();
    // The threads must have been stopped with destroy(). Items added since
    // are deleted without being downloaded or committed.
    ~server();
    server(const server&) = delete;
    server& operator=(const server&) = delete;

    // Starts the three stage threads. Main thread; the server must not be
    // running.
    void initialize();

    // Queues an item (not null) for download behind the waiting ones, or
    // ahead of every low-priority item. Any thread; returns at once.
    void add(wi* item);
    void add_hi(wi* item);

    // Commits finished items first in, first out: max(n, a third of those
    // waiting) of them, fewer when the list runs empty. Returns the number
    // still waiting (0 when it ran empty). Main thread.
    s32 commit(s32 n);

    // True when no item is queued, in a stage or waiting for commit. The
    // answer is exact at the moment it is taken (the server is held still
    // while it looks), but other threads may add items right after.
    bool empty();
    // Items finished and waiting for commit; a snapshot.
    u32 waiting();
    // Returns once an item has entered the empty commit list since the last
    // such return, or after about `microseconds`: the main thread's pause
    // while nothing waits for commit. Main thread.
    void wait_finished(u32 microseconds);
    // The stage threads run (between initialize() and destroy()).
    bool running() const { return m_stop.load(std::memory_order_acquire) == 0; }
    // The calling thread is the one that commits (the server's main thread).
    bool commits_here() const { return is_main_thread(); }

    // Stops the three threads after everything queued before this call has
    // passed their stages, then commits every finished item. Main thread.
    // A stopped server keeps its queues: items added now wait for the next
    // initialize().
    void destroy();

private:
    static void download_loop(void* self);
    static void decompress_loop(void* self);
    static void process_loop(void* self);

    void download_stage();
    void decompress_stage();
    void process_stage();
    // Appends a finished item to the commit list and, under the same lock,
    // ends its busy count, so a committed item is never still counted.
    void to_commit(wi* item);
    // The stop element reached a stage: pass it on to `next` (null for the
    // last stage) and end the thread.
    void stop_stage(async_queue<wi*>* next);
    static constexpr int stage_count = 3;
    bool is_main_thread() const { return pthread_equal(pthread_self(), m_main_thread) != 0; }

    async_queue<wi*> m_download;
    async_queue<wi*> m_decompress;
    async_queue<wi*> m_process;
    threading::mutex m_commit_access;
    implement::fifo_list<wi*> m_commit;
    // Signalled by the stage that puts an item into the empty commit list
    // (outside the lock); taken by wait_finished. A signal left from an item
    // already committed only ends one wait early.
    threading::semaphore m_finished;
    // Items taken from a queue and not yet in the next list; an item leaves
    // the count under the lock of the list it enters.
    std::atomic<s32> m_busy{0};
    // Set while the threads are not running: before initialize() and from
    // destroy() on. A null element is only ever queued while it is set.
    std::atomic<s32> m_stop{1};
    // The stage threads, joined by destroy(); main thread only.
    SDL_Thread* m_stages[stage_count] = {};
    const pthread_t m_main_thread;
};

} // namespace streaming

// The one streaming server, made by the engine object; null before and after.
extern streaming::server* g_streamer;
