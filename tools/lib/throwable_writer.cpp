#include "throwable_writer.h"

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

bytes bullet_manager_bytes(const bullet_manager_record& record, bool tagged)
{
    const u8 options = tagged ? archive_def::debug_info : 0;
    return archive_bytes(options, [&](u_archive& out) {
        const std::pair<const char*, float> floats[] = {
            {"gravity_const", record.gravity_const},
            {"cancel_on_death", record.cancel_on_death},
            {"tracer_radius", record.tracer_radius},
            {"min_offset", record.min_offset},
            {"collision_energy_min", record.collision_energy_min},
            {"collision_energy_max", record.collision_energy_max},
        };
        u32 written = 0;
        for (const auto& [key, value] : floats)
            if (written++ < record.fields)
                out.w_fp32(0, key, "fp32", value);
        if (written++ < record.fields)
            out.w_str(0, "death_wallmark_material", "stringz", str_shared(record.death_wallmark_material.c_str()));
        if (written++ < record.fields)
            out.w_str(0, "whine_sounds", "stringz", str_shared(record.whine_sounds.c_str()));
    });
}

u32 bullet_manager_chunk_id()
{
    return config_chunk_id("content\\scripts\\bullet_manager.bin");
}

} // namespace vfx
