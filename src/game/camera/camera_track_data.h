#pragma once
// camera_track_data: one authored camera track: 38 animated channels (the
// camera's position and rotation, field of view, depth of field, colour
// grading, slow motion, HUD placement, force feedback, volumes), named
// time tags, and the sounds and particle effects it fires at given times.
//
// Every track of the game lies in "content\anims\anims.bin": a u32 version
// (1), a u32 count, then per track a chunk {u32 index, u32 size, the
// track's name with its NUL, a tagged archive holding the section
// "camera_track"}, in ascending order of the CRC-32 of the names. The
// camera manager reads the file once at start-up and keeps one record per
// track for the whole run; playing tracks (camera_track.h) point to the
// records and never change them.
//
// Times of a loaded record are seconds: channel key times and the start
// and end are stored in frames and divided by the record's "FPS"; tag,
// sound and particle times and the keys of a sound's volume are stored in
// seconds.
//
// Threads: loaded on the main thread at start-up, read-only afterwards.

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/camera/envelope.h"
#include "sound/sound.h"

// The channels of a track, in the order of its envelopes.
enum track_channel : u32 {
    ch_position_x,
    ch_position_y,
    ch_position_z,
    ch_rotation_x,
    ch_rotation_y,
    ch_rotation_z,
    ch_fov,
    ch_aspect,
    ch_pp_weight,
    ch_dof_near,
    ch_dof_focus,
    ch_dof_far,
    ch_noise,
    ch_slowmo,
    ch_motion_blur,
    ch_color_mul_r,
    ch_color_mul_g,
    ch_color_mul_b,
    ch_color_add_r,
    ch_color_add_g,
    ch_color_add_b,
    ch_color_dot_r,
    ch_color_dot_g,
    ch_color_dot_b,
    ch_color_dot_weight,
    ch_force_feedback1,
    ch_force_feedback2,
    ch_bloom_scale,
    ch_hud_fov,
    ch_hud_position_x,
    ch_hud_position_y,
    ch_hud_position_z,
    ch_hud_rotation_x,
    ch_hud_rotation_y,
    ch_hud_rotation_z,
    ch_sound_volume,
    ch_music_volume,
    ch_dof_sky_scale,
    // Not a channel of the track: the volume envelope of a sound item.
    ch_item_sound_volume,
};

inline constexpr u32 cam_track_channel_count = ch_item_sound_volume;

// A channel's name and index.
struct track_env_token {
    const char* name;
    u32 index;
};

// The 38 channels and the 39th row naming a sound item's volume.
extern const track_env_token r_track_env_token[cam_track_channel_count + 1];
// The value of a channel whose envelope has no keys.
extern const float CAM_TRACK_DEFAULT_VALUES[cam_track_channel_count];

// Bits of camera_track_data::flags.
enum track_flag : u16 {
    track_affected_by_relative = 0x2,
    track_looped = 0x4,
    track_relative = 0x8,
    track_disable_moving = 0x10,
    track_disable_rotating = 0x20,
    track_disable_hud = 0x40,
    track_third_person_view = 0x80,
    track_ignore_start_rotation = 0x100,
    track_force_enable_use = 0x200,
    track_enable_gasmask = 0x400,
    track_disable_crosshair = 0x800,
    track_disable_nightvision = 0x1000,
    track_fractional_frames = 0x2000,
    track_need_feedback_factor = 0x8000,
};

struct track_flag_token {
    const char* key;
    const char* text;
    u16 mask;
};

inline constexpr u32 track_flag_count = 14;
extern const track_flag_token r_track_flags_quadra[track_flag_count];

// A sound the track fires at `time`. Its audible part ends at sound_end;
// the wave's start lies at wave_begin on the track's timeline, so the
// window played is (time - wave_begin) to (sound_end - wave_begin).
struct sound_item {
    enum flag_bit : u8 {
        // Play options handed to the sound service (play flags 0x20 and 0x10).
        flag_option_a = 0x1,
        flag_option_b = 0x2,
        // Stopped with the track and faded with it.
        flag_follow = 0x4,
    };

    // Scales the sound's volume; key times in seconds of the sound's own
    // time, 1 without keys.
    cenvelope volume;
    str_shared name;
    float time = 0;
    float sound_end = 0;
    float wave_begin = 0;
    // Stored; playback does not use it.
    float wave_length = 0;
    // The type the AI hears the sound as.
    u32 sound_type = 0;
    // Stored; playback does not use it.
    u8 channel = 0;
    u8 flags = flag_option_a | flag_follow;
    // Made from the name by the sound service when the item is loaded.
    usound::sound sound;

    bool follows() const { return (flags & flag_follow) != 0; }
    // One sound record, then the handle from the sound service.
    void load(u_archive& in, bool preload, unsigned index);
    static u32 mem_usage() { return sizeof(sound_item); }
};

// A particle effect the track fires at `time`.
struct particles_item {
    static constexpr u32 deferred_bit = 1u << 16;
    static constexpr u32 wipe_bit = 1u << 17;
    static constexpr u32 constr_bit = 1u << 18;

    str_shared name;
    float time = 0;
    // Bits 0-7 the type, 8-15 the channel (unused), 16 deferred, 17 wipe,
    // 18 constr.
    u32 word = constr_bit;

    u8 type() const { return u8(word); }
    u8 channel() const { return u8(word >> 8); }
    bool deferred() const { return (word & deferred_bit) != 0; }
    bool wipe() const { return (word & wipe_bit) != 0; }
    bool constr() const { return (word & constr_bit) != 0; }
    // With `preload` a named (not wiping) effect is traced for the content
    // packer.
    void load(u_archive& in, bool preload, unsigned index);
};

class camera_track_data {
public:
    camera_track_data() = default;
    camera_track_data(const camera_track_data&) = delete;
    camera_track_data& operator=(const camera_track_data&) = delete;
    ~camera_track_data() { delete_sounds(); }

    str_shared name;
    u16 flags = 0;
    float time_start = 0;
    float time_end = 0;
    cenvelope envelopes[cam_track_channel_count];
    // Tag values hold the tag records' flags.
    u_vector16<uskeleton::time_tag> tags;
    u_vector16<sound_item> sounds;
    u_vector16<particles_item> particles;

    bool looped() const { return (flags & track_looped) != 0; }
    float length() const { return time_end - time_start; }

    // Reads the section "camera_track" into the record under `name` (the
    // record's own name field is read and dropped), replacing its tags,
    // sounds and particles. False, with a "!" line naming the track, when
    // its "FPS" is 0 or not finite: its times cannot be converted and the
    // track is to be skipped. Envelope records beyond the 38 channels are
    // read and dropped.
    bool load(u_archive& in, bool preload, const str_shared& track_name);
    // Releases every sound item with its handle and volume keys.
    void delete_sounds();
    u32 mem_usage() const { return 0; }

private:
    void load_envelopes(u_archive& in, float fps);
    void load_tags(u_archive& in);
    void load_sounds(u_archive& in);
    void load_particles(u_archive& in, bool preload);
};
