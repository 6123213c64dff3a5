#include "demo/monsters/demo_ziruver_female_shot.h"

#include <cmath>
#include <cstdio>

#include "game/monsters/ziruver_female/ziruver_female.h"
#include "demo/demo_player_walk.h"
#include "level/demo/demo_harpy.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// Where the player stands before her eyes (m): inside the cone's range.
constexpr float player_distance = 6.0f;
// A shot every this many frames while her sight has not yet held him.
constexpr int frames_per_shot = 5;
// "nf_ultrashot_time_coherence" by default (ms).
constexpr u32 coherence = 350;

// The player before her, facing her.
void stand_before(cplayer& player, const ziruver_female& female)
{
    const _vector at = female.eye_position();
    const _vector ahead = female.eye_direction();
    const float length = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
    const float dx = length > 0 ? ahead.x / length : 0, dz = length > 0 ? ahead.z / length : 1;
    const _vec3<float> spot = {at.x + dx * player_distance, female.xform.c.y, at.z + dz * player_distance};
    place_player(player, spot, {at.x, at.y, at.z});
}

u32 now()
{
    return engine.timing().engine_time();
}

} // namespace

ziruver_female* demo_yard_female()
{
    uobject* found = g_entities ? g_entities->e_find(demo_ziruver_female_id).get() : nullptr;
    return found ? found->dcast_ziruver_female() : nullptr;
}

demo_ultrasound demo_ziruver_female_ultrasound(void (*frame)(), int frame_limit)
{
    demo_ultrasound shot;
    ziruver_female* female = demo_yard_female();
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!female || !player) {
        shot.missing = female ? "player" : std::string("ziruver female '") + demo_ziruver_female_name + "'";
        return shot;
    }
    const gtl::weak_ptr<uobject> alive(female);
    console()->execute("nf_ultrashot 1");
    stand_before(*player, *female);
    const float before = player->speed_target.factors[0];
    const ziruver_female::static_params& p = female->female_params();
    bool slowed = false;
    for (int frames = 0; frames < frame_limit && alive.get() && !slowed; ++frames) {
        if (frames % frames_per_shot == 0)
            (void)female->vs_one_shot(0, 0);
        frame();
        slowed = player->speed_target.factors[0] < before;
    }
    console()->execute("nf_ultrashot 0");
    if (!alive.get() || !slowed) {
        shot.missing = !alive.get()                               ? "living ziruver female"
                       : !female->test_visible(player, coherence) ? "sight of the player for the ziruver female"
                                                                  : "ultrasound hit on the player";
        return shot;
    }
    const u32 start = now();
    shot.slowed_to = before > 0 ? player->speed_target.factors[0] / before : 0;
    const int limit = int(p.slow_speed_time / 20 + 200);
    for (int frames = 0; frames < limit && player->speed_target.factors[0] < before; ++frames)
        frame();
    if (player->speed_target.factors[0] >= before)
        shot.slowed_ms = now() - start;
    return shot;
}

bool print_demo_ultrasound(const demo_ultrasound& shot)
{
    if (!shot.missing.empty()) {
        std::printf("demo_combat: the yard has no %s\n", shot.missing.c_str());
        return false;
    }
    // The slow-down is seen a frame after the hit that started its timer,
    // and the speed comes back on the frame after the timer: the time is
    // the record's when it returned within a few frames of it either way.
    const ziruver_female* female = demo_yard_female();
    const u32 wanted = female ? female->female_params().slow_speed_time : 0;
    if (shot.slowed_ms + 100 >= wanted && shot.slowed_ms <= wanted + 100) {
        std::printf("demo_combat: ultrasound slowed the player to %.2f for %u ms\n", shot.slowed_to, wanted);
        return true;
    }
    std::printf("demo_combat: ultrasound slowed the player to %.2f, back after %u ms\n", shot.slowed_to,
                shot.slowed_ms);
    return false;
}

} // namespace vfx
