// Benchmark mode reads its map name and run count from the parameter text,
// which comes from the command line: any printable bytes, up to 4,096
// characters. The map name must stay within its field and the run count
// within 1 to 100, whatever the items are; the HUD's results file name
// ("-output_file") stays within its buffer and is empty when refused.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/u_core.h"
#include "game/hud/hud_benchmark.h"
#include "vEdiroz/engine/benchmark.h"
#include "fuzz_target.h"

FUZZ_TARGET(bench_switches)(const uint8_t* data, size_t size)
{
    if (size >= u_core::params_size)
        return 0;
    // The parameter text never holds a NUL before its end.
    const std::string params(reinterpret_cast<const char*>(data), size);
    if (params.find('\0') != std::string::npos)
        return 0;
    bench::read_switches(params.c_str());
    if (std::memchr(cur_benchmark, 0, sizeof cur_benchmark) == nullptr)
        std::abort();
    if (g_bench_runs_cnt < 1 || g_bench_runs_cnt > bench::max_runs)
        std::abort();
    bench::track_name(cur_benchmark);
    char path[hud_bench::path_size];
    const bool named = hud_bench::results_file(params.c_str(), path);
    if (std::memchr(path, 0, sizeof path) == nullptr || named != (path[0] != 0))
        std::abort();
    return 0;
}
