// The Theora decoder over files of the video writer: flat frames of known
// Y, U and V in every chroma layout, frames larger than the video texture,
// damaged files, the pacing against the sound and the decoding thread.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/content_writers.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "uRender/backend/video/video_decoder.h"
#include "formats/video_writer.h"

namespace {

using urender::video_decoder;

constexpr u32 texture_width = video_decoder::max_width;
constexpr u32 texture_height = video_decoder::max_height;
// Bytes from one row to the next: a texel is one u32, hence the 4.
constexpr u32 pitch = texture_width * 4;

// The video texture with one guard row after it, filled with a canary.
struct video_texture {
    // No result of a transfer looks like this value: near() wants 0xFF in the top byte, where the
    // canary has 0xA5, and transfer_black leaves 0. A texel that still holds it was not written.
    static constexpr u32 canary = 0xA5A5A5A5;
    // The extra row lies directly behind the last visible texel, so a copy that runs past the end
    // of the texture changes it.
    std::vector<u32> texels = std::vector<u32>(size_t(texture_width) * (texture_height + 1), canary);

    u32 at(u32 column, u32 row) const { return texels[size_t(row) * texture_width + column]; }
    bool guard_intact() const
    {
        for (size_t i = size_t(texture_width) * texture_height; i < texels.size(); ++i)
            if (texels[i] != canary)
                return false;
        return true;
    }
};

// Each of Y, U and V within `tolerance` of the colour (Theora is lossy).
::testing::AssertionResult near(u32 texel, const vfx::yuv& c, int tolerance = 2)
{
    // A texel packs 0xFF, Y, U and V from the top byte down: 0xFF515AF0 is Y 81, U 90, V 240.
    const int y = int(texel >> 16 & 0xFF), u = int(texel >> 8 & 0xFF), v = int(texel & 0xFF);
    if ((texel >> 24) == 0xFF && std::abs(y - c.y) <= tolerance && std::abs(u - c.u) <= tolerance &&
        std::abs(v - c.v) <= tolerance)
        return ::testing::AssertionSuccess();
    char text[96];
    snprintf(text, sizeof(text), "texel %08X, wanted Y %d U %d V %d", texel, c.y, c.u, c.v);
    return ::testing::AssertionFailure() << text;
}

class video_files : public ::testing::Test {
protected:
    // Writes the video as <name>.ogv and answers the path without extension.
    std::string write(const std::string& name, const vfx::bytes& data)
    {
        EXPECT_FALSE(data.empty());
        // The extension goes on the disk but not into the answer, since the tests call load() with
        // the bare path.
        EXPECT_TRUE(vfx::write_file(folder / (name + ".ogv"), data));
        return folder / name;
    }

    // Decodes frame n and transfers it, as the presentation does.
    static void show(video_decoder& decoder, s64 n, video_texture& texture)
    {
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // with the texture as it was.
        ASSERT_EQ(decoder.decode_frame(n), 1) << "frame " << n;
        // The order matters: decode_frame makes frame n available, show_next_frame steps on to it
        // and transfer_frame copies the frame now shown. So n has to follow directly on the frame
        // shown last, starting from 1.
        decoder.show_next_frame();
        decoder.transfer_frame(texture.texels.data(), pitch);
    }

    support::temp_folder folder;
};

constexpr vfx::yuv red = vfx::yuv_red;
constexpr vfx::yuv green = vfx::yuv_green;
constexpr vfx::yuv blue = vfx::yuv_blue;

struct layout_case {
    vfx::chroma_layout layout;
    th_pixel_fmt format;
    u32 width, height;
};

TEST_F(video_files, every_chroma_layout_gives_the_frames_colours_in_order)
{
    // The first three cases differ in the chroma layout alone. The last has 1080 rows, no multiple
    // of 16, so its coded frame is taller than its picture.
    const layout_case cases[] = {
        {vfx::chroma_layout::yuv420, TH_PF_420, 64, 48},
        {vfx::chroma_layout::yuv422, TH_PF_422, 64, 48},
        {vfx::chroma_layout::yuv444, TH_PF_444, 64, 48},
        {vfx::chroma_layout::yuv420, TH_PF_420, 1920, 1080},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width));
        vfx::video_spec spec;
        spec.layout = c.layout;
        spec.width = c.width;
        spec.height = c.height;
        spec.colours = {red, green, blue};
        video_decoder decoder;
        ASSERT_TRUE(decoder.load(write("layout", vfx::ogv_file(spec)).c_str()));
        EXPECT_EQ(decoder.pixel_format(), c.format);
        // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 64 becomes 79
        // and then 64 again, 1080 becomes 1095 and then 1088.
        EXPECT_EQ(decoder.frame_width(), (c.width + 15) & ~15u);
        EXPECT_EQ(decoder.frame_height(), (c.height + 15) & ~15u);
        EXPECT_FLOAT_EQ(decoder.frames_per_ms(), 0.03f);
        video_texture texture;
        for (s64 n = 1; n <= 3; ++n) {
            show(decoder, n, texture);
            // Frames count from 1 and colours from 0, so frame 1 is compared with colours[0], red.
            const vfx::yuv& wanted = spec.colours[size_t(n - 1)];
            // Edges and middle are sampled. Columns 0 and 1 share one chroma sample where the
            // layout halves the chroma width, as 4:2:0 and 4:2:2 do.
            for (u32 row : {0u, c.height / 2, c.height - 1})
                for (u32 column : {0u, 1u, c.width / 2 + 1, c.width - 1})
                    EXPECT_TRUE(near(texture.at(column, row), wanted)) << n << " at " << column << "," << row;
        }
        // The file ends after its three frames, so a fourth request answers 0 instead of repeating
        // the last one.
        EXPECT_EQ(decoder.decode_frame(4), 0);
        EXPECT_TRUE(texture.guard_intact());
        // Only the frame's area is written.
        if (c.width < texture_width) {
            // The first column right of the frame. At full texture width this index would already
            // be the first texel of the next row, hence the condition.
            EXPECT_EQ(texture.at(decoder.frame_width(), 0), video_texture::canary);
        }
    }
}

TEST_F(video_files, a_frame_larger_than_the_texture_is_cut_to_it)
{
    vfx::video_spec spec;
    spec.width = 2560;
    spec.height = 1440;
    spec.frames = 1;
    spec.colours = {blue};
    video_decoder decoder;
    ASSERT_TRUE(decoder.load(write("large", vfx::ogv_file(spec)).c_str()));
    video_texture texture;
    show(decoder, 1, texture);
    EXPECT_TRUE(near(texture.at(texture_width - 1, texture_height - 1), blue));
    EXPECT_TRUE(texture.guard_intact());
    // With the canary back in place, a zero found below can only come from transfer_black and not
    // from the frame before it.
    texture.texels.assign(texture.texels.size(), video_texture::canary);
    decoder.transfer_black(texture.texels.data(), pitch);
    EXPECT_EQ(texture.at(texture_width - 1, texture_height - 1), 0u);
    EXPECT_TRUE(texture.guard_intact());
}

TEST_F(video_files, a_narrow_pitch_limits_the_row)
{
    vfx::video_spec spec;
    spec.frames = 1;
    spec.colours = {green};
    video_decoder decoder;
    ASSERT_TRUE(decoder.load(write("narrow", vfx::ogv_file(spec)).c_str()));
    // 16 texels by 48 rows, with a pitch of 64 bytes to match. The last texel is 16 × 47 + 15 =
    // 767; green there shows that the rows follow the pitch and not the frame's width.
    std::vector<u32> rows(16 * 48, video_texture::canary);
    ASSERT_EQ(decoder.decode_frame(1), 1);
    decoder.show_next_frame();
    decoder.transfer_frame(rows.data(), 16 * 4);
    EXPECT_TRUE(near(rows[16 * 47 + 15], green));
}

TEST_F(video_files, files_without_a_usable_stream_are_refused_with_a_line)
{
    vfx::video_spec good;
    const vfx::bytes whole = vfx::ogv_file(good);
    // The rate alone is what refuses this file: pacing multiplies the sound's position by the
    // frames per millisecond, and at 0 no further frame would come due.
    vfx::video_spec zero_rate;
    zero_rate.zero_frame_rate = true;
    const struct {
        const char* name;
        vfx::bytes data;
    } cases[] = {
        {"empty", {}},
        {"garbage", vfx::bytes(5000, 0x4F)},
        {"first page only", vfx::truncated(whole, 58)},
        {"headers cut", vfx::truncated(whole, 200)},
        {"zero frame rate", vfx::ogv_file(zero_rate)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written directly because write() expects some data and the first case has none. Each
        // case replaces the same file.
        vfx::write_file(folder / "bad.ogv", c.data);
        support::log_capture log;
        video_decoder decoder;
        EXPECT_FALSE(decoder.load((folder / "bad").c_str()));
        EXPECT_TRUE(log.has_error("video"));
        // After a failed load the decoder can still be asked, and has no frame to give.
        EXPECT_EQ(decoder.decode_frame(1), 0);
    }
    support::log_capture log;
    video_decoder missing;
    EXPECT_FALSE(missing.load((folder / "missing").c_str()));
    EXPECT_TRUE(log.has_error("not found"));
}

TEST_F(video_files, a_foreign_stream_before_the_video_is_passed_over)
{
    vfx::video_spec spec;
    // The video is then not the first stream of the file, so the decoder has to look for it among
    // the streams.
    spec.foreign_stream_first = true;
    spec.colours = {red};
    video_decoder decoder;
    ASSERT_TRUE(decoder.load(write("two", vfx::ogv_file(spec)).c_str()));
    video_texture texture;
    show(decoder, 1, texture);
    EXPECT_TRUE(near(texture.at(10, 10), red));
}

TEST_F(video_files, a_file_cut_among_the_frames_ends_the_stream_early)
{
    vfx::video_spec spec;
    spec.frames = 30;
    spec.colours = {red, green, blue};
    const vfx::bytes whole = vfx::ogv_file(spec);
    video_decoder decoder;
    // The cut takes the end of the stream and leaves the headers, so load still succeeds.
    ASSERT_TRUE(decoder.load(write("cut", vfx::truncated(whole, whole.size() - 200)).c_str()));
    s64 n = 1;
    // n stops at the first frame refused, so n − 1 frames were decoded. All 30 would give 31; a
    // result of at most 30 means at least one was lost. The limit also ends the loop should the
    // decoder never refuse.
    while (n <= 31 && decoder.decode_frame(n) == 1)
        ++n;
    EXPECT_GT(n, 1);
    EXPECT_LE(n, 30);
}

TEST_F(video_files, the_picture_region_is_shown_without_the_frames_padding)
{
    // x and y place the picture inside a coded frame whose sides are multiples of 16: 322 × 182
    // lies in 336 × 192, with 6 columns of padding on one side and 8 on the other.
    struct region_case {
        const char* name;
        u32 width, height, x, y;
    };
    // libtheora's own encoder centres a 322 x 182 picture at (6, 4); a 1080p
    // picture lies 8 rows into its 1088-row frame.
    const region_case cases[] = {
        {"centred", 322, 182, 6, 4},
        {"1080p below eight rows of padding", 1920, 1080, 0, 8},
    };
    for (const region_case& c : cases) {
        SCOPED_TRACE(c.name);
        vfx::video_spec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.pic_x = c.x;
        spec.pic_y = c.y;
        spec.frames = 1;
        // The colours tell mistakes apart: green at a sampled texel is padding that was shown,
        // while blue in the first row or red in the last is a picture upside down or shifted.
        spec.colours = {red};
        spec.padding = green;
        spec.marked_rows = 8;
        spec.marked = blue;
        video_decoder decoder;
        ASSERT_TRUE(decoder.load(write("region", vfx::ogv_file(spec)).c_str()));
        // The picture's own size, 322 in the first case, as against the 336 columns of the padded
        // frame.
        EXPECT_EQ(decoder.picture_width(), c.width);
        EXPECT_EQ(decoder.picture_height(), c.height);
        video_texture texture;
        show(decoder, 1, texture);
        // Where the mark does not start on a block row, the blocks it shares
        // with the picture blend the two a little more.
        constexpr int blended = 6;
        for (u32 column : {0u, c.width / 2, c.width - 1}) {
            EXPECT_TRUE(near(texture.at(column, 0), red, blended)) << "first row at " << column;
            EXPECT_TRUE(near(texture.at(column, c.height / 2), red, blended)) << "middle row at " << column;
            EXPECT_TRUE(near(texture.at(column, c.height - 1), blue, blended)) << "last row at " << column;
        }
        if (c.width < texture_width) {
            EXPECT_EQ(texture.at(c.width, 0), video_texture::canary) << "only the picture is written";
        }
        // At full height the row below the picture is the guard row, which has its own check.
        if (c.height < texture_height) {
            EXPECT_EQ(texture.at(0, c.height), video_texture::canary);
        }
        EXPECT_TRUE(texture.guard_intact());
        texture.texels.assign(texture.texels.size(), video_texture::canary);
        decoder.transfer_black(texture.texels.data(), pitch);
        EXPECT_EQ(texture.at(c.width - 1, c.height - 1), 0u);
        if (c.width < texture_width) {
            EXPECT_EQ(texture.at(c.width, 0), video_texture::canary) << "black covers the picture only";
        }
    }
}

// The file without its data page `index` (0 the first page of all).
vfx::bytes without_page(const vfx::bytes& file, u32 index)
{
    // Offsets at which pages begin. An Ogg page opens with the characters OggS, so it reaches from
    // one match to the next.
    std::vector<size_t> starts;
    for (size_t at = 0; at + 4 <= file.size(); ++at)
        if (std::memcmp(&file[at], "OggS", 4) == 0)
            starts.push_back(at);
    // The file's end closes the list so that the last page has a successor too. With pages at 0,
    // 58 and 200, index 1 leaves out bytes 58 to 199. The index must be below the number of pages.
    starts.push_back(file.size());
    vfx::bytes out(file.begin(), file.begin() + long(starts[index]));
    out.insert(out.end(), file.begin() + long(starts[index + 1]), file.end());
    return out;
}

TEST_F(video_files, a_lost_page_or_an_early_end_plays_on_with_one_line_each)
{
    vfx::video_spec spec;
    spec.frames = 12;
    spec.colours = {red, green, blue};
    const vfx::bytes whole = vfx::ogv_file(spec);
    // Both kinds of damage lie behind the headers, so load succeeds and the damage is met while
    // decoding.
    const struct {
        const char* name;
        vfx::bytes data;
        const char* line;
    } cases[] = {
        {"a page lost", without_page(whole, 8), "! video: a page of the stream is missing"},
        {"cut short", vfx::truncated(whole, whole.size() - 200), "! video: the stream ends early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::log_capture log;
        video_decoder decoder;
        ASSERT_TRUE(decoder.load(write("damaged", c.data).c_str()));
        // The second pass runs into the same damage with the same decoder, which has to remember
        // that it has reported it.
        for (int pass = 0; pass < 2; ++pass) {
            s64 n = 1;
            while (n <= 13 && decoder.decode_frame(n) == 1)
                ++n;
            EXPECT_GT(n, 1) << "the frames before the damage play";
            // Back to the first frame, as a looping video goes; decoded here.
            decoder.restart();
            decoder.wait_decompress();
        }
        const auto& lines = support::log_capture::lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(c.line) != std::string::npos; }),
                  1)
            << "one line, however often the stream plays";
    }
    // The counterpart: request 13 goes past the end of all 12 frames, which must not be mistaken
    // for an early end.
    support::log_capture log;
    video_decoder decoder;
    ASSERT_TRUE(decoder.load(write("whole", whole).c_str()));
    for (s64 n = 1; n <= 13; ++n)
        decoder.decode_frame(n);
    EXPECT_FALSE(log.has_error("video")) << "a whole stream ends quietly";
}

TEST_F(video_files, the_picture_waits_while_it_is_ahead_of_the_sound)
{
    vfx::video_spec spec;
    video_decoder decoder;
    ASSERT_TRUE(decoder.load(write("sync", vfx::ogv_file(spec)).c_str()));
    decoder.play(0);
    EXPECT_TRUE(decoder.wait_sync(0));
    // Nothing is decoded here. Pacing compares the position with the number of frames shown, so
    // raising that number is enough.
    for (int k = 0; k < 30; ++k)
        decoder.show_next_frame();
    // Frame 31 is due once the position times 0.03 passes 30.
    EXPECT_TRUE(decoder.wait_sync(1033));
    // 1033 × 0.03 = 30.99 makes 30 whole frames, no more than the 30 shown, so the picture waits.
    // 1034 × 0.03 = 31.02 makes 31, and the next frame is due.
    EXPECT_FALSE(decoder.wait_sync(1034));
    // A start at 500 moves both limits by 500 and keeps the count of 30 shown: 1533 − 500 = 1033
    // still waits, 1534 − 500 = 1034 does not.
    decoder.play(500);
    EXPECT_TRUE(decoder.wait_sync(1533));
    EXPECT_FALSE(decoder.wait_sync(1534));
}

TEST_F(video_files, the_decoding_thread_stays_one_frame_ahead_and_restarts_from_the_first)
{
    vfx::video_spec spec;
    spec.colours = {red, green, blue};
    video_decoder decoder;
    ASSERT_TRUE(decoder.load(write("thread", vfx::ogv_file(spec)).c_str()));
    decoder.start_decompress();
    // The loop below sends no further signal, so show_next_frame has to be enough to bring on the
    // following frame.
    decoder.decoder_ready2decode_signal(2);
    video_texture texture;
    for (const vfx::yuv& wanted : spec.colours) {
        decoder.decoder_finished_wait();
        decoder.show_next_frame();
        decoder.transfer_frame(texture.texels.data(), pitch);
        EXPECT_TRUE(near(texture.at(3, 3), wanted));
    }
    // The wait has to return although there is no fourth frame; a thread that met the end without
    // reporting back would block the test here.
    decoder.decoder_finished_wait();
    EXPECT_FALSE(decoder.frame_ready(4));
    // With both counters at 0 the next frame is number 1 again, and the red checked below cannot
    // be the blue left from the first run.
    decoder.restart();
    EXPECT_EQ(decoder.frames_decoded(), 0);
    EXPECT_EQ(decoder.frames_shown(), 0);
    decoder.decoder_ready2decode_signal(1);
    decoder.decoder_finished_wait();
    EXPECT_TRUE(decoder.frame_ready(1));
    decoder.show_next_frame();
    decoder.transfer_frame(texture.texels.data(), pitch);
    EXPECT_TRUE(near(texture.at(3, 3), red));
    decoder.wait_decompress();
}

} // namespace
