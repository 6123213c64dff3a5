// The double-barrelled shotgun's records: the magazine weapon's followed by
// its tags, motion sets, sounds and double-shot particles; the view model's
// followed by its parts, motions, tracks, smoke and cartridge bones.

#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "game/weapons/special/weapon_duplet.h"
#include "sound/sound_fields.h"
#include "vEdiroz/game/camera_manager.h"

namespace {

using duplet_record_t = weapon_duplet_static_params;
using duplet_hud_record = weapon_duplet_hud_static_params;
using duplet_motions = chud_item_container::motions_t;

// Loads and saves the weapon's record and its view model's record by walking constant tables that
// pair an archive key with the member it belongs to. Load and save of a record loop over the same
// tables in the same order, after the base class has handled its own fields, so a new table row is
// read and written without touching the loops. Parts, motions and bones are looked up in the view
// model while loading, and the view model's save needs that model again to write them. Camera
// tracks are also precached as they are read.
constexpr const char* duplet_track_type = "camera_track, str_shared";

// The pointer to member names a field without needing an object, which lets the table be
// constexpr; `this->*field.value` then picks that field in the record being loaded or saved. The
// member type is part of the pointer, so a row naming a field that is not a str_shared does not
// compile.
struct duplet_name_key {
    const char* key;
    str_shared duplet_record_t::*value;
};
constexpr duplet_name_key duplet_tag_keys[] = {{"event_reload_shell_left", &duplet_record_t::event_reload_shell_left},
                                 {"event_reload_shell_right", &duplet_record_t::event_reload_shell_right},
                                 {"event_reload_shell_dbl", &duplet_record_t::event_reload_shell_dbl},
                                 {"event_appear_shell_right", &duplet_record_t::event_appear_shell_right},
                                 {"event_attack_boy_left", &duplet_record_t::event_attack_boy_left},
                                 {"event_attack_boy_right", &duplet_record_t::event_attack_boy_right},
                                 {"event_attack_boy_dbl", &duplet_record_t::event_attack_boy_dbl},
                                 {"event_boy_reload", &duplet_record_t::event_boy_reload}};

// Kept apart from the plain names because a motion set holds more than its name: load fills the
// whole set from the stored string and the model, while save writes back the set's name alone.
struct duplet_set_key {
    const char* key;
    duplet_motions duplet_record_t::*value;
};
constexpr duplet_set_key duplet_set_keys[] = {{"anim_reload_left", &duplet_record_t::anim_reload_left},
                                {"anim_reload_right", &duplet_record_t::anim_reload_right},
                                {"anim_reload_end", &duplet_record_t::anim_reload_end},
                                {"anim_reload_double", &duplet_record_t::anim_reload_double},
                                {"anim_doubletap", &duplet_record_t::anim_doubletap},
                                {"anim_doubletap_wick", &duplet_record_t::anim_doubletap_wick}};

// Sounds live in one array rather than in named members, so a row carries a slot index. Each slot
// has to stay below duplet_data::sound_count, the size load gives the array before it fills it.
struct duplet_sound_key {
    const char* key;
    u32 slot;
};
constexpr duplet_sound_key duplet_sound_keys[] = {{"snd_reload_left_prefix", duplet_data::reload_left_sound},
                                    {"snd_reload_right_prefix", duplet_data::reload_right_sound},
                                    {"snd_reload_end_prefix", duplet_data::reload_end_sound},
                                    {"snd_doubletap_prefix", duplet_data::doubletap_sound},
                                    {"snd_dbl_shoot_echo_prefix", duplet_data::dbl_echo_sound}};

// Serves parts, motions and bones alike, since all three are kept as u16 ids. The compiler cannot
// tell them apart, so a row has to stand in the table whose loop uses the matching reader: r_part,
// r_anim or r_bone.
struct duplet_hud_key {
    const char* key;
    u16 duplet_hud_record::*value;
};
constexpr duplet_hud_key duplet_part_keys[] = {{"bone_part_patron_left", &duplet_hud_record::bone_part_patron_left},
                                 {"bone_part_patron_right", &duplet_hud_record::bone_part_patron_right},
                                 {"bone_part_boy_left", &duplet_hud_record::bone_part_boy_left},
                                 {"bone_part_boy_right", &duplet_hud_record::bone_part_boy_right}};
constexpr duplet_hud_key duplet_motion_keys[] = {{"anim_draw", &duplet_hud_record::anim_draw},
                                   {"anim_idle", &duplet_hud_record::anim_idle},
                                   {"anim_idle_patron", &duplet_hud_record::anim_idle_patron},
                                   {"anim_attack_boy_left", &duplet_hud_record::anim_attack_boy_left},
                                   {"anim_attack_boy_right", &duplet_hud_record::anim_attack_boy_right},
                                   {"anim_attack_boy_dbl", &duplet_hud_record::anim_attack_boy_dbl},
                                   {"anim_boy_idle_left", &duplet_hud_record::anim_boy_idle_left},
                                   {"anim_boy_idle_right", &duplet_hud_record::anim_boy_idle_right}};
// The position in this table is the index in camera_track_attack: 0 and 1 for the numbered keys, 2
// for the "dbl" one. Reordering the rows would change which track an index means, and a new row
// needs room in the member array, as the loops run to the table's size.
constexpr const char* duplet_attack_track_keys[] = {"camera_track_attack_0", "camera_track_attack_1",
                                             "camera_track_attack_dbl"};
constexpr const char* duplet_reload_track_keys[] = {"camera_track_reload_0", "camera_track_reload_1",
                                             "camera_track_reload_2", "camera_track_reload_3"};
constexpr duplet_hud_key duplet_bone_keys[] = {{"patron_left_bone_d", &duplet_hud_record::patron_left_bone_d},
                                 {"patron_right_bone_d", &duplet_hud_record::patron_right_bone_d},
                                 {"patron_left_bone_u", &duplet_hud_record::patron_left_bone_u},
                                 {"patron_right_bone_u", &duplet_hud_record::patron_right_bone_u},
                                 {"shell_left_bone_d", &duplet_hud_record::shell_left_bone_d},
                                 {"shell_right_bone_d", &duplet_hud_record::shell_right_bone_d},
                                 {"shell_left_bone_u", &duplet_hud_record::shell_left_bone_u},
                                 {"shell_right_bone_u", &duplet_hud_record::shell_right_bone_u}};

// Reads with the same type string that save writes. An empty name means no track, so it is
// returned as it is and nothing is precached.
str_shared duplet_track_read(u_archive& in, const char* key)
{
    str_shared track = archive_fields::r_reference(in, 0, key, duplet_track_type);
    if (track.size())
        camera_manager::precache_track(track, false);
    return track;
}

} // namespace

// The base goes first because the motion sets below are looked up in hud_model, a member this
// function reads but does not set. The reference only gives it a shorter name.
void weapon_duplet_static_params::load(u_archive& in, u16 version)
{
    weapon_magazined_static_params::load(in, version);
    const gtl::intrusive_ptr<urender::model>& view = hud_model;
    for (const duplet_name_key& field : duplet_tag_keys)
        this->*field.value = in.r_str(0, field.key);
    for (const duplet_set_key& field : duplet_set_keys)
        chud_item_container::load_motions(this->*field.value, in.r_str(0, field.key), view);
    (void)sounds.resize(duplet_data::sound_count);
    // Writes by slot, not by appending, so the order of the rows does not matter. It relies on the
    // resize just above; without it the index could lie past the end of the array.
    for (const duplet_sound_key& sound : duplet_sound_keys)
        sounds[sound.slot] = r_sound(in, 0, sound.key);
    // The section is optional: when the archive has none, doubletap_particles keeps the value it
    // had before the load.
    if (auto section = in.do_r_section(0, "doubletap_particles"))
        doubletap_particles.load(*section);
}

void weapon_duplet_static_params::save(u_archive& out) const
{
    weapon_magazined_static_params::save(out);
    for (const duplet_name_key& field : duplet_tag_keys)
        out.w_str(0, field.key, "stringz", this->*field.value);
    for (const duplet_set_key& field : duplet_set_keys)
        out.w_str(0, field.key, "stringz", (this->*field.value).name);
    // The array may be shorter than the slots, for example in a record that was never loaded. The
    // key is written even then, with an empty name: with no sounds at all, five keys still go out,
    // so the set of keys does not depend on the contents.
    for (const duplet_sound_key& sound : duplet_sound_keys)
        out.w_str(0, sound.key, "sound", sound.slot < sounds.size() ? sounds[sound.slot].name() : str_shared::empty);
    if (auto section = out.do_w_section(0, "doubletap_particles", "section"))
        doubletap_particles.save(*section);
}

void weapon_duplet_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version)
{
    magazined_hud_static_params::load(in, view, version);
    for (const duplet_hud_key& field : duplet_part_keys)
        this->*field.value = r_part(in, 0, field.key, view);
    for (const duplet_hud_key& field : duplet_motion_keys)
        this->*field.value = r_anim(in, 0, field.key, view);
    // The bound comes from the key table, so camera_track_attack must hold at least three entries
    // and camera_track_reload, filled the same way below, at least four.
    for (u32 i = 0; i < std::size(duplet_attack_track_keys); ++i)
        camera_track_attack[i] = duplet_track_read(in, duplet_attack_track_keys[i]);
    for (u32 i = 0; i < std::size(duplet_reload_track_keys); ++i)
        camera_track_reload[i] = duplet_track_read(in, duplet_reload_track_keys[i]);
    particles_smoke = r_particles(in, "particles_smoke");
    for (const duplet_hud_key& field : duplet_bone_keys)
        this->*field.value = r_bone(in, 0, field.key, view);
}

void weapon_duplet_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    magazined_hud_static_params::save(out, view);
    // Expects the model the ids were resolved against at load. An id is only a position within one
    // model, so passing a different one could pair it with another part, motion or bone.
    for (const duplet_hud_key& field : duplet_part_keys)
        w_part(out, 0, field.key, "part_id", view, this->*field.value);
    for (const duplet_hud_key& field : duplet_motion_keys)
        w_anim(out, 0, field.key, "animation_str", view, this->*field.value);
    for (u32 i = 0; i < std::size(duplet_attack_track_keys); ++i)
        out.w_str(0, duplet_attack_track_keys[i], duplet_track_type, camera_track_attack[i]);
    for (u32 i = 0; i < std::size(duplet_reload_track_keys); ++i)
        out.w_str(0, duplet_reload_track_keys[i], duplet_track_type, camera_track_reload[i]);
    w_particles(out, "particles_smoke", particles_smoke);
    for (const duplet_hud_key& field : duplet_bone_keys)
        w_bone(out, 0, field.key, "bone_id", view, this->*field.value);
}
