/*
 * Turns a list of colour animations into archive bytes, and supplies a small hand-made list to
 * feed it. color_anim_library does its work in a callback that archive_bytes runs with the open
 * archive, nesting a key array inside the record of its animation. Neither function keeps state,
 * and an empty list still writes the array, with a count of 0.
 */
#include "graphics/color_anim_writer.h"

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

bytes color_anim_library(const std::vector<color_anim_record>& animations, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        auto records = out.w_array(0, "color_anims", "", u32(animations.size()));
        for (const color_anim_record& animation : animations) {
            u_archive& record = **records->next();
            record.w_str(0, "name", "name", str_shared(animation.name.c_str()));
            record.w_u32(0, "length", "u32", animation.length);
            record.w_u16(0, "smooth_type", "u16", animation.smooth_type);
            // The count is declared before the keys are written, so the loop below must take
            // exactly one next() per key; skipping a key there would leave the declared count too
            // high.
            auto keys = record.w_array(0, "keys", "key_%.4d", u32(animation.keys.size()));
            for (const color_anim_key_record& key : animation.keys) {
                u_archive& k = **keys->next();
                k.w_s32(0, "time", "s32", key.time);
                k.w_color_vec4f(0, "value", "color, vec4f",
                                {key.value[0], key.value[1], key.value[2], key.value[3]});
            }
        }
    });
}

std::vector<color_anim_record> demo_color_anims()
{
    return {
        {"demo_pulse", 2000, 1, {{0, {0.2f, 0.2f, 0.2f, 1}}, {1000, {1, 1, 1, 1}}}},
        {"demo_fire", 300, 3, {{0, {1, 0.5f, 0.1f, 1}}, {100, {1, 0.3f, 0.05f, 1}}, {200, {0.9f, 0.6f, 0.2f, 1}}}},
        // Played once on the demo lamp by the level's script.
        {"demo_glow", 1000, 0, {{0, {1, 1, 1, 1}}, {500, {1, 0.8f, 0.4f, 1}}, {1000, {1, 1, 1, 1}}}},
        // Smoke and dust thinning over their particles' lives.
        {"demo_fade", 1000, 0, {{0, {1, 1, 1, 1}}, {300, {1, 1, 1, 0.8f}}, {1000, {1, 1, 1, 0}}}},
    };
}

} // namespace vfx
