#include "core/fs/streaming.h"

#include <algorithm>
#include <cstdint>

#include "core/fs/compression.h"
#include "core/fs/vfs.h"
#include "core/memory/u_memory.h"

streaming::server* g_streamer = nullptr;

namespace streaming {

namespace {

constexpr u32 any_processor = 0xFFFFFFFFu;
constexpr u32 stage_stack_size = 65536;
// What destroy() commits per call; it calls again until nothing waits.
constexpr s32 commit_everything = 0x7fff;

// Whole-file buffers share the readers' layout: 64-byte aligned and rounded
// up to 64 bytes from 64 bytes on, smaller ones exact.
constexpr u32 file_buffer_alignment = 64;
constexpr const char* file_buffer_tag = "file-buffer";

size_t file_buffer_bytes(u32 size)
{
    return size < file_buffer_alignment ? size : (size_t(size) + 63) & ~size_t(63);
}

// The bytes a run of packets unpacks to, from their headers. Only for runs
// that lz4_stream has taken whole: every header is then known to be sound.
u32 unpacked_total(const u8* packets, u32 size)
{
    u32 total = 0;
    for (u32 at = 0; at < size; at += u32(compression::decompress::lz4_src_packet_size(packets + at)))
        total += u32(compression::decompress::lz4_dst_packet_size(packets + at));
    return total;
}

} // namespace

// ---- work items ----

wi::wi(const str_shared& name) : m_name(name) {}

wi::~wi() = default;

void wi::_download()
{
    vfs::raw_file file = vfs::ropen_raw(m_name.c_str());
    m_reader = std::move(file.reader);
    m_unpacked_size = file.unpacked_size;
}

void wi::_decompress()
{
    if (m_unpacked_size != 0 && m_reader)
        m_reader = unpacked_reader(m_name.c_str(), m_reader.get(), m_unpacked_size);
}

gtl::intrusive_ptr<vfs::ireader> wi::unpacked_reader(const char* name, const vfs::ireader* packed, u32 size)
{
    if (size > u32(INT32_MAX)) {
        rlog("! streaming: '%s' claims %u unpacked bytes", name, size);
        return nullptr;
    }
    void* buffer =
        memory().main_realloc(nullptr, file_buffer_bytes(size), file_buffer_alignment, file_buffer_tag, true);
    if (!buffer) {
        rlog("! streaming: no memory to unpack '%s' (%u bytes)", name, size);
        return nullptr;
    }
    if (!unpack_into(name, packed, static_cast<u8*>(buffer), size)) {
        memory().main_realloc(buffer, 0, file_buffer_alignment, file_buffer_tag);
        return nullptr;
    }
    return new vfs::autofree_reader(buffer, s32(size));
}

bool wi::_decompress_buf(u8* dst, u32 size)
{
    return unpack_into(m_name.c_str(), m_reader.get(), dst, size);
}

bool wi::unpack_into(const char* name, const vfs::ireader* packed, u8* dst, u32 size)
{
    if (!packed) {
        rlog("! streaming: nothing was read for '%s'", name);
        return false;
    }
    const u8* packets = packed->data();
    const u32 stored = u32(packed->size());
    const u32 consumed = compression::decompress::lz4_stream(packets, dst, stored, size);
    if (consumed != stored || unpacked_total(packets, stored) != size) {
        rlog("! streaming: the packets of '%s' are damaged or do not make %u bytes", name, size);
        return false;
    }
    return true;
}

// ---- server ----

server::server() : m_commit_access("server::_commit_access"), m_main_thread(pthread_self()) {}

server::~server()
{
    uassert_msg(m_stop.load(), "deleting a streaming server whose threads run");
    for (async_queue<wi*>* queue : {&m_download, &m_decompress, &m_process}) {
        wi* item;
        while (queue->try_pop(item))
            delete item;
    }
    while (!m_commit.empty())
        delete m_commit.take();
}

void server::initialize()
{
    uassert_msg(is_main_thread(), "the streaming server is started on the main thread");
    uassert_msg(m_stop.load(), "the streaming server is already running");
    m_stop = 0;
    const struct {
        void (*loop)(void*);
        const char* name;
    } stages[stage_count] = {
        {&download_loop, "IO-download"},
        {&decompress_loop, "IO-decompress"},
        {&process_loop, "IO-process"},
    };
    // Without its three threads the server would hold every item for good,
    // and destroy() would wait for threads that never run.
    for (int i = 0; i < stage_count; ++i) {
        m_stages[i] = threading::spawn_joinable(any_processor, stages[i].loop, stages[i].name, stage_stack_size, this);
        uassert_msg(m_stages[i], "cannot start a streaming thread");
    }
}

void server::add(wi* item)
{
    uassert(item);
    m_download.push_lo(item);
}

void server::add_hi(wi* item)
{
    uassert(item);
    m_download.push_hi(item);
}

s32 server::commit(s32 n)
{
    uassert_msg(is_main_thread(), "streaming items are committed on the main thread");
    s32 remaining = s32(waiting());
    const s32 steps = std::max(n, remaining / 3);
    for (s32 step = 0; step < steps; ++step) {
        wi* item;
        {
            threading::scoped_lock<threading::mutex> guard(m_commit_access);
            if (m_commit.empty())
                return 0;
            item = m_commit.take();
            remaining = s32(m_commit.size());
        }
        item->commit();
        delete item;
    }
    return remaining;
}

bool server::empty()
{
    // Holding every lock at once freezes the lists and the busy count (an
    // item enters a list and leaves the count under that list's lock), so
    // the answer is exact. Stages never wait for a lock while holding one,
    // so this cannot deadlock with them.
    threading::scoped_lock<threading::mutex> commit_guard(m_commit_access);
    threading::scoped_lock<async_queue<wi*>> download_guard(m_download);
    threading::scoped_lock<async_queue<wi*>> decompress_guard(m_decompress);
    threading::scoped_lock<async_queue<wi*>> process_guard(m_process);
    return m_download.empty() && m_decompress.empty() && m_process.empty() && m_commit.empty() &&
           m_busy.load() == 0;
}

u32 server::waiting()
{
    threading::scoped_lock<threading::mutex> guard(m_commit_access);
    return m_commit.size();
}

void server::wait_finished(u32 microseconds)
{
    uassert_msg(is_main_thread(), "the streaming server's commits are awaited on the main thread");
    (void)m_finished.trywait(microseconds / 5);
}

void server::destroy()
{
    uassert_msg(is_main_thread(), "the streaming server is stopped on the main thread");
    if (!m_stop.exchange(1)) {
        m_download.push_lo(nullptr);
        for (SDL_Thread* stage : m_stages)
            threading::join(stage);
    }
    while (commit(commit_everything) != 0) {
    }
}

// ---- stages ----

void server::download_loop(void* self) { static_cast<server*>(self)->download_stage(); }
void server::decompress_loop(void* self) { static_cast<server*>(self)->decompress_stage(); }
void server::process_loop(void* self) { static_cast<server*>(self)->process_stage(); }

void server::download_stage()
{
    while (wi* item = m_download.pop(m_busy)) {
        item->_download();
        m_decompress.hand_on_hi(item, m_busy);
    }
    stop_stage(&m_decompress);
}

void server::decompress_stage()
{
    while (wi* item = m_decompress.pop(m_busy)) {
        item->_decompress();
        if (item->need_ooo_process()) {
            m_process.hand_on_hi(item, m_busy);
        } else {
            item->process();
            to_commit(item);
        }
    }
    stop_stage(&m_process);
}

void server::process_stage()
{
    while (wi* item = m_process.pop(m_busy)) {
        item->process();
        to_commit(item);
    }
    stop_stage(nullptr);
}

void server::to_commit(wi* item)
{
    bool first = false;
    implement::push_waiting(m_commit_access, m_commit, item, "streaming commit list", [this, &first] {
        first = m_commit.size() == 1;
        --m_busy;
    });
    if (first)
        m_finished.signal();
}

void server::stop_stage(async_queue<wi*>* next)
{
    uassert_msg(m_stop.load(), "a null streaming item was queued");
    if (next)
        next->push_lo(nullptr);
    // The last touch of the server: destroy() may return and the server be
    // deleted as soon as all three stages have ended.
    --m_busy;
}

} // namespace streaming
