// The sound manager's definition table of 20,000 sources, as "sounds.bin"
// gives it:
//   - create: binding a handle by name (the table's binary search on the
//     interned name and the handle's weak reference), against
//     std::lower_bound over the same sorted names; counter "vs_lower_bound".
//   - load: reading the file into the manager (definitions made, sorted and
//     linked), against a plain walk of the same archive that reads every
//     field into locals; counter "vs_walk".
// Each iteration times both sides alternately by the thread's processor
// time (thread_clock.h); the counters are the least times' ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/sound_metadata_writer.h"
#include "thread_clock.h"

namespace {

constexpr u32 definition_count = 20000;

const vfx::bytes& metadata_file()
{
    static const vfx::bytes file = [] {
        vfx::sound_metadata meta = vfx::sound_metadata::with_presets();
        char name[48];
        for (u32 i = 0; i < definition_count; ++i) {
            std::snprintf(name, sizeof name, "sounds\\kind_%u\\sound_%u", i % 97, i);
            meta.definitions.push_back(vfx::sound_definition::source(name));
        }
        return vfx::sound_metadata_bytes(meta, 0);
    }();
    return file;
}

u_archive_ptr open_file()
{
    const vfx::bytes& file = metadata_file();
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size()))));
}

// The names in a shuffled order of asking.
std::vector<str_shared> queries(const sound_manager& sounds)
{
    std::vector<str_shared> names;
    for (const def_ref& definition : sounds.definitions())
        names.push_back(definition->name);
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    return names;
}

void create_by_name(benchmark::State& state)
{
    sound_manager sounds;
    sounds.load(*open_file(), nullptr);
    const std::vector<str_shared> asked = queries(sounds);
    std::vector<str_shared> sorted = asked;
    std::sort(sorted.begin(), sorted.end());
    usound::sound handle;
    bench::paired_times times;
    u64 found = 0;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            for (const str_shared& name : asked) {
                sounds.create(handle, name);
                found += handle.definition.get() != nullptr;
            }
        });
        const double peer = bench::thread_time([&] {
            for (const str_shared& name : asked) {
                const auto at = std::lower_bound(sorted.begin(), sorted.end(), name);
                found += at != sorted.end() && *at == name;
            }
        });
        times.add(ours, peer);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(s64(state.iterations()) * s64(asked.size()));
    state.counters["vs_lower_bound"] = times.ratio();
}

// The fields of every element read into locals, as a reader that keeps
// nothing would.
u64 walk(u_archive& in)
{
    u64 sum = 0;
    if (u_archive_ptr presets = in.do_r_section(0, "sound_source_type_preset"))
        for (u32 i = 0; i < source_type_preset_count; ++i)
            if (u_archive_ptr preset = presets->do_r_section(0, source_type_preset_token[i].name)) {
                source_type fields;
                fields.load(*preset);
                sum += fields.packed;
            }
    auto rows = in.r_array(0, "sound_params", "rec_%04d");
    for (auto* row = rows ? rows->next() : nullptr; row && *row; row = rows->next()) {
        u_archive& r = **row;
        sum += r.r_u32(0, "type");
        sum += r.r_str_borrowed(0, "name").size();
        sum += r.r_bool(0, "localizable") + r.r_bool(0, "sub_titles") + r.r_u8(0, "sub_radius");
        sum += r.r_u8(0, "spl_override") + u64(r.r_fp32(0, "nonpos_volume"));
        sum += r.r_bool(0, "nonpos_hdr") + r.r_bool(0, "using_as_looped") + r.r_u32(0, "type_preset");
        sum += r.r_u16(0, "rms_peak") + r.r_u16(0, "rms_begin") + r.r_u8(0, "num_channels");
        sum += r.r_u32(0, "bytes_total");
    }
    return sum;
}

void load_file(benchmark::State& state)
{
    bench::paired_times times;
    u64 sum = 0;
    for (auto _ : state) {
        u_archive_ptr ours_in = open_file();
        u_archive_ptr peer_in = open_file();
        sound_manager sounds;
        const double ours = bench::thread_time([&] { sounds.load(*ours_in, nullptr); });
        const double peer = bench::thread_time([&] { sum += walk(*peer_in); });
        sum += sounds.definitions().size();
        times.add(ours, peer);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(s64(state.iterations()) * definition_count);
    state.counters["vs_walk"] = times.ratio();
}

BENCHMARK(create_by_name)->Unit(benchmark::kMicrosecond);
BENCHMARK(load_file)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
