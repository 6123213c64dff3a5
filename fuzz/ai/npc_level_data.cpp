// Arbitrary bytes as an NPC's level data: the threat memory's parameters,
// the enemy memory's, the visual memory's three vision sets, then the
// hearing's switch and thresholds, then every cover evaluator kind's
// configuration, load to whatever values the record holds (a short or
// mistyped record to zeros; the vision sets' ranges, fov and update times
// within their bounds), rate a cover with every evaluator and save again.

#include <cstddef>
#include <cstdint>

#include <memory>

#include "ai/cover/cover_evaluator.h"
#include "ai/memory/memory_managers.h"
#include "archive_input.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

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
                                        "other floor", "dirrandom",      "random",      "escape"};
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
    return 0;
}
