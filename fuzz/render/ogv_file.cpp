// Arbitrary bytes as an ".ogv" video: headers, pages and frames. A file the
// decoder accepts is decoded to its end (at most 64 frames) and every frame
// is transferred into a video texture of exactly 1920 x 1080 texels, so a
// picture written past the texture is an overrun.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz_check.h"
#include "uRender/backend/video/video_decoder.h"
#include "fuzz_target.h"

namespace {

const std::string& video_path()
{
    static const std::string path = "/tmp/fuzz_ogv_" + std::to_string(getpid());
    return path;
}

bool write_video(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen((video_path() + ".ogv").c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

FUZZ_TARGET(ogv_file)(const uint8_t* data, size_t size)
{
    using urender::video_decoder;
    if (size > 1 << 20 || !write_video(data, size))
        return 0;
    video_decoder decoder;
    if (!decoder.load(video_path().c_str()))
        return 0;
    check(decoder.frames_per_ms() > 0);
    constexpr u32 pitch = video_decoder::max_width * 4;
    static std::vector<u8> texture(size_t(pitch) * video_decoder::max_height);
    for (s64 n = 1; n <= 64 && decoder.decode_frame(n) == 1; ++n) {
        decoder.show_next_frame();
        decoder.transfer_frame(texture.data(), pitch);
    }
    decoder.transfer_black(texture.data(), pitch);
    return 0;
}
