#pragma once
// The benchmark: "-benchmark <map>" (or "-openautomate") loads the map,
// flies its benchmark camera track, times every frame of the flight and
// logs one "BENCH" line per run; it runs the flight "-bench_runs" times
// (2 by default, 100 at most), then stays on the HUD's results or, with
// "-close_on_finish", quits once no video plays.
//
// A small state machine stepped by cengine::run_oa_tests at the top of every
// serial frame half (main thread):
//
//   0 off    1 armed: read the switches, then 3 in the same frame
//   3 start a run: "server", "change_map <map>"      4 wait for the level,
//   then play its track "levels_tracks\<name>_benchmark"   5 track playing:
//   time frames   6 track ended: next run ("disconnect", 3) or finish
//   7 finished    8 finished, quit once no video plays
//
// A map without that track cannot be measured: its run ends at once with a
// "!" line and an empty BENCH line, so the runs still follow each other and
// the benchmark ends.
//
// Everything here belongs to the main thread, except stop_benchmark, which
// the track calls when it ends (in the game half, while the main thread
// waits for it).

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace bench {

enum e_state : s32 {
    state_off = 0,
    state_armed = 1,
    state_start_run = 3,
    state_loading = 4,
    state_playing = 5,
    state_stopped = 6,
    state_finished = 7,
    state_quit = 8,
};

// Room of cur_benchmark, NUL included.
inline constexpr u32 map_name_size = 260;
inline constexpr u8 default_runs = 2;
inline constexpr u8 max_runs = 100;

// The step of state 1: takes the map name after "-benchmark", the run
// count after "-bench_runs" (0 or none: 2; above 100: 100) and whether
// "-close_on_finish" is given from the lower-case parameter text, logging
// the items. A map name that does not fit cur_benchmark is refused (logged):
// a cut name would name another map.
void read_switches(const char* params);

// "levels_tracks\" + the map name after its last '/' or '\' + "_benchmark".
str_shared track_name(const char* map);

} // namespace bench

// The machine's state (bench::e_state).
extern s32 bench_state;
// Runs started so far; one more than the run count once all are done.
extern u8 g_bench_run;
extern u8 g_bench_runs_cnt;
extern char cur_benchmark[bench::map_name_size];
// Frame times of the current run, in seconds.
extern u_vector32<float> delta_frames;

class camera_track_box {
public:
    // State 4: once a level exists, plays its benchmark track and starts
    // timing (state 5).
    void start_ctrack();
    // The track's end: logs the run's BENCH line from its frame times
    // without the first and last four, forgets them; state 6. Registered as
    // "camera_track_box:stop_benchmark".
    void stop_benchmark();

    // The performance counter at the last timed frame.
    u64 last_counter = 0;
};

extern camera_track_box ctrack_box;
