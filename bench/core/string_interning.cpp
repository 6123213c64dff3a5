// Interning names into the string table (str_shared) against inserting the
// same names into a std::unordered_set<std::string>.
//
// "distinct": N names never seen before in the iteration (the table makes a
// node for each; they are released and collected between iterations).
// "repeated": N dockings of 64 names already interned (the common case:
// looking a name up again). "ratio" is the table's time over the set's
// for the same work (below 1: the table is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/containers/u_vector.h"
#include "core/memory/u_memory.h"
#include "core/strings/str_shared.h"

namespace {

std::vector<std::string> make_names(size_t count, const char* pattern)
{
    std::vector<std::string> names(count);
    char buffer[64];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(buffer, sizeof buffer, pattern, unsigned(i * 2654435761u), unsigned(i));
        names[i] = buffer;
    }
    return names;
}

const char* const distinct_pattern = "objects/props/crate_%08x_%u";
const char* const repeated_pattern = "actors/npc/soldier_%08x_%u";
constexpr size_t repeated_pool = 64;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Docks every name once, holding the handles; returns the time taken.
double dock_all(const std::vector<std::string>& names, u_vector32<str_shared>& held)
{
    auto start = std::chrono::steady_clock::now();
    for (const std::string& name : names)
        (void)held.push_back(str_shared(name.c_str(), u32(name.size()), 0));  // a 32-bit count holds them all
    return seconds_since(start);
}

double insert_all(const std::vector<std::string>& names, std::unordered_set<std::string>& set)
{
    auto start = std::chrono::steady_clock::now();
    for (const std::string& name : names)
        set.insert(name);
    return seconds_since(start);
}

void report(benchmark::State& state, double table_seconds, double set_seconds)
{
    state.counters["ratio"] = set_seconds > 0 ? table_seconds / set_seconds : 0;
    state.SetItemsProcessed(s64(state.iterations()) * state.range(0));
}

void intern_distinct(benchmark::State& state)
{
    memory();
    const auto names = make_names(size_t(state.range(0)), distinct_pattern);
    double table_seconds = 0, set_seconds = 0;
    for (auto _ : state) {
        u_vector32<str_shared> held;
        std::unordered_set<std::string> set;
        double table = dock_all(names, held);
        double hashed = insert_all(names, set);
        state.SetIterationTime(table);
        table_seconds += table;
        set_seconds += hashed;
        held.release();
        g_string_container->clean();
    }
    report(state, table_seconds, set_seconds);
}

void intern_repeated(benchmark::State& state)
{
    memory();
    const auto pool = make_names(repeated_pool, repeated_pattern);
    std::vector<std::string> names;
    for (s64 i = 0; i < state.range(0); ++i)
        names.push_back(pool[size_t(i) % repeated_pool]);
    u_vector32<str_shared> keep;  // the names stay interned, as names do in a level
    dock_all(pool, keep);
    std::unordered_set<std::string> set(pool.begin(), pool.end());

    double table_seconds = 0, set_seconds = 0;
    for (auto _ : state) {
        u_vector32<str_shared> held;
        held.reserve(u32(names.size()));
        double table = dock_all(names, held);
        double hashed = insert_all(names, set);
        state.SetIterationTime(table);
        table_seconds += table;
        set_seconds += hashed;
    }
    report(state, table_seconds, set_seconds);
}

} // namespace

BENCHMARK(intern_distinct)->Arg(1000)->Arg(20000)->UseManualTime();
BENCHMARK(intern_repeated)->Arg(1000)->Arg(20000)->UseManualTime();

BENCHMARK_MAIN();
