// Arbitrary bytes as an NPC's level data: the threat memory's parameters,
// the enemy memory's, the visual memory's three vision sets, then the
// hearing's switch and thresholds, then every cover evaluator kind's
// configuration, load to whatever values the record holds (a short or
// mistyped record to zeros; the vision sets' ranges, fov and update times
// within their bounds), rate a cover with every evaluator and save again.
// Last a brain memory's level data (its vision, hearing, threat and enemy
// parameters in that order), the free state's sets in force after it.

#include <cstddef>
#include <cstdint>

#include <memory>

#include "ai/cover/cover_evaluator.h"
#include "ai/memory/memory_managers.h"
#include "archive_input.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

// A multiplayer kind rates the cover with no positions and with 100 (cut
// to 32), and chooses it when none rates.
void rate_respawn(ai_cover_evaluator& evaluator, const ucover::cover& sample)
{
    ai_cover_evaluator_mp* mp = evaluator.dcast_ai_cover_evaluator_mp();
    if (!mp)
        return;
    static _vector crowd[100];
    for (u32 i = 0; i < 100; ++i)
        crowd[i] = {float(i % 10), 0, float(i / 10), 1};
    for (u32 count : {0u, 100u}) {
        mp->init(1, nullptr, {1, 0, 1, 1}, crowd, count, crowd + 50, count / 2);
        check(mp->friend_count <= ai_cover_evaluator_mp::max_positions);
        check(mp->enemy_count <= ai_cover_evaluator_mp::max_positions);
        float rate = 0, value = 0;
        (void)mp->calc_rate(sample, rate);
        (void)mp->forced_cover(sample, value);
        (void)mp->forced_cover(sample, value);
    }
}

} // namespace

FUZZ_TARGET(npc_level_data)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    base_threat_memory_manager threats;
    base_enemy_memory_manager enemies;
    base_visual_memory_manager visual;
    base_sound_memory_manager hearing;
    enemies.has_enemy = true;
    threats.load_dynamic(*input.archive);
    enemies.load_dynamic(*input.archive);
    visual.load_dynamic(*input.archive);
    hearing.load_dynamic(*input.archive);
    static const char* const kinds[] = {"nearest",   "nearest back dir", "inradius",    "inradius_historical",
                                        "nearenemy", "nearplayer",       "around_self", "hide",
                                        "other floor", "dirrandom",      "random",      "escape",
                                        "mp_near",     "mp_far",         "mp_dm",       "mp_equidistant"};
    std::unique_ptr<ai_cover_evaluator> evaluators[std::size(kinds)];
    ucover::cover sample;
    sample.position = {3, 0, 4, 1};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        evaluators[i].reset(make_cover_evaluator(kinds[i]));
        evaluators[i]->load_dynamic(*input.archive);
        evaluators[i]->init(nullptr, nullptr, {0, 0, 1, 1}, 0.0f, 10.0f, 0);
        float rate = -1e30f;
        int stop = 0;
        (void)evaluators[i]->rate_it(&sample, {0.6f, 0, 0.8f, 0}, 5.0f, rate, stop);
        rate_respawn(*evaluators[i], sample);
    }
    check(!enemies.has_enemy);
    for (const vision_parameters& set : visual.sets)
        check(set.range >= 0.001f && set.range <= 1000 && set.bwd_range >= 1 && set.bwd_range <= 10 &&
              set.fov >= 0.17453294f && set.fov <= 3.1241393f && set.min_update_time <= 100000);
    check_saves([&](u_archive& out) {
        threats.save_dynamic(out);
        enemies.save_dynamic(out);
        visual.save_dynamic(out);
        hearing.save_dynamic(out);
        for (const std::unique_ptr<ai_cover_evaluator>& e : evaluators)
            e->save_dynamic(out);
    });

    base_memory_manager memory;
    memory.load_dynamic(*input.archive);
    for (const vision_parameters& set : memory.visual()->sets)
        check(set.range >= 0.001f && set.range <= 1000 && set.bwd_range >= 1 && set.bwd_range <= 10 &&
              set.fov >= 0.17453294f && set.fov <= 3.1241393f && set.min_update_time <= 100000);
    check(memory.sound()->mental_state == 0);
    check_saves([&](u_archive& out) { memory.save_dynamic(out); });
    return 0;
}
