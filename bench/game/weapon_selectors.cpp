// What a magazine firearm takes from its attachments: the reload state's
// motion set (the override rule over priorities and variants), the shot
// sound's slot and the flame particles, with six installed attachments
// (priorities 1, 2, 3, 3, 4 and 5: two share one), against a plain loop
// that walks a flat array of the same six answers for the first one given.
//
// 4,096 rounds of the three questions; "ratio" is the least processor time
// of ours over the least of the loop's, the two timed alternately in one
// run. Aim: 2.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/magazined/weapon_magazined.h"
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

class bench_magazined final : public weapon_magazined {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};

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
        definition = new usound::sound_def;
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
    gtl::intrusive_ptr<usound::sound_def> definition;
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
    bench::paired_times times;
    for (auto _ : state)
        times.add(bench::thread_time([&] { benchmark::DoNotOptimize(scene.ours()); }),
                  bench::thread_time([&] { benchmark::DoNotOptimize(scene.plain()); }));
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(attachment_selectors)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
