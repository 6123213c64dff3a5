#pragma once
// Writers of the bullet server's parameter record ("bullet_manager" of
// "content\config.bin"), plain or tagged (every field after its key and
// type), whole or damaged: only its first `fields` fields are written.

#include <string>

#include "content_writers.h"
#include "core/types.h"

namespace vfx {

struct bullet_manager_record {
    float gravity_const = 9.8f;
    float cancel_on_death = 2.0f;
    float tracer_radius = 0.5f;
    float min_offset = 0.1f;
    float collision_energy_min = 1.0f;
    float collision_energy_max = 100.0f;
    std::string death_wallmark_material = "flesh";
    std::string whine_sounds = "bullets\\whine_1,bullets\\whine_2";
    // The eight fields in file order; fewer make a record cut short.
    u32 fields = 8;
};

bytes bullet_manager_bytes(const bullet_manager_record& record, bool tagged);

// The chunk id of the record in the configuration file.
u32 bullet_manager_chunk_id();

} // namespace vfx
