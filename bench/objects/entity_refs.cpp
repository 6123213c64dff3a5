// Run-time entity references against a plain loop, in the same run.
//
// A graph of 64 references: the five player-item blocks in turn (hands,
// knife, torch, heap, wrist timer), every sixth block an active-weapon
// reference, each with its "player" or "npc" output linked to an entity
// reference naming the player by its id. One pass asks each block for its
// target (get_target_entity), as a graph does at each activation: the
// named player through the registry, whether it lives and is a player, and
// the link it holds or the weapon its inventory holds active. The peer
// reads the same 64 links from the player directly (the carried item's
// weak reference, the active item's object). "refs_over_loop" is the
// references' least processor time over the loop's (aim: at most 1.5), the
// two timed alternately (bench::paired_times).

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench_level.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_server.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/vs_core.h"
#include "thread_clock.h"
#include "vEdiroz/game/inventory_item.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/refs/item_refs.h"

namespace {

constexpr u32 references = 64;
constexpr u16 player_id = 100;

class bench_weapon : public weapon {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
};
using weapon_object = uobject_t<bench_weapon, 1, 25>;

// Holds one item active.
class held_inventory final : public inventory {
public:
    inventory_item* active_item_mt(int) const override { return held; }
    inventory_item* held = nullptr;
};

class bench_player : public cplayer {
public:
    ::inventory* player_inventory() const override { return carried; }
    held_inventory* carried = nullptr;
};
using player_object = uobject_t<bench_player, 0, 25>;

// The wrist timer outside the survival game is the plain timer link.
constexpr cplayer::link_kind item_kinds[] = {cplayer::hands, cplayer::knife, cplayer::torch, cplayer::heap,
                                             cplayer::timer};

struct world {
    world() : graph(nullptr)
    {
        previous_entities = std::exchange(g_entities, &registry);
        previous_level = std::exchange(g_level, &level);
        player = new player_object;
        player->health = 1;
        player->carried = &items;
        (void)registry.e_register(player.get(), player_id);
        for (u16 i = 0; i < cplayer::link_count; ++i) {
            gtl::intrusive_ptr<uobject> item(new uobject);
            (void)registry.e_register(item.get(), u16(200 + i));
            player->links[i].object = gtl::weak_ptr<uobject>(item.get());
            player->links[i].id = u16(200 + i);
            kept.push_back(item);
        }
        rifle = new weapon_object;
        rifle->health = 1;
        (void)registry.e_register(rifle.get(), 300);
        items.held = rifle.get();
        level.player_object = player.get();
        for (u32 i = 0; i < references; ++i)
            add_reference(i);
    }
    ~world()
    {
        graph.unload();
        g_entities = previous_entities;
        g_level = previous_level;
    }
    world(const world&) = delete;
    world& operator=(const world&) = delete;

    template <class T>
    T& add(T* made)
    {
        (void)graph.add_block(made);
        made->parent(&graph);
        return *made;
    }
    vs::pin_input& player_connection()
    {
        auto& named = add(new vs::entity_ref);
        named.e_set_target(player_id);
        return named.connection;
    }
    void add_reference(u32 i)
    {
        if (i % 6 == 5) {
            auto& weapon_ref = add(new vs::entity_active_weapon);
            (void)weapon_ref.npc.link(&player_connection());
            refs.push_back(&weapon_ref);
            return;
        }
        vs::players_entities* item = nullptr;
        switch (i % 5) {
        case 0: item = &add(new vs::entity_players_hands); break;
        case 1: item = &add(new vs::entity_players_knife); break;
        case 2: item = &add(new vs::entity_players_torch); break;
        case 3: item = &add(new vs::entity_players_heap); break;
        default: item = &add(new vs::entity_players_timer); break;
        }
        (void)item->player.link(&player_connection());
        refs.push_back(item);
    }

    // The 64 links as the peer reads them: the item link of each block's
    // kind, or the active item's object.
    uobject* direct(u32 i)
    {
        if (i % 6 == 5) {
            inventory_item* active = player->player_inventory()->active_item_mt(0);
            return active ? active->item_object() : nullptr;
        }
        return player->links[item_kinds[i % 5]].object.get();
    }

    entities_core* previous_entities = nullptr;
    igame_level* previous_level = nullptr;
    entities_server registry;
    bench::bench_level level;
    held_inventory items;
    gtl::intrusive_ptr<player_object> player;
    gtl::intrusive_ptr<weapon_object> rifle;
    std::vector<gtl::intrusive_ptr<uobject>> kept;
    vs::core graph;
    std::vector<vs::entity*> refs;
};

void resolve_player_items(benchmark::State& state)
{
    world w;
    u32 named = 0;
    for (u32 i = 0; i < references; ++i)
        named += w.refs[i]->get_target_entity(nullptr).get() == w.direct(i) && w.direct(i) ? 1 : 0;
    if (named != references) {
        state.SkipWithError("a reference did not name the link it reads");
        return;
    }
    constexpr int rounds = 200;
    bench::paired_times times;
    uintptr_t sum = 0;
    for (auto _ : state) {
        const double resolved = bench::thread_time([&] {
            for (int r = 0; r < rounds; ++r)
                for (vs::entity* each : w.refs)
                    sum += reinterpret_cast<uintptr_t>(each->get_target_entity(nullptr).get());
        });
        const double loop = bench::thread_time([&] {
            for (int r = 0; r < rounds; ++r)
                for (u32 i = 0; i < references; ++i)
                    sum += reinterpret_cast<uintptr_t>(w.direct(i));
        });
        times.add(resolved, loop);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["references"] = double(references);
    state.counters["refs_over_loop"] = times.ratio();
}
BENCHMARK(resolve_player_items)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
