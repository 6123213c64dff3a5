// Writing and reading a 16 MiB archive of typical entity records, untagged
// (options 0x10, as the carried-over player and clones are stored) and with
// a string table (0x34, as game saves are), against memcpy of the same
// bytes. Each iteration times the archive work (the reported time) and a
// memcpy of the archive's bytes; the counter "vs_memcpy" is archive time /
// memcpy time, the least of each over the iterations by the thread's
// processor time (thread_clock.h), and "share_of_memcpy" its inverse, the
// archive's speed as a share of memcpy's.
// The reads borrow each record's class name, as a loader that looks the
// class up does; the "_kept" reads take a handle of their own, as one that
// stores the name does. The records are read and written through
// record_array_reader and record_array_writer, as the hot loaders and
// savers do; the "_fields" runs go field by field through the archive.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/archive/archive_record.h"
#include "core/archive/u_archive.h"
#include "thread_clock.h"

namespace {

constexpr size_t target_bytes = 16u << 20;

using bench::thread_time;

// A few dozen class names recur across the records, as in a level.
const std::vector<str_shared>& class_names()
{
    static const std::vector<str_shared> names = [] {
        std::vector<str_shared> made;
        char text[32];
        for (u32 i = 0; i < 48; ++i) {
            snprintf(text, sizeof(text), "object_class_%02u", i);
            made.push_back(str_shared(text));
        }
        return made;
    }();
    return names;
}

// The fields of a record, written through a record_writer (the hot savers)
// or field by field through the archive (Out = u_archive). Inlined, so that
// the record stays in the function that walks the array (archive_record.h).
template <class Out>
[[gnu::always_inline]] inline void save_fields(Out& out, u32 i, const str_shared& name)
{
    out.w_u16(0, "id", "u16", u16(i));
    out.w_str(0, "class", "stringz", name);
    out.w_vec3f(0, "position", "vec3f", {float(i), 2.0f, -float(i)});
    out.w_ang3f(0, "angles", "ang3f", {0.1f, 0.2f, 0.3f});
    out.w_flags32(0, "flags", "flags32", i * 2654435761u);
    out.w_fp32(0, "health", "fp32", 100.0f);
    out.w_bool(0, "active", "bool", (i & 1) != 0);
    out.w_entity_link(0, "owner", "entity_link, uobject_link", u16(i * 7));
}

// A loader that looks the class name up borrows it; one that keeps it in
// the object takes a handle of its own (two locked atomics).
template <bool Keep, class In>
[[gnu::always_inline]] inline u32 load_fields(In& in)
{
    u32 sum = in.r_u16(0, "id");
    if constexpr (Keep)
        sum += in.r_str(0, "class").size();
    else
        sum += in.r_str_borrowed(0, "class").size();
    sum += u32(in.r_vec3f(0, "position").x);
    sum += u32(in.r_ang3f(0, "angles").z);
    sum += in.r_flags32(0, "flags");
    sum += u32(in.r_fp32(0, "health"));
    sum += in.r_bool(0, "active");
    sum += in.r_entity_link(0, "owner").id;
    return sum;
}

// Records in an in-place array: 53 bytes each untagged, so about 16 MiB.
u32 record_count()
{
    return u32(target_bytes / 53);
}

template <bool Record>
void save_all(const gtl::intrusive_ptr<vfs::istorage>& storage, u8 options, u32 count)
{
    u_archive_ptr out = create_u_archive_stream(storage, options);
    auto rows = out->w_array(0, "entities", nullptr, count);
    const str_shared* names = class_names().data();
    const u32 name_count = class_names().size();
    auto next_name = [&](u32 name) { return name + 1 == name_count ? 0 : name + 1; };
    if constexpr (Record) {
        record_array_writer records(*rows);
        for (u32 i = 0, name = 0; i < count; ++i, name = next_name(name))
            save_fields(*records.next(), i, names[name]);
    } else {
        for (u32 i = 0, name = 0; i < count; ++i, name = next_name(name))
            save_fields(**rows->next(), i, names[name]);
    }
}

template <bool Record, bool Keep>
u32 load_all(const gtl::intrusive_ptr<vfs::ireader>& reader)
{
    u_archive_ptr in = create_u_archive_stream(reader);
    u32 sum = 0;
    auto rows = in->r_array(0, "entities", nullptr);
    if (!rows)
        return sum;
    if constexpr (Record) {
        for (record_array_reader records(*rows); record_reader* rec = records.next();)
            sum += load_fields<Keep>(*rec);
    } else {
        for (auto* row = rows->next(); *row; row = rows->next())
            sum += load_fields<Keep>(**row);
    }
    return sum;
}

void report(benchmark::State& state, const bench::paired_times& times, size_t bytes)
{
    state.SetBytesProcessed(s64(state.iterations()) * s64(bytes));
    state.counters["vs_memcpy"] = times.ratio();
    state.counters["share_of_memcpy"] = 1 / times.ratio();
    state.counters["MiB"] = double(bytes) / double(1 << 20);
}

template <bool Record>
void write_archive(benchmark::State& state, u8 options)
{
    const u32 count = record_count();
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    save_all<Record>(storage, options, count);
    const size_t bytes = size_t(storage->size());
    std::vector<u8> copy(bytes);
    bench::paired_times times;
    for (auto _ : state) {
        storage->reset();
        const double archive_time = thread_time([&] { save_all<Record>(storage, options, count); });
        benchmark::DoNotOptimize(storage->begin());
        state.PauseTiming();
        times.add(archive_time, thread_time([&] { memcpy(copy.data(), storage->begin(), bytes); }));
        benchmark::DoNotOptimize(copy.data());
        state.ResumeTiming();
    }
    report(state, times, bytes);
}

template <bool Record, bool Keep>
void read_archive(benchmark::State& state, u8 options)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    save_all<Record>(storage, options, record_count());
    const size_t bytes = size_t(storage->size());
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(storage->begin(), storage->size()));
    std::vector<u8> copy(bytes);
    bench::paired_times times;
    for (auto _ : state) {
        u32 sum = 0;
        const double archive_time = thread_time([&] { sum = load_all<Record, Keep>(reader); });
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        times.add(archive_time, thread_time([&] { memcpy(copy.data(), storage->begin(), bytes); }));
        benchmark::DoNotOptimize(copy.data());
        state.ResumeTiming();
    }
    report(state, times, bytes);
}

void BM_archive_write_untagged(benchmark::State& state) { write_archive<true>(state, 0x10); }
void BM_archive_write_string_table(benchmark::State& state) { write_archive<true>(state, 0x34); }
void BM_archive_read_untagged(benchmark::State& state) { read_archive<true, false>(state, 0x10); }
void BM_archive_read_string_table(benchmark::State& state) { read_archive<true, false>(state, 0x34); }
void BM_archive_read_untagged_kept(benchmark::State& state) { read_archive<true, true>(state, 0x10); }
void BM_archive_read_string_table_kept(benchmark::State& state) { read_archive<true, true>(state, 0x34); }
// The same records field by field through the archive.
void BM_archive_fields_write_untagged(benchmark::State& state) { write_archive<false>(state, 0x10); }
void BM_archive_fields_write_string_table(benchmark::State& state) { write_archive<false>(state, 0x34); }
void BM_archive_fields_read_untagged(benchmark::State& state) { read_archive<false, false>(state, 0x10); }
void BM_archive_fields_read_string_table(benchmark::State& state) { read_archive<false, false>(state, 0x34); }

} // namespace

BENCHMARK(BM_archive_write_untagged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_archive_write_string_table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_archive_read_untagged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_archive_read_string_table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_archive_read_untagged_kept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_archive_read_string_table_kept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_archive_fields_write_untagged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_archive_fields_write_string_table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_archive_fields_read_untagged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_archive_fields_read_string_table)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
