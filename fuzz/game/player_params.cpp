// The player's class record comes from the configuration: the input is a
// record (its options byte first, then the version) that the registered
// player class reads: the body's entity fields and camera sections, the
// player's fields with their arrays of health and balance sets, and the six
// motion names. Whatever it read keeps its load rules (sorted health sets,
// at least one balance set, clamped vision, ordered ghost times), answers
// every difficulty and health, and saves flat and loads back the same.
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "core/archive/archive_types.h"
#include "fuzz_check.h"
#include "game/player/player_static_params.h"
#include "fuzz_target.h"

FUZZ_TARGET(player_params)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    player_new_static_params first;
    first.load(*input.archive, input.archive->r_u16(0, "version"));
    check(!first.balance_sets.empty());
    for (size_t i = 1; i < first.health_sets.size(); ++i)
        check(!(first.health_sets[i - 1].threshold < first.health_sets[i].threshold));
    check(first.player_vision.min_update_time <= 500);
    check(first.ghost_max_time >= first.ghost_strict_time && first.ghost_strict_time >= first.ghost_danger_time);
    check(first.after_load_damage_restore_timeout != 0 && first.after_load_damage_restore_timeout <= 0x80000000u);
    for (u32 difficulty = 0; difficulty < 8; ++difficulty)
        (void)first.balance_set(difficulty).wound_power;
    for (float health : {-1.0f, 0.0f, 50.0f, 100.0f, 1e9f})
        (void)first.current_health_set(health);

    const vfx::bytes flat = vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 27);
        first.save(out);
    });
    archive_input again(flat.data(), flat.size());
    check(again.archive != nullptr);
    player_new_static_params second;
    second.load(*again.archive, again.archive->r_u16(0, "version"));
    check(!again.archive->failed());
    check(second.health_sets.size() == first.health_sets.size());
    check(second.balance_sets.size() == first.balance_sets.size());
    check(second.ghost_max_time == first.ghost_max_time);
    return 0;
}
