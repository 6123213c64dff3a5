/*
 * Reads a camera track record from an archive and holds the tables that name its channels and
 * flags and give the channel defaults. Loading turns the start and end frames into seconds, places
 * envelopes by channel index, and appends tags, sounds and particle effects to lists in stored
 * order. Tracks that play the record point at it and address its sounds by position, so the lists
 * should stay unchanged while it is in use.
 */
#include "game/camera/camera_track_data.h"

#include <cmath>

#include "core/log/log.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/entrypoint.h"

// One row more than there are channels: the last names the volume envelope of a sound item, which
// lives in sound_item and not in the record's envelope array.
const track_env_token r_track_env_token[cam_track_channel_count + 1] = {
    {"Camera\\Position.X", ch_position_x},
    {"Camera\\Position.Y", ch_position_y},
    {"Camera\\Position.Z", ch_position_z},
    {"Camera\\Rotation.X", ch_rotation_x},
    {"Camera\\Rotation.Y", ch_rotation_y},
    {"Camera\\Rotation.Z", ch_rotation_z},
    {"Camera\\Params.FOV", ch_fov},
    {"Camera\\Params.Aspect", ch_aspect},
    {"Postprocess\\Weight", ch_pp_weight},
    {"Postprocess\\DOF.Near", ch_dof_near},
    {"Postprocess\\DOF.Focus", ch_dof_focus},
    {"Postprocess\\DOF.Far", ch_dof_far},
    {"Postprocess\\Noise.Intensity", ch_noise},
    {"Engine\\Slowmo", ch_slowmo},
    {"Engine\\Motion Blur", ch_motion_blur},
    {"Postprocess\\Color Multiply.R", ch_color_mul_r},
    {"Postprocess\\Color Multiply.G", ch_color_mul_g},
    {"Postprocess\\Color Multiply.B", ch_color_mul_b},
    {"Postprocess\\Color Add.R", ch_color_add_r},
    {"Postprocess\\Color Add.G", ch_color_add_g},
    {"Postprocess\\Color Add.B", ch_color_add_b},
    {"Postprocess\\Color Dot.R", ch_color_dot_r},
    {"Postprocess\\Color Dot.G", ch_color_dot_g},
    {"Postprocess\\Color Dot.B", ch_color_dot_b},
    {"Postprocess\\Color Dot.Weight", ch_color_dot_weight},
    {"Engine\\Force Feedback 1", ch_force_feedback1},
    {"Engine\\Force Feedback 2", ch_force_feedback2},
    {"Engine\\Bloom Scale", ch_bloom_scale},
    {"HUD\\Params.FOV", ch_hud_fov},
    {"HUD\\Position.X", ch_hud_position_x},
    {"HUD\\Position.Y", ch_hud_position_y},
    {"HUD\\Position.Z", ch_hud_position_z},
    {"HUD\\Rotation.X", ch_hud_rotation_x},
    {"HUD\\Rotation.Y", ch_hud_rotation_y},
    {"HUD\\Rotation.Z", ch_hud_rotation_z},
    {"Engine\\Sound Volume", ch_sound_volume},
    {"Engine\\Music Volume", ch_music_volume},
    {"Postprocess\\DOF.Sky Scale", ch_dof_sky_scale},
    {"Sound Volume", ch_item_sound_volume},
};

// Indexed by channel id, so the order must follow the ids. The player hands each value to the
// envelope's evaluation as the default. Multiplying channels rest at 1 and adding ones at 0, so a
// channel without keys has no effect there.
const float CAM_TRACK_DEFAULT_VALUES[cam_track_channel_count] = {
    0,     0,     0,    0, 0, 0, // position, rotation
    1,     1,                    // field of view, aspect
    1,                           // post-process weight
    -0.2f, 0.025f, 150,          // depth of field
    0,                           // noise
    1,     0,                    // slow motion, motion blur
    1,     1,     1,             // colour multiply
    0,     0,     0,             // colour add
    0.33f, 0.33f, 0.33f, 0,      // colour dot
    0,     0,                    // force feedback
    1,                           // bloom scale
    1,                           // HUD field of view
    0,     0,     0,    0, 0, 0, // HUD position, rotation
    1,     1,                    // sound, music volume
    0.1f,                        // depth-of-field sky scale
};

// Each row ties a text key and a label to one flag bit. The array has a fixed size: a row too many
// fails to compile, while a missing one would leave a zeroed entry at the end.
const track_flag_token r_track_flags_quadra[track_flag_count] = {
    {"affected_by_relative", "Affected by relative tracks", track_affected_by_relative},
    {"looped", "Looped", track_looped},
    {"relative", "Relative", track_relative},
    {"disable_moving", "Disable Moving", track_disable_moving},
    {"disable_rotating", "Disable Rotating", track_disable_rotating},
    {"disable_hud", "Disable HUD", track_disable_hud},
    {"third_person_view", "Third person view", track_third_person_view},
    {"ignore_start_rotation", "Ignore Start Rotation", track_ignore_start_rotation},
    {"force_enable_use", "Force Enable Use", track_force_enable_use},
    {"enable_gasmask", "Enable Gasmask", track_enable_gasmask},
    {"disable_crosshair", "Disable Crosshair", track_disable_crosshair},
    {"disable_nightvision", "Disable Nightvision", track_disable_nightvision},
    {"fractional_frames", "Fractional Frames", track_fractional_frames},
    {"need_feedback_factor", "Need feedback_factor", track_need_feedback_factor},
};

static_assert(sizeof(r_track_env_token) / sizeof(r_track_env_token[0]) == cam_track_channel_count + 1);
static_assert(sizeof(CAM_TRACK_DEFAULT_VALUES) / sizeof(float) == cam_track_channel_count);

namespace {

// Visits every record of the array `name`, each read in one go.
template <class Visit>
void each_record(u_archive& in, const char* name, Visit visit)
{
    // An absent array is not an error; the visitor is just never called and the list stays empty.
    auto records = in.r_array(0, name, "rec_%04d");
    if (!records)
        return;
    // The index is taken after next() has moved on, so one is subtracted to give the first record
    // position 0. load_envelopes uses that position as the channel id.
    for (auto* record = records->next(); *record; record = records->next())
        visit(**record, records->index() - 1);
}

// Appends unless the list is full (16-bit counts): later records are read
// and dropped.
template <class T>
void append(u_vector16<T>& list, T&& item, const char* what)
{
    if (list.size() < 0xFFFF)
        grown(list.push_back(std::move(item)), what);
}

} // namespace

void sound_item::load(u_archive& in, bool, unsigned)
{
    volume.load(in, 1.0f);
    // Only the three known flag bits are kept.
    flags = in.r_bool8(0, "flags0") & (flag_option_a | flag_option_b | flag_follow);
    name = in.r_str(0, "name");
    wave_begin = in.r_fp32(0, "wave_begin");
    wave_length = in.r_fp32(0, "wave_length");
    time = in.r_fp32(0, "time");
    sound_end = in.r_fp32(0, "sound_end");
    channel = in.r_u8(0, "channel");
    sound_type = in.r_u32(0, "sound_type");
    // Needs the name read above. Each track later copies this handle in on_sounds_set, so tracks
    // sharing the record play through handles of their own.
    g_sound->create(sound, name);
}

void particles_item::load(u_archive& in, bool preload, unsigned)
{
    name = in.r_str(0, "name");
    time = in.r_fp32(0, "time");
    // The bytes are read one by one in stored order and packed afterwards: type in the low byte,
    // channel in the next, so type 2 with channel 3 gives 0x302 before the three flags are added.
    const u32 channel_byte = in.r_u8(0, "channel");
    const u32 deferred_flag = in.r_u8(0, "deferred") & 1;
    const u32 type_byte = in.r_u8(0, "type");
    const u32 wipe_flag = in.r_u8(0, "wipe") & 1;
    const u32 constr_flag = in.r_u8(0, "constr") & 1;
    word = type_byte | channel_byte << 8 | (deferred_flag ? deferred_bit : 0) | (wipe_flag ? wipe_bit : 0) |
           (constr_flag ? constr_bit : 0);
    if (preload && !wipe())
        vfs_trace_particle_system(name, 0);
}

bool camera_track_data::load(u_archive& in, bool preload, const str_shared& track_name)
{
    name = track_name;
    u_archive_ptr section = in.do_r_section(0, "camera_track");
    // A missing section counts as success, with only the name changed. False is kept for a record
    // whose times cannot be used.
    if (!section)
        return true;
    u_archive& track = *section;
    track.r_u8(0, "version");
    // The stored name is read only to move past it; the caller's track_name is the one kept.
    track.r_str(0, "name");
    const float start = track.r_fp32(0, "time_start");
    const float end = track.r_fp32(0, "time_end");
    const float fps = track.r_fp32(0, "FPS");
    // A zero or non-finite rate would give infinite or NaN times, and a NaN end never satisfies
    // the player's end test. The check comes before times, envelopes and lists are touched.
    if (fps == 0 || !std::isfinite(fps)) {
        rlog("! camera track '%s': its FPS %g cannot convert its frames to seconds; the track is skipped",
             name.c_str(), double(fps));
        return false;
    }
    // Frame 90 at 30 frames per second becomes 3 seconds.
    time_start = start / fps;
    time_end = end / fps;
    load_envelopes(track, fps);
    load_tags(track);
    flags = track.r_u16(0, "flags");
    load_sounds(track);
    load_particles(track, preload);
    return true;
}

void camera_track_data::load_envelopes(u_archive& in, float fps)
{
    // Reset first, so channels without a record end up with no keys and has_property() is false
    // for them, also when the record is loaded again.
    for (cenvelope& envelope : envelopes)
        envelope = cenvelope();
    each_record(in, "envelopes", [&](u_archive& record, u32 index) {
        if (index < cam_track_channel_count) {
            envelopes[index].load(record, fps);
            return;
        }
        // Records beyond the known channels are still read in full, then thrown away.
        cenvelope dropped;
        dropped.load(record, fps);
    });
}

void camera_track_data::load_tags(u_archive& in)
{
    tags.clear();
    each_record(in, "tags", [&](u_archive& record, u32) {
        uskeleton::time_tag tag;
        tag.name = record.r_str(0, "tag");
        // Stored as read: unlike the record's start and end, tag times are not divided by the
        // frame rate, and neither are those of sounds and particles.
        tag.time = record.r_fp32(0, "time");
        tag.value = record.r_flags32(0, "flags");
        append(tags, std::move(tag), "camera track tags");
    });
}

void camera_track_data::load_sounds(u_archive& in)
{
    delete_sounds();
    each_record(in, "sounds", [&](u_archive& record, u32 index) {
        sound_item item;
        item.load(record, false, index);
        // Appending in stored order matters, because a track finds its handle by the item's
        // position in this list.
        append(sounds, std::move(item), "camera track sounds");
    });
}

void camera_track_data::load_particles(u_archive& in, bool preload)
{
    particles.clear();
    each_record(in, "particles", [&](u_archive& record, u32 index) {
        particles_item item;
        item.load(record, preload, index);
        append(particles, std::move(item), "camera track particles");
    });
}

void camera_track_data::delete_sounds()
{
    // Drops the items together with their sound handles. Tracks hold copies of the handles, and
    // their loops stop at the smaller of the two counts, so an emptied list is not read past its
    // end.
    sounds = u_vector16<sound_item>();
}
