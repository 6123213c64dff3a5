#pragma once
// Writer of ".ogv" videos (a Theora stream in Ogg pages, libtheoraenc) for
// tests, fuzz seeds and the demo content.
//
// Every frame is one flat colour given in Y, U and V, so a reader can tell
// exactly which value each texel must hold: the frames cycle through the
// spec's colours. The three chroma layouts (4:2:0, 4:2:2, 4:4:4) and any
// picture size are written; the encoder rounds the coded frame up to
// multiples of 16 and puts the picture at its top-left corner.
//
// Damaged variants: zero_frame_rate patches the frame rate of the info
// header to 0/1 (libtheoraenc refuses to write one), foreign_stream_first
// puts a beginning-of-stream page of another codec before the video's;
// truncated() (texture_writers.h) cuts the bytes.
//
// Tools code: single-threaded, standard containers.

#include <string>
#include <vector>

#include "core/types.h"
#include "graphics/texture_writers.h"

namespace vfx {

struct yuv {
    u8 y;
    u8 u;
    u8 v;
};

// Y, U and V of pure red, green and blue (BT.601, studio range): the
// colours a test can check before and after the conversion to RGB.
inline constexpr yuv yuv_red{81, 90, 240};
inline constexpr yuv yuv_green{145, 54, 34};
inline constexpr yuv yuv_blue{41, 240, 110};

enum class chroma_layout { yuv420, yuv422, yuv444 };

struct video_spec {
    u32 width = 64;
    u32 height = 48;
    chroma_layout layout = chroma_layout::yuv420;
    u32 fps_numerator = 30;
    u32 fps_denominator = 1;
    u32 frames = 3;
    // Frame k has colours[k mod count]; empty means mid grey.
    std::vector<yuv> colours;
    bool zero_frame_rate = false;
    bool foreign_stream_first = false;
    // Where the picture (width x height) sits in the coded frame, which is
    // padded to whole macroblocks after it: libtheora's own encoder
    // centres a 322 x 182 picture at (6, 4) of a 336 x 192 frame. The
    // padding is filled with `padding`.
    u32 pic_x = 0;
    u32 pic_y = 0;
    yuv padding{16, 128, 128};
    // The last `marked_rows` rows of the picture take `marked` instead of
    // the frame's colour.
    u32 marked_rows = 0;
    yuv marked{};
};

// The file's bytes; empty when the encoder refused the spec.
bytes ogv_file(const video_spec& spec);

// The demo's videos, loose files beside the packages in the program's
// folder (videos are read outside the packages): "Oska/legal.ogv",
// "Oska/intro.ogv" (played after the first level's load) and "plwait.ogv".
// False when one could not be written.
bool write_demo_videos(const std::string& bundle_folder);

} // namespace vfx
