#include "ai/ai_state_writer.h"

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"

namespace ai_state {

std::vector<u8> ground_pos_record(const ground::pos& at, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { save_ground_pos(out, at); });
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
    // A ground position, then the covers' active data (more covers than
    // the demo level has) and a locker's.
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        save_ground_pos(out, {1, 2, 3});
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
    return seeds;
}

} // namespace ai_state
