// The weapon widget's per-frame step while closed against a plain loop, in
// the same run:
//   widget  cui_weapon::update: three weapon slots' fades and rounds, eight
//           ammunition kinds' counts, the loaded kind and the selection
//   loop    the same inventory questions (three slots' items, eight kinds'
//           items and counts, the money, the item in the hands) in a plain
//           loop that keeps nothing
// 10,000 frames per iteration; the counter "vs_loop" is the widget's least
// time over the loop's (aim: at most 1.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "game/hud/weapon_widget/cui_weapon.h"
#include "game/items/inventory.h"
#include "game_data/hud_config_writer.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/inventory_item.h"

namespace {

// Times 10,000 cui_weapon updates against a loop that puts the same questions to the same
// inventory object. The stub item, pack and player answer from fixed data, so neither side sees
// the inventory change between frames. load_widget fills the widget through an archive built in
// memory, the slots are set up once before timing, and widget_pass and loop_pass then run in turn
// in each iteration. The number of kinds and the keys from 100 on are shared by the pack, the
// widget's records and the loop, so they have to change together.
constexpr u32 frames = 10000;
constexpr u32 kinds = 8;

class bench_item final : public inventory_item {
public:
    // The defaults make the type default-constructible, which the boxes array needs before
    // bench_pack's constructor assigns its kinds.
    bench_item(u32 slot = 22, u32 type = not_ammo) : m_slot(slot), m_type(type) {}
    bool can_take() const override { return true; }
    u32 units() const override { return 0; }
    u32 item_slot() const override { return m_slot; }
    u32 ammo_type() const override { return m_type; }

private:
    u32 m_slot, m_type;
};

// Three weapons in slots 1, 2 and 16; eight ammunition kinds, keys 100 on.
class bench_pack final : public inventory {
public:
    bench_pack()
    {
        for (u32 i = 0; i < kinds; ++i)
            boxes[i] = bench_item(22, i);
    }
    inventory_item* get_item(u32 slot, int) const override
    {
        for (const bench_item& weapon : weapons)
            if (weapon.item_slot() == slot)
                return const_cast<bench_item*>(&weapon);
        return nullptr;
    }
    inventory_item* get_item_sdata_key(int key, int) const override
    {
        // The unsigned subtraction folds both bounds into one test: key 107 gives 7 and finds a
        // box, while key 99 wraps to 4294967295 and yields null like any key past the range.
        const u32 i = u32(key) - 100;
        return i < kinds ? const_cast<bench_item*>(&boxes[i]) : nullptr;
    }
    // Derived from the key so that the kinds' counts differ: 300 for key 100 up to 321 for key
    // 107.
    u32 ammo_count(int key, int, const inventory_item*) const override { return u32(key) * 3; }
    u32 money() const override { return 77; }
    // The same object that get_item returns for slot 2, so the item in the hands is also a slotted
    // weapon.
    inventory_item* active_item(int, int, int) const override { return const_cast<bench_item*>(&weapons[1]); }

    bench_item weapons[3] = {bench_item(1), bench_item(2), bench_item(16)};
    bench_item boxes[kinds];
};

class bench_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<bench_pack*>(&items); }
    bench_pack items;
};

void load_widget(cui_weapon& widget)
{
    vfx::hud_weapon_widget fields = vfx::demo_weapon_widget();
    fields.ammo_ribbon.slots.clear();
    // The last value is the key that get_item_sdata_key resolves, so record i leads to boxes[i].
    for (u32 i = 0; i < kinds; ++i)
        fields.ammo_ribbon.slots.push_back({u8(i), u8(i), 100 + i});
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_weapon_widget(out, fields); });
    // The reader is given a pointer into bytes, which is declared first and therefore destroyed
    // after the archive.
    u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    if (in)
        widget.load(*in);
}

// The player must be a cplayer, since the cast's result is used unchecked. If no box reports
// is_money, a frame adds 3 + 1 + 77 + 2484 = 2565, so 10,000 frames reach 25,650,000 and fit in a
// u32.
u32 loop_pass(const human* player)
{
    u32 sum = 0;
    const cplayer* part = const_cast<human*>(player)->dcast_cplayer();
    const inventory& items = *part->player_inventory();
    for (u32 frame = 0; frame < frames; ++frame) {
        for (u32 slot : {1u, 2u, 16u})
            sum += items.get_item(slot, 0) != nullptr;
        sum += items.active_item(1, 0, 0) != nullptr;
        sum += items.money();
        for (u32 i = 0; i < kinds; ++i)
            if (const inventory_item* box = items.get_item_sdata_key(s32(100 + i), 0))
                sum += box->is_money() ? items.money() : items.ammo_count(s32(100 + i), 0, nullptr);
        // Makes the sum observable in each frame, so the compiler cannot fold the frames into one
        // multiplication.
        benchmark::DoNotOptimize(sum);
    }
    return sum;
}

// Returns the last kind's count so that the caller has a result of the updates to hand to
// DoNotOptimize.
u32 widget_pass(cui_weapon& widget, human* player)
{
    for (u32 frame = 0; frame < frames; ++frame)
        widget.update(player);
    return widget.ammunition().slots[kinds - 1].count;
}

// Drops whatever work returns, so a caller has to consume its result inside the lambda.
double seconds_of(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void widget_vs_loop(benchmark::State& state)
{
    gtl::intrusive_ptr<bench_player> player(new bench_player);
    // Declared before the widget, which receives its address, so that it outlives it.
    bool map_popup = false;
    cui_weapon widget(nullptr, &map_popup);
    load_widget(widget);
    widget.update_slots(player.get(), 1);
    widget.ammunition().update_slots(&widget, player.get());
    // Starting values far above a real sample, so the first iteration replaces both.
    double least_widget = 1e9, least_loop = 1e9;
    for (auto _ : state) {
        const double spent = seconds_of([&] { benchmark::DoNotOptimize(widget_pass(widget, player.get())); });
        least_widget = std::min(least_widget, spent);
        least_loop = std::min(least_loop, seconds_of([&] { benchmark::DoNotOptimize(loop_pass(player.get())); }));
        // Reports the widget's time alone; the loop shows up just in the counter.
        state.SetIterationTime(spent);
    }
    state.counters["vs_loop"] = least_widget / least_loop;
}

} // namespace

// The fixed 30 iterations give both minima the same number of samples.
BENCHMARK(widget_vs_loop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_MAIN();
