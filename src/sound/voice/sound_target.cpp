// The voice's producer (I/O thread) and its lifecycle on the game thread.

#include "sound/voice/sound_target.h"

#include "core/log/log.h"
#include "core/threading/thread.h"
#include "sound/io/sound_cache_l2.h"
#include "sound/io/sound_source_ogg.h"

namespace {

// The acquire load pairs with the release store that ends io_produce_mt: once this returns, the
// caller sees all that the task wrote and may touch the reader, the decoder and the queue indices.
void wait_for_task(const std::atomic<bool>& pending)
{
    while (pending.load(std::memory_order_acquire))
        threading::yield(0);
}

} // namespace

sound_target::~sound_target()
{
    wait_for_task(m_task_pending);
}

// ---- game thread -----------------------------------------------------------

void sound_target::start_stream(const stream_params& params)
{
    // Must come first: it waits for the task and clears the old source. After that no task is
    // running, so the plain writes and relaxed stores below cannot race with one.
    unload();
    m_stream = params;
    m_told = false;
    m_read = m_write = 0;
    m_queued.store(0, std::memory_order_relaxed);
    m_blocks_ahead.store(0, std::memory_order_relaxed);
    m_all_queued.store(false, std::memory_order_relaxed);
    m_finished.store(false, std::memory_order_relaxed);
    m_end_reached.store(false, std::memory_order_relaxed);
    m_position_us.store(params.start_us, std::memory_order_relaxed);
    m_started.store(false, std::memory_order_relaxed);
    m_start_position = params.start_us;
    m_next_offset = ~0u;
    m_fade = 0;
}

void sound_target::try_add_io_task()
{
    if (m_task_pending.load(std::memory_order_acquire) || m_all_queued.load(std::memory_order_acquire) ||
        finished() || blocks_ahead() >= blocks_ahead_limit || !m_stream.source || !m_io.aio)
        return;
    // Set before the push. An I/O thread may finish the task at once, and a later store here would
    // leave the flag set with nothing to clear it.
    m_task_pending.store(true, std::memory_order_release);
    m_io.aio->push({this, 0, aio_thread::voice_io});
}

void sound_target::unload()
{
    wait_for_task(m_task_pending);
    stop();
    // A stopped voice is released here directly, without letting stop_time run out.
    if (m_state == state_stopped)
        i_release();
    detach();
    m_stream.source = nullptr;
}

void sound_target::detach()
{
    m_reader = nullptr;
    m_attached = nullptr;
}

// ---- the decoder (I/O thread) ----------------------------------------------

bool sound_target::attach_mt()
{
    sound_source* source = m_stream.source.get();
    if (!source || !m_io.l2)
        return false;
    const str_shared language = source->localizable() ? m_stream.language : str_shared();
    m_reader = m_io.l2->access(source->file_name(), language, m_stream.bypass_file_cache);
    if (!m_reader) {
        // A failed attach leaves m_reader null, so the next request for the decoder tries again;
        // the flag keeps that to one log line until start_stream clears it.
        if (!m_told)
            rlog("! sound: '%s' cannot be read; the voice ends", sound_file_path(source->file_name(), language).c_str());
        m_told = true;
        return false;
    }
    m_attached = m_stream.source;
    return true;
}

ogg::decoder* sound_target::ovf_mt()
{
    // An open reader means that attaching was already tried. If the decoder did not open then,
    // decoder_mt returns null and the file is not opened again.
    if (!m_reader && !attach_mt())
        return nullptr;
    return decoder_mt();
}

sound_target_ogg::~sound_target_ogg()
{
    // The base destructor waits too, but by then m_decoder would be gone and the overrides a
    // running task calls would no longer be reachable, so this class has to wait first.
    wait_for_task(m_task_pending);
    ogg::close_decoder(m_decoder);
}

bool sound_target_ogg::attach_mt()
{
    sound_source* source = m_stream.source.get();
    sound_source_ogg* ogg_source = source ? source->cast_ogg() : nullptr;
    if (!ogg_source || ogg_source->refused() || !sound_target::attach_mt())
        return false;
    // The decoder reads through a raw pointer to m_reader. If it does not open, the source is
    // marked refused, which stops later attaches before they open a reader; the result stays true
    // because the reader itself is there.
    if (!ogg::open_decoder(m_decoder, m_reader.get(), ogg::callbacks_BIO, m_reader->length(), source->channels(),
                           source->frames(), source->file_name().c_str()))
        ogg_source->refuse();
    return true;
}

void sound_target_ogg::detach()
{
    // The decoder goes before the reader it reads from.
    ogg::close_decoder(m_decoder);
    sound_target::detach();
}

// ---- producing blocks (I/O thread) -----------------------------------------

u32 sound_target::frame_bytes() const
{
    return m_stream.source->channels() * 4;
}

u32 sound_target::total_bytes() const
{
    sound_source_ogg* source = m_stream.source->cast_ogg();
    // Computed in 64 bits because a long length could exceed 32; the smaller value wins. One
    // second of stereo is 44100 * 8 = 352800 bytes. Without an ogg source the total is 0.
    const u64 by_length = u64(frame_bytes()) * frames_of(m_stream.length_us);
    const u32 decoded = source ? source->decoded_size() : 0;
    return by_length < decoded ? u32(by_length) : decoded;
}

ogg::block_data sound_target::read_block(u32 offset)
{
    sound_source_ogg* source = m_stream.source->cast_ogg();
    if (!source)
        return {};
    return ogg::read_data(*source, ogg::decoder_getter::bind<&sound_target::ovf_mt>(this), offset);
}

// Stores only the pointer and length; the samples are not copied and stay in the block that
// read_block returned.
void sound_target::queue(const u8* data, u32 length, bool fade_in)
{
    m_blocks_ahead.fetch_add(1, std::memory_order_acq_rel);
    if (m_queued.load(std::memory_order_acquire) >= queue_size)
        return;
    m_queue[m_write] = {data, length, 0, fade_in};
    m_write = (m_write + 1) % queue_size;
    m_queued.fetch_add(1, std::memory_order_release);
}

void sound_target::seed(s32& budget)
{
    const u32 block = m_stream.source->cast_ogg() ? m_stream.source->cast_ogg()->cache().block_size() : 0;
    const u32 total = total_bytes();
    const u32 frame = frame_bytes();
    // Leaving here on a zero block size also protects the remainder taken below.
    if (block == 0 || (!m_stream.looped && position() >= m_stream.length_us)) {
        m_all_queued.store(true, std::memory_order_release);
        return;
    }
    u32 w = frame * frames_of(position());
    m_start_position = position();
    u32 start = 0, length = 0;
    ogg::block_data got;
    // Runs at most twice. With 16384-byte blocks, stereo at 100 ms is frame 4410, byte 35280: the
    // block starts at 32768 and playing begins 2512 bytes into it.
    for (bool again = true;; again = false) {
        start = w - w % block;
        got = read_block(start);
        length = start >= total ? 0 : total - start <= block ? total - start : block;
        if (!m_stream.looped && start + block >= total)
            m_all_queued.store(true, std::memory_order_release);
        if (m_stream.looped || m_stream.exact_start || w >= total || !got.data)
            break;
        // The game thread may have moved the voice while the block was
        // decoded: follow it once.
        const u32 moved = frame * frames_of(position());
        const bool inside = moved >= start && moved < start + length;
        // If the position still lies in the decoded block, only the start inside it moves. After
        // the second decode a position outside is no longer followed, and w stays within the block
        // in hand.
        if (inside || !again) {
            w = inside ? moved : w;
            break;
        }
        w = moved;
        m_start_position = position();
    }
    if (!got.data) {
        m_all_queued.store(true, std::memory_order_release);
        return;
    }
    const u32 offset = (w > start ? w : start) - start;
    // Nothing is queued when the start lies at or past the end of the data. The fade is left out
    // only for an unlooped start within the first block.
    if (length > offset)
        queue(got.data + offset, length - offset, m_stream.looped || w >= block);
    // The skipped head counts as used, so stream goes on at the next block boundary.
    m_next_offset = start + length;
    --budget;
}

void sound_target::stream(s32& budget)
{
    const u32 total = total_bytes();
    const u32 block = m_stream.source->cast_ogg()->cache().block_size();
    for (; !m_all_queued.load(std::memory_order_acquire) && budget > 0; --budget) {
        // A looped sound wraps here, at the start of the next read, and the wrapped piece is
        // queued without a fade.
        if (m_next_offset >= total) {
            if (!m_stream.looped) {
                m_next_offset = total;
                m_all_queued.store(true, std::memory_order_release);
                return;
            }
            m_next_offset = 0;
        }
        const ogg::block_data got = read_block(m_next_offset);
        if (!got.data) {
            m_all_queued.store(true, std::memory_order_release);
            return;
        }
        // With 10000 bytes in 4096-byte blocks the pieces are 4096, 4096 and 1808; the block at
        // 8192 is the last since 12288 >= 10000.
        const bool last = m_next_offset + block >= total;
        const u32 length = last ? total - m_next_offset : block;
        queue(got.data, length, false);
        m_next_offset += length;
        if (last) {
            if (!m_stream.looped)
                m_all_queued.store(true, std::memory_order_release);
            // The pass ends at the last piece even with budget left; a looped sound continues from
            // offset 0 in a later task.
            return;
        }
    }
}

void sound_target::io_produce_mt(u32)
{
    // Taken once per task and passed by reference, so the block seed decodes counts against what
    // stream may add.
    s32 budget = blocks_ahead_limit - blocks_ahead();
    if (m_stream.source && m_stream.source->cast_ogg()) {
        if (!m_started.load(std::memory_order_relaxed))
            seed(budget);
        stream(budget);
        m_started.store(true, std::memory_order_release);
    } else {
        m_all_queued.store(true, std::memory_order_release);
    }
    // Nothing may touch the voice after this store: a thread waiting on the flag may restart or
    // destroy it at once.
    m_task_pending.store(false, std::memory_order_release);
}
