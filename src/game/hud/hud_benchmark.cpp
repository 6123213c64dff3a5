// The benchmark's overlay in place of the HUD: the running frame statistics
// while a run is in progress, the results after the last run, which are
// also written to the file that "-output_file <name>" names on the command
// line (rewritten every frame of the results screen). Main thread; the
// level's frame count comes from the copy the HUD's serial step took.

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/fs/os_file.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "game/hud/chudmanager.h"
#include "game/hud/hud_benchmark.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/font.h"
#include "vEdiroz/engine/benchmark.h"
#include "vEdiroz/engine/cengine.h"

namespace hud_bench {

statistics stats;

bool results_file(const char* params, char (&out)[path_size])
{
    // Emptied first, so that each false return below leaves an empty name.
    out[0] = 0;
    static constexpr char option[] = "-output_file";
    static constexpr u32 option_length = sizeof option - 1;
    const char* p = params;
    while (p && *p) {
        while (*p == ' ')
            ++p;
        const char* item = p;
        while (*p && *p != ' ')
            ++p;
        const u32 length = u32(p - item);
        // The lengths must agree before the bytes are compared, so a longer item that merely
        // starts with the option does not match.
        const bool plain = length == option_length && std::memcmp(item, option, option_length) == 0;
        const bool quoted =
            length == option_length + 1 && item[0] == '"' && std::memcmp(item + 1, option, option_length) == 0;
        // The scan already stands at the end of this item, so the loop goes straight on to the
        // next one.
        if (!plain && !quoted)
            continue;
        while (*p == ' ')
            ++p;
        const char* name = p;
        while (*p && *p != ' ')
            ++p;
        // A quoted name such as "a.txt" counts 7 here and 5 once both quotes are dropped. A single
        // quote mark alone fails the test for 2 and is kept as the name.
        u32 name_length = u32(p - name);
        // A name in quotes is taken without them.
        if (name_length >= 2 && name[0] == '"' && name[name_length - 1] == '"')
            ++name, name_length -= 2;
        // Covers both an option that ends the line and a name that was only a pair of quotes.
        if (name_length == 0)
            return false;
        // With room for 260, the longest name taken is 259 characters, which leaves one for the
        // NUL.
        if (name_length >= path_size) {
            rlog("! benchmark: the results file name is longer than %u characters; no results file", path_size - 1);
            return false;
        }
        std::memcpy(out, name, name_length);
        out[name_length] = 0;
        return true;
    }
    return false;
}

void measure(float frame_ms, u32 frame, float seconds)
{
    // A frame of no measurable time has no frame rate: it is not measured.
    if (!(frame_ms > 0))
        return;
    const float fps = 1000.0f / frame_ms;
    stats.fps = fps;
    // Frames and time are differences from a movable start rather than counters, which is what
    // lets pause() hold them still by moving the start.
    stats.frames = frame - stats.start_frame;
    stats.total_time = seconds - stats.start_time;
    if (!stats.measured || fps < stats.min_fps)
        stats.min_fps = fps;
    if (!stats.measured || fps > stats.max_fps)
        stats.max_fps = fps;
    stats.measured = true;
    // Extends the mean without storing samples: with 4 frames, an old average of 50 and a new rate
    // of 100 it gives (3 x 50 + 100) / 4 = 62.5. A count of 0 takes the rate itself, since the
    // division and the unsigned frames - 1 both need at least 1.
    stats.aver_fps = stats.frames != 0 ? (float(stats.frames - 1) * stats.aver_fps + fps) / float(stats.frames) : fps;
}

void pause(u32 frame, float seconds)
{
    // Moves the start along with the clock so that the totals stay put: 100 frames counted and
    // engine frame 500 put the start at 400, and a measurement at frame 501 then gives 101.
    stats.start_frame = frame - stats.frames;
    stats.start_time = seconds - stats.total_time;
}

bool write_results(const char* path, u8 runs)
{
    gtl::intrusive_ptr<vfs::iwriter> file = vfs::wopen_os(path);
    if (!file)
        return false;
    char text[256];
    const int length = std::snprintf(text, sizeof text,
                                     "min_fps %3.2f\nmax_fps %3.2f\naver_fps %3.2f\ntotal_time %3.2f\nframes %u\nruns %d\n",
                                     double(stats.min_fps), double(stats.max_fps), double(stats.aver_fps),
                                     double(stats.total_time), stats.frames, int(runs));
    // snprintf returns the length the whole text needed, so a value of 256 or more means the text
    // was cut, and it is then not written. The test for a positive length comes before the cast to
    // unsigned.
    return length > 0 && u32(length) < sizeof text && file->w(text, u32(length));
}

void out_literal(urender::font& font, float x, float y, const char* format, ...)
{
    // Longer text is cut to 127 characters. The wide buffer has the same number of elements, so
    // the copy and its terminator fit.
    char text[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0)
        return;
    // The font draws the string table's stored form: the literal text is
    // encoded into it first.
    wchar_t wide[sizeof text];
    u32 i = 0;
    // Going through u8 keeps a byte of 0x80 or more from being sign-extended into a different wide
    // character.
    for (; text[i]; ++i)
        wide[i] = wchar_t(u8(text[i]));
    wide[i] = 0;
    const str_shared stored = subtitle_manager::translate_name(wide);
    // Passed as an argument to %s, so a percent sign in the text is not read as a format.
    font.outi(x, y, "%s", stored.c_str());
}

float seconds_since_start()
{
    const u_platform::clock& counter = platform.counter;
    // Without a tick rate the division below has no meaning, so the time reads as 0.
    if (counter.ticks_per_second == 0)
        return 0;
    // The ticks are subtracted as integers and divided as doubles, and only the quotient is
    // narrowed, because a float cannot hold a large tick count exactly.
    return float(double(SDL_GetPerformanceCounter() - counter.base) / double(counter.ticks_per_second));
}

} // namespace hud_bench

void chudmanager::draw_benchmark()
{
    using hud_bench::stats;
    urender::font* font = m_font[2].get();
    if (!font)
        return;
    font->set_color(0xFFFFFFFF);
    font->set_h_alignment(urender::h_left);
    const float seconds = hud_bench::seconds_since_start();
    // A run number past the run count means that the last run is over, and the results below are
    // drawn instead.
    if (g_bench_run <= g_bench_runs_cnt) {
        const s32 state = m_drawn_load_state;
        // In these states the totals are held and no overlay is drawn for the frame.
        if (state >= 1 && state <= 4) {
            hud_bench::pause(engine.frame(), seconds);
            return;
        }
        // The engine gives the frame time in microseconds and measure() takes milliseconds.
        hud_bench::measure(float(engine.timing().raw_delta_us()) / 1000.0f, engine.frame(), seconds);
        font->set_sizei(0.03f, false);
        hud_bench::out_literal(*font, -0.95f, -0.95f, "fps: %3.2f", double(stats.fps));
        hud_bench::out_literal(*font, -0.95f, -0.9f, "aver. fps: %3.2f", double(stats.aver_fps));
        hud_bench::out_literal(*font, -0.95f, -0.85f, "time: %.2f", double(stats.total_time));
        hud_bench::out_literal(*font, -0.95f, -0.8f, "frame: %d", int(stats.frames));
        hud_bench::out_literal(*font, -0.95f, -0.75f, "run: %d of %d", int(g_bench_run), int(g_bench_runs_cnt));
        return;
    }
    font->set_sizei(0.05f, false);
    hud_bench::out_literal(*font, -0.92f, -0.92f, "min. fps: %3.2f", double(stats.min_fps));
    hud_bench::out_literal(*font, -0.92f, -0.84f, "max. fps: %3.2f", double(stats.max_fps));
    hud_bench::out_literal(*font, -0.92f, -0.76f, "aver. fps: %3.2f", double(stats.aver_fps));
    hud_bench::out_literal(*font, -0.92f, -0.68f, "total time: %.2f", double(stats.total_time));
    hud_bench::out_literal(*font, -0.92f, -0.6f, "frames: %d", int(stats.frames));
    hud_bench::out_literal(*font, -0.92f, -0.52f, "runs: %d", int(g_bench_runs_cnt));
    char path[hud_bench::path_size];
    if (!hud_bench::results_file(core.params(), path))
        return;
    // The write comes first in the condition, so it is tried on each results frame even after a
    // failure. The flag only limits the log to one line.
    if (!hud_bench::write_results(path, g_bench_runs_cnt) && !stats.open_failed_logged) {
        stats.open_failed_logged = true;
        rlog("! benchmark: cannot write the results file '%s'", path);
    }
}
