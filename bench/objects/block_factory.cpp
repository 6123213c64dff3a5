// Block factories on a level load's path: making the 200 blocks of a shared
// script with their construction defaults (object_instance) and cloning
// each for another owner (clone_instance), then deleting both, against a
// plain loop that allocates structs of the same sizes, fills the first with
// zeros, copies it into the second and frees both. The script's blocks are
// 200 registered types taken evenly over the registry. "ratio" is ours over
// the loop's time in the same run (aim: at most 2).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory/u_memory.h"
#include "objects/vs/vs_block.h"
#include "objects/vs/vs_object_factory.h"
#include "vs_blocks/vs_register.h"

namespace {

constexpr u32 script_blocks = 200;

using manager = visual::object_manager_i<vs::block>;

template <class Body>
double seconds_of(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The shared script's managers and the heap sizes of their blocks.
struct script {
    std::vector<const manager*> managers;
    std::vector<size_t> sizes;
};

script shared_script()
{
    script made;
    const u_vector<u32>& ids = vs_object_factory().ids();
    for (u32 i = 0; i < script_blocks; ++i) {
        const manager* each = vs_object_factory().find(ids[i * ids.size() / script_blocks]);
        vs::block* sample = each->object_instance();
        made.managers.push_back(each);
        made.sizes.push_back(memory().mblock_size(sample, 0));
        delete sample;
    }
    return made;
}

void make_and_clone_200(benchmark::State& state)
{
    vs_register();
    const script blocks = shared_script();
    std::vector<vs::block*> made(script_blocks), copies(script_blocks);
    std::vector<void*> plain(script_blocks), plain_copies(script_blocks);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += seconds_of([&] {
            for (u32 i = 0; i < script_blocks; ++i)
                made[i] = blocks.managers[i]->object_instance();
            for (u32 i = 0; i < script_blocks; ++i)
                copies[i] = blocks.managers[i]->clone_instance(made[i]);
            for (u32 i = 0; i < script_blocks; ++i) {
                delete copies[i];
                delete made[i];
            }
        });
        peer += seconds_of([&] {
            for (u32 i = 0; i < script_blocks; ++i) {
                plain[i] = std::malloc(blocks.sizes[i]);
                std::memset(plain[i], 0, blocks.sizes[i]);
            }
            for (u32 i = 0; i < script_blocks; ++i) {
                plain_copies[i] = std::malloc(blocks.sizes[i]);
                std::memcpy(plain_copies[i], plain[i], blocks.sizes[i]);
            }
            benchmark::DoNotOptimize(plain_copies.data());
            benchmark::ClobberMemory();
            for (u32 i = 0; i < script_blocks; ++i) {
                std::free(plain_copies[i]);
                std::free(plain[i]);
            }
        });
    }
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.SetItemsProcessed(state.iterations() * script_blocks);
    vs_object_factory_destroy();
}

} // namespace

BENCHMARK(make_and_clone_200);

BENCHMARK_MAIN();
