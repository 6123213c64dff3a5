/*
 * Plays an Ogg Theora file by decoding on a thread of its own, one frame ahead of need, and
 * packing the pictures into a video texture during rendering. Loading finds the Theora stream,
 * feeds its three headers to the decoder, then rewinds so that decoding starts from the first
 * byte. Frame n lives in picture slot n % 2, which the decoding thread fills and the render side
 * reads. Two semaphores pace them: m_ready_to_decode permits one more frame, and m_decoded reports
 * one finished. The decoding thread must have ended before the stream state is rewound or freed.
 */
#include "uRender/backend/video/video_decoder.h"

#include <algorithm>
#include <cstring>

#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/threading/thread.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/stream/backend_layer.h"

namespace urender {

namespace {

constexpr u32 path_bytes = 260;

// A Theora header packet has the top bit of its first byte set.
bool is_header_packet(const ogg_packet& packet)
{
    // An empty packet is not a header: in Theora it is a data packet that repeats the previous
    // frame, so it must still be counted.
    return packet.bytes > 0 && (packet.packet[0] & 0x80) != 0;
}

// One row of texels from a row of each plane; `chroma_shift` 1 takes one
// chroma sample per two texels.
void pack_row(u32* out, const u8* y, const u8* u, const u8* v, u32 width, u32 chroma_shift)
{
    // Luma goes to bits 16-23, U to 8-15 and V to 0-7 under a full alpha byte: y 0x10, u 0x80 and
    // v 0x70 give 0xFF108070.
    if (chroma_shift == 0) {
        for (u32 j = 0; j < width; ++j)
            out[j] = 0xFF000000u | u32(y[j]) << 16 | u32(u[j]) << 8 | v[j];
        return;
    }
    const u32 pairs = width / 2;
    for (u32 k = 0; k < pairs; ++k) {
        const u32 chroma = 0xFF000000u | u32(u[k]) << 8 | v[k];
        out[2 * k] = chroma | u32(y[2 * k]) << 16;
        out[2 * k + 1] = chroma | u32(y[2 * k + 1]) << 16;
    }
    // An odd width leaves one texel without a partner. With width 5 the pairs cover texels 0-3,
    // and texel 4 takes chroma sample 2, so the chroma row must hold (width + 1) / 2 samples.
    if (width & 1)
        out[width - 1] = 0xFF000000u | u32(y[width - 1]) << 16 | u32(u[pairs]) << 8 | v[pairs];
}

} // namespace

video_decoder::video_decoder()
{
    // Initialised here rather than in load(), so clear() has valid structures to release even when
    // nothing was loaded or loading failed halfway.
    ogg_sync_init(&m_sync);
    th_info_init(&m_info);
    th_comment_init(&m_comment);
}

video_decoder::~video_decoder()
{
    // The decoding thread uses the decoder, the stream and the file, so it has to end before
    // clear() frees them.
    wait_decompress();
    clear();
}

void video_decoder::clear()
{
    if (m_decoder)
        th_decode_free(m_decoder);
    m_decoder = nullptr;
    if (m_setup)
        th_setup_free(m_setup);
    m_setup = nullptr;
    if (m_stream_open)
        ogg_stream_clear(&m_stream);
    m_stream_open = false;
    th_comment_clear(&m_comment);
    th_info_clear(&m_info);
    ogg_sync_clear(&m_sync);
    delete m_file;
    m_file = nullptr;
}

bool video_decoder::load(const char* path)
{
    rlog("theora_decoder::load - %s", path);
    char name[path_bytes];
    const int length = snprintf(name, sizeof(name), "%s.ogv", path);
    // snprintf returns the length it wanted to write, so a cut name shows as a length of 260 or
    // more. With ".ogv" and the terminator, the path itself may have up to 255 characters.
    if (length < 0 || u32(length) >= sizeof(name)) {
        rlog("! video: the path '%s' is too long", path);
        return false;
    }
    m_file = new vfs::db_file(name, file_buffer_bytes, true);
    if (!m_file->found()) {
        rlog("! video: '%s' not found", name);
        return false;
    }
    return parse_headers();
}

bool video_decoder::parse_headers()
{
    if (!find_video_stream() || !read_header_packets() || !start_decoder())
        return false;
    // Reading the headers may already have pulled data pages out of the file. Going back to the
    // start loses none of them; decode_frame() then passes over the headers when it meets them
    // again.
    rewind();
    return true;
}

u32 video_decoder::read_data()
{
    // Returns the bytes added to the sync buffer. 0 means the end of the file, no buffer or a
    // failed read, and nothing is added then.
    const u32 left = m_file->size() - m_file->tell();
    const u32 count = std::min(left, read_bytes);
    if (count == 0)
        return 0;
    char* buffer = ogg_sync_buffer(&m_sync, read_bytes);
    if (!buffer || !m_file->read(buffer, count))
        return 0;
    ogg_sync_wrote(&m_sync, count);
    return count;
}

bool video_decoder::file_exhausted() const
{
    return m_file->tell() >= m_file->size();
}

// The beginning-of-stream pages: the first logical stream whose first packet
// is a Theora header becomes the video stream, the others are dropped.
bool video_decoder::find_video_stream()
{
    for (;;) {
        // Ogg puts the first pages of all its streams before any other page, so the first page
        // without that mark ends the search. It has already left the sync buffer and is passed on
        // through m_page.
        while (ogg_sync_pageout(&m_sync, &m_page) > 0) {
            if (!ogg_page_bos(&m_page))
                return first_data_page(true);
            take_bos_page();
        }
        if (read_data() == 0)
            return first_data_page(false);
    }
}

void video_decoder::take_bos_page()
{
    ogg_stream_state test;
    ogg_stream_init(&test, ogg_page_serialno(&m_page));
    ogg_stream_pagein(&test, &m_page);
    ogg_packet packet;
    // Once a stream is chosen the first test fails, so a second Theora stream never reaches m_info
    // or m_setup.
    if (!m_stream_open && ogg_stream_packetout(&test, &packet) > 0 &&
        th_decode_headerin(&m_info, &m_comment, &m_setup, &packet) > 0) {
        // The plain copy hands the buffers of `test` to m_stream. Clearing `test` on this path as
        // well would free memory the video stream still uses.
        m_stream = test;
        m_stream_open = true;
    } else {
        ogg_stream_clear(&test);
    }
}

// The beginning-of-stream pages are over; m_page holds the next page when
// the file had one.
bool video_decoder::first_data_page(bool have_page)
{
    if (!m_stream_open) {
        rlog("! video: no Theora stream");
        return false;
    }
    if (have_page)
        ogg_stream_pagein(&m_stream, &m_page);
    return true;
}

// The second and third header packets.
bool video_decoder::read_header_packets()
{
    // Starts at 1 because take_bos_page() has already consumed the identification header.
    int headers = 1;
    while (headers < 3) {
        ogg_packet packet;
        const int got = ogg_stream_packetout(&m_stream, &packet);
        if (got > 0) {
            if (th_decode_headerin(&m_info, &m_comment, &m_setup, &packet) <= 0) {
                rlog("! video: damaged Theora headers");
                return false;
            }
            ++headers;
        } else if (got < 0) {
            rlog("! video: a Theora header page is missing");
            return false;
        } else if (ogg_sync_pageout(&m_sync, &m_page) > 0) {
            ogg_stream_pagein(&m_stream, &m_page);
        } else if (read_data() == 0) {
            rlog("! video: the Theora headers end early");
            return false;
        }
    }
    return true;
}

bool video_decoder::start_decoder()
{
    // A zero denominator would divide by zero below, and with a zero numerator no frame would ever
    // fall due in wait_sync().
    if (m_info.fps_numerator == 0 || m_info.fps_denominator == 0) {
        rlog("! video: frame rate %u/%u refused", m_info.fps_numerator, m_info.fps_denominator);
        return false;
    }
    m_decoder = th_decode_alloc(&m_info, m_setup);
    if (!m_decoder) {
        rlog("! video: the Theora decoder refused the stream");
        return false;
    }
    m_frames_per_ms = float(m_info.fps_numerator) / float(m_info.fps_denominator) / 1000.0f;
    return true;
}

void video_decoder::rewind()
{
    if (m_file)
        m_file->rewind();
    reset();
}

void video_decoder::reset()
{
    // Both Ogg layers drop their buffered data, or pages from the old position would come before
    // those from the new one. The Theora decoder is kept, since a stream's first data packet is a
    // key frame and needs no earlier picture.
    if (m_stream_open)
        ogg_stream_reset(&m_stream);
    ogg_sync_reset(&m_sync);
    m_granule = -1;
    m_packets = 0;
    m_last_page_seen = false;
}

void video_decoder::pages_to_stream()
{
    // Drains every complete page. A page of another stream is refused for its serial number, so
    // the end mark of a sound stream does not count as the end of the video.
    while (ogg_sync_pageout(&m_sync, &m_page) > 0)
        if (ogg_stream_pagein(&m_stream, &m_page) == 0 && ogg_page_eos(&m_page))
            m_last_page_seen = true;
}

void video_decoder::note_damage(bool& logged, const char* what)
{
    if (logged)
        return;
    rlog("! video: %s", what);
    logged = true;
}

int video_decoder::decode_frame(s64 n)
{
    if (!m_decoder) {
        m_pictures[n % 2].ready.store(false, std::memory_order_release);
        return 0;
    }
    // m_packets counts data packets since the last rewind, so frame n is on hand once n of them
    // have been decoded. After a rewind, frame 1 needs one data packet.
    while (m_packets < n) {
        ogg_packet packet;
        const int got = ogg_stream_packetout(&m_stream, &packet);
        if (got < 0)
            note_damage(m_gap_logged, "a page of the stream is missing: frames are skipped");
        if (got > 0) {
            if (is_header_packet(packet))
                continue;
            const int result = th_decode_packetin(m_decoder, &packet, &m_granule);
            if (result < 0 && !m_bad_packet_logged) {
                rlog("! video: a damaged frame (%d)", result);
                m_bad_packet_logged = true;
            }
            // A damaged packet counts too, which keeps frame numbers in step with the stream's
            // timing.
            ++m_packets;
            continue;
        }
        // Each read is followed by pages_to_stream(), so at this point no complete page is still
        // waiting in the sync buffer.
        if (file_exhausted()) {
            if (!m_last_page_seen)
                note_damage(m_early_end_logged, "the stream ends early, without its last page");
            m_pictures[n % 2].ready.store(false, std::memory_order_release);
            return 0;
        }
        read_data();
        pages_to_stream();
    }
    keep_picture(m_pictures[n % 2]);
    // The release store comes after the copy, so a thread that sees the flag with an acquire load
    // also sees the finished picture.
    m_pictures[n % 2].ready.store(true, std::memory_order_release);
    return 1;
}

// One plane's part of the picture region: the first sample and the count
// along one side, for a plane decimated by `shift` (a region that starts
// or ends inside a shared chroma sample takes that sample whole), cut to
// the plane and to `limit` samples.
void plane_span(u32 start, u32 length, u32 shift, u32 plane_length, u32 limit, u32& first, u32& count)
{
    // With start 3, length 4 and shift 1, first is 1 and end is (3 + 4 + 1) >> 1 = 4. Samples 1-3
    // are taken, covering texels 2-7. A start beyond the plane gives a count of 0.
    first = std::min(start >> shift, plane_length);
    const u32 end = std::min((start + length + (1u << shift) - 1) >> shift, plane_length);
    count = std::min(end > first ? end - first : 0, limit);
}

// Copies the decoder's picture region (pic_x, pic_y, pic_width,
// pic_height of the coded frame, whose padding is not part of the video),
// cut to the video texture. The chroma planes keep their own sizes, so the
// packing never reads past them. A region at an odd offset shares its
// first chroma sample with the padding: the picture's chroma then lies half
// a sample off, as Theora warns for such offsets.
void video_decoder::keep_picture(picture& out)
{
    th_ycbcr_buffer planes;
    // The planes belong to the decoder and hold only until its next packet, hence the copy into
    // the slot.
    if (th_decode_ycbcr_out(m_decoder, planes) != 0)
        return;
    u32 left[3], top[3], width[3], height[3], total = 0;
    for (int p = 0; p < 3; ++p) {
        // The subsampling is read off the plane sizes: 4:2:0 halves both directions, 4:2:2 only
        // the width, 4:4:4 neither. The limits round up, so an odd maximum keeps its last chroma
        // sample.
        const u32 shift_x = p == 0 || planes[p].width >= planes[0].width ? 0 : 1;
        const u32 shift_y = p == 0 || planes[p].height >= planes[0].height ? 0 : 1;
        plane_span(m_info.pic_x, m_info.pic_width, shift_x, u32(planes[p].width), ((max_width - 1) >> shift_x) + 1,
                   left[p], width[p]);
        plane_span(m_info.pic_y, m_info.pic_height, shift_y, u32(planes[p].height),
                   ((max_height - 1) >> shift_y) + 1, top[p], height[p]);
        total += width[p] * height[p];
    }
    // The buffer only grows; smaller pictures reuse it.
    if (out.bytes.size() < total && !out.bytes.resize(total)) {
        rlog("! video: no memory for a picture of %u bytes", total);
        return;
    }
    u8* at = out.bytes.data();
    for (int p = 0; p < 3; ++p) {
        // The s64 casts keep the offset signed. In u32 arithmetic a negative stride would wrap.
        const u8* origin = planes[p].data + s64(top[p]) * planes[p].stride + left[p];
        for (u32 row = 0; row < height[p]; ++row)
            memcpy(at + row * width[p], origin + s64(row) * planes[p].stride, width[p]);
        out.planes[p] = {int(width[p]), int(height[p]), int(width[p]), at};
        at += width[p] * height[p];
    }
}

void video_decoder::transfer_frame(void* pixels, u32 pitch)
{
    const picture& shown = m_pictures[m_frames_shown % 2];
    const th_img_plane* planes = shown.planes;
    if (planes[0].data) {
        // The pitch is in bytes and a texel takes 4, so a narrow target cuts the row instead of
        // letting it run into the next one.
        const u32 width = std::min<u32>(planes[0].width, pitch / 4);
        const u32 height = planes[0].height;
        const u32 shift_x = planes[1].width < planes[0].width ? 1 : 0;
        const u32 shift_y = planes[1].height < planes[0].height ? 1 : 0;
        for (u32 i = 0; i < height; ++i) {
            const u8* y = planes[0].data + s64(i) * planes[0].stride;
            const s64 chroma_row = s64(i >> shift_y);
            const u8* u = planes[1].data + chroma_row * planes[1].stride;
            const u8* v = planes[2].data + chroma_row * planes[2].stride;
            pack_row(reinterpret_cast<u32*>(static_cast<u8*>(pixels) + s64(i) * pitch), y, u, v, width, shift_x);
        }
    }
    // Given after the last read of the slot and even when there was no picture, since the decoding
    // thread would otherwise wait for good.
    m_ready_to_decode.signal();
}

void video_decoder::transfer_black(void* pixels, u32 pitch)
{
    const u32 width = std::min({m_info.pic_width, max_width, pitch / 4});
    const u32 height = std::min(m_info.pic_height, max_height);
    for (u32 i = 0; i < height; ++i)
        memset(static_cast<u8*>(pixels) + s64(i) * pitch, 0, width * 4);
    m_ready_to_decode.signal();
}

bool video_decoder::render(video_context* context, const draw_hook& hook, bool final)
{
    using fill = cbackend_base::video_fill_delegate;
    // The choice is made before the device call. Either function returns a permit to the decoding
    // thread, so pacing goes on through frames that were not ready.
    const fill transfer = frame_ready(m_frames_shown) && !final ? fill::bind<&video_decoder::transfer_frame>(this)
                                                       : fill::bind<&video_decoder::transfer_black>(this);
    return backend_mt.device()->video_render(context, transfer, hook);
}

void video_decoder::play(u32 start_ms)
{
    m_start_time = start_ms;
}

bool video_decoder::wait_sync(u32 ms) const
{
    // The times are widened before subtracting, so a time before the start gives a negative count,
    // not a huge one. At 30 frames per second, 110 ms after the start gives 3.3, and the result is
    // true once m_frames_shown reaches 3.
    const s64 due = s64(double(s64(ms) - s64(m_start_time)) * double(m_frames_per_ms));
    return m_frames_shown >= due;
}

// ---- the decoding thread ----

void video_decoder::start_decompress()
{
    m_stop_request.store(false, std::memory_order_release);
    // Set before the thread exists, so a wait_decompress() straight after this call waits for it.
    // If the thread cannot be made the flag is taken back, or that wait would never end.
    m_decoding.store(true, std::memory_order_release);
    if (!threading::spawn(u32(-1), threading::thread_body::bind<&video_decoder::decoding_thread>(this), "video-decoder",
                          0, nullptr))
        m_decoding.store(false, std::memory_order_release);
}

void video_decoder::decoding_thread(void*)
{
    for (;;) {
        m_ready_to_decode.wait();
        // Tested right after waking, because wait_decompress() uses the same semaphore to wake the
        // thread for its end.
        if (m_stop_request.load(std::memory_order_acquire))
            break;
        const s64 n = m_frames_decoded.load(std::memory_order_relaxed) + 1;
        decode_frame(n);
        // The count advances even when no picture came out, as at the end of the stream; the
        // slot's ready flag tells the two apart.
        m_frames_decoded.store(n, std::memory_order_release);
        m_decoded.signal();
    }
    m_stop_request.store(false, std::memory_order_release);
    // Must be the thread's last access to the object: once it is seen, the destructor may go on to
    // free everything.
    m_decoding.store(false, std::memory_order_release);
}

void video_decoder::wait_decompress()
{
    if (!m_decoding.load(std::memory_order_acquire))
        return;
    // The request goes before the signal, so the woken thread finds it. A frame already being
    // decoded is finished first.
    m_stop_request.store(true, std::memory_order_release);
    m_ready_to_decode.signal();
    while (m_decoding.load(std::memory_order_acquire))
        threading::yield(1);
}

void video_decoder::decoder_ready2decode_signal(u32 count)
{
    // Each permit allows one frame, and frame n overwrites the slot of frame n - 2. The permits
    // must not let decoding run two frames past the one being shown.
    m_ready_to_decode.signal(count);
}

void video_decoder::decoder_finished_wait()
{
    // Takes one report per decoded frame, and blocks if no permit is outstanding.
    m_decoded.wait();
}

void video_decoder::restart()
{
    wait_decompress();
    // Leftover signals of the previous run are used up while no thread is running. An old permit
    // would let the new thread decode too far ahead, and an old report would end a wait too early.
    while (m_decoded.trywait(0)) {
    }
    while (m_ready_to_decode.trywait(0)) {
    }
    rewind();
    m_frames_decoded.store(0, std::memory_order_release);
    m_frames_shown = 0;
    for (picture& p : m_pictures)
        p.ready.store(false, std::memory_order_release);
    // The new thread starts without a permit, so frame 1 is decoded only after
    // decoder_ready2decode_signal() or a transfer gives one.
    start_decompress();
}

} // namespace urender
