// A body carrying 24 items, its inventory's queries against a plain loop,
// in the same run:
//   ours  inventory::how_much of a 25th item (the slot's space summed over
//         the body's children), get_item_sdata_key of the last kind and
//         inventory_item_object::update_item_xform of each carried item
//   loop  the same sums, the same search and one matrix product each over
//         a flat array of the same items
// and, as the movement and the HUD ask every frame of the player's
// inventory on a player body carrying the same 24 items with one in the
// hands:
//   ours  inventory_player::active_item_mt, busy(1, 1) and units_count of
//         slot 3 with all set
//   loop  the item of the hand slot, its busy answer and the units of
//         slot 3 over a flat array of the same items
// Each iteration times both in the thread's processor time; the counter
// "vs_loop" is ours' least time over the loop's (aim: at most 2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/math/matrix4.h"
#include "game/items/inventory.h"
#include "game/items/inventory_item_object.h"
#include "game/items/inventory_player.h"
#include "game/npc/human/net_human.h"
#include "game/player/player_new.h"
#include "objects/spawning/uobject_t.h"
#include "objects/base/human.h"
#include "objects/base/parent_context.h"
#include "thread_clock.h"

namespace {

using bench::thread_time;
using object_ref = gtl::weak_ptr<uobject>;

constexpr u32 item_count = 24;
constexpr u32 kinds = 6;

class bench_item final : public inventory_item_object {};
class bench_body final : public net_human {};

using item_list = std::vector<gtl::intrusive_ptr<bench_item>>;

// Records of `record_count` kinds (slots 0 to 3 in turn), and the body's
// item_count items of the first `kinds` of them, carried by `body`.
void carry_items(inventory_item_object::static_params* records, u32 record_count, uobject& body, item_list& items)
{
    for (u32 k = 0; k < record_count; ++k) {
        records[k].slot = k % 4;
        records[k].slot_max_num = 0xFFFFFFFF;
        records[k].info.static_id = k;
    }
    for (u32 i = 0; i < item_count; ++i) {
        gtl::intrusive_ptr<bench_item> item = new bench_item;
        item->params = &records[i % kinds];
        item->slot = records[i % kinds].slot;
        (void)item->set_parent(object_ref(&body), parent_context{});
        items.push_back(item);
    }
}

struct scene {
    scene()
    {
        body = new bench_body;
        body->xform.c = {1, 2, 3, 1};
        carry_items(records, kinds + 1, *body, items);
        offered = new bench_item;
        offered->params = &records[kinds];
        offered->slot = 1;
        carried = std::make_unique<inventory>(body.get());
    }
    ~scene()
    {
        carried.reset();
        for (auto& item : items)
            (void)item->set_parent(object_ref(), parent_context{});
    }
    inventory_item_object::static_params records[kinds + 1];
    gtl::intrusive_ptr<bench_body> body;
    item_list items;
    gtl::intrusive_ptr<bench_item> offered;
    std::unique_ptr<inventory> carried;
};

float ours(scene& s)
{
    float sum = float(s.carried->how_much(s.offered.get(), 1, 0, 0, nullptr).amount & 0xFF);
    sum += s.carried->get_item_sdata_key(int(kinds - 1), 0) ? 1.0f : 0.0f;
    for (auto& item : s.items) {
        _matrix out = item->xform;
        item->update_item_xform(out);
        sum += out.c.x;
    }
    return sum;
}

float loop(const scene& s)
{
    float space = 0;
    for (const auto& item : s.items)
        if (item->slot == s.offered->slot && item->useful())
            space += item->inventory_space();
    float sum = float((0xFFFFFFFFu - u32(space)) & 0xFF);
    for (const auto& item : s.items)
        if (item->params->info.static_id == kinds - 1) {
            sum += 1;
            break;
        }
    const _matrix& holder = s.body->xform;
    for (const auto& item : s.items) {
        const _matrix out = matrix4::mul(item->xform, holder);
        sum += out.c.x;
    }
    return sum;
}

void inventory_queries_vs_loop(benchmark::State& state)
{
    scene s;
    double least_ours = 1e9, least_loop = 1e9;
    for (auto _ : state) {
        least_ours = std::min(least_ours, thread_time([&] { benchmark::DoNotOptimize(ours(s)); }));
        least_loop = std::min(least_loop, thread_time([&] { benchmark::DoNotOptimize(loop(s)); }));
    }
    if (s.carried->how_much(s.offered.get(), 1, 0, 0, nullptr).slot != 1)
        state.SkipWithError("the offered item found no slot");
    state.counters["vs_loop"] = least_ours / least_loop;
}

// The player body of the frame queries: the same items, the one of slot 2
// in the hands.
struct player_scene {
    using body_type = uobject_t<player_new, 0, 25>;
    player_scene()
    {
        body = new body_type;
        body->init_control();
        carry_items(records, kinds, *body, items);
        carried = static_cast<inventory_player*>(body->player_inventory());
        (void)carried->select_slot(eslot::primary_1);
    }
    ~player_scene()
    {
        for (auto& item : items)
            (void)item->set_parent(object_ref(), parent_context{});
        body->deinit_control();
    }
    inventory_item_object::static_params records[kinds];
    gtl::intrusive_ptr<body_type> body;
    item_list items;
    inventory_player* carried = nullptr;
};

u32 ours_frame(const player_scene& s)
{
    const inventory_item* held = s.carried->active_item_mt(0);
    u32 sum = held ? 1 : 0;
    sum += s.carried->busy(1, 1) ? 2 : 0;
    return sum + s.carried->units_count(u32(eslot::grenade), 1, 0);
}

u32 loop_frame(const player_scene& s)
{
    const bench_item* held = nullptr;
    for (const auto& item : s.items)
        if (item->slot == eslot::primary_1 && item->useful())
            held = item.get();
    u32 sum = held ? 1 : 0;
    sum += held && !held->useful() ? 2 : 0;
    for (const auto& item : s.items)
        if (item->slot == eslot::grenade && item->useful())
            sum += item->units();
    return sum;
}

void player_frame_queries_vs_loop(benchmark::State& state)
{
    player_scene s;
    double least_ours = 1e9, least_loop = 1e9;
    for (auto _ : state) {
        least_ours = std::min(least_ours, thread_time([&] { benchmark::DoNotOptimize(ours_frame(s)); }));
        least_loop = std::min(least_loop, thread_time([&] { benchmark::DoNotOptimize(loop_frame(s)); }));
    }
    if (ours_frame(s) != loop_frame(s))
        state.SkipWithError("the inventory's answers differ from the loop's");
    state.counters["vs_loop"] = least_ours / least_loop;
}

} // namespace

BENCHMARK(player_frame_queries_vs_loop)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(inventory_queries_vs_loop)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK_MAIN();
