#include "ai/ai_state_writer.h"

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"

namespace ai_state {

void write_memory_object(u_archive& out, const memory_fields& f)
{
    out.w_vec3f(0, "feel", "vec3f", {f.feel[0], f.feel[1], f.feel[2]});
    out.w_vec3f(0, "real", "vec3f", {f.real[0], f.real[1], f.real[2]});
    out.w_s32(0, "ground0", "s32", f.ground.x);
    out.w_s32(0, "ground1", "s32", f.ground.y);
    out.w_s32(0, "ground2", "s32", f.ground.cell);
    out.w_u16(0, "obj_reg", "u16", f.region);
    out.w_u8(0, "obj_alive", "u8", f.life);
    out.w_u16(0, "obj", "u16", f.object);
    out.w_u32(0, "first_time", "u32", f.first_time);
    out.w_u32(0, "level_time", "u32", f.level_time);
    out.w_u32(0, "valid_time", "u32", f.valid_time);
    out.w_u32(0, "owner_mask", "u32", f.owner_mask);
    out.w_u32(0, "squad_mask", "u32", f.squad_mask);
    out.w_bool(0, "visual_info", "bool", f.visual);
    out.w_bool(0, "sound_info", "bool", f.sound);
    out.w_bool(0, "hit_info", "bool", f.hit);
}

void write_vision(u_archive& out, u32 stored_count, u32 items, u16 object)
{
    out.w_s32(0, "random", "s32", 12345);
    out.w_u32(0, "_outer", "u32", stored_count);
    for (u32 i = 0; i < items; ++i) {
        out.w_vec3f(0, "spoint", "vec3f", {0, 0, 1});
        out.w_vec3f(0, "wpoint", "vec3f", {float(i), 1, 5});
        out.w_vec3f(0, "alt_pos", "vec3f", {3.4e38f, 0, 0});
        out.w_u16(0, "object", "u16", object);
        out.w_u32(0, "time", "u32", i % 2 ? 0xFFFFFFFE : 40);
        out.w_u32(0, "alt_time", "u32", 0xFFFFFFFF);
        out.w_u32(0, "flags", "u32", 0x301);
    }
}

void write_visual_memory(u_archive& out, u32 vision_count, u32 vision_items, u32 stored_values, u32 values, u16 object)
{
    write_vision(out, vision_count, vision_items, object);
    out.w_u32(0, "_not_yet_visible_objects", "u32", stored_values);
    for (u32 i = 0; i < values; ++i) {
        out.w_u16(0, "object", "u16", object);
        out.w_fp32(0, "value", "fp32", float(i) * 20);
        out.w_bool8_bits(0, "flags", "bool8", u8(i % 4));
    }
}

std::vector<u8> ground_pos_record(const ground::pos& at, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { save_ground_pos(out, at); });
}

void write_threat_memory(u_archive& out, const threat_fields& f)
{
    out.w_u32(0, "_la_free_timer", "u32", f.la_free_timer);
    out.w_u32(0, "_la_alert_timer", "u32", f.la_alert_timer);
    out.w_u32(0, "_a_free_timer", "u32", f.a_free_timer);
    out.w_u32(0, "_sounds_count", "u32", f.sounds_count);
    out.w_u32(0, "_vision_value", "u32", f.vision_value);
    out.w_u32(0, "_sound_value", "u32", f.sound_value);
    out.w_u32(0, "_disturb_time", "u32", f.disturb_time);
    out.w_u8(0, "_mental_state", "u8", f.state);
    out.w_bool(0, "_survival_mode", "bool", f.survival);
}

void write_enemy_memory(u_archive& out, const enemy_fields& f)
{
    out.w_u32(0, "_target_time", "u32", f.target_time);
    out.w_u32(0, "_post_enemy_wait_interval_static", "u32", f.wait_static);
    out.w_u32(0, "_post_enemy_wait_interval_random", "u32", f.wait_random);
    out.w_u32(0, "_enemy_inertia_time", "u32", f.inertia);
    out.w_u32(0, "_enemy_remember_time", "u32", f.remember);
    out.w_u16(0, "_locked_enemy", "u16", f.locked);
    out.w_u16(0, "_enemy", "u16", f.enemy);
    write_memory_object(out, f.memory);
}

std::vector<std::vector<u8>> fuzz_seeds()
{
    std::vector<std::vector<u8>> seeds;
    seeds.push_back(ground_pos_record({1500, -2500, 3}));
    seeds.push_back(ground_pos_record(ground::pos::invalid()));
    seeds.push_back(ground_pos_record({-2147483647 - 1, 2147483647, 0x7FFFFFFF}, 0x10));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        out.w_s32(0, "x", "s32", 10);
        out.w_s32(0, "y", "s32", 20);
    }));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive&) {}));
    // Read by place, the floats load as their bits.
    seeds.push_back(vfx::archive_bytes(archive_def::debug_info, [](u_archive& out) {
        out.w_fp32(0, "x", "fp32", 1.5f);
        out.w_fp32(0, "y", "fp32", -2.5f);
        out.w_fp32(0, "cell", "fp32", 3.0f);
    }));
    // The three records of one archive: counts of 0, 32 and 70,000 (beyond
    // the list's limit), one beyond the items written, unknown entity ids,
    // unset and 0 times.
    const struct {
        u32 stored, written;
        u16 object;
    } visions[] = {{0, 0, 0xFFFF}, {32, 32, 0xFFFF}, {70000, 2, 0xFFFF}, {6, 2, 4321}, {1, 1, 7}};
    for (const auto& v : visions) {
        memory_fields fields;
        fields.object = v.object;
        seeds.push_back(vfx::archive_bytes(0, [&](u_archive& out) {
            save_ground_pos(out, {1, 2, 3});
            write_memory_object(out, fields);
            write_vision(out, v.stored, v.written, v.object);
            write_visual_memory(out, v.written, v.written, v.stored, v.written, v.object);
        }));
    }
    // A ground position, an empty memory record and vision, then the
    // covers' active data (more covers than the demo level has) and a
    // locker's.
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        save_ground_pos(out, {1, 2, 3});
        write_memory_object(out, memory_fields{});
        write_vision(out, 0, 0, 0xFFFF);
        write_visual_memory(out, 0, 0, 0, 0, 0xFFFF);
        out.w_u32(0, "covers", "u32", 6);
        for (u32 i = 0; i < 6; ++i) {
            out.w_u16(0, "_owner", "u16", u16(i));
            out.w_u32(0, "_next_lock", "u32", i * 1000);
            out.w_u8(0, "_lock_count", "u8", u8(i));
        }
        out.w_u16(0, "_cover", "u16", 2);
        out.w_u16(0, "_owner", "u16", 5);
        out.w_u16(0, "_reuse_delay", "u16", 3000);
        out.w_bool(0, "_realloc", "bool", true);
    }));
    for (const u8 state : {u8(20), u8(25)}) {
        seeds.push_back(vfx::archive_bytes(0, [&](u_archive& out) {
            save_ground_pos(out, {1, 2, 3});
            write_memory_object(out, memory_fields{});
            write_vision(out, 0, 0, 0xFFFF);
            write_visual_memory(out, 0, 0, 0, 0, 0xFFFF);
            out.w_u32(0, "covers", "u32", 0);
            out.w_u16(0, "_cover", "u16", 0xFFFF);
            out.w_u16(0, "_owner", "u16", 0xFFFF);
            out.w_u16(0, "_reuse_delay", "u16", 0);
            out.w_bool(0, "_realloc", "bool", false);
            threat_fields threat;
            threat.state = state;
            write_threat_memory(out, threat);
            enemy_fields enemy;
            enemy.locked = 4321;
            enemy.enemy = 7;
            enemy.target_time = 0xFFFFF000;
            write_enemy_memory(out, enemy);
        }));
    }
    return seeds;
}

} // namespace ai_state
