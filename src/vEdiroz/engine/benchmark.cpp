/*
 * Drives the benchmark from run_oa_tests, which advances bench_state by at most a few steps per
 * call and leaves the slow work to others: map changes go through deferred console commands, the
 * flight through the camera manager. start_ctrack hands stop_benchmark to the track as its end
 * callback, and that callback, not the stepping code, moves the machine out of state_playing.
 * Frame times gather in delta_frames between the two and become one log line. The run counter
 * rises when a track starts, so the decision between another run and the finish is made after the
 * log line is out.
 */
#include "vEdiroz/engine/benchmark.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "core/archive/serializable_callback.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "core/u_core.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

s32 bench_state = bench::state_off;
u8 g_bench_run = 0;
u8 g_bench_runs_cnt = bench::default_runs;
char cur_benchmark[bench::map_name_size] = {};
u_vector32<float> delta_frames;
camera_track_box ctrack_box;

namespace {

const bool s_stop_registered = serializable_calltarget_registry_instance().append(
    "camera_track_box:stop_benchmark", serializable_callback::function_of<&camera_track_box::stop_benchmark>(),
    serializable_callback::kind_plain);

// Frames left out at each end of a run: the first frames still load, the
// last ones blend out of the track.
constexpr u32 settle_frames = 4;

bool s_close_on_finish = false;

// One blank-separated item of the parameter text.
struct item {
    // Points into the parameter text and has no NUL at the item's end, so it must be read together
    // with `length`.
    const char* text;
    u32 length;
};

item item_at(const char* params, u32 index)
{
    const char* start = sz_item_pos(params, index, ' ');
    if (!start)
        return {"", 0};
    return {start, u32(strcspn(start, " "))};
}

bool equals(const item& it, const char* text)
{
    // Comparing the lengths first keeps a mere prefix from matching: strncmp alone would accept
    // "-bench" for "-benchmark".
    return strlen(text) == it.length && strncmp(it.text, text, it.length) == 0;
}

// The switch as given, or quoted ("-benchmark" or "-benchmark).
bool is_switch(const item& it, const char* name)
{
    if (equals(it, name))
        return true;
    if (it.length < 2 || it.text[0] != '"')
        return false;
    // The closing quote is optional: "-benchmark" in both quotes has 12 characters and gives 10,
    // with the opening quote alone it has 11 and also gives 10.
    const item unquoted{it.text + 1, it.text[it.length - 1] == '"' ? it.length - 2 : it.length - 1};
    return equals(unquoted, name);
}

void take_map_name(const item& name)
{
    // One byte is needed for the NUL, so 259 characters still fit and 260 are refused.
    if (name.length >= bench::map_name_size) {
        rlog("! BENCH: map name of %u characters refused (%u at most)", name.length, bench::map_name_size - 1);
        cur_benchmark[0] = 0;
        return;
    }
    memcpy(cur_benchmark, name.text, name.length);
    cur_benchmark[name.length] = 0;
}

u8 run_count(const item& count)
{
    // strtol needs a terminated string, so at most 15 characters of the item are copied. Text that
    // is no number gives 0 and with it the default. The cap is applied before the cast to u8,
    // which would turn 300 into 44.
    char digits[16];
    const u32 length = count.length < sizeof digits - 1 ? count.length : sizeof digits - 1;
    memcpy(digits, count.text, length);
    digits[length] = 0;
    const long runs = strtol(digits, nullptr, 10);
    if (runs <= 0)
        return bench::default_runs;
    return runs > bench::max_runs ? bench::max_runs : u8(runs);
}

float per_second(double count, double seconds)
{
    // With no measured frames the time is 0 too; the test avoids the division and the log shows 0
    // fps.
    return seconds > 0 ? float(count / seconds) : 0.0f;
}

// A run longer than the memory can follow measures the frames it could
// keep; the refusal is logged once, not every frame.
void keep_frame_time(float seconds)
{
    static bool refusal_logged = false;
    if (!delta_frames.push_back(seconds) && !refusal_logged)
        refusal_logged = !grown(false, "benchmark frame times");
}

void start_map()
{
    console()->execute_deferred("server");
    console()->execute_deferred("change_map %s", cur_benchmark);
    // This zero stands among the first four entries of the list, which stop_benchmark leaves out,
    // so it cannot pass for the shortest frame.
    keep_frame_time(0.0f);
    bench_state = bench::state_loading;
}

void on_benchamerk_stoped()
{
    // start_ctrack has already counted the run that just ended. With two runs the counter is 1
    // after the first, which queues another, and 2 after the second, which finishes and raises it
    // to 3.
    if (g_bench_run != g_bench_runs_cnt) {
        console()->execute_deferred("disconnect");
        bench_state = bench::state_start_run;
        return;
    }
    bench_state = s_close_on_finish ? bench::state_quit : bench::state_finished;
    ++g_bench_run;
}

void record_frame_time()
{
    const u64 now = SDL_GetPerformanceCounter();
    // start_ctrack resets last_counter, so the first sample covers the time since the track began
    // and not the loading of the map.
    keep_frame_time(float(double(now - ctrack_box.last_counter) / double(SDL_GetPerformanceFrequency())));
    ctrack_box.last_counter = now;
}

} // namespace

namespace bench {

void read_switches(const char* params)
{
    rlog("Initialize BENCH...\n Detected core params:");
    s_close_on_finish = false;
    const u32 count = sz_item_count(params, ' ');
    for (u32 i = 0; i < count; ++i) {
        const item it = item_at(params, i);
        // A switch that takes a value counts only when another item follows. The loop does not
        // skip that value: the next pass visits it as an item of its own and logs it.
        const bool has_next = i + 1 < count;
        if (has_next && is_switch(it, "-benchmark")) {
            take_map_name(item_at(params, i + 1));
            rlog("[%u]: %s", i, cur_benchmark);
        } else if (has_next && is_switch(it, "-bench_runs")) {
            g_bench_runs_cnt = run_count(item_at(params, i + 1));
        } else {
            rlog("[%u]: %.*s", i, int(it.length), it.text);
        }
        if (is_switch(it, "-close_on_finish"))
            s_close_on_finish = true;
    }
}

str_shared track_name(const char* map)
{
    const char* base = map;
    for (const char* c = map; *c; ++c)
        if (*c == '/' || *c == '\\')
            base = c + 1;
    str_shared name;
    name.sprintf("levels_tracks\\%s_benchmark", base);
    return name;
}

} // namespace bench

void camera_track_box::start_ctrack()
{
    // The state stays state_loading, so run_oa_tests calls again on the next frame until the level
    // exists.
    if (!g_level)
        return;
    const str_shared name = bench::track_name(cur_benchmark);
    camera_manager::precache_track(name, false);
    icamera_track* track =
        g_game && g_game->cameras ? g_game->cameras->play_track(name, true, 0, gtl::weak_ptr<uobject>(), 0, -1)
                                  : nullptr;
    if (track)
        track->on_end_cb(serializable_callback::bind<&camera_track_box::stop_benchmark>(this, 0));
    // The counter, the clock and the state must be set before stop_benchmark is called for a
    // missing track. In the reverse order state_playing would overwrite state_stopped, and no
    // track would be there to end the run.
    ++g_bench_run;
    last_counter = SDL_GetPerformanceCounter();
    bench_state = bench::state_playing;
    if (!track) {
        rlog("! BENCH: no camera track '%s': run %u ends unmeasured", name.c_str(), g_bench_run);
        stop_benchmark();
    }
}

void camera_track_box::stop_benchmark()
{
    const u32 n = delta_frames.size();
    double total = 0;
    u32 frames = 0;
    float longest = 0;
    float shortest = 0;
    // At least nine entries are needed for one to remain: 100 entries give the 92 from index 4 to
    // 95, while eight or fewer leave all the figures at 0.
    if (n > 2 * settle_frames) {
        frames = n - 2 * settle_frames;
        longest = shortest = delta_frames[settle_frames];
        for (u32 i = settle_frames; i < n - settle_frames; ++i) {
            const float frame = delta_frames[i];
            total += frame;
            longest = frame > longest ? frame : longest;
            shortest = frame < shortest ? frame : shortest;
        }
    }
    // The longest frame gives the lowest rate: 0.05 s is logged as min 20 fps, a shortest frame of
    // 0.01 s as max 100 fps.
    rlog("BENCH total time [%f], total frames [%d], average fps [%f], min fps [%f], max fps [%f]", total,
         int(frames), per_second(frames, total), per_second(1, longest), per_second(1, shortest));
    delta_frames.release();
    bench_state = bench::state_stopped;
}

void cengine::prepare_oa_tests()
{
    if (!g_benchmark)
        return;
    bench_state = bench::state_armed;
    benchmark_test = true;
    rlog("BENCH enabled!");
}

void cengine::run_oa_tests()
{
    switch (bench_state) {
    case bench::state_off:
        return;
    case bench::state_quit:
        // Asked again on every call until the video ends; state_off then makes sure that "quit" is
        // queued once.
        if (g_shell_render->is_video_playing())
            return;
        console()->execute_deferred("quit");
        bench_state = bench::state_off;
        return;
    case bench::state_playing:
    case bench::state_stopped:
        // In state_stopped the list has already been released, so this last sample opens the next
        // run's list. Together with the zero from start_map it stays within the four entries left
        // out.
        record_frame_time();
        break;
    default:
        break;
    }
    switch (bench_state) {
    case bench::state_armed:
        bench::read_switches(core.params());
        [[fallthrough]];
    case bench::state_start_run:
        start_map();
        break;
    case bench::state_loading:
        ctrack_box.start_ctrack();
        break;
    case bench::state_stopped:
        on_benchamerk_stoped();
        break;
    default:
        break;
    }
}
