#pragma once
// The statistics of the benchmark overlay that the HUD draws in benchmark
// mode (hud_benchmark.cpp), and its results file. The statistics live for
// the process; a level still starting pauses them (its frames and time do
// not count).
//
// Main thread (the HUD's draw).

#include "core/types.h"

namespace urender {
class font;
}

namespace hud_bench {

struct statistics {
    u32 frames = 0;
    u32 start_frame = 0;
    float total_time = 0;
    float start_time = 0;
    float fps = 0;
    float min_fps = 0;
    float max_fps = 0;
    float aver_fps = 0;
    // The first measurement sets the lowest and highest rate.
    bool measured = false;
    bool open_failed_logged = false;
};

extern statistics stats;

// Room of a results file name, NUL included.
inline constexpr u32 path_size = 260;

// The results file named on the command line: the item after the first
// "-output_file" (or the same with a double quote before it), without
// quotes around it. False, with `out` empty, when the option is missing,
// is the last item or names nothing; a name that does not fit is refused
// with a "!" line (a cut name would name another file).
bool results_file(const char* params, char (&out)[path_size]);
// One measured frame of `frame_ms` (engine frame number, seconds since
// start); a frame of no time is not measured.
void measure(float frame_ms, u32 frame, float seconds);
// A frame while the level starts: frames and time stand still.
void pause(u32 frame, float seconds);
// Writes the six result lines over the file; false when it cannot be opened
// or written.
bool write_results(const char* path, u8 runs);
float seconds_since_start();
// Queues a literal (untranslated) text at a normalised position, encoded
// into the font's stored form.
void out_literal(urender::font& font, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

} // namespace hud_bench
