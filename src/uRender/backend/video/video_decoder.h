#pragma once
// video_decoder: one ".ogv" file (a Theora stream in Ogg pages) decoded one
// frame ahead of its presentation.
//
// The video thread (video_player.h) loads the file, starts the decoding
// thread "video-decoder" and then presents frame after frame: each
// presentation transfers the last decoded picture into the device's mapped
// video texture (transfer_frame) and so allows the decoding thread one more
// decode. Two picture buffers alternate: frame n is decoded into buffer
// n mod 2 while buffer (n - 1) mod 2 is transferred, and the two semaphores
// keep the decoder at most one frame ahead.
//
// The pictures are copies owned by the decoder of the frame's picture
// region (Theora's pic_x, pic_y, pic_width, pic_height: the coded frame is
// padded to whole macroblocks around it), cut to the video texture
// (max_width x max_height texels): a larger picture shows its top-left
// part, never more than the texture holds. Every length of the file is checked by
// libogg and libtheora; a file without a usable Theora stream (no stream,
// damaged headers, a frame rate of zero) fails load with a "!" line, and a
// stream that loses a page or ends without its last page plays what it
// has, with one "!" line for each kind of damage.
//
// Threads: load, play, wait_sync, transfer_* and render run on the video
// thread; decode_frame runs on the decoding thread between the two
// semaphores (or on the caller's thread when no decoding thread runs).

#include <atomic>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "core/containers/u_vector.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/types.h"

namespace vfs {
class db_file;
}

namespace urender {

struct video_context;

class video_decoder {
public:
    // The video texture the pictures are written into.
    static constexpr u32 max_width = 1920;
    static constexpr u32 max_height = 1080;
    // The streamed file's double buffer.
    static constexpr u32 file_buffer_bytes = 2088960;
    // Bytes taken from the file per read.
    static constexpr u32 read_bytes = 4096;

    using draw_hook = fastdelegate::FastDelegate<void()>;

    video_decoder();
    ~video_decoder();
    video_decoder(const video_decoder&) = delete;
    video_decoder& operator=(const video_decoder&) = delete;

    // Opens path + ".ogv" (an operating-system file) and reads its headers;
    // false when the file holds no usable Theora stream.
    bool load(const char* path);

    // Starts the decoding thread; wait_decompress stops it and returns once
    // it has ended (at once when none runs).
    void start_decompress();
    void wait_decompress();
    // Allows `count` more decodes.
    void decoder_ready2decode_signal(u32 count);
    // Waits for one decode of the decoding thread.
    void decoder_finished_wait();

    // Decodes frame `n` (1-based, counted since the last rewind) into
    // picture buffer n mod 2: 1 when a frame was produced, 0 at the end of
    // the stream.
    int decode_frame(s64 n);

    // Back to the first frame without reading the headers again: stops the
    // decoding thread, rewinds the file and the streams, zeroes the
    // counters and starts the decoding thread again (no decode allowed).
    void restart();

    // Showing begins at this sound position (milliseconds).
    void play(u32 start_ms);
    // True while the picture is ahead of the sound at `ms`: the frames shown
    // reach the frames due by then.
    bool wait_sync(u32 ms) const;

    // Fill the mapped video texture (max_width x max_height texels of four
    // bytes, `pitch` bytes per row); both then allow one more decode.
    // transfer_frame packs each texel as 0xFF000000 | Y << 16 | U << 8 | V
    // from picture buffer (frames shown) mod 2; transfer_black zeroes the
    // frame's area.
    void transfer_frame(void* pixels, u32 pitch);
    void transfer_black(void* pixels, u32 pitch);

    // One presentation through the device's video context: the picture of
    // frame (frames shown), black when its decode found the end of the
    // stream or with `final`; then the draw hook. The device's answer: false
    // ends the video.
    bool render(video_context* context, const draw_hook& hook, bool final);

    // ---- counters, for the video thread ----
    s64 frames_shown() const { return m_frames_shown; }
    void show_next_frame() { ++m_frames_shown; }
    s64 frames_decoded() const { return m_frames_decoded.load(std::memory_order_acquire); }
    // Whether the decode of frame n (since the last rewind) produced a
    // picture: false once the stream has ended. Each of the two buffers
    // keeps the answer of its own frame, because the decoder may already
    // have gone on to the next frame (and found the end) while frame n is
    // shown.
    bool frame_ready(s64 n) const { return m_pictures[n % 2].ready.load(std::memory_order_acquire); }

    // ---- the stream, once loaded ----
    u32 frame_width() const { return m_info.frame_width; }
    u32 frame_height() const { return m_info.frame_height; }
    // The picture region's size.
    u32 picture_width() const { return m_info.pic_width; }
    u32 picture_height() const { return m_info.pic_height; }
    th_pixel_fmt pixel_format() const { return m_info.pixel_fmt; }
    float frames_per_ms() const { return m_frames_per_ms; }

private:
    // One decoded picture: the three planes, cut to the video texture,
    // with their sizes and strides, and whether its decode produced it.
    struct picture {
        th_ycbcr_buffer planes{};
        u_vector32<u8> bytes;
        std::atomic<bool> ready{false};
    };

    bool parse_headers();
    bool find_video_stream();
    void take_bos_page();
    bool first_data_page(bool have_page);
    bool read_header_packets();
    bool start_decoder();
    void reset();
    void rewind();
    // Reads up to read_bytes more of the file into the sync state; the count
    // read (0 at the end of the file).
    u32 read_data();
    bool file_exhausted() const;
    void pages_to_stream();
    // Logs the damage with "!" unless `logged` says it was logged already.
    static void note_damage(bool& logged, const char* what);
    void keep_picture(picture& out);
    void decoding_thread(void*);
    void clear();

    std::atomic<bool> m_stop_request{false};
    std::atomic<s64> m_frames_decoded{0};
    s64 m_frames_shown = 0;
    std::atomic<bool> m_decoding{false};
    vfs::db_file* m_file = nullptr;
    threading::semaphore m_decoded;
    threading::semaphore m_ready_to_decode;
    float m_frames_per_ms = 0;
    u32 m_start_time = 0;

    ogg_sync_state m_sync{};
    ogg_page m_page{};
    ogg_stream_state m_stream{};
    bool m_stream_open = false;
    th_info m_info{};
    th_comment m_comment{};
    th_setup_info* m_setup = nullptr;
    th_dec_ctx* m_decoder = nullptr;
    ogg_int64_t m_granule = -1;
    // Packets the Theora decoder has taken since the last rewind.
    s64 m_packets = 0;
    bool m_bad_packet_logged = false;
    // The stream's end-of-stream page has been read (since the last rewind).
    bool m_last_page_seen = false;
    // Damage of the file is logged once per decoder.
    bool m_gap_logged = false;
    bool m_early_end_logged = false;
    picture m_pictures[2];
};

} // namespace urender
