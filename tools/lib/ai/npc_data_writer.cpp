#include "ai/npc_data_writer.h"

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"

namespace npc_data {

void write_threat_dynamic(u_archive& out, const threat_params& p)
{
    const struct {
        const char* key;
        u32 value;
    } fields[] = {{"la_free_inertia_time", p.la_free_inertia_time},
                  {"max_sounds_count", p.max_sounds_count},
                  {"la_alert_time", p.la_alert_time},
                  {"vision_time", p.vision_time},
                  {"vision_period", p.vision_period},
                  {"survival_vision_time", p.survival_vision_time},
                  {"survival_vision_period", p.survival_vision_period},
                  {"sound_count", p.sound_count},
                  {"sound_period", p.sound_period},
                  {"a_free_inertia_time", p.a_free_inertia_time}};
    for (const auto& f : fields)
        out.w_u32(0, f.key, "u32", f.value);
}

void write_enemy_dynamic(u_archive& out, const enemy_params& p)
{
    out.w_u32(0, "post_enemy_wait_interval_static", "u32", p.post_enemy_wait_interval_static);
    out.w_u32(0, "post_enemy_wait_interval_random", "u32", p.post_enemy_wait_interval_random);
    out.w_u32(0, "enemy_inertia_time", "u32", p.enemy_inertia_time);
    out.w_u32(0, "enemy_remember_time", "u32", p.enemy_remember_time);
}

std::vector<std::vector<u8>> fuzz_seeds()
{
    std::vector<std::vector<u8>> seeds;
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        write_threat_dynamic(out, {});
        write_enemy_dynamic(out, {});
    }));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        write_threat_dynamic(out, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        write_enemy_dynamic(out, {0, 0, 0, 0});
    }));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        const u32 all = 0xFFFFFFFF;
        write_threat_dynamic(out, {all, all, all, all, all, all, all, all, all, all});
        write_enemy_dynamic(out, {all, all, all, all});
    }));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        out.w_u32(0, "la_free_inertia_time", "u32", 1);
        out.w_u32(0, "max_sounds_count", "u32", 2);
        out.w_u32(0, "la_alert_time", "u32", 3);
        out.w_u32(0, "vision_time", "u32", 4);
    }));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) { write_enemy_dynamic(out, {}); }));
    seeds.push_back(vfx::archive_bytes(archive_def::debug_info, [](u_archive& out) {
        out.w_fp32(0, "la_free_inertia_time", "fp32", 1.5f);
        out.w_fp32(0, "post_enemy_wait_interval_random", "fp32", -2.5f);
    }));
    return seeds;
}

} // namespace npc_data
