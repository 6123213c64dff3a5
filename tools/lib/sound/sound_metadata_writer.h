#pragma once
// The writer of "content\sounds\sounds.bin": every record the sound
// manager's metadata reader reads, as plain values, written with the
// engine's tagged archive in the reader's node order. Tests and the fuzz
// seeds build their files here; the demo content's file is demo_sounds().
//
//   vfx::sound_metadata meta = vfx::sound_metadata::with_presets();
//   meta.definitions.push_back(vfx::sound_definition::source("door_open"));
//   vfx::bytes file = vfx::sound_metadata_bytes(meta, archive_def::debug_info);
//
// Damaged files: a cut at the start of each top-level node
// (sound_metadata_cuts), a definition kind the reader does not know, mask
// and item indices outside the table.

#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"

namespace vfx {

struct sound_preset_record {
    u8 bus = 2;
    u8 spl = 90;
    float base_dist = 1, lsf_max_distance = 0, lsf_freq = 0, lsf_gain_limit = 0, lsf_slope = 0;
    float hsf_max_distance = 0, hsf_freq = 0, hsf_gain_limit = 0, hsf_slope = 0;
    float max_makeup_gain = 0, reverb_level = 0, echo_level = 0, rolloff_factor = 1;
    bool oneshot_ignore = false;
};

struct sound_file_record {
    u16 rms_peak = 65535;
    u16 rms_begin = 65535;
    u8 num_channels = 1;
    u32 bytes_total = 88200;
};

struct sound_definition {
    u32 type = 0;
    std::string name;
    // Source (0).
    bool localizable = false, sub_titles = false;
    u8 sub_radius = 127, spl_override = 255;
    float nonpos_volume = 1;
    bool nonpos_hdr = false, using_as_looped = false;
    u32 type_preset = 0;
    sound_file_record file;
    // Localizable: one record per language.
    std::vector<std::pair<std::string, sound_file_record>> langs;
    // Bank (1): names with weights.
    std::vector<std::pair<std::string, float>> bank_items;
    // Voice set (3): voice names with their folders.
    std::vector<std::pair<std::string, std::string>> voices;
    // Voice (4).
    std::string voice_set, brief_name;
    // Mix (5).
    std::string master, slave;
    float slave_volume_factor = 1;

    static sound_definition source(const std::string& name, u32 preset = 0);
    static sound_definition bank(const std::string& name, std::vector<std::pair<std::string, float>> items);
    static sound_definition mask(const std::string& name);
    // A source played as a loop ("using_as_looped"), `frames` long, of
    // `channels` channels at 44.1 kHz.
    static sound_definition looped(const std::string& name, u32 frames, u32 preset = 0, u8 channels = 1);
    // A subtitled source shown within `radius` metres (127: anywhere).
    static sound_definition subtitled(const std::string& name, u8 radius, u32 preset = 0);
};

// A chooser at position `mask` of the definitions gets the definitions at
// `items` (positions too).
struct sound_mask_record {
    u32 mask = 0;
    std::vector<u32> items;
};

struct scheme_item_record {
    std::string name, sound;
    bool enabled = true;
    u8 force_out = 0;
    u32 priority = 0, mask = 0xFFFFFFFF, game_type = 0;
    float min_start_time = 0, max_start_time = 0, min_stop_time = 0, max_stop_time = 0;
};
struct scheme_record {
    std::string name;
    std::vector<scheme_item_record> items;
};

// Every reverb field after the name, in the file's order and widths.
struct reverb_record {
    std::string name;
    float wet_dry_mix = 0.5f;
    u32 reflections_delay = 7;
    u8 bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    float floats[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
};
struct echo_record {
    std::string name;
    float listener_floats[6] = {1, 2, 3, 4, 5, 6};
    u16 listener_delays[4] = {10, 20, 30, 40};
    float listener_tail[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    float source_floats[5] = {1, 2, 3, 4, 5};
    u16 source_delays[3] = {11, 21, 31};
    float source_tail[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
};

struct music_link_record {
    u32 source_bar_count = 32, fade_out_time = 200;
    float fade_out_offset = 0;
    u32 fade_in_time = 200;
    float fade_in_offset = 0;
    u16 fade_out_type = 2, fade_in_type = 2;
};
struct music_scheme_record {
    std::string name;
    music_link_record default_link;
    // Theme names with the definitions they play.
    std::vector<std::pair<std::string, std::string>> themes;
    struct link {
        std::string source_themes, target_themes;
        music_link_record params;
    };
    std::vector<link> links;
};

struct sound_metadata {
    // Written in index order as the 43 preset sub-sections; fewer leave the
    // last sub-sections out.
    std::vector<sound_preset_record> presets;
    std::vector<sound_definition> definitions;
    std::vector<sound_mask_record> masks;
    std::vector<scheme_record> schemes;
    std::vector<reverb_record> reverbs;
    std::vector<echo_record> echos;
    std::vector<music_scheme_record> music_schemes;

    // The 43 presets with their default values.
    static sound_metadata with_presets();
};

// The top-level nodes, in order, as sound_metadata_cuts names them.
inline constexpr const char* sound_metadata_nodes[] = {"sound_source_type_preset", "sound_params", "sound_masks",
                                                       "sound_schemes", "sound_effects", "echos", "music_schemes"};

bytes sound_metadata_bytes(const sound_metadata& meta, u8 options);
// The file cut at the start of each top-level node (in the order of
// sound_metadata_nodes): what a reader meets when the rest is lost.
std::vector<bytes> sound_metadata_cuts(const sound_metadata& meta, u8 options);

// The demo rifle's shot: a bank of three sources, "<name>_1" to "_3".
inline constexpr const char* demo_rifle_shot_sound = "weapon\\ak74\\shot";
// A tone of 1 kHz at half of full scale for a second.
inline constexpr const char* demo_tone_sound = "demo\\tone";
// The hall's looped ambience.
inline constexpr const char* demo_hall_ambience = "ambient\\hall";
// The demo hand device's dress sound.
inline constexpr const char* demo_device_dress_sound = "device\\dress";

// The demo's sounds: the 43 presets and a source for every sound name the
// demo content uses; the rifle's shot a bank of three sources, the steps
// on concrete a chooser of four.
sound_metadata demo_sounds();

} // namespace vfx
