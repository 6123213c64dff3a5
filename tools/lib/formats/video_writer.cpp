/*
 * Builds a small Theora video in memory and returns it as Ogg bytes, and writes three demo clips
 * to disk with it. The spec is turned into encoder settings, then the header packets are paged,
 * then each frame is painted into one reused set of planes, encoded and paged. One Ogg stream
 * state and one output buffer pass through these steps, so their order is the order of the file. A
 * failure at any step yields empty bytes instead of a partial file.
 */
#include "formats/video_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include "formats/content_writers.h"

namespace vfx {

namespace {

// Offset of the frame-rate numerator in the info header packet.
constexpr long fps_numerator_offset = 22;

th_pixel_fmt pixel_format(chroma_layout layout)
{
    switch (layout) {
    case chroma_layout::yuv422:
        return TH_PF_422;
    case chroma_layout::yuv444:
        return TH_PF_444;
    case chroma_layout::yuv420:
        break;
    }
    return TH_PF_420;
}

// Every packet given so far goes out in pages.
void append_pages(ogg_stream_state& stream, bytes& out)
{
    // Flushing forces out a page even when it is not full, and returns 0 once no packet is
    // waiting. The page only points into memory of the stream, so header and body are copied
    // before the next call.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// A beginning-of-stream page of a stream that is not Theora.
void append_foreign_stream(bytes& out)
{
    ogg_stream_state stream;
    // The serial number differs from the video stream's 0x7E0, because pages of different streams
    // in one Ogg file are told apart by it.
    ogg_stream_init(&stream, 0x0F0F);
    unsigned char body[] = "\x01vorbis-not-really";
    ogg_packet packet{};
    packet.packet = body;
    // The array ends in a zero the string literal adds; leaving it out gives a packet of 18 bytes.
    packet.bytes = long(sizeof(body) - 1);
    packet.b_o_s = 1;
    ogg_stream_packetin(&stream, &packet);
    append_pages(stream, out);
    ogg_stream_clear(&stream);
}

// The frame buffer of the encoder, planes sized for the layout.
struct frame_planes {
    // Each plane's data points into the matching storage vector, so the vectors must keep their
    // size after construction, and a copied object would still paint into the original's memory.
    th_ycbcr_buffer planes;
    std::vector<u8> storage[3];

    frame_planes(const th_info& info) : info(info)
    {
        // 4:2:2 halves the chroma width only, 4:2:0 halves the height too. A 336 x 192 frame has
        // chroma planes of 168 x 192 and 168 x 96 respectively.
        shift_x = info.pixel_fmt == TH_PF_444 ? 0 : 1;
        shift_y = info.pixel_fmt == TH_PF_420 ? 1 : 0;
        for (int p = 0; p < 3; ++p) {
            const int width = int(info.frame_width) >> (p ? shift_x : 0);
            const int height = int(info.frame_height) >> (p ? shift_y : 0);
            storage[p].resize(size_t(width) * size_t(height));
            planes[p] = {width, height, width, storage[p].data()};
        }
    }
    // The padding, then the picture region, then its last `marked_rows`.
    void fill(const video_spec& spec, const yuv& colour)
    {
        paint(0, 0, info.frame_width, info.frame_height, spec.padding);
        paint(info.pic_x, info.pic_y, info.pic_width, info.pic_height, colour);
        // Without the clamp, more marked rows than picture rows would start the rectangle above
        // the picture or wrap the unsigned subtraction below.
        const u32 marked = std::min(spec.marked_rows, info.pic_height);
        paint(info.pic_x, info.pic_y + info.pic_height - marked, info.pic_width, marked, spec.marked);
    }
    // A rectangle of luma texels and the chroma samples it covers.
    void paint(u32 x, u32 y, u32 width, u32 height, const yuv& colour)
    {
        const u8 values[3] = {colour.y, colour.u, colour.v};
        for (int p = 0; p < 3; ++p) {
            const u32 sx = p ? u32(shift_x) : 0, sy = p ? u32(shift_y) : 0;
            // The start rounds down and the end rounds up, so a partly covered chroma sample is
            // painted too. With a shift of 1, x = 5 and width = 3 give samples 2 and 3; a sample
            // shared by two rectangles keeps the later colour.
            const u32 x0 = x >> sx, x1 = (x + width + (1u << sx) - 1) >> sx;
            const u32 y0 = y >> sy, y1 = (y + height + (1u << sy) - 1) >> sy;
            for (u32 row = y0; row < y1; ++row)
                std::memset(planes[p].data + size_t(row) * size_t(planes[p].stride) + x0, values[p], x1 - x0);
        }
    }

    // Held by reference: the info passed to the constructor must outlive the planes.
    const th_info& info;
    int shift_x = 0;
    int shift_y = 0;
};

bool write_headers(th_enc_ctx* encoder, ogg_stream_state& stream, bool zero_frame_rate, bytes& out)
{
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    int got;
    // The encoder returns a positive value for each header packet, 0 after the last and a negative
    // value on error, which is why the result below tests for exactly 0.
    while ((got = th_encode_flushheader(encoder, &comment, &packet)) > 0) {
        // The patch must come before the packet enters the stream, which copies its bytes. The
        // field takes bytes 22 to 25, so the packet needs at least 26.
        if (first && zero_frame_rate && packet.bytes >= fps_numerator_offset + 4)
            std::memset(packet.packet + fps_numerator_offset, 0, 4);
        ogg_stream_packetin(&stream, &packet);
        // The first header has a page of its own, as every Ogg reader expects.
        if (first)
            append_pages(stream, out);
        first = false;
    }
    // The remaining headers are flushed here so that the first frame starts on a fresh page.
    append_pages(stream, out);
    th_comment_clear(&comment);
    return got == 0;
}

bool write_frames(th_enc_ctx* encoder, const th_info& info, const video_spec& spec, ogg_stream_state& stream,
                  bytes& out)
{
    frame_planes frame(info);
    for (u32 k = 0; k < spec.frames; ++k) {
        // The test for empty also keeps the modulo from dividing by zero. With three colours,
        // frame 4 takes colour 1.
        frame.fill(spec, spec.colours.empty() ? yuv{128, 128, 128} : spec.colours[k % spec.colours.size()]);
        if (th_encode_ycbcr_in(encoder, frame.planes) != 0)
            return false;
        ogg_packet packet;
        // The flag tells the encoder that no frame follows, so that the last packet can carry the
        // end-of-stream mark.
        while (th_encode_packetout(encoder, k + 1 == spec.frames, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        // A page a frame: a file cut anywhere keeps the frames before the cut.
        append_pages(stream, out);
    }
    return true;
}

} // namespace

bytes ogv_file(const video_spec& spec)
{
    th_info info;
    th_info_init(&info);
    // Rounds up to a multiple of 16: a height of 180 at offset 0 gives 195, and clearing the low
    // four bits leaves 192.
    info.frame_width = (spec.pic_x + spec.width + 15) & ~15u;
    info.frame_height = (spec.pic_y + spec.height + 15) & ~15u;
    info.pic_width = spec.width;
    info.pic_height = spec.height;
    info.pic_x = spec.pic_x;
    info.pic_y = spec.pic_y;
    info.fps_numerator = spec.fps_numerator;
    info.fps_denominator = spec.fps_denominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = pixel_format(spec.layout);
    info.quality = 63;
    info.keyframe_granule_shift = 6;
    // A null encoder means the settings were refused; at that point only the info needs clearing.
    th_enc_ctx* encoder = th_encode_alloc(&info);
    if (!encoder) {
        th_info_clear(&info);
        return {};
    }
    bytes out;
    if (spec.foreign_stream_first)
        append_foreign_stream(out);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7E0);
    // The headers must be drained before the first frame is submitted, and a failure there skips
    // the frames.
    const bool written = write_headers(encoder, stream, spec.zero_frame_rate, out) &&
                         write_frames(encoder, info, spec, stream, out);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    th_info_clear(&info);
    return written ? out : bytes{};
}

bool write_demo_videos(const std::string& bundle_folder)
{
    const std::filesystem::path root(bundle_folder);
    video_spec legal;
    legal.width = 320;
    legal.height = 180;
    legal.colours = {yuv_blue, {235, 128, 128}};
    // Copies the size, so this clip is 320 x 180 as well; its two colours over the default three
    // frames give dark, lighter, dark.
    video_spec wait = legal;
    wait.colours = {{16, 128, 128}, {60, 128, 128}};
    // The intro the first level's load plays: a tenth of a second.
    video_spec intro = legal;
    intro.colours = {yuv_red, yuv_green, yuv_blue};
    return write_file(root / "Oska" / "legal.ogv", ogv_file(legal)) &&
           write_file(root / "Oska" / "intro.ogv", ogv_file(intro)) && write_file(root / "plwait.ogv", ogv_file(wait));
}

} // namespace vfx
