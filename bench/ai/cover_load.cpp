// A level's covers loaded from their files' bytes, as on_load_level reads
// them once the files are open: the level cover file of 2,000 covers and
// 4,000 links and the human combat cover file of 500 covers (its records
// and index), against a plain loop reading the same bytes into vectors:
// the level file word by word, the human combat covers record by record.
// The counter "ratio" is ours over the peer's (least times of the runs).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "thread_clock.h"

namespace {

struct level_bytes {
    level_bytes()
    {
        const cover_files::level_spec level = cover_files::row_level(2000, 4000);
        std::vector<u16> combat;
        for (u16 i = 0; i < 500; ++i)
            combat.push_back(u16(i * 4));
        covers = cover_files::level_file(level);
        human_combat = cover_files::human_combat_file(level, combat);
    }
    std::vector<u8> covers;
    std::vector<u8> human_combat;
};

void ours(const level_bytes& files)
{
    ucover::manager& m = *ucover_manager;
    m.unload_dynamic();
    m.load_level_file(files.covers.data(), u32(files.covers.size()));
    m.load_human_combat_covers(files.human_combat.data(), u32(files.human_combat.size()));
    benchmark::DoNotOptimize(m.hcc_index.data());
}

void plain(const level_bytes& files)
{
    std::vector<u32> words(files.covers.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        std::memcpy(&words[i], files.covers.data() + i * 4, 4);
    u32 count;
    std::memcpy(&count, files.human_combat.data() + 4, 4);
    std::vector<ucover::human_combat_cover> records(count);
    std::vector<ucover::hcc_index_entry> index(count);
    const u8* at = files.human_combat.data() + 8;
    for (u32 i = 0; i < count; ++i, at += sizeof(ucover::human_combat_cover))
        std::memcpy(&records[i], at, sizeof(ucover::human_combat_cover));
    for (u32 i = 0; i < count; ++i, at += sizeof(ucover::hcc_index_entry))
        std::memcpy(&index[i], at, sizeof(ucover::hcc_index_entry));
    benchmark::DoNotOptimize(words.data());
    benchmark::DoNotOptimize(records.data());
    benchmark::DoNotOptimize(index.data());
}

void cover_load(benchmark::State& state)
{
    const level_bytes files;
    bench::paired_times times;
    for (auto _ : state) {
        const double mine = bench::wall_time([&] { ours(files); });
        const double theirs = bench::wall_time([&] { plain(files); });
        times.add(mine, theirs);
    }
    ucover::manager& m = *ucover_manager;
    state.counters["covers"] = double(m.covers.size());
    state.counters["links"] = double(m.links.size());
    state.counters["hccs"] = double(m.hccs.size());
    state.counters["ratio"] = times.ratio();
    m.unload_dynamic();
}
BENCHMARK(cover_load)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
