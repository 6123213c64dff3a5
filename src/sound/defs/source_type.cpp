/*
 * Names the acoustic presets and moves one preset's record between an archive and memory. load and
 * save go through the same fields in the same order, so a change to one needs the same change in
 * the other. Three small values share one word: load gathers and packs them, save takes them out
 * again through the accessors.
 */
#include "sound/defs/source_type.h"

#include "core/archive/u_archive.h"

// Each row's index equals its position, and name() relies on that by looking up the position
// alone. The kinds are not grouped: a footstep stands at 30, between a voice and an explosion.
// Moving a row would rename the presets that definitions refer to by number.
const source_type_token source_type_preset_token[source_type_preset_count + 1] = {
    {"Default", 0},
    {"Ambient Very Loud", 1},
    {"Ambient Loud", 2},
    {"Ambient Medium", 3},
    {"Ambient Quiet", 4},
    {"Ambient Very Quiet", 5},
    {"Hit Huge", 6},
    {"Hit Large", 7},
    {"Hit Medium", 8},
    {"Hit Small", 9},
    {"Gunshot Large", 10},
    {"Gunshot Medium", 11},
    {"Gunshot Small", 12},
    {"Gunshot Silent", 13},
    {"Weapon Reload", 14},
    {"Explosion Large", 15},
    {"Explosion Medium", 16},
    {"Explosion Small", 17},
    {"Footsteps Human Run", 18},
    {"Footsteps Human Walk", 19},
    {"Footsteps Human Crouch", 20},
    {"Footsteps Monster Large", 21},
    {"Footsteps Monster Small", 22},
    {"Voice Human Shout", 23},
    {"Voice Human Loud", 24},
    {"Voice Human Medium", 25},
    {"Voice Human Whisper", 26},
    {"Voice Monster Loud", 27},
    {"Voice Monster Medium", 28},
    {"Voice Monster Quiet", 29},
    {"Footsteps Monster Medium", 30},
    {"Explosion Huge", 31},
    {"Hit Bullet", 32},
    {"Voice Human Scenario", 33},
    {"Voice Human Multiplayer", 34},
    {"Gunshot Huge", 35},
    {"Gunshot Close", 36},
    {"Motion Quiet", 37},
    {"Motion Medium", 38},
    {"Motion Loud", 39},
    {"Voice Human Louder", 40},
    {"Voice Human Group", 41},
    {"Voice Human Battle", 42},
    {nullptr, 0},
};

const char* source_type::name(u32 index) const
{
    // The check is needed because a definition's preset field has six bits and can say up to 63,
    // past the last preset, 42.
    return index < source_type_preset_count ? source_type_preset_token[index].name : nullptr;
}

void source_type::load(u_archive& in)
{
    const u32 bus = in.r_u8(0, "bus") & 0xF;
    const u32 spl = in.r_u8(0, "spl");
    // The archive has this third, although the class declares it after the filter fields.
    base_dist = in.r_fp32(0, "base_dist");
    lsf_max_distance = in.r_fp32(0, "lsf_max_distance");
    lsf_freq = in.r_fp32(0, "lsf_freq");
    lsf_gain_limit = in.r_fp32(0, "lsf_gain_limit");
    lsf_slope = in.r_fp32(0, "lsf_slope");
    hsf_max_distance = in.r_fp32(0, "hsf_max_distance");
    hsf_freq = in.r_fp32(0, "hsf_freq");
    hsf_gain_limit = in.r_fp32(0, "hsf_gain_limit");
    hsf_slope = in.r_fp32(0, "hsf_slope");
    max_makeup_gain = in.r_fp32(0, "max_makeup_gain");
    reverb_level = in.r_fp32(0, "reverb_level");
    echo_level = in.r_fp32(0, "echo_level");
    rolloff_factor = in.r_fp32(0, "rolloff_factor");
    // The flag comes last in the archive, so bus and spl wait in locals until the word can be
    // built at once. With the flag set, spl 100 and bus 3 it is 1 + 200 + 1536 = 1737.
    pack(in.r_bool(0, "oneshot_ignore"), spl, bus);
}

void source_type::save(u_archive& out, bool) const
{
    // Neither cast loses anything: the accessors give at most 15 for the bus and 255 for the
    // loudness.
    out.w_u8(0, "bus", "u8", u8(bus()));
    out.w_u8(0, "spl", "u8", u8(spl()));
    out.w_fp32(0, "base_dist", "fp32", base_dist);
    out.w_fp32(0, "lsf_max_distance", "fp32", lsf_max_distance);
    out.w_fp32(0, "lsf_freq", "fp32", lsf_freq);
    out.w_fp32(0, "lsf_gain_limit", "fp32", lsf_gain_limit);
    out.w_fp32(0, "lsf_slope", "fp32", lsf_slope);
    out.w_fp32(0, "hsf_max_distance", "fp32", hsf_max_distance);
    out.w_fp32(0, "hsf_freq", "fp32", hsf_freq);
    out.w_fp32(0, "hsf_gain_limit", "fp32", hsf_gain_limit);
    out.w_fp32(0, "hsf_slope", "fp32", hsf_slope);
    out.w_fp32(0, "max_makeup_gain", "fp32", max_makeup_gain);
    out.w_fp32(0, "reverb_level", "fp32", reverb_level);
    out.w_fp32(0, "echo_level", "fp32", echo_level);
    out.w_fp32(0, "rolloff_factor", "fp32", rolloff_factor);
    out.w_bool(0, "oneshot_ignore", "bool", oneshot_ignore());
}
