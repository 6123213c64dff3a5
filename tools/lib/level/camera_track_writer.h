#pragma once
// Writer of the camera tracks file "content\anims\anims.bin": a u32
// version, a u32 count, then one chunk per track {u32 index, u32 size, the
// name with its NUL, a tagged archive with the section "camera_track"},
// the chunks in ascending order of the CRC-32 of the names.
//
// Records carry every field of the format; times are written as the file
// keeps them (channel keys and the start and end in frames, everything
// else in seconds). The damaged forms the reader must survive are asked
// for in the record: an "FPS" of 0, more envelope records than channels,
// and a chunk cut short.

#include <string>
#include <vector>

#include "formats/content_writers.h"

namespace vfx {

struct envelope_key_record {
    float value = 0;
    float time = 0;
    // 0 TCB, 1 Hermite, 2 Bezier, 3 linear, 4 stepped (its record ends
    // after the shape), 5 two-dimensional Bezier.
    u8 shape = 0;
    // Quantised on writing to 16 bits over -32..32.
    float tension = 0;
    float continuity = 0;
    float bias = 0;
    float params[4] = {0, 0, 0, 0};
};

struct envelope_record {
    u8 pre = 1;
    u8 post = 1;
    std::vector<envelope_key_record> keys;
};

struct tag_record {
    std::string name;
    float time = 0;
    u32 flags = 0;
};

struct sound_record {
    envelope_record volume;
    // Bits 0 and 1 play options, bit 2 follows the track.
    u8 flags0 = 0x5;
    std::string name;
    float wave_begin = 0;
    float wave_length = 0;
    float time = 0;
    float sound_end = 0;
    u8 channel = 0;
    u32 sound_type = 0;
};

struct particle_record {
    std::string name;
    float time = 0;
    u8 channel = 0;
    u8 deferred = 0;
    u8 type = 0;
    u8 wipe = 0;
    u8 constr = 1;
};

struct camera_track_record {
    // The container's name (the track's name) and the record's own, which
    // the reader drops.
    std::string name;
    std::string inner_name;
    float time_start = 0;
    float time_end = 0;
    float fps = 30;
    // In channel order; more than 38 makes the damaged form.
    std::vector<envelope_record> envelopes;
    std::vector<tag_record> tags;
    u16 flags = 0;
    std::vector<sound_record> sounds;
    std::vector<particle_record> particles;
    // Cut the chunk's archive to this many bytes (0: whole).
    size_t cut_archive_to = 0;
};

// The quantised form of a shape parameter (-32..32 over 16 bits).
u16 envelope_param_q16(float value);
// The tagged archive of one track's chunk (after its name).
bytes camera_track_archive(const camera_track_record& record, u8 options);
// The whole file, the tracks sorted by the CRC-32 of their names (the
// damaged form `in_given_order` keeps the given order).
bytes anims_file(const std::vector<camera_track_record>& tracks, u8 options, u32 version = 1,
                 bool in_given_order = false);

// The demo's blast shake, played by the trip mine's explosion.
inline constexpr const char* demo_blast_track = "levels_tracks\\demo_blast";
// The demo device's and gas mask's view-model tracks: a small nod as it is
// put on, a still idle, a nod as it comes off, the spent mask's take-off
// shake and the HUD's gas-mask blink (relative).
inline constexpr const char* demo_device_dress_track = "devices\\device_dress";
inline constexpr const char* demo_device_idle_track = "devices\\device_idle";
inline constexpr const char* demo_device_remove_track = "devices\\device_remove";
inline constexpr const char* demo_gasmask_take_off_track = "devices\\gasmask_take_off";
inline constexpr const char* demo_gasmask_blink_track = "devices\\gasmask_blink";
// The trade screens' still track (relative, looped), named by the demo
// HUD's weapon trade screen.
inline constexpr const char* demo_trade_look_track = "levels_tracks\\demo_trade_look";

// The demo's tracks: "benchmark" (a flight over the demo level),
// "level_start" (a short look round at the level's start), the HUD's hit
// shake, the arms' time track "weapons\arms_time_in", the blast shake, the
// devices' tracks and the trade screens' track above.
std::vector<camera_track_record> demo_camera_tracks();

} // namespace vfx
