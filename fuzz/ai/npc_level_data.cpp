// Arbitrary bytes as an NPC's level data: the threat memory's parameters,
// then the enemy memory's, load to whatever values the record holds (a
// short or mistyped record to zeros) and save again.

#include <cstddef>
#include <cstdint>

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
    enemies.has_enemy = true;
    threats.load_dynamic(*input.archive);
    enemies.load_dynamic(*input.archive);
    check(!enemies.has_enemy);
    check_saves([&](u_archive& out) {
        threats.save_dynamic(out);
        enemies.save_dynamic(out);
    });
    return 0;
}
