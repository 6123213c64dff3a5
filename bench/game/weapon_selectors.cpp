// What a magazine firearm takes from its attachments: the reload state's
// motion set (the override rule over priorities and variants), the shot
// sound's slot and the flame particles, with six installed attachments
// (priorities 1, 2, 3, 3, 4 and 5: two share one), against a plain loop
// that walks a flat array of the same six answers for the first one given.
//
// 4,096 rounds of the three questions; "ratio" is the least processor time
// of ours over the least of the loop's, the two timed alternately in one
// run. Aim: 2.
//
// golden_rifle_selectors: a 5.45 rifle loaded with golden cartridges
// answering its kind's cartridge, shot sound, flame and smoke (4,096
// rounds), against a plain two-row table. Aim: 2.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/rifles/weapon_5_45.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "sound/sound.h"
#include "thread_clock.h"

namespace {

constexpr u32 attachment_count = 6;
constexpr u32 rounds = 4096;
constexpr u32 firearm_key = 5;
constexpr u8 reload_state = 9;
constexpr u8 priorities[attachment_count] = {1, 2, 3, 3, 4, 5};

template <class Base>
class bench_firearm final : public Base {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};
using bench_magazined = bench_firearm<weapon_magazined>;
using bench_rifle = bench_firearm<weapon_5_45>;

// Ours and the plain loop timed alternately; "ratio" the least of ours
// over the least of the loop's.
template <class Scene>
void time_pairs(benchmark::State& state, const Scene& scene)
{
    bench::paired_times times;
    for (auto _ : state)
        times.add(bench::thread_time([&] { benchmark::DoNotOptimize(scene.ours()); }),
                  bench::thread_time([&] { benchmark::DoNotOptimize(scene.plain()); }));
    state.counters["ratio"] = times.ratio();
}

using attachment_kind = object_manager_hud<weapon_item, weapon_item_hud_item, 0>::object_hud;
using attachment_object = uobject_t<attachment_kind, 1, 25>;

// The answers of one attachment, as the plain loop reads them.
struct flat_answer {
    const chud_item_container::motions_t* motion = nullptr;
    const usound::sound* sound = nullptr;
    const str_shared* flame = nullptr;
};

struct selector_scene {
    selector_scene()
    {
        record.info.static_id = firearm_key;
        gun = new bench_magazined;
        gun->params = &record;
        gun->on_load_static_data();
        gun->attachments = 0;
        const str_shared state = gun->state_name(reload_state);
        definition = new usound::handle_def;
        definition->name = str_shared("silenced");
        for (u32 i = 0; i < attachment_count; ++i) {
            weapon_item_static_params& p = records[i];
            (void)p.kinds.id.push_back(i);
            p.kinds.priority = priorities[i];
            weapons_array mine;
            mine.lookup_id = firearm_key;
            mine.need_echo = true;
            // Every other attachment has a motion for the state, the two of
            // a shared priority with variants for each other.
            if (i % 2 == 0 || i == 3) {
                weapon_item_anims entry;
                entry.weapon_state = state;
                weapon_item_data plain;
                plain.animation.name = str_shared("reload_attached");
                plain.animation.count = 1;
                (void)entry.anim.push_back(plain);
                if (i == 3) {
                    weapon_item_data variant = plain;
                    variant.id = 2;
                    (void)entry.anim.push_back(variant);
                }
                (void)mine.weapon_motions.push_back(entry);
            }
            if (i == 4)
                mine.sounds[u32(weapon_items::item_sound::shot)].definition = definition;
            (void)p.modifiers.push_back(mine);
            p.index_modifiers();
            if (i == 5)
                p.particles.flame_particles = str_shared("flame_attached");
            gtl::intrusive_ptr<attachment_object> item(new attachment_object);
            item->params = &p;
            item->attacher = gun.get();
            gun->attachments |= weapon::get_attach_flag(i);
            items.push_back(item);
        }
        for (const auto& item : items) {
            (void)item->try_activate(false);
            gun->add_attaches(item.get());
        }
        // The flat array holds what each attachment answers.
        for (u32 i = 0; i < attachment_count; ++i) {
            const weapon_item_static_params& p = records[i];
            flat[i].motion = p.state2_anim(firearm_key, state, weapon_items::alone);
            flat[i].sound = p.get_shot_sound(firearm_key);
            flat[i].flame = p.particles.flame_particles.size() ? &p.particles.flame_particles : nullptr;
        }
    }
    ~selector_scene()
    {
        for (const auto& item : items)
            gun->remove_attaches(item.get());
    }

    u64 ours() const
    {
        u64 sum = 0;
        for (u32 r = 0; r < rounds; ++r) {
            sum += reinterpret_cast<uintptr_t>(gun->state2_anim(reload_state));
            sum += reinterpret_cast<uintptr_t>(gun->select_sound(1));
            sum += gun->select_particles(1).size();
        }
        return sum;
    }

    u64 plain() const
    {
        u64 sum = 0;
        for (u32 r = 0; r < rounds; ++r) {
            const chud_item_container::motions_t* motion = nullptr;
            const usound::sound* sound = nullptr;
            const str_shared* flame = nullptr;
            for (const flat_answer& answer : flat) {
                motion = motion ? motion : answer.motion;
                sound = sound ? sound : answer.sound;
                flame = flame ? flame : answer.flame;
            }
            sum += reinterpret_cast<uintptr_t>(motion);
            sum += reinterpret_cast<uintptr_t>(sound);
            sum += flame ? flame->size() : 0;
        }
        return sum;
    }

    weapon_magazined_static_params record;
    gtl::intrusive_ptr<bench_magazined> gun;
    attachment_kind::static_params records[attachment_count];
    std::vector<gtl::intrusive_ptr<attachment_object>> items;
    gtl::intrusive_ptr<usound::handle_def> definition;
    flat_answer flat[attachment_count];
};

void attachment_selectors(benchmark::State& state)
{
    selector_scene scene;
    if (scene.gun->installed_count() != attachment_count || !scene.gun->state2_anim(reload_state) ||
        !scene.gun->select_sound(1)) {
        state.SkipWithError("the attachments do not answer");
        return;
    }
    time_pairs(state, scene);
}

BENCHMARK(attachment_selectors)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The answers a shot of each kind reads, as the plain loop holds them.
struct kind_answers {
    const ccartridge* cartridge;
    u32 sound;
    const str_shared* flame;
    const str_shared* smoke;
};

struct golden_scene {
    golden_scene()
    {
        record.golden_flame_particles = str_shared("golden_flame");
        record.golden_smoke_particles = str_shared("golden_smoke");
        record.golden_cartridge.k_power = 7;
        rifle = new bench_rifle;
        rifle->params = &record;
        rifle->on_load_static_data();
        rifle->golden_ammo = weapon_5_45::ga_golden;
        answers[0] = {&rifle->current_cartridge, 1, &str_shared::empty, &str_shared::empty};
        answers[1] = {&rifle->golden_cartridge, 2, &record.golden_flame_particles, &record.golden_smoke_particles};
    }

    u64 ours() const
    {
        u64 sum = 0;
        for (u32 r = 0; r < rounds; ++r) {
            sum += reinterpret_cast<uintptr_t>(&rifle->cartridge());
            sum += rifle->get_shot_sound();
            sum += rifle->flame_particles().size() + rifle->smoke_particles().size();
        }
        return sum;
    }

    u64 plain() const
    {
        u64 sum = 0;
        for (u32 r = 0; r < rounds; ++r) {
            bool kind = golden;
            benchmark::DoNotOptimize(kind);
            const kind_answers& a = answers[kind ? 1 : 0];
            sum += reinterpret_cast<uintptr_t>(a.cartridge);
            sum += a.sound;
            sum += a.flame->size() + a.smoke->size();
        }
        return sum;
    }

    weapon_5_45::static_params record;
    gtl::intrusive_ptr<bench_rifle> rifle;
    kind_answers answers[2] = {};
    bool golden = true;
};

// A 5.45 rifle loaded with golden cartridges, no attachment: the
// cartridge, the shot sound's slot, the flame and smoke particles, against
// a plain loop picking the same four from a two-row table by the kind.
// Aim: 2.
void golden_rifle_selectors(benchmark::State& state)
{
    golden_scene scene;
    if (scene.rifle->get_shot_sound() != 2 || scene.rifle->flame_particles() != str_shared("golden_flame")) {
        state.SkipWithError("the golden rifle does not answer its kind");
        return;
    }
    time_pairs(state, scene);
}

BENCHMARK(golden_rifle_selectors)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
